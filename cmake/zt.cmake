# Helpers shared by the folders' CMakeLists.txt files.

# How a product of the build (the library, a module, ztsa) links the C++ runtime: with
# ZT_STATIC_CXX_RUNTIME a private copy, its symbols hidden (--exclude-libs), unless the target
# sets ZT_SHARED_CXX_RUNTIME because exceptions of a C++ library it links must reach its code
# through one shared runtime.
function(zt_cxx_runtime target)
  if(ZT_STATIC_CXX_RUNTIME)
    set(private "$<NOT:$<BOOL:$<TARGET_PROPERTY:${target},ZT_SHARED_CXX_RUNTIME>>>")
    target_link_options(${target} PRIVATE
      "$<${private}:-static-libstdc++>" "$<${private}:-static-libgcc>"
      "$<${private}:LINKER:--exclude-libs,ALL>")
  endif()
endfunction()

# A module of the system: an ELF shared object with the historical file name (NAME.dll) in the
# module directory. Modules reach the library only through the services table. Every module made
# here is also installed into the installed module directory (cmake/install.cmake reads the list).
function(zt_add_module name)
  add_library(${name} MODULE ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ZT_MODULE_TARGETS ${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${ZT_MODULE_DIR}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  zt_cxx_runtime(${name})
endfunction()

# A module built only for tests, into testmods/SET/FILE (FILE may differ from the target name,
# so that several sets can hold a "jxad.dll").
function(zt_add_test_module target set file)
  add_library(${target} MODULE ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${file}
    LIBRARY_OUTPUT_DIRECTORY ${ZT_TESTMODS_DIR}/${set}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
endfunction()

# A GoogleTest executable; each test runs in its own process under CTest.
function(zt_add_gtest name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ztutil_static zt_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZT_MODULE_DIR="${ZT_MODULE_DIR}/"
    ZT_TESTMODS_DIR="${ZT_TESTMODS_DIR}/"
    ZT_SOURCE_DIR="${CMAKE_SOURCE_DIR}/")
  # The controllable test detector is reachable by its bare name, so a table can be created over
  # any fixture module directory that has no "jxad.dll" of its own.
  # An old-style RPATH, because the executable's RPATH applies to every dlopen in the process,
  # also when a sanitizer's interceptor is the caller; a RUNPATH would not.
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${ZT_TESTMODS_DIR}/detect")
  target_link_options(${name} PRIVATE -Wl,--disable-new-dtags)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/common/lsan.supp")
endfunction()

# The SONAME of a library that pkg-config found (pkg_check_modules with PREFIX), read from the
# very file the link flags resolve to, so that code which loads the library on first use asks
# the dynamic loader for the version this build was made against. Stored in the cache as OUT.
function(zt_pkg_soname out prefix name)
  if(DEFINED CACHE{${out}})
    return()
  endif()
  find_library(${out}_FILE NAMES ${name} HINTS ${${prefix}_LIBRARY_DIRS} NO_CACHE)
  if(NOT ${out}_FILE)
    message(FATAL_ERROR "no shared library lib${name} beside what pkg-config names (${prefix})")
  endif()
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "objdump is needed to read the SONAME of ${${out}_FILE}")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${${out}_FILE} OUTPUT_VARIABLE dyn
    RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT dyn MATCHES "SONAME +([^ \r\n]+)")
    message(FATAL_ERROR "${${out}_FILE} has no SONAME")
  endif()
  set(${out} ${CMAKE_MATCH_1} CACHE STRING "soname of lib${name}, loaded on first use")
  message(STATUS "lib${name} is loaded on first use as ${CMAKE_MATCH_1}")
endfunction()
