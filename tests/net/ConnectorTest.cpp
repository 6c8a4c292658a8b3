/*
 * Drives a Connector over loopback against an in-process TestServer and checks states, delivered
 * bodies, the stop reason and the log. The fixture's Make builds a connector whose callbacks fill
 * the shared Recorder on I/O threads; Connected also starts it, accepts the peer and waits for
 * Working. Tests then send raw bytes or whole bodies and poll with WaitFor, since results arrive
 * on other threads. On the wire a frame is a four-byte little-endian body length followed by the
 * body, with lengths from 1 to 8388606 accepted.
 */
#include "net/Connector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "net/NetThreads.h"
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

// What the callbacks saw, written on I/O threads and read by the test.
struct Recorder {
    mutable std::recursive_mutex lock;  // the state callback may re-enter the connector
    std::vector<eNetState> states;
    std::vector<Bytes> bodies;

    // Returns a copy taken under the lock, so the test can compare it while callbacks go on
    // appending.
    std::vector<eNetState> States() const {
        std::lock_guard l(lock);
        return states;
    }
    std::vector<Bytes> Bodies() const {
        std::lock_guard l(lock);
        return bodies;
    }
    // Polled in wait loops instead of Bodies().size(), which would copy every body on each try, up
    // to 8 MB in the largest-body test.
    std::size_t BodyCount() const {
        std::lock_guard l(lock);
        return bodies.size();
    }
    void Clear() {
        std::lock_guard l(lock);
        states.clear();
        bodies.clear();
    }
    bool Saw(eNetState s) const {
        std::lock_guard l(lock);
        return std::find(states.begin(), states.end(), s) != states.end();
    }
};

class ConnectorTest : public ::testing::Test {
protected:
    // Builds a connector without starting it, so a test can look at its initial state or install
    // onState before StartConnect.
    std::unique_ptr<Connector> Make(int port) {
        return std::make_unique<Connector>(
            "127.0.0.1", port,
            [this](eNetState s) {
                // Held across both the record and onState, so the hook runs with the lock taken
                // and a state is recorded before the hook reacts to it.
                std::lock_guard l(rec.lock);
                rec.states.push_back(s);
                if (onState) onState(s);
            },
            [this](std::span<const uint8_t> body) {
                std::lock_guard l(rec.lock);
                // The span only views the connector's bytes, so the body is copied out. Returning
                // true asks for more; false would pause delivery, as the pause test shows.
                rec.bodies.emplace_back(body.begin(), body.end());
                return true;
            });
    }

    // Connected and Working, with the server holding the peer.
    std::unique_ptr<Connector> Connected() {
        auto c = Make(server.Port());
        c->StartConnect();
        EXPECT_TRUE(server.Accept());
        EXPECT_TRUE(WaitFor([&] { return c->CurNetState() == eNetState::Working; }));
        return c;
    }

    // Takes the lock the state callback holds while it calls onState. Once this returns on the
    // test thread, the former hook is neither running nor able to start, so locals it captured by
    // reference may go away.
    void SetOnState(std::function<void(eNetState)> f) {
        std::lock_guard l(rec.lock);
        onState = std::move(f);
    }

    // A connection that reached Working and then ended has recorded Connecting, Working and None,
    // hence at least three states. The size test also keeps back() off an empty vector. A
    // connection that never worked records only two and does not fit here.
    bool Stopped(const Connector& c) {
        return WaitFor([&] { return rec.States().size() >= 3 && rec.States().back() == eNetState::None; });
    }

    test::LogCapture log;
    TestServer server;
    Recorder rec;
    std::function<void(eNetState)> onState;
};

