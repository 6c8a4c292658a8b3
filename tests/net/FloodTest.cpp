// A session against servers that misbehave on purpose: one that floods the client with frames as
// fast as TCP lets it, and silent or trickling ones for the idle time-out.
#include "net/NetWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// A frame whose body is an envelope naming `method` and carrying `record` (short names only).
Bytes EnvelopeFrame(const std::string& method, const std::string& record) {
    const std::string body = "\x0a" + std::string(1, static_cast<char>(method.size())) + method + "\x12" +
                             std::string(1, static_cast<char>(record.size())) + record;
    return BuildFrame({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
}

// One envelope naming pb_game.Account with an empty record, as a frame.
Bytes AccountFrame() { return EnvelopeFrame("pb_game.Account", ""); }

// What the flooding server writes in a loop: the frames in turn, 2000 of them.
Bytes FloodChunk(const std::vector<Bytes>& frames = {AccountFrame()}) {
    Bytes chunk;
    for (int i = 0; i < 2000; ++i) {
        const Bytes& frame = frames[static_cast<size_t>(i) % frames.size()];
        chunk.insert(chunk.end(), frame.begin(), frame.end());
    }
    return chunk;
}

// Bodies a session drops: one that is no envelope, a method no handler took, a record that does
// not decode.
const std::vector<Bytes> kDroppedFrames = {Hex("01 00 00 00 FF"), EnvelopeFrame("pb_game.Task", ""),
                                           EnvelopeFrame("pb_game.Account", "\xFF")};

class AccountSession : public NetWork {
public:
    explicit AccountSession(const ProtocolLimits& limits = {}) : NetWork(limits) {}
    ~AccountSession() override { ReleaseConnector(); }
    uint64_t delivered = 0;
    std::function<void()> onAccount;  // the handler's work, on the main thread

protected:
    void InitialProtocol() override {
        RegisterMsg("pb_game.Account", [this](const google::protobuf::Message&) {
            ++delivered;
            if (onAccount) onAccount();
        });
    }
};

class FloodTest : public ::testing::Test {
protected:
    // Connected, Working, and the server holding the peer.
    void Connect(AccountSession& s) {
        s.StartNetWork("127.0.0.1", server.Port());
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(WaitFor([&] { return s.IsWorking(); }));
    }
    // Waits until the flooding server has been held back by TCP: nothing written for 300 ms.
    bool WaitFloodBlocked() {
        return WaitFor(
            [&] {
                const uint64_t before = server.FloodSent();
                std::this_thread::sleep_for(300ms);
                return server.FloodSent() == before;
            },
            20s);
    }

    test::LogCapture log;
    TestServer server;
};

TEST_F(FloodTest, EachUpdateDeliversOnlyItsBudgetWhileTheServerFloods) {
    struct Case {
        const char* name;
        int32_t maxMessages;
        std::chrono::microseconds maxTime;
        std::chrono::microseconds work;  // busy time of the handler per message
        uint64_t mostPerUpdate;
    };
    const Case cases[] = {
        {"trivial handler, count budget", 200, 1s, 0us, 200},
        // 2 ms of budget at 50 µs per message: 40 messages, and the one that crosses the line.
        {"handler doing some work, time budget", 100000, 2ms, 50us, 41},
    };
    for (const Case& c : cases) {
        ProtocolLimits limits;
        limits.dispatchMaxMessages = c.maxMessages;
        limits.dispatchMaxTime = c.maxTime;
        AccountSession s(limits);
        uint64_t thisUpdate = 0;
        s.onAccount = [&] {
            // Without a budget Update would never return; this ends it with a clear failure instead.
            if (++thisUpdate > 20 * c.mostPerUpdate) throw std::runtime_error("Update did not stop at its budget");
            for (const auto until = std::chrono::steady_clock::now() + c.work; std::chrono::steady_clock::now() < until;) {
            }
        };
        Connect(s);
        server.StartFlood(FloodChunk());
        for (int frame = 0; frame < 30; ++frame) {
            ASSERT_TRUE(WaitFor([&] { return s.CurrentProtocol()->QueuedCount() > c.mostPerUpdate; })) << c.name;
            thisUpdate = 0;
            ASSERT_NO_THROW(s.Update(0.016f)) << c.name;
            EXPECT_GE(thisUpdate, 1u) << c.name;
            EXPECT_LE(thisUpdate, c.mostPerUpdate) << c.name;
            if (c.work.count() == 0) {
                EXPECT_EQ(thisUpdate, c.mostPerUpdate) << c.name;
            }
        }
        EXPECT_TRUE(s.IsWorking()) << c.name;
        server.StopFlood();
        s.StopNetWork(eNetError::NE_None, "");
    }
}

TEST_F(FloodTest, AFloodThatIsNeverUpdatedFillsTheQueueOnlyToItsLimitsAndHoldsTheServerBack) {
    ProtocolLimits limits;
    limits.queueMaxMessages = 1000;
    limits.queueMaxBytes = 1 << 20;
    limits.dispatchMaxMessages = 1000;
    AccountSession s(limits);
    Connect(s);
    const std::size_t body = AccountFrame().size() - NetDefine::HEAD_LENGTH;
    server.StartFlood(FloodChunk());

    ASSERT_TRUE(WaitFloodBlocked()) << server.FloodSent();
    const std::shared_ptr<Protocol> protocol = s.CurrentProtocol();
    EXPECT_EQ(protocol->QueuedCount(), limits.queueMaxMessages);
    EXPECT_EQ(protocol->QueuedBytes(), limits.queueMaxMessages * body);
    // What the server got rid of: the queue plus what the two socket buffers hold. Reading on
    // regardless would have taken gigabytes by now.
    const uint64_t held = server.FloodSent();
    EXPECT_LT(held, 64u << 20);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(protocol->QueuedCount(), limits.queueMaxMessages);
    EXPECT_EQ(s.delivered, 0u);

    // Updating makes room, reading goes on, and the server can write again.
    ASSERT_TRUE(WaitFor([&] {
        s.Update(0.016f);
        return server.FloodSent() > held + (8u << 20);
    }, 20s)) << server.FloodSent();
    EXPECT_LE(protocol->QueuedCount(), limits.queueMaxMessages);
    EXPECT_TRUE(s.IsWorking());
    server.StopFlood();
}

// Lines of one kind per second, at most, while the flood lasts: the first of each kind, then one
// summary a second (and one more for the second that was running when the test looked).
size_t MostLines(std::chrono::steady_clock::duration flooded, size_t kinds) {
    return kinds * static_cast<size_t>(2 + std::chrono::duration_cast<std::chrono::seconds>(flooded).count());
}

TEST_F(FloodTest, DroppedBodiesAreHeldBackLikeMessagesAndLoggedOncePerKindASecond) {
    ProtocolLimits limits;
    limits.queueMaxMessages = 1000;
    limits.dispatchMaxMessages = 100;
    limits.dispatchMaxTime = 1s;

    // Nothing to deliver and nobody updating: the reader stops at a full queue all the same.
    {
        log.Clear();
        AccountSession s(limits);
        Connect(s);
        const auto start = std::chrono::steady_clock::now();
        server.StartFlood(FloodChunk(kDroppedFrames));
        ASSERT_TRUE(WaitFloodBlocked()) << server.FloodSent();
        EXPECT_EQ(s.CurrentProtocol()->QueuedCount(), limits.queueMaxMessages);
        EXPECT_LE(log.Lines().size(), MostLines(std::chrono::steady_clock::now() - start, kDroppedFrames.size()));
        server.StopFlood();
        s.StopNetWork(eNetError::NE_None, "");
    }

    // Updated every frame for a second and a half: each update passes at most its budget of
    // bodies, delivered or dropped, and the log keeps to one line per kind a second.
    log.Clear();
    AccountSession s(limits);
    uint64_t thisUpdate = 0;
    s.onAccount = [&] { ++thisUpdate; };
    Connect(s);
    std::vector<Bytes> frames = kDroppedFrames;
    frames.push_back(AccountFrame());
    const auto start = std::chrono::steady_clock::now();
    server.StartFlood(FloodChunk(frames));
    uint64_t passed = 0;
    while (std::chrono::steady_clock::now() - start < 1500ms) {
        const std::shared_ptr<Protocol> protocol = s.CurrentProtocol();
        const size_t backlog = 2 * static_cast<size_t>(limits.dispatchMaxMessages);
        ASSERT_TRUE(WaitFor([&] { return protocol->QueuedCount() >= backlog; }));
        const size_t before = protocol->QueuedCount();
        thisUpdate = 0;
        s.Update(0.016f);
        const size_t after = protocol->QueuedCount();
        EXPECT_LE(before - std::min(before, after), size_t(limits.dispatchMaxMessages));
        EXPECT_LE(thisUpdate, uint64_t(limits.dispatchMaxMessages) / frames.size() + 1);
        EXPECT_GE(thisUpdate, 1u);
        passed += limits.dispatchMaxMessages;
    }
    const auto flooded = std::chrono::steady_clock::now() - start;
    server.StopFlood();
    EXPECT_TRUE(s.IsWorking());
    const auto lines = log.Lines();
    EXPECT_GT(passed, 10u * lines.size()) << "the bodies dropped, against the lines that report them";
    EXPECT_LE(lines.size(), MostLines(flooded, kDroppedFrames.size()));
    // The first line of each kind at its own level, the rest summaries at warning level: a flood
    // of errors makes the log capture write one file, not one every second.
    const auto errors = std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.type == LogType::Error; });
    EXPECT_EQ(errors, 2);
    const auto summaries = std::count_if(lines.begin(), lines.end(),
                                         [](const auto& l) { return l.text.find(" more like this left out]") != std::string::npos; });
    EXPECT_GE(summaries, 3);
    s.StopNetWork(eNetError::NE_None, "");
}

