# Generates the sample videos the development server serves under /media/:
# a flat clip with sound (the live player) and an equirectangular 2:1 clip
# (the 360-degree page). Nothing binary is kept in the repository.
find_program(QH_FFMPEG_TOOL ffmpeg)
set(QH_DEVSERVER_MEDIA_DIR ${CMAKE_BINARY_DIR}/media)
if(QH_FFMPEG_TOOL)
  set(flat ${QH_DEVSERVER_MEDIA_DIR}/sample.mp4)
  set(pano ${QH_DEVSERVER_MEDIA_DIR}/panorama.mp4)
  add_custom_command(OUTPUT ${flat}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QH_DEVSERVER_MEDIA_DIR}
    COMMAND ${QH_FFMPEG_TOOL} -v error -y
            -f lavfi -i testsrc2=size=640x360:rate=25:duration=4
            -f lavfi -i sine=frequency=440:duration=4
            -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest -movflags +faststart ${flat}
    COMMENT "Generating the sample video"
    VERBATIM)
  # Longitude runs across (hue bands), latitude down (darker towards the
  # poles), with a 30-degree grid, so a turned view shows where it looks.
  add_custom_command(OUTPUT ${pano}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QH_DEVSERVER_MEDIA_DIR}
    COMMAND ${QH_FFMPEG_TOOL} -v error -y
            -f lavfi -i color=c=black:size=1280x640:rate=15:duration=4
            -vf "geq=r='128+120*sin(2*PI*X/W+T)*sin(PI*Y/H)':g='128+120*sin(2*PI*X/W+2.09+T)*sin(PI*Y/H)':b='128+120*sin(2*PI*X/W+4.19+T)*sin(PI*Y/H)',drawgrid=w=iw/12:h=ih/6:t=2:c=white@0.9,drawbox=x=iw/2-20:y=ih/2-20:w=40:h=40:c=red:t=fill"
            -c:v libx264 -preset veryfast -pix_fmt yuv420p -movflags +faststart ${pano}
    COMMENT "Generating the 360-degree sample video"
    VERBATIM)
  add_custom_target(devserver_media ALL DEPENDS ${flat} ${pano})
  if(TARGET qh_devserver)
    add_dependencies(qh_devserver devserver_media)
    target_compile_definitions(qh_devserver PRIVATE QH_DEVSERVER_MEDIA_DIR="${QH_DEVSERVER_MEDIA_DIR}")
  endif()
else()
  message(STATUS "ffmpeg not found: the development server serves no sample videos")
endif()
