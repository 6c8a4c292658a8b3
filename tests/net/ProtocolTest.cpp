#include "net/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "net/Envelope.h"
#include "proto/pb_game.pb.h"
#include "tests/net/LogCapture.h"
#include "tests/net/TestServer.h"

namespace tavimoor {
namespace {

using platform::LogType;
using test::Bytes;
using test::Hex;

const std::string kPrefix = "Tethra - ";

Bytes Envelope(const std::string& method, const std::string* serialized, uint32_t timeStamp = 0,
               const std::string& check = "") {
    pb_game::Server_Request r;
    r.set_method(method);
    if (serialized) r.set_serializedrequest(*serialized);
    r.set_timestamp(timeStamp);
    r.set_check(check);
    const std::string s = r.SerializeAsString();
    return Bytes(s.begin(), s.end());
}

Bytes TaskEnvelope(int32_t id, uint32_t timeStamp = 0, const std::string& check = "") {
    pb_game::Task t;
    t.set_id(id);
    const std::string s = t.SerializeAsString();
    return Envelope("pb_game.Task", &s, timeStamp, check);
}

class ProtocolTest : public ::testing::Test {
protected:
    void Collect(const std::string& method) {
        protocol.RegisterMsg(method, [this, method](const google::protobuf::Message& m) {
            EXPECT_EQ(m.GetDescriptor()->full_name(), method);
            received.emplace_back(method, m.SerializeAsString());
        });
    }

    test::LogCapture log;
    Protocol protocol;
    std::vector<std::pair<std::string, std::string>> received;
};

TEST_F(ProtocolTest, DeliversRecordsInArrivalOrderIgnoringTimeStampAndCheck) {
    Collect("pb_game.Task");
    Collect("pb_game.Account");
    pb_game::Account account;
    account.set_itemguididx(42);
    const std::string accountBytes = account.SerializeAsString();

    protocol.ReceiveProtocol(TaskEnvelope(7, 123456, "sig"));
    protocol.ReceiveProtocol(Envelope("pb_game.Account", &accountBytes));
    protocol.ReceiveProtocol(Envelope("pb_game.Account", nullptr));  // absent: an empty record
    protocol.ReceiveProtocol(TaskEnvelope(7));
    EXPECT_TRUE(received.empty());  // nothing before ProcessMsg
    EXPECT_EQ(protocol.QueuedCount(), 4u);

    protocol.ProcessMsg();
    pb_game::Task task7;
    task7.set_id(7);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"pb_game.Task", task7.SerializeAsString()},
        {"pb_game.Account", accountBytes},
        {"pb_game.Account", ""},
        {"pb_game.Task", task7.SerializeAsString()},
    };
    EXPECT_EQ(received, expected);
    EXPECT_EQ(protocol.QueuedCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ProtocolTest, DropsWhatCannotBeDelivered) {
    Collect("pb_game.Nope");
    Collect("pb_game.Task");
    Collect("google.protobuf.FileDescriptorProto");  // linked in, but not a record of the schema
    const std::string garbage = "\xFF";
    struct Case {
        Bytes body;
        LogType type;
        std::string text;  // whole line, or prefix when it ends with the error description
        bool prefixOnly;
    };
    const Case cases[] = {
        {Hex("FF"), LogType::Error, kPrefix + "ProtoBuf Deserialize pb_game.Server_Request Failed:", true},
        {Envelope("pb_game.Account", nullptr), LogType::Warning,
         kPrefix + "unknown protocol type:pb_game.Account", false},
        {Envelope("pb_game.Nope", nullptr), LogType::Error, kPrefix + "ProtoBuf Deserialize Failed: Type[pb_game.Nope]\n",
         true},
        {Envelope("google.protobuf.FileDescriptorProto", nullptr), LogType::Error,
         kPrefix + "ProtoBuf Deserialize Failed: Type[google.protobuf.FileDescriptorProto]\n", true},
        {Envelope("pb_game.Task", &garbage), LogType::Error, kPrefix + "ProtoBuf Deserialize Failed: Type[pb_game.Task]\n",
         true},
    };
    for (const Case& c : cases) {
        log.Clear();
        protocol.ReceiveProtocol(c.body);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].type, c.type) << c.text;
        if (c.prefixOnly) {
            EXPECT_EQ(lines[0].text.rfind(c.text, 0), 0u) << lines[0].text;
            EXPECT_GT(lines[0].text.size(), c.text.size()) << "no error description";
        } else {
            EXPECT_EQ(lines[0].text, c.text);
        }
    }
    // Each dropped body holds its place against the queue's limits until ProcessMsg passes it.
    EXPECT_EQ(protocol.QueuedCount(), std::size(cases));
    protocol.ProcessMsg();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(protocol.QueuedCount(), 0u);
}