TEST_F(ConnectorTest, ConnectsAndLogsTheEndpoint) {
    auto c = Make(server.Port());
    EXPECT_EQ(c->CurNetState(), eNetState::None);
    EXPECT_TRUE(rec.States().empty());  // creation does not notify
    c->StartConnect();
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(eNetState::Working); }));
    EXPECT_EQ(rec.States(), (std::vector{eNetState::Connecting, eNetState::Working}));
    const std::string ep = "127.0.0.1:" + std::to_string(server.Port());
    const int connect = log.Find(LogType::Log, kPrefix + "Connect to " + ep);
    const int type = log.Find(LogType::Log, kPrefix + "Net Type: InterNetwork");
    const int success = log.Find(LogType::Log, kPrefix + ep + " Connecting Success");
    // Find yields a position in the log, negative when the line is absent. The chain of
    // comparisons therefore proves that all three lines exist and that they came in this order.
    EXPECT_GE(connect, 0);
    EXPECT_GT(type, connect);
    EXPECT_GT(success, type);

    c->StopConnect(eNetError::NE_None, "");
    // No wait is needed: StopConnect has notified None by the time it returns.
    EXPECT_EQ(rec.States().back(), eNetState::None);
    EXPECT_TRUE(log.Has(LogType::Log, kPrefix + "StopConnect " + ep));
    EXPECT_EQ(c->LastNetError(), eNetError::NE_None);
    EXPECT_TRUE(server.WaitPeerClosed());
}

TEST_F(ConnectorTest, ResolvesHostNamesAndRefusesUnknownOnes) {
    EXPECT_NO_THROW(Connector("localhost", server.Port(), nullptr, nullptr));
    // The name is resolved in the constructor, so an unknown host throws before any StartConnect.
    // A port above 65535, such as 70000, is refused there too.
    EXPECT_THROW(Connector("no-such-host.invalid", 1, nullptr, nullptr), std::runtime_error);
    EXPECT_THROW(Connector("127.0.0.1", 70000, nullptr, nullptr), std::invalid_argument);
}

TEST_F(ConnectorTest, DeliversBodiesWhateverTheirChunking) {
    auto c = Connected();
    // Header in two pieces, body in three, then two frames in one segment.
    server.Send(Hex("05"));
    // The pauses give each piece time to arrive as a read of its own. Joined up, the pieces are 05
    // 00 00 00 and then 68 65 6C 6C 6F, with the first body byte travelling behind the last header
    // bytes.
    std::this_thread::sleep_for(10ms);
    server.Send(Hex("00 00 00 68"));
    std::this_thread::sleep_for(10ms);
    server.Send(Hex("65 6C"));
    std::this_thread::sleep_for(10ms);
    server.Send(Hex("6C 6F"));
    server.Send(Hex("01 00 00 00 2A 02 00 00 00 01 02"));
    ASSERT_TRUE(WaitFor([&] { return rec.BodyCount() == 3; }));
    EXPECT_EQ(rec.Bodies(), (std::vector<Bytes>{Hex("68 65 6C 6C 6F"), Hex("2A"), Hex("01 02")}));
    EXPECT_EQ(c->CurNetState(), eNetState::Working);
}

TEST_F(ConnectorTest, LargestBodyArrivesWhole) {
    auto c = Connected();
    // FE FF 7F 00 read little-endian is 0x007FFFFE, or 8388606, the largest length accepted.
    Bytes frame = Hex("FE FF 7F 00");
    frame.resize(4 + 8388606);
    // A changing pattern rather than a constant fill, so a lost or shifted block shows up in the
    // comparison.
    for (std::size_t i = 4; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13);
    // Sent from a second thread so that the wait below, with its 20 s limit, already runs while
    // the bytes are going out.
    std::thread sender([&] { server.Send(frame); });
    ASSERT_TRUE(WaitFor([&] { return rec.BodyCount() == 1; }, 20s));
    sender.join();
    const Bytes body = rec.Bodies()[0];
    ASSERT_EQ(body.size(), 8388606u);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), frame.begin() + 4));
    EXPECT_EQ(c->CurNetState(), eNetState::Working);
}

