# The library's version lives in one place, the public header's ZTUTIL_VERSION_* macros.
#
#   zt_header_version(HEADER PREFIX)
#
# sets PREFIX_MAJOR, PREFIX_MINOR, PREFIX_PATCH and PREFIX (MAJOR.MINOR.PATCH) in the caller,
# and stops the configuration when a macro is missing or ZTUTIL_VERSION_STRING spells another
# version: a library named 1.0.0 must not say 1.0.1 to its hosts.
function(zt_header_version header prefix)
  file(STRINGS ${header} lines REGEX "^#define ZTUTIL_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
  foreach(part MAJOR MINOR PATCH)
    if(NOT lines MATCHES "ZTUTIL_VERSION_${part} ([0-9]+)")
      message(FATAL_ERROR "${header} has no ZTUTIL_VERSION_${part}")
    endif()
    set(${part} ${CMAKE_MATCH_1})
    set(${prefix}_${part} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endforeach()
  set(version ${MAJOR}.${MINOR}.${PATCH})
  if(NOT lines MATCHES "ZTUTIL_VERSION_STRING \"${version}\"")
    message(FATAL_ERROR "ZTUTIL_VERSION_STRING in ${header} is not \"${version}\"")
  endif()
  set(${prefix} ${version} PARENT_SCOPE)
endfunction()