TEST_F(FloodTest, IdleTimeOutEndsAConnectionThatReceivesNoWholeFrame) {
    enum class Server { Silent, Trickle, FramesOften, FloodNotUpdated };
    struct Case {
        const char* name;
        float timeOut;
        Server server;
        bool stops;
    };
    const Case cases[] = {
        {"off by default", 0, Server::Silent, false},
        {"silent server", 0.25f, Server::Silent, true},
        {"one byte every 50 ms", 0.25f, Server::Trickle, true},
        {"a frame every 50 ms", 0.25f, Server::FramesOften, false},
        // The game not taking its messages is not the server's silence.
        {"paused by a full queue", 0.25f, Server::FloodNotUpdated, false},
    };
    ProtocolLimits limits;
    limits.queueMaxMessages = 100;
    for (const Case& c : cases) {
        log.Clear();
        AccountSession s(limits);
        EXPECT_EQ(s.IdleTimeOut(), 0.0f);
        if (c.timeOut > 0) s.SetIdleTimeOut(c.timeOut);
        Connect(s);
        const Bytes frame = AccountFrame();
        if (c.server == Server::FloodNotUpdated) {
            server.StartFlood(FloodChunk());
            ASSERT_TRUE(WaitFloodBlocked()) << c.name;
            std::this_thread::sleep_for(400ms);
        }
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < 20 && s.IsWorking(); ++step) {  // one second of 50 ms steps
            if (c.server == Server::Trickle) server.Send(Bytes{frame[step % frame.size()]});
            if (c.server == Server::FramesOften) server.Send(frame);
            std::this_thread::sleep_for(50ms);
            s.Update(0.05f);
        }
        server.StopFlood();
        EXPECT_EQ(!s.IsWorking(), c.stops) << c.name;
        if (c.stops) {
            EXPECT_EQ(s.LastNetError(), eNetError::NE_TimeOut) << c.name;
            EXPECT_TRUE(log.Has(LogType::Warning, "Tethra - 网络超时 IdleTimeOut=0.25")) << c.name;
            EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms) << c.name;
        }
        s.StopNetWork(eNetError::NE_None, "");
    }
    AccountSession s;
    EXPECT_THROW(s.SetIdleTimeOut(-1), std::invalid_argument);
}

}  // namespace
}  // namespace tavimoor