TEST_F(ProtocolTest, FailingHandlerLeavesTheRestQueued) {
    int calls = 0;
    protocol.RegisterMsg("pb_game.Task", [&](const google::protobuf::Message& m) {
        ++calls;
        if (static_cast<const pb_game::Task&>(m).id() == 2) throw std::runtime_error("handler failed");
    });
    for (int id = 1; id <= 4; ++id) protocol.ReceiveProtocol(TaskEnvelope(id));
    EXPECT_THROW(protocol.ProcessMsg(), std::runtime_error);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(protocol.QueuedCount(), 2u);  // 3 and 4; 2 is gone
    protocol.ProcessMsg();
    EXPECT_EQ(calls, 4);
}

TEST_F(ProtocolTest, LaterRegistrationReplacesAndArrivalsDuringProcessingAreDelivered) {
    int first = 0, second = 0;
    protocol.RegisterMsg("pb_game.Task", [&](const google::protobuf::Message&) { ++first; });
    protocol.RegisterMsg("pb_game.Task", [&](const google::protobuf::Message& m) {
        if (++second == 1) protocol.ReceiveProtocol(TaskEnvelope(9));  // as if from the I/O thread
    });
    protocol.ReceiveProtocol(TaskEnvelope(1));
    protocol.ProcessMsg();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
}

// The ids delivered by one ProcessMsg call each, until the queue is empty.
std::vector<std::vector<int32_t>> DrainByCall(Protocol& p, std::vector<int32_t>& seen) {
    std::vector<std::vector<int32_t>> calls;
    while (p.QueuedCount() > 0) {
        const std::size_t before = seen.size();
        p.ProcessMsg();
        calls.emplace_back(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end());
    }
    return calls;
}

TEST(ProtocolBudget, EachCallStopsAtItsBudgetAndTheRestFollowsInOrder) {
    using std::chrono::microseconds;
    using Calls = std::vector<std::vector<int32_t>>;
    struct Case {
        const char* name;
        int32_t maxMessages;
        microseconds maxTime;
        microseconds handlerTime;
        Calls expected;
    };
    const Case cases[] = {
        {"by count", 2, microseconds(1'000'000), microseconds(0), {{1, 2}, {3, 4}, {5}}},
        // A handler slower than the whole budget: one message per call, never none.
        {"by time", 1000, microseconds(1000), microseconds(3000), {{1}, {2}, {3}, {4}, {5}}},
    };
    for (const Case& c : cases) {
        ProtocolLimits limits;
        limits.dispatchMaxMessages = c.maxMessages;
        limits.dispatchMaxTime = c.maxTime;
        Protocol p(limits);
        std::vector<int32_t> seen;
        p.RegisterMsg("pb_game.Task", [&](const google::protobuf::Message& m) {
            seen.push_back(static_cast<const pb_game::Task&>(m).id());
            if (c.handlerTime.count() > 0) std::this_thread::sleep_for(c.handlerTime);
        });
        for (int id = 1; id <= 5; ++id) p.ReceiveProtocol(TaskEnvelope(id));
        EXPECT_EQ(DrainByCall(p, seen), c.expected) << c.name;
    }
}

TEST(ProtocolBudget, AFullQueueAsksTheReaderToPauseAndSignalsRoomOnceAtHalf) {
    struct Case {
        const char* name;
        std::size_t maxMessages;
        std::size_t maxBytes;
        int fullAt;  // the ReceiveProtocol call (1-based) that first answers false
    };
    const std::size_t body = TaskEnvelope(1).size();
    const Case cases[] = {
        {"by count", 4, 1 << 20, 4},
        {"by bytes", 1000, 3 * body, 3},
    };
    for (const Case& c : cases) {
        ProtocolLimits limits;
        limits.queueMaxMessages = c.maxMessages;
        limits.queueMaxBytes = c.maxBytes;
        limits.dispatchMaxMessages = 1;
        Protocol p(limits);
        std::vector<int32_t> seen;
        p.RegisterMsg("pb_game.Task", [&](const google::protobuf::Message& m) {
            seen.push_back(static_cast<const pb_game::Task&>(m).id());
        });
        int firstFull = 0;
        for (int id = 1; id <= c.fullAt; ++id)
            if (!p.ReceiveProtocol(TaskEnvelope(id)) && firstFull == 0) firstFull = id;
        EXPECT_EQ(firstFull, c.fullAt) << c.name;
        EXPECT_EQ(p.QueuedBytes(), static_cast<std::size_t>(c.fullAt) * body) << c.name;
        EXPECT_FALSE(p.TakeRoomSignal()) << c.name;
        // One message at a time: room is signalled when the queue is down to half, and only once.
        std::vector<bool> signals;
        while (p.QueuedCount() > 0) {
            p.ProcessMsg();
            signals.push_back(p.TakeRoomSignal());
        }
        EXPECT_EQ(std::count(signals.begin(), signals.end(), true), 1) << c.name;
        const std::size_t half = std::min(c.maxMessages / 2, c.maxBytes / 2 / body);
        EXPECT_TRUE(signals[static_cast<std::size_t>(c.fullAt) - half - 1]) << c.name;
        EXPECT_EQ(p.QueuedBytes(), 0u) << c.name;
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.fullAt)) << c.name;
    }
}

