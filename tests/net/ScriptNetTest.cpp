// The sessions as scripts reach them: a Lua environment with the pb module and the net surface,
// driving Connection_GS against a real peer.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "net/Connection_GS.h"
#include "net/FrameAssembler.h"
#include "net/Protocol.h"
#include "proto/pb_game.pb.h"
#include "script/bind/Module.h"
#include "script/pb/pb.h"
#include "surface/Registrations.h"
#include "tests/net/LogCapture.h"
#include "tests/net/TestServer.h"
#include "tests/support/LuaChunks.h"

namespace tavimoor {
namespace {

using test::Bytes;
using test::Hex;
using test::TestServer;
using test::WaitFor;

// Runs Lua chunks against the Connection_GS singleton while a TestServer plays the remote end. The
// constructor opens a fresh Lua state, adds pb and the net bindings and passes the server's port
// as the global PORT; a test then registers handlers, starts the session, accepts it and waits for
// IsWorking. Records reach the handlers inside gs:Update, so the tests call Update within the
// condition they poll. The singleton outlives each fixture: the destructor stops the session
// before closing the Lua state, and a setting left on it would carry into the next test.
class ScriptNetTest : public ::testing::Test {
protected:
    ScriptNetTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        pb::OpenInto(L);
        bind::Module host(L);
        surface::RegisterNet(host);
        Run("PORT = " + std::to_string(server.Port()));
    }
    ~ScriptNetTest() override {
        Connection_GS::Instance().StopNetWork(eNetError::NE_None, "");
        lua_close(L);
    }

    // Gives back the chunk's error text, or an empty string when it ran without an error.
    std::string Run(const std::string& code) { return test::RunChunk(L, code); }
    bool Is(const std::string& expr) { return test::IsTrue(L, expr); }

    test::LogCapture log;
    TestServer server;
    lua_State* L;
};

Bytes TaskFrame(int32_t id, int32_t param) {
    pb_game::Task t;
    t.set_id(id);
    t.set_tmpparam2(param);
    const std::string body = Protocol::BuildEnvelope(t);
    return BuildFrame({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
}

TEST_F(ScriptNetTest, ScriptHandlersAndSendRpcWorkEndToEnd) {
    ASSERT_EQ(Run(R"(
        gs = Host.Connection_GS.Instance
        got = {}
        gs:RegisterScriptMsg("pb_game.Task", function(t) got[#got + 1] = t end)
        gs:StartNetWork("127.0.0.1", PORT)
    )"), "");
    EXPECT_TRUE(Is("gs.IP == '127.0.0.1' and gs.Port == PORT"));
    ASSERT_TRUE(server.Accept());
    // The peer can accept before the client has noticed, hence the wait. It makes no Update call,
    // so IsWorking must turn true without one.
    ASSERT_TRUE(WaitFor([&] { return Is("gs.IsWorking"); }));

    ASSERT_EQ(Run(R"(gs:SendRPC("pb_game.Task", { Id = 1 }))"), "");
    // 12 00 00 00 is the body length, 18, low byte first. The body is field 1 with the
    // 12-character type name (14 bytes) and field 2 with the 2-byte record 08 01, meaning Id = 1
    // (4 bytes): 4 + 18 = 22.
    EXPECT_EQ(server.Read(22), Hex("12 00 00 00 0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01"));

    // Both frames go out in one write, so the receiver has to split them itself and keep their
    // order.
    Bytes frames = TaskFrame(5, 0);
    const Bytes second = TaskFrame(6, -3);
    frames.insert(frames.end(), second.begin(), second.end());
    server.Send(frames);
    ASSERT_TRUE(WaitFor([&] { return Is("(function() gs:Update(0) return #got == 2 end)()"); }));
    EXPECT_TRUE(Is("got[1].Id == 5 and got[1].TmpParam1 == 0 and got[2].Id == 6 and got[2].TmpParam2 == -3"));

    ASSERT_EQ(Run(R"(gs:StopNetWork(Host.eNetError.NE_OutOfWorking, "bye"))"), "");
    EXPECT_TRUE(Is("not gs.IsWorking and gs.LastNetError == Host.eNetError.NE_OutOfWorking"));
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "Tethra - 网络无法工作, 自动断开连接 bye"));
}

TEST_F(ScriptNetTest, ScriptMistakesRaiseLuaErrors) {
    ASSERT_EQ(Run(R"(
        gs = Host.Connection_GS.Instance
        gs:RegisterScriptMsg("pb_game.Task", function(t) if t.Id == 2 then error("handler broke") end seen = t.Id end)
        gs:StartNetWork("127.0.0.1", PORT)
    )"), "");
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return Is("gs.IsWorking"); }));

    EXPECT_NE(Run(R"(gs:SendRPC("pb_game.Nope", {}))").find("pb_game.Nope"), std::string::npos);
    EXPECT_NE(Run(R"(gs:SendRPC("pb_game.Task", { Id = "x" }))"), "");
    EXPECT_NE(Run(R"(gs:SendRPC("pb_game.Task"))").find("invalid arguments"), std::string::npos);
    EXPECT_NE(Run(R"(gs:RegisterScriptMsg("pb_game.Task", 3))").find("invalid arguments"), std::string::npos);

    // A failing handler fails the Update that ran it; the next Update delivers the rest.
    Bytes frames = TaskFrame(2, 0);
    const Bytes next = TaskFrame(3, 0);
    frames.insert(frames.end(), next.begin(), next.end());
    server.Send(frames);
    // Declared outside the lambda so that the message of the one failing Update survives; polling
    // stops there, before another Update can run.
    std::string error;
    ASSERT_TRUE(WaitFor([&] {
        error = Run("gs:Update(0)");
        return !error.empty();
    }));
    EXPECT_NE(error.find("handler broke"), std::string::npos) << error;
    // Errors raised through the bindings must leave nothing behind on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_TRUE(WaitFor([&] { return Is("(function() gs:Update(0) return seen == 3 end)()"); }));
}

TEST_F(ScriptNetTest, ScriptsSetAnIdleTimeOutThatEndsASilentConnection) {
    ASSERT_EQ(Run(R"(
        gs = Host.Connection_GS.Instance
        assert(gs.IdleTimeOut == 0)
        gs.IdleTimeOut = 0.2
        gs:StartNetWork("127.0.0.1", PORT)
    )"), "");
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return Is("gs.IsWorking"); }));
    // Update gets a delta of 0 each time, so the 0.2 seconds have to come from real time and not
    // from summed deltas.
    ASSERT_TRUE(WaitFor([&] { return Is("(function() gs:Update(0) return not gs.IsWorking end)()"); }));
    EXPECT_TRUE(Is("gs.LastNetError == Host.eNetError.NE_TimeOut"));
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "Tethra - 网络超时 IdleTimeOut=0.2"));
    EXPECT_NE(Run("gs.IdleTimeOut = -1").find("IdleTimeOut"), std::string::npos);
    // Puts the shared singleton back to 0, the value this test asserts at its start. Stopping a
    // session that has already ended must raise no error.
    EXPECT_EQ(Run("gs.IdleTimeOut = 0; gs:StopNetWork(Host.eNetError.NE_None, '')"), "");
}

}  // namespace
}  // namespace tavimoor
