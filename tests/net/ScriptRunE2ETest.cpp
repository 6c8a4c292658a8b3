// The whole program: a Lua script packed as content drives Connection_GS through `tavimoor run`;
// the peer checks the frame it received byte for byte and answers with a record that the
// script's handler reports in the log.
#include <gtest/gtest.h>

#include <algorithm>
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

// Packs `script` (with `local PORT = <port>` before it) into root/content and starts `tavimoor run`
// on it with paced frames (no --dt), so the network has real time between them; the log goes to
// root/run.log and the data directory is root/data.
std::future<int> PackAndRun(const fs::path& root, int port, const char* script, int frames) {
    fs::remove_all(root);
    fs::create_directories(root / "src/Assets/LuaScript");
    std::ofstream(root / "src/build.json") << R"({ "TextKey": "Zt5", "ApplicationVersion": "1.0" })";
    std::ofstream(root / "src/Assets/LuaScript/LuaMain.lua.txt") << "local PORT = " << port << "\n" << script;

    const std::string exe = TAVIMOOR_EXE;
    EXPECT_EQ(Shell(exe + " pack " + (root / "src").string() + " " + (root / "content").string() + " --clean 2>" +
                    (root / "pack.log").string()),
              0)
        << ReadText(root / "pack.log");
    return std::async(std::launch::async, [=] {
        return Shell(exe + " run --content " + (root / "content").string() + " --data " + (root / "data").string() +
                     " --frames " + std::to_string(frames) + " 2>" + (root / "run.log").string());
    });
}

fs::path Root(const std::string& name) {
    return fs::path(testing::TempDir()) / ("tavimoor-net-e2e-" + name + "-" + std::to_string(::getpid()));
}

TEST(ScriptRunE2E, ScriptSessionExchangesRecordsWithARealServer) {
    test::TestServer server;
    const fs::path root = Root("exchange");
    auto run = PackAndRun(root, server.Port(), kScript, 600);  // at most 10 s
    ASSERT_TRUE(server.Accept(std::chrono::seconds(10))) << ReadText(root / "run.log");
    EXPECT_EQ(server.Read(22, std::chrono::seconds(10)),
              Hex("12 00 00 00 0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01"));

    pb_game::Task reply;
    reply.set_id(7);
    reply.set_tmpparam1(-2);
    reply.set_tmpparam2(300);
    const std::string body = Protocol::BuildEnvelope(reply);
    server.Send(BuildFrame({reinterpret_cast<const uint8_t*>(body.data()), body.size()}));

    EXPECT_EQ(run.get(), 0);
    const std::string log = ReadText(root / "run.log");
    EXPECT_NE(log.find("Log: handler got Task 7 -2 300\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Log: 连接Game服务器成功\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Log: 断开Game服务器\n"), std::string::npos) << log;
    EXPECT_TRUE(server.WaitPeerClosed());
    fs::remove_all(root);
}

// A server flooding the game with bodies it cannot use (no envelope, a method no script registered,
// a record that does not decode) for about three seconds of paced frames: the run goes on, its log
// stays a few lines a second, and the log capture writes a file for the first error of each kind,
// not one every second.
TEST(ScriptRunE2E, AFloodOfUnusableBodiesKeepsTheLogAndTheCapturedFilesSmall) {
    const char* script = R"(
local gs = Host.Connection_GS.Instance
LuaMain = {}
function LuaMain.InitAndRun()
    gs:RegisterScriptMsg("pb_game.Account", function() end)
    gs:StartNetWork("127.0.0.1", PORT)
end
function LuaMain.Update() gs:Update(Host.Time.deltaTime) end
)";
    test::TestServer server;
    const fs::path root = Root("flood");
    auto run = PackAndRun(root, server.Port(), script, 180);
    ASSERT_TRUE(server.Accept(std::chrono::seconds(10))) << ReadText(root / "run.log");
    pb_game::Task task;
    task.set_id(1);
    const std::string unregistered = Protocol::BuildEnvelope(task);
    const std::string broken = std::string("\x0a\x0fpb_game.Account\x12\x01\xff", 20);
    Bytes chunk;
    for (int i = 0; i < 1000; ++i)
        for (const std::string& body : {std::string("\xff"), unregistered, broken}) {
            const Bytes frame = BuildFrame({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
            chunk.insert(chunk.end(), frame.begin(), frame.end());
        }
    server.StartFlood(chunk);
    EXPECT_EQ(run.get(), 0);
    server.StopFlood();
    EXPECT_GT(server.FloodSent(), 1u << 20) << "the flood reached the game";

    const std::string log = ReadText(root / "run.log");
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 60) << log.substr(0, 4000);
    EXPECT_NE(log.find("Warning: Tethra - unknown protocol type:pb_game.Task\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" more like this left out]\n"), std::string::npos) << log;
    int files = 0;
    for (const auto& e : fs::directory_iterator(root / "data"))
        files += e.path().filename().string().starts_with("Logs-");
    EXPECT_GE(files, 1);
    EXPECT_LE(files, 2) << "one for the first error of each kind";
    fs::remove_all(root);
}

}  // namespace
}  // namespace tavimoor
