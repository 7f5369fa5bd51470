# The installed tree (cmake --install, any prefix) and the Debian packages made from it (cpack).
# Included last by the top-level CMakeLists.txt, once every module and tool is known. The layout
# comes from cmake/layout.cmake:
#
#   lib/libztutil.so.1.0.0, libztutil.so.1 (the SONAME), libztutil.so    runtime / dev
#   lib/ztutil/           modules (*.dll), translation tables, formats.ini  runtime
#   include/ztutil.h                                                        dev
#   lib/cmake/ztutil/     find_package(ztutil CONFIG): ztutil::ztutil, ZTUTIL_MODULE_DIR    dev
#   lib/pkgconfig/ztutil.pc   with the variable moduledir                   dev
#   bin/ztsa, share/man/man1/ztsa.1                                         ztsa
#   share/doc/ztutil/     README.md, CHANGELOG.md (runtime); host.md, examples/ (dev)
#
# Nothing installed holds an absolute path: the package files find the tree from their own
# place, so a tree keeps working when its prefix is moved.
include(CMakePackageConfigHelpers)

# ---- The library and its header.
install(TARGETS ztutil EXPORT ztutilTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/include/ztutil.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# ---- The module directory: every module made with zt_add_module (the list grows as folders
# add modules), then the data the build put beside them (translation tables, formats.ini and
# whatever a folder adds later). Modules go by target, so that a .dll left over from a module
# that no longer exists is not shipped.
get_property(ZT_MODULES_TO_INSTALL GLOBAL PROPERTY ZT_MODULE_TARGETS)
install(TARGETS ${ZT_MODULES_TO_INSTALL}
  LIBRARY DESTINATION ${ZT_INSTALL_MODULEDIR} COMPONENT runtime)
install(DIRECTORY ${ZT_MODULE_DIR}/ DESTINATION ${ZT_INSTALL_MODULEDIR} COMPONENT runtime
  PATTERN "*.dll" EXCLUDE)

# ---- Documentation. Man pages are whatever docs/ holds as section-1 pages (ztsa.1); the glob
# is checked again at each build, so a page added later is installed without a new rule.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${ZT_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/docs/host.md DESTINATION ${ZT_INSTALL_DOCDIR} COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/examples/host.c ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt
  DESTINATION ${ZT_INSTALL_DOCDIR}/examples COMPONENT dev)
file(GLOB ZT_MAN1_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.1)
if(ZT_MAN1_PAGES)
  install(FILES ${ZT_MAN1_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ztsa)
endif()

# ---- find_package(ztutil CONFIG).
install(EXPORT ztutilTargets NAMESPACE ztutil:: DESTINATION ${ZT_INSTALL_CMAKEDIR}
  COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ztutilConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/ztutilConfig.cmake
  INSTALL_DESTINATION ${ZT_INSTALL_CMAKEDIR}
  PATH_VARS ZT_INSTALL_MODULEDIR CMAKE_INSTALL_INCLUDEDIR)
# Hosts built for 1.x keep working with any later 1.x: the interface is fixed within a major
# version (the SONAME says the same).
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/ztutilConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/ztutilConfig.cmake
  ${CMAKE_BINARY_DIR}/package/ztutilConfigVersion.cmake
  DESTINATION ${ZT_INSTALL_CMAKEDIR} COMPONENT dev)

# ---- pkg-config. The prefix is found from the .pc file's own directory.
file(RELATIVE_PATH ZT_PC_PREFIX_FROM_PCFILEDIR
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ZT_PC_PREFIX_FROM_PCFILEDIR "${ZT_PC_PREFIX_FROM_PCFILEDIR}")
foreach(d LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${d}}")
    set(ZT_PC_${d} "${CMAKE_INSTALL_${d}}")
  else()
    set(ZT_PC_${d} "\${prefix}/${CMAKE_INSTALL_${d}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/ztutil.pc.in ${CMAKE_BINARY_DIR}/package/ztutil.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/ztutil.pc DESTINATION ${ZT_INSTALL_PKGCONFIGDIR}
  COMPONENT dev)

# ---- Debian packages: cpack in the build tree writes three .debs.
#   libztutil1      the library and its module directory
#   libztutil-dev   header, development symlink, CMake and pkg-config files, host guide, example
#   ztsa            the command-line host and its man page
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ztutil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ztutil developers")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev ztsa)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies on the system's libraries come from dpkg-shlibdeps; those among our own
# packages are exact, since the modules, the header and ztsa are built together.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(ZT_RUNTIME_PACKAGE libztutil${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZT_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The font stack is opened with dlopen on first use, so dpkg-shlibdeps cannot see it; the fonts
# that the face-name aliases (Times New Roman, Arial, Courier New) resolve to.
# So are libzip and libmagic (modules/common/lazy_lib.h); Debian names the package of a
# library after its soname (libzip.so.4 is in libzip4).
set(ZT_LAZY_PACKAGES)
foreach(soname ${ZT_LIBZIP_SONAME} ${ZT_LIBMAGIC_SONAME})
  if(NOT soname MATCHES "^(lib[^.]+)\\.so\\.([0-9.]+)$")
    message(FATAL_ERROR "no Debian package name for ${soname}")
  endif()
  string(APPEND ZT_LAZY_PACKAGES ", ${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
endforeach()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libfontconfig1, libfreetype6${ZT_LAZY_PACKAGES}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-liberation2")
# A shlibs file for the packages with a versioned library (the runtime one), so that packages
# built on it get "libztutil1 (>= 1.0.0)"; ldconfig runs on installation and removal.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "services library of a document-filtering system
libztutil builds the services table that a host hands to format readers: memory, streams,
format detection, document summary properties, fonts, fill patterns, character-set
conversion and locale-aware formatting. This package holds the shared library and its
module directory: the detector, the structured-storage and summary reader modules, the
translation tables of 48 character sets and formats.ini.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libztutil-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${ZT_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "services library of a document-filtering system (development files)
The header ztutil.h, the development symlink, the CMake package (find_package(ztutil))
and ztutil.pc for pkg-config, which both give the installed module directory, a guide
to writing hosts and a small example host.")
set(CPACK_DEBIAN_ZTSA_PACKAGE_NAME ztsa)
set(CPACK_DEBIAN_ZTSA_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_ZTSA_PACKAGE_DEPENDS "${ZT_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_ZTSA_DESCRIPTION
  "command-line host of the ztutil services library
ztsa detects document formats, prints summary properties, converts text between the
library's character sets and shows its date and number formats, fonts and fill patterns.")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
