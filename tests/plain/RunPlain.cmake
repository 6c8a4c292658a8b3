# Configures a build of the tree in BINARY_DIR with -DTAVIMOOR_SIMD=OFF, builds plain_text_tests
# and runs it.
include(${CMAKE_CURRENT_LIST_DIR}/../SubBuild.cmake)
sub_build_needs(RunPlain.cmake SOURCE_DIR BINARY_DIR CXX C)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
    -DTAVIMOOR_SIMD=OFF -DTAVIMOOR_BENCH=OFF -DTAVIMOOR_FUZZ=OFF -DTAVIMOOR_PLAIN_INNER=ON)

sub_build_jobs(jobs 4)  # a shared machine: this runs beside the rest of the tests
run(${CMAKE_COMMAND} --build ${BINARY_DIR} --target plain_text_tests -j ${jobs})
run(${BINARY_DIR}/tests/plain/plain_text_tests)