TEST(ProtocolEnvelope, BuildsTheTaskFrameBodyByteForByte) {
    pb_game::Task task;
    task.set_id(1);
    const std::string body = Protocol::BuildEnvelope(task);
    EXPECT_EQ(Bytes(body.begin(), body.end()), Hex("0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01"));

    // Fields 3 and 4 are never written; an empty record still names its type.
    pb_game::Server_CloseConnect close;
    pb_game::Server_Request parsed;
    ASSERT_TRUE(parsed.ParseFromString(Protocol::BuildEnvelope(close)));
    EXPECT_EQ(parsed.method(), "pb_game.Server_CloseConnect");
    EXPECT_EQ(Protocol::BuildEnvelope(close), "\x0A\x1Bpb_game.Server_CloseConnect");
}

}  // namespace
}  // namespace tavimoor

namespace tavimoor {
namespace {

// The in-place envelope decoder must agree with libprotobuf's parser on what is an envelope.
TEST(EnvelopeDecode, AgreesWithTheGeneratedParser) {
    const char* cases[] = {
        "",                                      // empty envelope
        "0A 0C 70 62 5F 67 61 6D 65 2E 54 61 73 6B 12 02 08 01",
        "12 02 08 01 0A 01 41 0A 01 42",         // repeated Method: the last wins, order free
        "12 01 01 12 02 08 01",                  // repeated SerializedRequest: the last wins
        "18 FF FF FF FF 0F 22 01 78 0A 01 41",   // TimeStamp and Check are read and ignored
        "08 05 0A 01 41",                        // Method sent as a varint: an unknown field
        "2A 03 01 02 03 35 01 02 03 04 0A 01 41", // unknown fields of every kind
        "FF",                                    // truncated tag
        "00",                                    // tag 0
        "02 00",                                 // field number 0
        "0C",                                    // end-group at top level
        "0B 0C",                                 // a group, skipped
        "0F",                                    // wire type 7
        "0A 05 41",                              // truncated Method
        "12 80 80 80 80 08",                     // length beyond INT32_MAX
        "0A 02 C3 28",                           // Method not UTF-8
        "22 01 FF",                              // Check not UTF-8
        "12 02 FF FF",                           // SerializedRequest is bytes: anything goes
        "18 FF FF FF FF FF FF FF FF FF FF 01",   // varint of eleven bytes
        "18 FF FF FF FF FF FF FF FF FF 01",      // varint of ten bytes
        "FA 00 00 0A 01 41",                     // a tag in two bytes where one would do
        "E9 E9 E9 E9 E9 E9 62 00",               // a tag longer than five bytes
        "FA FF FF FF 0F 00",                     // a tag of five bytes
        "12 FF FF FF FF 07",                     // a length of five bytes near 2 GiB
        "12 80 80 80 80 00",                     // a length of five bytes, value 0
        "1B 08 01 1C 0A 01 41",                  // a group under a known number, then Method
        "1B 08 01 24",                           // a group closed with another number
        "1B 1B 1C",                              // an unclosed group
    };
    std::vector<Bytes> bodies;
    for (const char* hex : cases) bodies.push_back(Hex(hex));
    // Groups nested 100 deep are accepted, 101 deep refused.
    for (std::size_t depth : {100, 101}) {
        Bytes nested(depth, 0x0B);
        nested.insert(nested.end(), depth, 0x0C);
        bodies.push_back(nested);
    }
    for (const Bytes& body : bodies) {
        const std::string hex = testing::PrintToString(body);
        pb_game::Server_Request expected;
        const bool valid = expected.ParseFromArray(body.data(), static_cast<int>(body.size()));
        EnvelopeView view;
        std::string error;
        ASSERT_EQ(DecodeEnvelope(body, view, error), valid) << hex;
        EXPECT_EQ(error.empty(), valid) << hex;
        if (!valid) continue;
        EXPECT_EQ(view.method, expected.method()) << hex;
        EXPECT_EQ(std::string(view.serializedRequest.begin(), view.serializedRequest.end()), expected.serializedrequest())
            << hex;
    }
}

}  // namespace
}  // namespace tavimoor
