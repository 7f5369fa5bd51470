# Where an installed tree keeps its parts, from GNUInstallDirs, and the paths between them that
# installed programs use to find the rest of the tree from where they are. Relative paths keep a
# tree working after it is moved as a whole (a different prefix, an extracted package).
#
# Set here, before the folders are added, so that any folder can read them:
#   ZT_INSTALL_MODULEDIR              the module directory, relative to the prefix
#                                     (${CMAKE_INSTALL_LIBDIR}/ztutil)
#   ZT_INSTALL_CMAKEDIR               the CMake package files, relative to the prefix
#   ZT_INSTALL_PKGCONFIGDIR           ztutil.pc, relative to the prefix
#   ZT_INSTALL_DOCDIR                 README and CHANGELOG (share/doc/ztutil)
#   ZT_INSTALL_MODULEDIR_FROM_BINDIR  the module directory as seen from the programs' directory,
#                                     e.g. "../lib/ztutil" or "../lib/x86_64-linux-gnu/ztutil"
#   ZT_INSTALL_LIBDIR_FROM_BINDIR     the library directory as seen from there, e.g. "../lib"
#   ZT_INSTALL_BINDIR_RPATH           the run path an installed program needs to find
#                                     libztutil.so.1: "$ORIGIN/" and the path above
include(GNUInstallDirs)

set(ZT_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/ztutil)
set(ZT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ztutil)
set(ZT_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(ZT_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ztutil)

# From the full paths, so that an absolute CMAKE_INSTALL_LIBDIR or BINDIR still gives a path
# that is right for the configured prefix.
file(RELATIVE_PATH ZT_INSTALL_MODULEDIR_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/ztutil)
file(RELATIVE_PATH ZT_INSTALL_LIBDIR_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(ZT_INSTALL_BINDIR_RPATH "$ORIGIN/${ZT_INSTALL_LIBDIR_FROM_BINDIR}")
