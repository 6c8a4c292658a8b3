#pragma once
// The FileDescriptorSet of pb_game.proto, produced by protoc when the host is built.
#include <string_view>

namespace tavimoor::proto {

// Bytes of a FileDescriptorSet holding exactly one file, "pb_game.proto". Static storage; never changes.
std::string_view SchemaDescriptorSet();

}
