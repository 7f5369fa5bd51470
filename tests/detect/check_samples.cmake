# Regenerates the samples and the detector's fixtures into OUT and compares them byte for byte
# with the committed ones.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/samples/make_samples.py ${OUT}/samples
  ${OUT}/fixtures RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_samples.py failed: ${rc}")
endif()
foreach(pair "samples;samples" "fixtures;tests/detect/fixtures")
  list(GET pair 0 sub)
  list(GET pair 1 dir)
  # Files only: folders beside them (samples/writers/) hold documents other programs wrote.
  file(GLOB made LIST_DIRECTORIES false RELATIVE ${OUT}/${sub} ${OUT}/${sub}/*)
  file(GLOB committed LIST_DIRECTORIES false RELATIVE ${SOURCE}/${dir} ${SOURCE}/${dir}/*)
  list(REMOVE_ITEM committed README.md)
  list(SORT made)
  list(SORT committed)
  if(NOT made STREQUAL committed)
    message(FATAL_ERROR "${dir}: generated [${made}], committed [${committed}]")
  endif()
  foreach(f ${made})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${sub}/${f}
      ${SOURCE}/${dir}/${f} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "${dir}/${f} differs from what make_samples.py writes")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${OUT})
