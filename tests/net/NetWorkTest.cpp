#include "net/NetWork.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <atomic>
#include <thread>

#include "net/Connection_GS.h"
#include "net/Connection_LS.h"
#include "net/FrameAssembler.h"
#include "proto/pb_game.pb.h"
#include "tests/net/LogCapture.h"
#include "tests/net/TestServer.h"

namespace tavimoor {
namespace {

using platform::LogType;
using test::Bytes;
using test::Hex;
using test::TestServer;
using test::WaitFor;
using namespace std::chrono_literals;

const std::string kPrefix = "Tethra - ";

// A frame carrying `record` in the envelope, as a server would send it.
Bytes Frame(const google::protobuf::Message& record) {
    const std::string body = Protocol::BuildEnvelope(record);
    return BuildFrame({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
}

pb_game::Task Task(int32_t id) {
    pb_game::Task t;
    t.set_id(id);
    return t;
}

// A session kind whose InitialProtocol registers a Task handler that records the ids.
class TaskSession : public NetWork {
public:
    explicit TaskSession(const ProtocolLimits& limits = {}) : NetWork(limits) {}
    ~TaskSession() override { ReleaseConnector(); }
    std::vector<int32_t> ids;
    int initialCalls = 0;
    std::function<void(int32_t)> onTask;  // runs inside the handler, on the main thread

protected:
    void InitialProtocol() override {
        ++initialCalls;
        RegisterMsg("pb_game.Task", [this](const google::protobuf::Message& m) {
            ids.push_back(static_cast<const pb_game::Task&>(m).id());
            if (onTask) onTask(ids.back());
        });
    }
};

class NetWorkTest : public ::testing::Test {
protected:
    test::LogCapture log;
    TestServer server;
};

TEST_F(NetWorkTest, IdleSessionDoesNothing) {
    TaskSession s;
    s.Update(0.016f);
    s.SendRPC(Task(1));
    s.StopNetWork(eNetError::NE_OutOfWorking, "x");
    EXPECT_FALSE(s.IsWorking());
    EXPECT_EQ(s.LastNetError(), eNetError::NE_None);
    EXPECT_EQ(s.IP(), "");
    EXPECT_EQ(s.Port(), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(s.initialCalls, 0);
}

TEST_F(NetWorkTest, SendsAndDeliversThroughTheEnvelope) {
    TaskSession s;
    s.StartNetWork("127.0.0.1", server.Port());
    EXPECT_EQ(s.initialCalls, 1);
    EXPECT_EQ(s.IP(), "127.0.0.1");
    EXPECT_EQ(s.Port(), server.Port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return s.IsWorking(); }));

    s.SendRPC(Task(1));
    EXPECT_EQ(server.Read(22), Hex("12 00 00 00 0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01"));

    Bytes two = Frame(Task(5));
    const Bytes second = Frame(Task(6));
    two.insert(two.end(), second.begin(), second.end());
    server.Send(two);
    ASSERT_TRUE(WaitFor([&] {
        s.Update(0.016f);
        return s.ids.size() == 2;
    }));
    EXPECT_EQ(s.ids, (std::vector<int32_t>{5, 6}));
}

TEST_F(NetWorkTest, StartWhileConnectedClosesTheOldConnectionFirst) {
    Connection_GS& gs = Connection_GS::Instance();
    EXPECT_EQ(&gs, &Connection_GS::Instance());
    std::vector<int32_t> ids;
    gs.RegisterScriptMsg("pb_game.Task", [&](const google::protobuf::Message& m) {
        ids.push_back(static_cast<const pb_game::Task&>(m).id());
    });
    gs.StartNetWork("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return gs.IsWorking(); }));
    EXPECT_GE(log.Find(LogType::Log, "连接Game服务器成功"), log.Find(LogType::Log, "Game服务器连接中..."));

    // Queued but never delivered: the restart drops the old protocol.
    server.Send(Frame(Task(1)));
    ASSERT_TRUE(WaitFor([&] {
        return log.Find(LogType::Log, "连接Game服务器成功") >= 0;
    }));
    std::this_thread::sleep_for(50ms);
    log.Clear();
    gs.StartNetWork("127.0.0.1", server.Port());
    const int none = log.Find(LogType::Log, "断开Game服务器");
    const int connecting = log.Find(LogType::Log, "Game服务器连接中...");
    ASSERT_GE(none, 0);
    EXPECT_GT(connecting, none);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return gs.IsWorking(); }));
    server.Send(Frame(Task(2)));
    ASSERT_TRUE(WaitFor([&] {
        gs.Update(0);
        return !ids.empty();
    }));
    EXPECT_EQ(ids, std::vector<int32_t>{2});

