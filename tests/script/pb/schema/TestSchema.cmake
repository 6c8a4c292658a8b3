# The pb test schema (proto2 and proto3 records with a field of every kind) as generated C++ code,
# library pb_test_schema, for the pb tests and the pb fuzz target. Included from both; made once.
if(TARGET pb_test_schema)
  return()
endif()
find_package(Protobuf REQUIRED)
find_program(TAVIMOOR_PROTOC protoc REQUIRED)
set(pb_test_schema_dir ${PROJECT_SOURCE_DIR}/tests/script/pb/schema)
set(pb_test_gen_dir ${PROJECT_BINARY_DIR}/pb_test_schema)
file(MAKE_DIRECTORY ${pb_test_gen_dir})
add_custom_command(
  OUTPUT ${pb_test_gen_dir}/pb_test2.pb.cc ${pb_test_gen_dir}/pb_test2.pb.h
         ${pb_test_gen_dir}/pb_test3.pb.cc ${pb_test_gen_dir}/pb_test3.pb.h
  COMMAND ${TAVIMOOR_PROTOC} -I${pb_test_schema_dir} --cpp_out=${pb_test_gen_dir}
          ${pb_test_schema_dir}/pb_test2.proto ${pb_test_schema_dir}/pb_test3.proto
  DEPENDS ${pb_test_schema_dir}/pb_test2.proto ${pb_test_schema_dir}/pb_test3.proto
  COMMENT "protoc pb_test2.proto pb_test3.proto"
  VERBATIM)
add_library(pb_test_schema STATIC ${pb_test_gen_dir}/pb_test2.pb.cc ${pb_test_gen_dir}/pb_test3.pb.cc)
target_include_directories(pb_test_schema PUBLIC ${pb_test_gen_dir})
target_link_libraries(pb_test_schema PUBLIC protobuf::libprotobuf)
# Generated code trips warnings we do not own.
target_compile_options(pb_test_schema PRIVATE -Wno-all -Wno-extra)
