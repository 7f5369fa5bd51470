# Where an installed tree keeps its parts, from GNUInstallDirs, relative to the prefix. Nothing
# installed holds the prefix itself: programs and package files find the tree from where they
# are, so it keeps working when moved as a whole (a different prefix, an extracted package).
# Installed programs find the module directory as the relative path from CMAKE_INSTALL_BINDIR to
# ZT_INSTALL_MODULEDIR, and the library by the run path $ORIGIN/<BINDIR to LIBDIR>.
#
# Set here, before the folders are added, so that any folder can read them:
#   ZT_INSTALL_MODULEDIR              the module directory, relative to the prefix
#                                     (${CMAKE_INSTALL_LIBDIR}/ztutil)
#   ZT_INSTALL_CMAKEDIR               the CMake package files, relative to the prefix
#   ZT_INSTALL_PKGCONFIGDIR           ztutil.pc, relative to the prefix
#   ZT_INSTALL_DOCDIR                 README and CHANGELOG (share/doc/ztutil)
include(GNUInstallDirs)

set(ZT_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/ztutil)
set(ZT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ztutil)
set(ZT_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(ZT_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ztutil)