    gs.StopNetWork(eNetError::NE_OutOfWorking, "x");
    EXPECT_FALSE(gs.IsWorking());
    EXPECT_TRUE(log.Has(LogType::Warning, kPrefix + "网络无法工作, 自动断开连接 x"));
    EXPECT_EQ(gs.LastNetError(), eNetError::NE_OutOfWorking);
}

TEST(NetSessions, TheLimitsOfASessionInstanceComeWithItOnlyWhereItIsMade) {
    ProtocolLimits limits;
    limits.queueMaxMessages = 7;
    TaskSession own(limits);
    own.StartNetWork("127.0.0.1", 1);
    EXPECT_EQ(own.CurrentProtocol()->Limits().queueMaxMessages, 7u) << "every protocol the session starts";
    own.StopNetWork(eNetError::NE_None, "");

    // Once made (here by Instance), an instance keeps the limits it was made with.
    Connection_GS::Instance();
    EXPECT_THROW(Connection_GS::Create(limits), std::logic_error);
    Connection_LS::Instance();
    EXPECT_THROW(Connection_LS::Create(limits), std::logic_error);
}

TEST_F(NetWorkTest, LoginSessionLogsItsStatesAndWarnsOfUnhandledMethods) {
    Connection_LS& ls = Connection_LS::Instance();
    ls.StartNetWork("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return ls.IsWorking(); }));
    server.Send(Frame(Task(3)));
    ASSERT_TRUE(WaitFor([&] { return log.Has(LogType::Warning, kPrefix + "unknown protocol type:pb_game.Task"); }));
    // A body that is no envelope is reported and dropped; the connection stays.
    server.Send(Hex("01 00 00 00 FF"));
    ASSERT_TRUE(WaitFor([&] {
        return log.FindPrefix(LogType::Error, kPrefix + "ProtoBuf Deserialize pb_game.Server_Request Failed:") >= 0;
    }));
    EXPECT_TRUE(ls.IsWorking());
    server.Close();
    ASSERT_TRUE(WaitFor([&] { return log.Has(LogType::Log, "断开Login服务器"); }));
    // Stopped by the failure, the session keeps its connector and the reason.
    EXPECT_FALSE(ls.IsWorking());
    EXPECT_EQ(ls.LastNetError(), eNetError::NE_HeadDataError);
    const int connecting = log.Find(LogType::Log, "Login服务器连接中...");
    EXPECT_GE(connecting, 0);
    EXPECT_GT(log.Find(LogType::Log, "连接Login服务器成功"), connecting);
    ls.StopNetWork(eNetError::NE_None, "");
    EXPECT_EQ(ls.LastNetError(), eNetError::NE_HeadDataError);  // the first stop's reason is kept
}

// A failure stops the connection on an I/O thread, where the session hears of it; a slow owner
// there holds the None notification while the game looks at the session from its own thread.
TEST_F(NetWorkTest, TheReasonOfAFailureIsThereOnceTheSessionIsNoLongerWorking) {
    class SlowSession : public NetWork {
    public:
        ~SlowSession() override { ReleaseConnector(); }
        std::atomic<bool> looked{false};

    protected:
        void OnStateChange(eNetState state) override {
            for (int i = 0; state == eNetState::None && !looked && i < 300; ++i) std::this_thread::sleep_for(10ms);
        }
    };
    const struct {
        const char* name;
        std::function<void(TestServer&)> fail;
        eNetError error;
    } cases[] = {
        {"a header of length 0", [](TestServer& s) { s.Send(Hex("00 00 00 00")); }, eNetError::NE_ReadBufferOverflow},
        {"the server gone", [](TestServer& s) { s.Close(); }, eNetError::NE_HeadDataError},
    };
    for (const auto& c : cases) {
        TestServer peer;
        SlowSession s;
        s.StartNetWork("127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.Accept()) << c.name;
        ASSERT_TRUE(WaitFor([&] { return s.IsWorking(); })) << c.name;
        c.fail(peer);
        ASSERT_TRUE(WaitFor([&] { return !s.IsWorking(); })) << c.name;
        const eNetError seen = s.LastNetError();
        s.looked = true;
        EXPECT_EQ(seen, c.error) << c.name;
        EXPECT_EQ(s.LastNetError(), c.error) << c.name;
    }
}

TEST_F(NetWorkTest, StopFromAHandlerDiscardsTheMessagesBehindIt) {
    TaskSession s;
    s.StartNetWork("127.0.0.1", server.Port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return s.IsWorking(); }));
    Bytes frames;
    for (int id : {1, 2, 3}) {
        const Bytes f = Frame(Task(id));
        frames.insert(frames.end(), f.begin(), f.end());
    }
    server.Send(frames);
    std::this_thread::sleep_for(50ms);  // all three queued
    s.onTask = [&](int32_t id) {
        if (id == 1) s.StopNetWork(eNetError::NE_None, "");
    };
    ASSERT_TRUE(WaitFor([&] {
        s.Update(0);
        return !s.ids.empty();
    }));
    s.Update(0);
    EXPECT_EQ(s.ids, std::vector<int32_t>{1});
}

TEST_F(NetWorkTest, UnresolvableAddressFailsToTheCaller) {
    TaskSession s;
    EXPECT_THROW(s.StartNetWork("no-such-host.invalid", 1), std::runtime_error);
    EXPECT_EQ(s.initialCalls, 1);
    EXPECT_FALSE(s.IsWorking());
    EXPECT_EQ(s.LastNetError(), eNetError::NE_None);
    s.SendRPC(Task(1));
    s.Update(0);
}

// Heap in use, the mmap-served blocks included (every 8 MiB receive buffer is one).
std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

int CountEntries(const char* dir) {
    int n = 0;
    if (DIR* d = opendir(dir)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

TEST_F(NetWorkTest, ThousandStartStopCyclesLeaveNoThreadsSocketsOrMemory) {
    // The peer takes every connection and holds it until the next one arrives.
    std::atomic<bool> done{false};
    std::thread peer([&] {
        while (!done) server.Accept(10ms);
    });
    TaskSession s;
    auto cycle = [&](int i) {
        s.StartNetWork("127.0.0.1", server.Port());
        if (i % 3 == 0 && WaitFor([&] { return s.IsWorking(); }, 1s)) s.SendRPC(Task(i));
        s.StopNetWork(eNetError::NE_None, "");
        log.Clear();
    };
    for (int i = 0; i < 20; ++i) cycle(i);  // warm-up: the I/O threads and allocator pools exist now
    const int threads = CountEntries("/proc/self/task");
    const int fds = CountEntries("/proc/self/fd");
    const std::size_t heap = HeapInUse();

    for (int i = 0; i < 1000; ++i) cycle(i);
    done = true;
    peer.join();
    // Completions of the last closed sockets may still be on their way through the I/O threads.
    EXPECT_TRUE(WaitFor([&] { return CountEntries("/proc/self/fd") <= fds + 1; })) << CountEntries("/proc/self/fd");
    EXPECT_EQ(CountEntries("/proc/self/task"), threads - 1);  // the peer thread has ended
    // Each connector holds an 8 MiB receive buffer; a leak of even one would show.
    EXPECT_TRUE(WaitFor([&] { return HeapInUse() < heap + 4 * 1024 * 1024; })) << HeapInUse() << " vs " << heap;
}

}  // namespace
}  // namespace tavimoor
