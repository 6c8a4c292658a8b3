# Configures a build of the tree in BINARY_DIR with -DTAVIMOOR_SIMD=OFF, builds plain_text_tests
# and runs it.
foreach(var SOURCE_DIR BINARY_DIR CXX C)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunPlain.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
    -DTAVIMOOR_SIMD=OFF -DTAVIMOOR_BENCH=OFF -DTAVIMOOR_FUZZ=OFF -DTAVIMOOR_PLAIN_INNER=ON)

include(ProcessorCount)
ProcessorCount(jobs)
if(jobs LESS 2)
  set(jobs 2)
elseif(jobs GREATER 4)
  set(jobs 4)  # a shared machine: this runs beside the rest of the tests
endif()
run(${CMAKE_COMMAND} --build ${BINARY_DIR} --target plain_text_tests -j ${jobs})
run(${BINARY_DIR}/tests/plain/plain_text_tests)
