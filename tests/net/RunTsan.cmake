# Configures, builds and runs net_tests with ThreadSanitizer in BINARY_DIR; fails on any report.
foreach(var SOURCE_DIR BINARY_DIR CXX C)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunTsan.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

set(flags "-fsanitize=thread -fno-omit-frame-pointer -g -Wno-tsan")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
    "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_C_FLAGS=${flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread"
    -DTAVIMOOR_BENCH=OFF -DTAVIMOOR_FUZZ=OFF -DTAVIMOOR_NET_TSAN_INNER=ON)
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs LESS 2)
  set(jobs 2)
endif()
run(${CMAKE_COMMAND} --build ${BINARY_DIR} --target net_tests -j ${jobs})

set(ENV{TSAN_OPTIONS} "halt_on_error=1 exitcode=66 second_deadlock_stack=1")
file(GLOB_RECURSE exe LIST_DIRECTORIES false ${BINARY_DIR}/tests/net/net_tests)
if(NOT exe)
  message(FATAL_ERROR "net_tests not found under ${BINARY_DIR}")
endif()
run(${exe})
