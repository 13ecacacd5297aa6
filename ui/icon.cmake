# The program's icon: drawn once as SVG, rendered to the PNG sizes at build time and built into the window.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(KALVERO_ICON_SVG ${PROJECT_SOURCE_DIR}/data/${KALVERO_APP_ID}.svg)
set(qrc_files)
foreach(size ${KALVERO_ICON_SIZES})
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/kalvero-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${KALVERO_ICON_SVG}
    DEPENDS ${KALVERO_ICON_SVG}
    COMMENT "Rendering the ${size} x ${size} icon"
    VERBATIM)
  string(APPEND qrc_files "    <file>kalvero-${size}.png</file>\n")
endforeach()
# A resource file of its own, registered by SetApplicationIcon, so that the static library keeps it.
set(qrc ${CMAKE_CURRENT_BINARY_DIR}/icons/kalvero_icon.qrc)
file(CONFIGURE OUTPUT ${qrc} CONTENT "<RCC>\n  <qresource prefix=\"/icons\">\n${qrc_files}  </qresource>\n</RCC>\n")
qt_add_resources(icon_sources ${qrc})

target_sources(kalvero_ui PRIVATE AppIcon.h AppIcon.cpp ${icon_sources})
list(JOIN KALVERO_ICON_SIZES "," sizes)
target_compile_definitions(kalvero_ui PRIVATE KALVERO_APP_ID="${KALVERO_APP_ID}" KALVERO_ICON_SIZES=${sizes})
