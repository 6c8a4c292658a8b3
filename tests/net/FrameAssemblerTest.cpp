#include "net/FrameAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/net/TestServer.h"

namespace tavimoor {
namespace {

using test::Bytes;
using test::Hex;
using Kind = FrameAssembler::Step::Kind;

struct Fed {
    std::vector<Bytes> bodies;
    bool badLength = false;
    int32_t badValue = 0;
};

// Feeds `stream` cut into pieces of the given sizes (the last size repeats), the way the connector
// does: every piece is copied into NextTarget(), at most as much as it offers, and every whole
// frame is taken out before the next piece.
Fed Feed(FrameAssembler& frames, const Bytes& stream, std::vector<std::size_t> pieces) {
    Fed fed;
    std::size_t pos = 0, piece = 0;
    while (pos < stream.size() && !fed.badLength) {
        std::size_t chunk = std::min(pieces[std::min(piece++, pieces.size() - 1)], stream.size() - pos);
        while (chunk > 0 && !fed.badLength) {
            const auto target = frames.NextTarget();
            EXPECT_FALSE(target.empty());
            const std::size_t n = std::min(chunk, target.size());
            std::memcpy(target.data(), stream.data() + pos, n);
            pos += n;
            chunk -= n;
            frames.Commit(n);
            for (auto step = frames.Next(); step.kind != Kind::NeedMore; step = frames.Next()) {
                if (step.kind == Kind::Body) fed.bodies.emplace_back(step.body.begin(), step.body.end());
                if (step.kind == Kind::BadLength) {
                    fed.badLength = true;
                    fed.badValue = step.length;
                    break;
                }
            }
        }
    }
    return fed;
}

TEST(FrameAssembler, AssemblesWhateverTheChunking) {
    const Bytes stream = Hex("03 00 00 00 61 62 63  01 00 00 00 2A  02 00 00 00 FF 00");
    const std::vector<Bytes> expected = {Hex("61 62 63"), Hex("2A"), Hex("FF 00")};
    const std::vector<std::vector<std::size_t>> chunkings = {
        {1},           // every byte alone: headers and bodies in pieces
        {1, 3},        // header as one byte then three
        {5, 1},        // header with the first body byte
        {stream.size()},  // all frames in one segment
        {6, 2, 7},
    };
    for (const auto& pieces : chunkings) {
        FrameAssembler frames;
        const Fed fed = Feed(frames, stream, pieces);
        EXPECT_FALSE(fed.badLength);
        EXPECT_EQ(fed.bodies, expected) << "first piece " << pieces[0];
        EXPECT_TRUE(frames.ReadingHeader());
    }
}

TEST(FrameAssembler, AnnouncedLengthLimits) {
    struct Case {
        const char* header;
        bool accepted;
        int32_t value;
    };
    const Case cases[] = {
        {"00 00 00 00", false, 0},
        {"FF FF FF FF", false, -1},
        {"00 00 00 80", false, INT32_MIN},
        {"FF FF 7F 00", false, 8388607},
        {"FF FF FF 7F", false, INT32_MAX},
        {"FE FF 7F 00", true, 8388606},
        {"01 00 00 00", true, 1},
    };
    for (const Case& c : cases) {
        FrameAssembler frames;
        const Fed fed = Feed(frames, Hex(c.header), {4});
        EXPECT_EQ(fed.badLength, !c.accepted) << c.header;
        if (!c.accepted) {
            EXPECT_EQ(fed.badValue, c.value) << c.header;
        } else {
            EXPECT_EQ(frames.Info().nBufferSize, c.value);
            EXPECT_FALSE(frames.ReadingHeader());
            // The next read has room for the whole body, however large.
            EXPECT_GE(frames.NextTarget().size(), static_cast<std::size_t>(c.value));
        }
    }
}

TEST(FrameAssembler, LargestBodyIsDeliveredWholeAndExact) {
    FrameAssembler frames;
    Bytes stream = Hex("FE FF 7F 00");
    for (int i = 0; i < 8388606; ++i) stream.push_back(static_cast<uint8_t>(i * 7));
    stream.insert(stream.end(), {0x01, 0x00, 0x00, 0x00, 0x2A});
    const Fed fed = Feed(frames, stream, {65536, 1, 100000});
    ASSERT_EQ(fed.bodies.size(), 2u);
    EXPECT_EQ(fed.bodies[0].size(), 8388606u);
    EXPECT_TRUE(std::equal(fed.bodies[0].begin(), fed.bodies[0].end(), stream.begin() + 4));
    EXPECT_EQ(fed.bodies[1], Hex("2A"));
    // The buffer grown for it is given back once it has passed.
    frames.NextTarget();
    EXPECT_EQ(frames.Capacity(), FrameAssembler::kReadRoom);
}

TEST(FrameAssembler, SteadySmallFramesReuseOneBuffer) {
    // 3000 frames of 1 to 1500 bytes arriving in pieces that split headers and bodies anywhere.
    Bytes stream;
    std::vector<Bytes> expected;
    for (int i = 0; i < 3000; ++i) {
        Bytes body(1 + (i * 337) % 1500, static_cast<uint8_t>(i));
        body[0] = static_cast<uint8_t>(i >> 8);
        const Bytes frame = BuildFrame(body);
        stream.insert(stream.end(), frame.begin(), frame.end());
        expected.push_back(std::move(body));
    }
    FrameAssembler frames;
    const Fed fed = Feed(frames, stream, {7, 4093, 65536, 1, 30000, 12345});
    EXPECT_FALSE(fed.badLength);
    EXPECT_EQ(fed.bodies, expected);
    EXPECT_EQ(frames.Capacity(), FrameAssembler::kReadRoom);
}

TEST(FrameAssembler, WhereAPartialFrameStands) {
    // What a failing read is attributed to: a header until four header bytes are held, then the body.
    const std::pair<const char*, BufferInfo> cases[] = {
        {"", {0, 0}},
        {"05 00", {0, 0}},
        {"05 00 00 00", {5, 0}},
        {"05 00 00 00 01 02", {5, 2}},
        {"01 00 00 00 2A 05 00", {0, 0}},          // a whole frame, then part of a header
        {"01 00 00 00 2A 05 00 00 00 01", {5, 1}},  // a whole frame, then part of a body
    };
    for (const auto& [bytes, info] : cases) {
        FrameAssembler frames;
        Feed(frames, Hex(bytes), {1});
        EXPECT_EQ(frames.ReadingHeader(), info.nBufferSize == 0) << bytes;
        EXPECT_EQ(frames.Info().nBufferSize, info.nBufferSize) << bytes;
        EXPECT_EQ(frames.Info().nReadSize, info.nReadSize) << bytes;
    }
}

TEST(FrameAssembler, BodiesBeforeABadHeaderInTheSameReadStillArrive) {
    FrameAssembler frames;
    const Fed fed = Feed(frames, Hex("01 00 00 00 2A 02 00 00 00 01 02 FF FF FF FF 01 00 00 00 07"), {64});
    EXPECT_EQ(fed.bodies, (std::vector<Bytes>{Hex("2A"), Hex("01 02")}));
    EXPECT_TRUE(fed.badLength);
    EXPECT_EQ(fed.badValue, -1);
    // Reset makes it usable again.
    frames.Reset();
    EXPECT_EQ(Feed(frames, Hex("01 00 00 00 07"), {5}).bodies, std::vector<Bytes>{Hex("07")});
}

TEST(FrameAssembler, BuildFramePrefixesTheLittleEndianLength) {
    EXPECT_EQ(BuildFrame(Hex("2A")), Hex("01 00 00 00 2A"));
    const Bytes body(0x012345, 0x5A);
    const Bytes frame = BuildFrame(body);
    ASSERT_EQ(frame.size(), body.size() + 4);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), Hex("45 23 01 00"));
}

}  // namespace
}  // namespace tavimoor
