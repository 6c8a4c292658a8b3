// The server sessions as scripts see them: Connection_LS / Connection_GS with their NetWork members,
// the connection states and stop reasons, and the two script-only forms that carry records as
// tables in the pb module's form: RegisterScriptMsg(method, fn) and SendRPC(typeName, table).
#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>

#include "net/Connection_GS.h"
#include "net/Connection_LS.h"
#include "net/NetTool.h"
#include "net/NetWork.h"
#include "proto/Records.h"
#include "script/bind/Watchdog.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

// Calls the function below the `nargs` arguments on top of L, leaving one result; a Lua error
// becomes std::runtime_error after the stack is restored to `base`.
void CallLua(lua_State* L, int base, int nargs) {
    const bind::ScriptCall watched(L, nullptr);
    if (lua_pcall(L, nargs, 1, 0) != LUA_OK) {
        std::string message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error in a Lua call";
        lua_settop(L, base);
        throw std::runtime_error(message);
    }
}

// Pushes pb.<name>, loading the module the way scripts do (require "pb").
void PushPbFunction(lua_State* L, const char* name) {
    const int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushliteral(L, "require");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    lua_pushliteral(L, "pb");
    CallLua(L, base, 1);
    if (!lua_istable(L, -1)) {
        lua_settop(L, base);
        throw std::runtime_error("require \"pb\" did not return the pb module");
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// The record as a script handler gets it: pb.decode(method, bytes) of the record's bytes.
void PushRecordTable(lua_State* L, const std::string& method, const google::protobuf::Message& record) {
    const int base = lua_gettop(L);
    const std::string bytes = proto::EncodeRecord(record);
    PushPbFunction(L, "decode");
    lua_pushlstring(L, method.data(), method.size());
    lua_pushlstring(L, bytes.data(), bytes.size());
    CallLua(L, base, 2);
}

// session:RegisterScriptMsg(method, fn): fn(recordTable) runs on the main thread during Update for
// every record received under `method`, from the next StartNetWork on.
int registerScriptMsg(lua_State* L) {
    NetWork* session = bind::ToObject<NetWork>(L, 1);
    if (!session || lua_type(L, 2) != LUA_TSTRING || lua_type(L, 3) != LUA_TFUNCTION || lua_gettop(L) != 3)
        throw std::runtime_error("invalid arguments to NetWork.RegisterScriptMsg!");
    std::string method = lua_tostring(L, 2);
    auto fn = std::make_shared<bind::RegistryRef>(L, 3);
    session->RegisterScriptMsg(method, [fn, method](const google::protobuf::Message& record) {
        lua_State* state = fn->state();
        if (!state) {
            // Registered by scripts that have since been shut down; the record has nobody to go to.
            NetTool::LogWarning("no live script handler for " + method + ", record dropped");
            return;
        }
        const int base = lua_gettop(state);
        try {
            fn->PushOn(state);
            PushRecordTable(state, method, record);
            CallLua(state, base, 1);
        } catch (...) {
            lua_settop(state, base);
            throw;
        }
        lua_settop(state, base);
    });
    return 0;
}

// session:SendRPC(typeName, table): encodes the table with pb.encode as the schema's record type
// typeName and sends it in the envelope, as SendRPC does for a host record.
int sendRPC(lua_State* L) {
    NetWork* session = bind::ToObject<NetWork>(L, 1);
    if (!session || lua_type(L, 2) != LUA_TSTRING || lua_type(L, 3) != LUA_TTABLE || lua_gettop(L) != 3)
        throw std::runtime_error("invalid arguments to NetWork.SendRPC!");
    std::string typeName = lua_tostring(L, 2);
    if (!typeName.empty() && typeName[0] == '.') typeName.erase(0, 1);  // pb accepts ".pb_game.X" too
    std::unique_ptr<google::protobuf::Message> record = proto::NewRecord(typeName);
    if (!record) throw std::runtime_error("SendRPC: the schema has no record type '" + typeName + "'");

    const int base = lua_gettop(L);
    PushPbFunction(L, "encode");
    lua_pushlstring(L, typeName.data(), typeName.size());
    lua_pushvalue(L, 3);
    CallLua(L, base, 2);
    std::size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    const bool parsed = bytes && record->ParseFromArray(bytes, static_cast<int>(size));
    lua_settop(L, base);
    if (!parsed) throw std::runtime_error("SendRPC: pb.encode gave no valid " + typeName);
    session->SendRPC(*record);
    return 0;
}

}  // namespace

void RegisterNet(bind::Module& host) {
    host.Enum<eNetState>("eNetState", {{"None", eNetState::None},
                                       {"Connecting", eNetState::Connecting},
                                       {"Working", eNetState::Working}});
    host.Enum<eNetError>("eNetError", {{"NE_None", eNetError::NE_None},
                                       {"NE_ReadBufferOverflow", eNetError::NE_ReadBufferOverflow},
                                       {"NE_WriteBufferOverflow", eNetError::NE_WriteBufferOverflow},
                                       {"NE_WriteBufferError", eNetError::NE_WriteBufferError},
                                       {"NE_OutOfWorking", eNetError::NE_OutOfWorking},
                                       {"NE_TimeOut", eNetError::NE_TimeOut},
                                       {"NE_VersionError", eNetError::NE_VersionError},
                                       {"NE_HeadDataError", eNetError::NE_HeadDataError},
                                       {"NE_PackDataError", eNetError::NE_PackDataError}});
    host.Class<NetDefine>("NetDefine")
        .Constant("HEAD_LENGTH", NetDefine::HEAD_LENGTH)
        .Constant("OPCODE_LENGTH", NetDefine::OPCODE_LENGTH)
        .Constant("BUFFER_LENGTH", NetDefine::BUFFER_LENGTH);

    host.Class<NetWork>("NetWork")
        .Property("IP", [](const NetWork& s) { return s.IP(); })
        .Property("Port", &NetWork::Port)
        .Property("IsWorking", &NetWork::IsWorking)
        .Property("LastNetError", &NetWork::LastNetError)
        .Property("IdleTimeOut", &NetWork::IdleTimeOut, &NetWork::SetIdleTimeOut)
        .Function("StartNetWork", &NetWork::StartNetWork)
        .Function("StopNetWork", &NetWork::StopNetWork)
        .Function("Update", &NetWork::Update)
        .RawFunction("SendRPC", &bind::Guarded<sendRPC>)
        .RawFunction("RegisterScriptMsg", &bind::Guarded<registerScriptMsg>);

    host.Class<Connection_LS>("Connection_LS")
        .Base<NetWork>()
        .StaticProperty("Instance", [] { return &Connection_LS::Instance(); })
        .StaticFunction("ShowDisconnectMsg", &Connection_LS::ShowDisconnectMsg);
    host.Class<Connection_GS>("Connection_GS")
        .Base<NetWork>()
        .StaticProperty("Instance", [] { return &Connection_GS::Instance(); });
}

}  // namespace tavimoor::surface
