# Runs zt_header_version on a header made from MAJOR, MINOR, PATCH and STRING (an empty value
# leaves that macro out) and prints "version X.Y.Z". Usage:
#   cmake -DSOURCE=DIR -DWORK=FILE -DMAJOR=.. -DMINOR=.. -DPATCH=.. -DSTRING=.. -P header_version.cmake
include(${SOURCE}/cmake/version.cmake)
set(text "/* a header */\n")
foreach(part MAJOR MINOR PATCH)
  if(NOT "${${part}}" STREQUAL "")
    string(APPEND text "#define ZTUTIL_VERSION_${part} ${${part}}\n")
  endif()
endforeach()
if(NOT "${STRING}" STREQUAL "")
  string(APPEND text "#define ZTUTIL_VERSION_STRING \"${STRING}\"\n")
endif()
file(WRITE ${WORK} "${text}")
zt_header_version(${WORK} V)
message(STATUS "version ${V} (${V_MAJOR} ${V_MINOR} ${V_PATCH})")
