#pragma once
// The pb test schema from both sides: its descriptor set for pb.load, and libprotobuf's generated
// records for the same types.
#include <memory>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

#include "pb_test2.pb.h"
#include "pb_test3.pb.h"

namespace tavimoor::pb::test {

// FileDescriptorSet bytes of pb_test2.proto and pb_test3.proto, as protoc --descriptor_set_out writes.
inline std::string TestSchemaDescriptorSet() {
  google::protobuf::FileDescriptorSet set;
  pbtest2::TestAllTypesProto2::descriptor()->file()->CopyTo(set.add_file());
  pbtest3::TestAllTypesProto3::descriptor()->file()->CopyTo(set.add_file());
  return set.SerializeAsString();
}

// A new, empty generated record of the type with this full name ("pbtest3.TestAllTypesProto3").
inline std::unique_ptr<google::protobuf::Message> NewTestRecord(const std::string& fullName) {
  const google::protobuf::Descriptor* d = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(fullName);
  if (!d) return nullptr;
  return std::unique_ptr<google::protobuf::Message>(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

}  // namespace tavimoor::pb::test
