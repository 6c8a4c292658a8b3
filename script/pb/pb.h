#pragma once
// The Lua protobuf module "pb": descriptor-driven encoding and decoding between Lua tables and the
// protobuf wire format, with the submodules pb.slice, pb.buffer, pb.conv and pb.io.
//
// Types live in a per-environment state (see pb.state). `luaopen_pb` alone gives an empty state;
// scripts then pb.load() FileDescriptorSet bytes. The script host instead calls OpenInto, which
// fills the environment's state with the game schema (pb_game.proto) and registers the module in
// package.preload, so `require "pb"` returns it with pb.encode("pb_game.Account", t) working at once.
//
// A fresh state (after pb.state(nil), or pb.clear() with no argument) is empty: the game schema
// is loaded once per environment, by OpenInto, not again behind the scripts' back.
//
// Choices where the API leaves room: field number order for pb.pack/unpack/fields; decode hooks
// run on message types (not enums); an integer too wide for an int32/uint32 field is truncated to
// it, as the wire would; a value with a fraction is an error. A map entry always carries its key
// (field 1) and its value (field 2), zero or empty ones included ("12 00" for an empty record),
// byte for byte as the generated C++ records write it; entries missing either decode with the
// zero value. Unknown fields are skipped on decode, and so is a known field that arrives with
// another wire type (a group sent length-delimited, an int32 sent as fixed32), as libprotobuf does.
// A oneof holds the member read last; encoding a table that sets two members of one oneof raises
// an error naming both. proto3 strings (map keys and values included) must be valid UTF-8 on
// decode; proto2 strings and bytes are not checked. Under the option strict_encode, a table key
// that names no field raises an error giving the key's path ("ItemArr[2].Food.Bogus").
//
// Nesting is capped at kMaxDepth levels below the top record, libprotobuf's default recursion
// limit, counted as it counts them: every nested record, group (known or skipped) and map entry is
// one level. Decode and encode share the cap, so whatever decodes encodes again; deeper input
// raises a Lua error instead of exhausting the C stack, and a table that contains itself stops there.
extern "C" {
struct lua_State;
int luaopen_pb(lua_State* L);
int luaopen_pb_slice(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_io(lua_State* L);
}

namespace tavimoor::pb {

constexpr int kMaxDepth = 100;  // levels below the top record

// Gives L's current pb state the game schema and registers "pb", "pb.slice", "pb.buffer",
// "pb.conv" and "pb.io" in package.preload. Call once per new environment, after luaL_openlibs.
// When there is no state yet, the schema is parsed at the first use of pb (the state it fills is
// the one scripts see as the first); the embedded schema failing to load raises a Lua error there.
void OpenInto(lua_State* L);

}  // namespace tavimoor::pb