TEST_F(ConnectorTest, BadAnnouncedLengthStopsWithReadBufferOverflow) {
    // The edges of the valid range: zero, a length that is negative as a signed 32-bit number, and
    // 8388607, one above the largest accepted.
    const std::pair<const char*, const char*> cases[] = {
        {"00 00 00 00", "BuffSize=0"}, {"FF FF FF FF", "BuffSize=-1"}, {"FF FF 7F 00", "BuffSize=8388607"}};
    for (const auto& [header, text] : cases) {
        rec.Clear();
        log.Clear();
        auto c = Connected();
        server.Send(Hex(header));
        ASSERT_TRUE(Stopped(*c)) << header;
        EXPECT_EQ(c->LastNetError(), eNetError::NE_ReadBufferOverflow);
        EXPECT_TRUE(log.Has(LogType::Warning,
                            kPrefix + "读取数据包长度不合法（不大于0或者超出缓冲区长度）, 自动断开连接 " + text))
            << header;
        EXPECT_TRUE(rec.Bodies().empty());
    }
}

TEST_F(ConnectorTest, PeerFailuresStopWithTheStageThatBroke) {
    struct Case {
        const char* name;
        std::function<void(TestServer&)> act;
        eNetError error;
        const char* warning;  // prefix of the warning with the error description
    };
    // The stage changes once all four length bytes are in. After 05 00 a close is still a header
    // failure, while after 05 00 00 00 it is a body failure although no body byte came. The short
    // sleeps let the client read the piece before the connection breaks.
    const Case cases[] = {
        {"close before a header", [](TestServer& s) { s.Close(); }, eNetError::NE_HeadDataError,
         "ReceiveHeadCallBack Exception:"},
        {"close inside a header", [](TestServer& s) { s.Send(Hex("05 00")); std::this_thread::sleep_for(10ms); s.Close(); },
         eNetError::NE_HeadDataError, "ReceiveHeadCallBack Exception:"},
        {"close after the header", [](TestServer& s) { s.Send(Hex("05 00 00 00")); std::this_thread::sleep_for(10ms); s.Close(); },
         eNetError::NE_PackDataError, "ReceivePackDataCallBack Exception1:"},
        {"reset inside a body", [](TestServer& s) { s.Send(Hex("05 00 00 00 01 02")); std::this_thread::sleep_for(10ms); s.Reset(); },
         eNetError::NE_PackDataError, "ReceivePackDataCallBack Exception1:"},
    };
    for (const Case& c : cases) {
        rec.Clear();
        // Two cases in a row expect the same warnings, so without this the second could pass on
        // lines left by the first.
        log.Clear();
        auto conn = Connected();
        c.act(server);
        ASSERT_TRUE(Stopped(*conn)) << c.name;
        EXPECT_EQ(conn->LastNetError(), c.error) << c.name;
        EXPECT_GE(log.FindPrefix(LogType::Warning, kPrefix + c.warning), 0) << c.name;
        if (c.error == eNetError::NE_HeadDataError) {
            // The stop logs a reason text, a space and the detail. The detail is empty here, so
            // the expected line ends in the space.
            EXPECT_TRUE(log.Has(LogType::Warning, kPrefix + "包头数据错误 "));
        }
        EXPECT_TRUE(rec.Bodies().empty()) << c.name;
    }
}

TEST_F(ConnectorTest, APauseHoldsBodiesAlreadyReadUntilResumed) {
    // Three frames in one segment: the owner refuses more after the first, so the other two wait
    // in the connector (already read) and come, in order and on an I/O thread, once it resumes.
    // A resume made before the refusal takes effect cancels it.
    for (const bool resumeEarly : {false, true}) {
        std::mutex m;
        std::vector<Bytes> got;
        std::atomic<bool> onIoThread{true};
        // Declared after the mutex, the vector and the flag so that it is destroyed before them,
        // and no callback can reach dead locals. It is also declared apart from its creation
        // because the callback uses c itself.
        std::unique_ptr<Connector> c;
        c = std::make_unique<Connector>("127.0.0.1", server.Port(), nullptr, [&](std::span<const uint8_t> b) {
            std::lock_guard l(m);
            got.emplace_back(b.begin(), b.end());
            if (!NetThreads::OnIoThread()) onIoThread = false;
            // Runs with m held, which is not recursive, so the test depends on ResumeReceive not
            // delivering the next body from inside this call.
            if (resumeEarly && got.size() == 1) c->ResumeReceive();
            // False only for the first body: that one is still delivered, and the refusal applies
            // to those behind it.
            return got.size() != 1;
        });
        auto count = [&] {
            std::lock_guard l(m);
            return got.size();
        };
        c->StartConnect();
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(WaitFor([&] { return c->CurNetState() == eNetState::Working; }));
        server.Send(Hex("01 00 00 00 0A 01 00 00 00 0B 01 00 00 00 0C"));
        if (!resumeEarly) {
            ASSERT_TRUE(WaitFor([&] { return count() == 1; }));
            // Time for a wrongly delivered second body to show up before the count is checked
            // again.
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(count(), 1u);
            // While paused the idle time reads zero, so the owner's own pause is not counted as
            // silence of the server.
            EXPECT_EQ(c->ReceiveIdleTime(), std::chrono::steady_clock::duration::zero());
            c->ResumeReceive();
        }
        ASSERT_TRUE(WaitFor([&] { return count() == 3; })) << resumeEarly;
        server.Send(Hex("01 00 00 00 0D"));  // and reading goes on behind them
        ASSERT_TRUE(WaitFor([&] { return count() == 4; })) << resumeEarly;
        std::lock_guard l(m);
        EXPECT_EQ(got, (std::vector<Bytes>{Hex("0A"), Hex("0B"), Hex("0C"), Hex("0D")}));
        EXPECT_TRUE(onIoThread);
    }
}

