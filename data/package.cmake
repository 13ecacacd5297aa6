# The Debian package, made by "cpack -G DEB" in the build folder from what "cmake --install" puts in place.
set(KALVERO_PACKAGE_MAINTAINER "The Kalvero developers <kalvero@example.org>" CACHE STRING
  "Name and e-mail address of the package's maintainer")

set(CPACK_PACKAGE_NAME kalvero)
set(CPACK_PACKAGE_VENDOR "The Kalvero developers")
set(CPACK_PACKAGE_CONTACT "${KALVERO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-time MicroDVD and SubRip subtitle files")
# Debian wants the long description in lines of at most 80 characters; a "." line parts two paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "\
Kalvero maps every start and end value of a MicroDVD (.sub) or SubRip (.srt)
subtitle file along one straight line onto the values typed for the first and
the last subtitle, which brings a subtitle timed for one frame rate into step
with a video of another. Everything that is not re-timed comes out exactly as
it went in.
.
The package holds the window program kalvero and the batch tool
kalvero-retime.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KALVERO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so no library dependency names them.
if(TARGET kalvero)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
