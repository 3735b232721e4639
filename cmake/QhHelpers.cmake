# qh_add_library(<target> [DIRS dir...] [EXCLUDE subdir...] [LIBS lib...] [RESOURCES qrc...])
# Builds one static library from every source below the given folders
# (the current source folder by default), leaving out the EXCLUDE subfolders
# of the current source folder (they build libraries of their own). New files
# are picked up at the next build without touching this file. A library with
# no sources yet is not made.
function(qh_add_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LIBS;RESOURCES" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  qh_use_pch(${target})
endfunction()

# The Qt headers nearly every file includes, compiled once per target.
function(qh_use_pch target)
  if(QH_PCH)
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/qh_pch.h)
  endif()
endfunction()

# Every tests/<area>/tst_<name>.cpp becomes its own test executable linked
# against the area's libraries; extra sources of one test live beside it as
# tst_<name>_*.cpp or in tests/<area>/<name>/.
set(QH_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QTWEBENGINE_DISABLE_SANDBOX=1"
  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"
  "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"
  "UBSAN_OPTIONS=print_stacktrace=1"
  "QT_LOGGING_RULES=qt.webenginecontext.debug=false")

function(qh_add_tests area)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(test_src IN LISTS tests)
    get_filename_component(name ${test_src} NAME_WE)
    if(name MATCHES "^tst_[a-z0-9]+_")
      continue()
    endif()
    file(GLOB extra CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${name}_*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${name}_*.h)
    set(target ${area}_${name})
    add_executable(${target} ${test_src} ${extra})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} qh_testsupport Qt6::Test)
    if(QH_PCH)
      # One precompiled header per area: the tests of a folder share their
      # flags (Qt's test module defines the folder in each of them).
      if(NOT pch_owner)
        qh_use_pch(${target})
        set(pch_owner ${target})
      else()
        target_precompile_headers(${target} REUSE_FROM ${pch_owner})
      endif()
    endif()
    add_test(NAME ${area}/${name} COMMAND ${target})
    set_tests_properties(${area}/${name} PROPERTIES
      ENVIRONMENT "${QH_TEST_ENV}"
      TIMEOUT ${ARG_TIMEOUT}
      LABELS ${area})
  endforeach()
endfunction()
