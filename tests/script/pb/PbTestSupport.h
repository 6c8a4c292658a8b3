#pragma once
// A Lua environment with the game schema preloaded, and protoc as the outside encoder/decoder.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "script/pb/pb.h"

namespace tavimoor::pb::test {

class LuaEnv {
public:
  LuaEnv() : L(luaL_newstate()) {
    luaL_openlibs(L);
    OpenInto(L);
    Run("pb = require 'pb'");
  }
  ~LuaEnv() { lua_close(L); }
  LuaEnv(const LuaEnv&) = delete;
  LuaEnv& operator=(const LuaEnv&) = delete;

  // Runs a chunk; returns its results converted with tostring and joined by ", ". A Lua error
  // fails the calling test (and returns "error: ...").
  std::string Run(const std::string& code) {
    std::string error;
    std::string out = Eval(code, &error);
    if (!error.empty()) ADD_FAILURE() << "Lua error: " << error << "\nin: " << code;
    return out;
  }
  // Runs a chunk that must fail; returns the error message.
  std::string Error(const std::string& code) {
    std::string error;
    Eval(code, &error);
    if (error.empty()) ADD_FAILURE() << "no error from: " << code;
    return error;
  }

  lua_State* L;

private:
  std::string Eval(const std::string& code, std::string* error) {
    const int base = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
      *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
      lua_settop(L, base);
      return "error: " + *error;
    }
    std::string out;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
      if (i > base + 1) out += ", ";
      out += luaL_tolstring(L, i, nullptr);
      lua_pop(L, 1);
    }
    lua_settop(L, base);
    return out;
  }
};

inline std::string TempPath(const std::string& name) { return testing::TempDir() + "pb_" + std::to_string(::getpid()) + "_" + name; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Runs protoc with the schema directory on its import path; stdin from inPath, stdout to the result.
inline std::string Protoc(const std::string& args, const std::string& inPath) {
  const std::string outPath = TempPath("protoc.out");
  const std::string cmd = std::string(TAVIMOOR_PROTOC) + " -I" + TAVIMOOR_SCHEMA_DIR + " " + args + " < " + inPath + " > " + outPath;
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("protoc failed: " + cmd);
  return ReadFile(outPath);
}

inline std::string ProtocEncode(const std::string& type, const std::string& textPath) {
  return Protoc("--encode=pb_game." + type + " pb_game.proto", textPath);
}

inline std::string ProtocDecode(const std::string& type, const std::string& bytes) {
  const std::string inPath = TempPath("protoc.in");
  WriteFile(inPath, bytes);
  return Protoc("--decode=pb_game." + type + " pb_game.proto", inPath);
}

// Compiles a .proto given as text into FileDescriptorSet bytes.
inline std::string CompileDescriptorSet(const std::string& fileName, const std::string& source) {
  const std::string dir = TempPath("src");
  std::system(("mkdir -p " + dir).c_str());
  WriteFile(dir + "/" + fileName, source);
  const std::string out = dir + "/" + fileName + ".desc";
  const std::string cmd = std::string(TAVIMOOR_PROTOC) + " -I" + dir + " --descriptor_set_out=" + out + " " + dir + "/" + fileName;
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("protoc failed: " + cmd);
  return ReadFile(out);
}

// Pushes bytes as a global string named `name`.
inline void SetGlobalBytes(lua_State* L, const char* name, const std::string& bytes) {
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_setglobal(L, name);
}

}  // namespace tavimoor::pb::test