TEST_F(ConnectorTest, RefusedConnection) {
    const int port = TestServer::UnusedPort();
    auto c = Make(port);
    c->StartConnect();
    // Only two states are expected, since a refused connection goes from Connecting straight to
    // None without Working.
    ASSERT_TRUE(WaitFor([&] { return rec.States().size() == 2; }));
    EXPECT_EQ(rec.States(), (std::vector{eNetState::Connecting, eNetState::None}));
    EXPECT_EQ(c->LastNetError(), eNetError::NE_OutOfWorking);
    const std::string ep = "127.0.0.1:" + std::to_string(port);
    EXPECT_TRUE(log.Has(LogType::Warning, kPrefix + ep + " ConnectCallback Exception Failed: Connection refused"));
    EXPECT_TRUE(log.Has(LogType::Warning, kPrefix + "网络无法工作, 自动断开连接 "));
}

TEST_F(ConnectorTest, Ipv6AddressesAreNamedInterNetworkV6) {
    auto c = std::make_unique<Connector>("::1", TestServer::UnusedPort(), nullptr, nullptr);
    c->StartConnect();
    ASSERT_TRUE(WaitFor([&] { return c->CurNetState() == eNetState::None; }));
    // A warning for the endpoint with no Net Type line is taken to mean that the machine lacks
    // IPv6, and the test is skipped instead of failing. Where IPv6 works, the type is logged first
    // and the unused port then refuses the connection.
    if (log.FindPrefix(LogType::Warning, kPrefix + "::1:") >= 0 &&
        log.FindPrefix(LogType::Log, kPrefix + "Net Type: ") < 0) {
        GTEST_SKIP() << "no IPv6 on this machine";
    }
    EXPECT_TRUE(log.Has(LogType::Log, kPrefix + "Net Type: InterNetworkV6"));
    EXPECT_GE(log.FindPrefix(LogType::Log, kPrefix + "Connect to ::1:"), 0);
    EXPECT_EQ(c->LastNetError(), eNetError::NE_OutOfWorking);
}

TEST_F(ConnectorTest, ServerThatNeverAcceptsStillConnectsAtTcpLevel) {
    // The kernel completes the handshake from the backlog; the body sent waits there unread.
    auto c = Make(server.Port());
    c->StartConnect();
    ASSERT_TRUE(WaitFor([&] { return c->CurNetState() == eNetState::Working; }));
    c->SendToServer(Hex("2A"));
    ASSERT_TRUE(server.Accept());
    // Five bytes: the four-byte length 1 and the single body byte.
    EXPECT_EQ(server.Read(5), Hex("01 00 00 00 2A"));
}

