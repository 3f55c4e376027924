# The suite's pictures: XPM files drawn at build time by our generator in
# data/compile/pictures/ and installed under /usr/corvane/etc/pixmap.
# Included from data/CMakeLists.txt.
#
# The build tree holds them in data/pictures/usr/corvane/etc/pixmap, laid out
# as installed and beside copies of the description files of data/pixmap, so
# the picture test reads them as the programs read the installed tree.
# "cmake --build build --target picture_sheet" makes a contact sheet of the set
# (build/data/picture_sheet.png).

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(CORVANE_PICTURE_ROOT ${CMAKE_CURRENT_BINARY_DIR}/pictures
    CACHE INTERNAL "install root of the pictures in the build tree")
set(picture_dir ${CORVANE_PICTURE_ROOT}/usr/corvane/etc/pixmap)
set(picture_tool ${CMAKE_CURRENT_LIST_DIR}/pictures)
file(GLOB picture_sources CONFIGURE_DEPENDS ${picture_tool}/*.py)
file(GLOB_RECURSE descriptions CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/pixmap
     ${CMAKE_CURRENT_SOURCE_DIR}/pixmap/*.def)

set(copies)
foreach(d ${descriptions})
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different
       ${CMAKE_CURRENT_SOURCE_DIR}/pixmap/${d} ${picture_dir}/${d})
endforeach()
list(TRANSFORM descriptions PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/pixmap/)

add_custom_command(
  OUTPUT ${picture_dir}/pictures.list
  COMMAND ${Python3_EXECUTABLE} ${picture_tool}/draw_pictures.py ${picture_dir}
          ${CMAKE_CURRENT_SOURCE_DIR}/pixmap
  ${copies}
  DEPENDS ${picture_sources} ${descriptions}
  COMMENT "Drawing the pictures")
add_custom_target(pictures ALL DEPENDS ${picture_dir}/pictures.list)

install(DIRECTORY ${picture_dir}/ DESTINATION ${CORVANE_ETCDIR}/pixmap
        FILES_MATCHING PATTERN "*.xpm")

add_custom_target(picture_sheet
  COMMAND ${picture_tool}/contact_sheet.sh ${picture_dir} ${CMAKE_CURRENT_BINARY_DIR}/picture_sheet.png
  DEPENDS pictures
  COMMENT "Contact sheet of the pictures: ${CMAKE_CURRENT_BINARY_DIR}/picture_sheet.png")
