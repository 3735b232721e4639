# qh_add_library(<target> [DIRS dir...] [EXCLUDE subdir...] [LIBS lib...] [RESOURCES qrc...])
# Builds one library (static, or shared with QH_SHARED_LIBS) from every source below the given folders
# (the current source folder by default), leaving out the EXCLUDE subfolders
# of the current source folder (they build libraries of their own). New files
# are picked up at the next build without touching this file. A library with
# no sources yet is not made. The files are compiled in batches (see
# qh_unity); NO_UNITY names files, relative to the current source folder,
# that are compiled alone because their file-local names clash with another
# file's.
function(qh_add_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LIBS;RESOURCES;NO_UNITY" ${ARGN})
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
  if(QH_SHARED_LIBS)
    add_library(${target} SHARED ${sources} ${ARG_RESOURCES})
  else()
    add_library(${target} STATIC ${sources} ${ARG_RESOURCES})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  qh_use_pch(${target})
  qh_unity(${target})
  foreach(file IN LISTS ARG_NO_UNITY)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# A library's files are compiled QH_UNITY_BATCH at a time, each batch one
# translation unit: the precompiled header is loaded, and the Qt templates the
# files share are instantiated and instrumented, once per batch instead of once
# per file. A small batch keeps a one-file change from recompiling much.
# Names in anonymous namespaces and static functions are shared by the files
# of a batch, so they must differ between the files of one library.
function(qh_unity target)
  if(QH_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QH_UNITY_BATCH})
  endif()
endfunction()

# The Qt headers nearly every file includes, compiled once for the whole
# build: every target takes the one precompiled header of qh_pch (macros
# a target adds are fine as long as the headers never test them). One per
# target cost 160 MB apiece.
function(qh_use_pch target)
  if(NOT QH_PCH)
    return()
  endif()
  if(NOT TARGET qh_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qh_pch.cpp CONTENT "// Owner of the shared precompiled header.\n")
    add_library(qh_pch OBJECT ${CMAKE_BINARY_DIR}/qh_pch.cpp)
    # Qt Core's macros (every target has them) and the other modules'
    # headers but not their macros: the compiler refuses a precompiled
    # header made with a macro the compiled file lacks.
    target_link_libraries(qh_pch PRIVATE Qt6::Core)
    foreach(qt Gui Widgets Network)
      target_include_directories(qh_pch SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::${qt},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set_target_properties(qh_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(qh_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/qh_pch.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM qh_pch)
endfunction()

# What the test code itself is compiled with. The app's libraries carry the
# sanitizers' checks; the tests' own code only drives them, so it leaves out
# the undefined-behaviour checks, which cost a quarter of a test file's
# compile time (the programs still link the sanitizers' runtimes). Qt Test
# names the test's build folder for QFINDTESTDATA, which no test uses: left
# undefined, every test program can share one precompiled header.
function(qh_test_code target)
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  if(QH_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
  if(NOT QH_PCH)
    return()
  endif()
  if(NOT TARGET qh_test_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qh_test_pch.cpp CONTENT "// Owner of the tests' precompiled header.\n")
    add_library(qh_test_pch OBJECT ${CMAKE_BINARY_DIR}/qh_test_pch.cpp)
    # The macros of the modules every test program links, and no other.
    target_link_libraries(qh_test_pch PRIVATE Qt6::Test Qt6::Widgets Qt6::Network)
    target_include_directories(qh_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
    set_target_properties(qh_test_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(qh_test_pch PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    if(QH_SANITIZE)
      target_compile_options(qh_test_pch PRIVATE -fno-sanitize=undefined,float-cast-overflow)
    endif()
    target_precompile_headers(qh_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/qh_test_pch.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM qh_test_pch)
endfunction()

# Every tests/<area>/tst_<name>.cpp becomes its own test executable linked
# against the area's libraries; extra sources of one test live beside it as
# tst_<name>_*.cpp or in tests/<area>/<name>/.
# The tests' runtime folder (XDG_RUNTIME_DIR), in the build folder: without
# one, Qt makes its own in TMPDIR and leaves it there, and the sound
# server's client makes one too. Owner-only, as Qt wants it; made again by
# every build.
set(QH_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/test-runtime")
set(QH_TEST_ENV
  "XDG_RUNTIME_DIR=${QH_TEST_RUNTIME_DIR}"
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
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} qh_testsupport qh_testrun Qt6::Test)
    qh_test_code(${target})
    # The moc output of a test is nearly always included by the test file
    # itself, which leaves the target's mocs_compilation.cpp empty; loading
    # the precompiled header costs more than the few headers that file
    # parses in the rare test with a header of its own.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    add_test(NAME ${area}/${name} COMMAND ${target})
    set_tests_properties(${area}/${name} PROPERTIES
      ENVIRONMENT "${QH_TEST_ENV}"
      TIMEOUT ${ARG_TIMEOUT}
      LABELS ${area})
  endforeach()
endfunction()

# qh_split_test(<area>/<name> PARTS n [TIMEOUT s])
# Runs a registered test program in n parts, each a process of its own
# (tests/support/parts.h): "<area>/<name>" keeps its name and runs part 1,
# "<area>/<name>.2" ... ".n" the others, each with the program's environment
# and QH_PART="k/n", so that the parts spread over the cores and each keeps
# well inside its bound. The program's tables take their rows by part.
function(qh_split_test test)
  cmake_parse_arguments(ARG "" "PARTS;TIMEOUT" "" ${ARGN})
  if(NOT TEST ${test})
    return()
  endif()
  get_test_property(${test} TIMEOUT timeout)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  get_test_property(${test} LABELS labels)
  string(REGEX REPLACE "^([^/]+)/(.+)$" "\\1_\\2" target ${test})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${QH_TEST_ENV};QH_PART=1/${ARG_PARTS}" TIMEOUT ${timeout})
  foreach(part RANGE 2 ${ARG_PARTS})
    add_test(NAME ${test}.${part} COMMAND ${target})
    set_tests_properties(${test}.${part} PROPERTIES
      ENVIRONMENT "${QH_TEST_ENV};QH_PART=${part}/${ARG_PARTS}"
      TIMEOUT ${timeout}
      LABELS "${labels}")
  endforeach()
endfunction()