TEST_F(ConnectorTest, SendFramesBodiesInOrderWithoutInterleaving) {
    auto c = Connected();
    c->SendToServer(Hex("2A"));
    EXPECT_EQ(server.Read(5), Hex("01 00 00 00 2A"));

    // Many frames of mixed sizes from two threads: each arrives whole, each thread's in its order.
    constexpr int kPerThread = 200;
    auto sendAll = [&](uint8_t tag) {
        for (int i = 0; i < kPerThread; ++i) {
            // Sizes run from 2 up to at most 70001 and jump about: i = 1 gives 999, i = 71 gives
            // 70787 % 70000 + 2 = 789. Two bytes is the least that keeps the tag at the front and
            // the index at the end apart; 199, the last index, still fits a byte.
            Bytes body(2 + (i * 997) % 70000, tag);
            body[0] = tag;
            body.back() = static_cast<uint8_t>(i);
            c->SendToServer(body);
        }
    };
    std::jthread a(sendAll, uint8_t{1}), b(sendAll, uint8_t{2});
    // The next index expected from each sender, indexed by tag, so slot 0 stays unused. The two
    // senders may alternate in any way, but each one's own indexes must rise without gaps.
    int next[3] = {0, 0, 0};
    for (int n = 0; n < 2 * kPerThread; ++n) {
        const Bytes head = server.Read(4);
        ASSERT_EQ(head.size(), 4u);
        const std::size_t len = head[0] | head[1] << 8 | head[2] << 16 | head[3] << 24;
        const Bytes body = server.Read(len);
        ASSERT_EQ(body.size(), len);
        const uint8_t tag = body[0];
        ASSERT_TRUE(tag == 1 || tag == 2);
        EXPECT_EQ(len, 2u + (next[tag] * 997) % 70000);
        // Bytes of the other thread's frame mixed into this one would carry the other tag.
        EXPECT_TRUE(std::all_of(body.begin(), body.end() - 1, [&](uint8_t v) { return v == tag; }));
        EXPECT_EQ(body.back(), static_cast<uint8_t>(next[tag]));
        ++next[tag];
    }

    // All 400 frames have been read by now, so neither thread has anything left that could land
    // between this header and its body.
    Bytes largest(8388606, 0x33);
    c->SendToServer(largest);
    const Bytes head = server.Read(4);
    EXPECT_EQ(head, Hex("FE FF 7F 00"));
    EXPECT_EQ(server.Read(largest.size(), 20s), largest);
}

