# The Debian package: `cpack` in a build tree (scripts/package.sh does it all)
# makes framewright_<version>_<arch>.deb from the install rules, with the
# dependencies computed from the executables by dpkg-shlibdeps.
include(GNUInstallDirs)

set(FW_PACKAGE_MAINTAINER "Framewright maintainers <maintainers@framewright.example.org>"
    CACHE STRING "Maintainer field of the Debian package (name <address>)")

# The release date in the forms the changelog and the manual pages want.
execute_process(COMMAND date -u -R -d "${FW_RELEASE_DATE}"
                OUTPUT_VARIABLE FW_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND date -u +%s -d "${FW_RELEASE_DATE}"
                OUTPUT_VARIABLE FW_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE FW_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT FW_DEB_ARCH)
  set(FW_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME framewright)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${FW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video converter with trim, crop, effects and watermarks")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvex Tarnwell converts video and audio files to a fixed catalogue of output
profiles (Flash SWF, MPEG-1, MPEG-2, MPEG-4, H.264, AVI, WMV, DivX, Xvid, DV,
MP3, AAC, M4A, WMA, WAV, OGG Vorbis, AC-3). Each file can be trimmed, cropped,
adjusted (brightness, contrast, saturation, exposure) and given text and
picture watermarks; a preview player, a batch run with a live progress window
and snapshots come with it.

The framewright-cli command converts, probes and inspects files with the same
engine, settings and profiles, without a window.")
set(CPACK_DEBIAN_FILE_NAME "framewright_${PROJECT_VERSION}_${FW_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${FW_DEB_ARCH}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the watermarks'
# default font, and Qt's Wayland platform (the X11 one comes with Qt's GUI
# library, and serves a Wayland desktop too through XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
