// The whole program: a Lua script packed as content drives Connection_GS through `tavimoor run`;
// the peer checks the frame it received byte for byte and answers with a record that the
// script's handler reports in the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "net/FrameAssembler.h"
#include "net/Protocol.h"
#include "proto/pb_game.pb.h"
#include "tests/net/TestServer.h"

namespace tavimoor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Hex;

// PORT is not defined here: the test writes a `local PORT` line in front of this text. The handler
// is registered before the connection starts, and `sent` limits the request to one although Update
// runs every frame. The handler's Quit ends the program, so a good run need not use up its frames.
const char* kScript = R"(
local gs = Host.Connection_GS.Instance
local sent = false
LuaMain = {}
function LuaMain.InitAndRun()
    gs:RegisterScriptMsg("pb_game.Task", function(t)
        Host.Logger.Log("handler got Task " .. t.Id .. " " .. t.TmpParam1 .. " " .. t.TmpParam2)
        gs:StopNetWork(Host.eNetError.NE_None, "")
        Host.Application.Quit()
    end)
    gs:StartNetWork("127.0.0.1", PORT)
end
function LuaMain.Update()
    if not sent and gs.IsWorking then
        gs:SendRPC("pb_game.Task", { Id = 1 })
        sent = true
    end
    gs:Update(Host.Time.deltaTime)
end
)";

// std::system returns a wait status, not the exit code, so it has to be unpacked. A command that
// did not exit normally gives -1, which differs from every real exit code.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, so this can be used in failure messages
// before the log exists.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ScriptRunE2E, ScriptSessionExchangesRecordsWithARealServer) {
    test::TestServer server;
    // The process id keeps test processes running at the same time apart; a folder left by an
    // earlier process with the same id is removed first.
    const fs::path root = fs::path(testing::TempDir()) / ("tavimoor-net-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "src/Assets/LuaScript");
    // Each temporary stream closes at the end of its statement, so the files are complete on disk
    // before the pack command reads them.
    std::ofstream(root / "src/build.json") << R"({ "TextKey": "Zt5", "ApplicationVersion": "1.0" })";
    std::ofstream(root / "src/Assets/LuaScript/LuaMain.lua.txt")
        << "local PORT = " << server.Port() << "\n" << kScript;

    const std::string exe = TAVIMOOR_EXE;
    ASSERT_EQ(Shell(exe + " pack " + (root / "src").string() + " " + (root / "content").string() + " --clean 2>" +
                    (root / "pack.log").string()),
              0)
        << ReadText(root / "pack.log");

    // Paced frames (no --dt), so the network has real time between them; at most 10 s.
    auto run = std::async(std::launch::async, [&] {
        // The program blocks until it exits, so it runs on another thread while this one plays the
        // server. If an assertion below returns early, the future's destructor still waits for the
        // program, and the server outlives it because it was declared earlier.
        return Shell(exe + " run --content " + (root / "content").string() + " --data " + (root / "data").string() +
                     " --frames 600 2>" + (root / "run.log").string());
    });
    ASSERT_TRUE(server.Accept(std::chrono::seconds(10))) << ReadText(root / "run.log");
    EXPECT_EQ(server.Read(22, std::chrono::seconds(10)),
              Hex("12 00 00 00 0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01"));

    pb_game::Task reply;
    // Three different values, one negative, make a swapped or lost field visible in the line the
    // handler logs.
    reply.set_id(7);
    reply.set_tmpparam1(-2);
    reply.set_tmpparam2(300);
    const std::string body = Protocol::BuildEnvelope(reply);
    server.Send(BuildFrame({reinterpret_cast<const uint8_t*>(body.data()), body.size()}));

    // Waiting for the exit comes before reading the log, so that everything the program wrote is
    // in it.
    EXPECT_EQ(run.get(), 0);
    const std::string log = ReadText(root / "run.log");
    EXPECT_NE(log.find("Log: handler got Task 7 -2 300\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Log: 连接Game服务器成功\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Log: 断开Game服务器\n"), std::string::npos) << log;
    EXPECT_TRUE(server.WaitPeerClosed());
    fs::remove_all(root);
}

}  // namespace
}  // namespace tavimoor