TEST_F(ConnectorTest, SendsThatCannotGoOut) {
    // While Connecting: dropped, state unchanged, nothing logged.
    std::unique_ptr<Connector> c = Make(server.Port());
    // Sends from inside the notification, the one moment when the state is sure to be Connecting.
    SetOnState([&](eNetState s) {
        if (s == eNetState::Connecting) c->SendToServer(Hex("2A"));
    });
    c->StartConnect();
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return c->CurNetState() == eNetState::Working; }));
    // Removed before the cases below, where Connected() notifies Connecting while c still holds
    // the earlier, stopped connector.
    SetOnState(nullptr);
    // Nothing arrives even after Working, so the early body was dropped and not kept for later.
    EXPECT_TRUE(server.Read(1, 100ms).empty());
    EXPECT_EQ(rec.States(), (std::vector{eNetState::Connecting, eNetState::Working}));

    // Empty and too long while Working: stopped with NE_WriteBufferOverflow.
    const std::pair<std::size_t, std::string> cases[] = {{0, "BuffSize=0"}, {8388607, "BuffSize=8388607"}};
    for (const auto& [size, text] : cases) {
        // The first case uses the connection already running; its bad send stops it, so the next
        // case needs a new one.
        if (c->CurNetState() != eNetState::Working) {
            c = Connected();
        }
        c->SendToServer(Bytes(size, 1));
        // Checked without waiting: SendToServer has stopped the connector by the time it returns.
        EXPECT_EQ(c->CurNetState(), eNetState::None);
        EXPECT_EQ(c->LastNetError(), eNetError::NE_WriteBufferOverflow);
        EXPECT_TRUE(log.Has(LogType::Warning,
                            kPrefix + "写入数据包长度不合法（不大于0或者超出缓冲区长度）, 自动断开连接 " + text));
    }
    // Stopped: dropped silently.
    log.Clear();
    c->SendToServer(Hex("2A"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ConnectorTest, StartAndStopMisuse) {
    auto c = Connected();
    c->StartConnect();
    EXPECT_TRUE(log.Has(LogType::Warning, kPrefix + "重复操作 StartConnect！！！"));
    // Still just Connecting and Working: the repeated start notifies nothing and leaves the
    // connection alone.
    EXPECT_EQ(rec.States().size(), 2u);

    c->StopConnect(eNetError::NE_TimeOut, "x");
    EXPECT_TRUE(log.Has(LogType::Warning, kPrefix + "网络超时 x"));
    EXPECT_EQ(c->LastNetError(), eNetError::NE_TimeOut);

    // A second stop: no notification, no log, reason kept.
    const auto states = rec.States().size();
    log.Clear();
    c->StopConnect(eNetError::NE_VersionError, "y");
    EXPECT_EQ(rec.States().size(), states);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(c->LastNetError(), eNetError::NE_TimeOut);

    // Restarted on the same connector and buffers; LastNetError is still the previous reason when
    // the None of the next stop is notified.
    eNetError seenAtNone = eNetError::NE_None;
    SetOnState([&](eNetState s) {
        if (s == eNetState::None) seenAtNone = c->LastNetError();
    });
    c->StartConnect();
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitFor([&] { return c->CurNetState() == eNetState::Working; }));
    server.Send(Hex("01 00 00 00 07"));
    ASSERT_TRUE(WaitFor([&] { return rec.BodyCount() == 1; }));
    c->StopConnect(eNetError::NE_VersionError, "v2");
    // A None handler still sees the reason of the stop before, here NE_TimeOut; NE_VersionError is
    // readable only once StopConnect has returned.
    EXPECT_EQ(seenAtNone, eNetError::NE_TimeOut);
    EXPECT_EQ(c->LastNetError(), eNetError::NE_VersionError);
    EXPECT_TRUE(log.Has(LogType::Warning, kPrefix + "版本号不匹配 v2"));
    SetOnState(nullptr);
}

TEST_F(ConnectorTest, StopsRacingCompletionsAreSafe) {
    // The server floods small frames while the client stops and restarts from this thread and
    // sends from another; ThreadSanitizer watches the handles and callbacks.
    std::atomic<bool> done{false};
    std::thread peer([&] {
        while (!done) {
            // The short limit lets the loop notice done even when no client is connecting.
            if (!server.Accept(20ms)) continue;
            for (int i = 0; i < 50 && !done; ++i) server.Send(Hex("02 00 00 00 AB CD 01 00 00 00 EF"));
        }
    });
    for (int round = 0; round < 50; ++round) {
        auto c = Make(server.Port());
        c->StartConnect();
        std::thread sender([&] {
            for (int i = 0; i < 20; ++i) c->SendToServer(Hex("2A"));
        });
        // The result is ignored on purpose: whether the connection is up, failed or still pending
        // after 200 ms, the stop must cope with it.
        WaitFor([&] { return c->CurNetState() != eNetState::Connecting; }, 200ms);
        // Odd rounds give the flood a moment to flow, so stops fall both right after connecting
        // and in the middle of receiving.
        if (round % 2) std::this_thread::sleep_for(1ms);
        c->StopConnect(eNetError::NE_None, "");
        // Joined before the reset because the sender still calls into c; its sends are meant to
        // overlap the stop, not the destruction.
        sender.join();
        c.reset();  // no callback runs after this
        const auto bodies = rec.BodyCount();
        // Every tenth round waits longer, giving a late callback a real chance to raise the count.
        std::this_thread::sleep_for(round % 10 == 0 ? 5ms : 0ms);
        EXPECT_EQ(rec.BodyCount(), bodies);
    }
    done = true;
    peer.join();
    // Bodies pile up over all rounds. Anything but these two would mean that a stop or restart had
    // split a frame or joined bytes of different ones.
    for (const Bytes& b : rec.Bodies()) EXPECT_TRUE(b == Hex("AB CD") || b == Hex("EF"));
}

}  // namespace
}  // namespace tavimoor
