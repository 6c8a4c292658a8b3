// The bundle container, its checksums and the web request: the platform pieces content delivery
// stands on.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "platform/io/Bundle.h"
#include "platform/io/Checksums.h"
#include "platform/io/WebRequest.h"
#include "tools/Signing.h"
#include "tools/ZipWriter.h"

namespace tavimoor {
namespace {

using namespace testing;
using platform::AssetKind;
using platform::Bundle;

std::string zipOf(std::vector<tools::ZipEntry> entries) { return tools::BuildZip(entries); }

TEST(Checksums, Crc32MatchesZlibAndContinues) {
    const std::string data = "The quick brown fox jumps over the lazy dog" + std::string(100000, 'x');
    const uint32_t expected = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    EXPECT_EQ(platform::Crc32(data), expected);
    // The two-argument form takes the CRC of the bytes so far and goes on from there: the CRC of
    // "The qui" continued over the rest must equal the CRC of the whole text.
    EXPECT_EQ(platform::Crc32(platform::Crc32(data.substr(0, 7)), data.substr(7)), expected);
    EXPECT_EQ(platform::Crc32(""), 0u);
}

// The hash keeps the first 16 of the 32 digest bytes, hence 32 hex digits. Parse takes capitals
// too, but refuses 31 digits, 33 digits, a letter beyond f and a leading space, which it does not
// trim.
TEST(Checksums, ContentHashIsTheSha256Prefix) {
    // SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
    EXPECT_EQ(platform::ContentHash("abc").ToString(), "ba7816bf8f01cfea414140de5dae2223");
    auto parsed = platform::Hash128::Parse("BA7816BF8F01CFEA414140DE5DAE2223");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, platform::ContentHash("abc"));
    for (const char* bad : {"", "ba7816bf8f01cfea414140de5dae222", "ba7816bf8f01cfea414140de5dae2223a",
                            "ga7816bf8f01cfea414140de5dae2223", " a7816bf8f01cfea414140de5dae2223"})
        EXPECT_FALSE(platform::Hash128::Parse(bad)) << bad;
}

TEST(Checksums, HashTextTakesEveryHexDigitAndNothingElse) {
    // Every byte value in each half of the text, first and last of its 16: a digit must give its
    // value, anything else must refuse the text.
    const std::string zeros(32, '0');
    // Positions 0 and 15 are the ends of the first half of the text, 16 and 31 those of the
    // second.
    for (size_t at : {0, 15, 16, 31}) {
        for (int b = 0; b < 256; ++b) {
            std::string text = zeros;
            text[at] = static_cast<char>(b);
            const auto parsed = platform::Hash128::Parse(text);
            const char c = static_cast<char>(b);
            // Stays -1 for a byte that is no hex digit, so one comparison covers both outcomes:
            // Parse must give a value exactly when this is 0 or more.
            int value = -1;
            if (c >= '0' && c <= '9') value = c - '0';
            if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
            ASSERT_EQ(parsed.has_value(), value >= 0) << "byte " << b << " at " << at;
            if (value < 0) continue;
            platform::Hash128 expected;
            // Two digits make a byte, the even position being its high half. An 'a' at 16 gives
            // byte 8 the value 10 << 4 = 160, while an 'a' at 15 gives byte 7 the value 10.
            expected.bytes[at / 2] = static_cast<uint8_t>(at % 2 == 0 ? value << 4 : value);
            EXPECT_EQ(*parsed, expected) << "byte " << b << " at " << at;
        }
    }
}

// The small file has 11 bytes. Offset 6 leaves "PLAIN", and offset 11 leaves nothing, whose CRC is
// 0. Offset 12 lies beyond the end and gives no value, as a missing file does, so callers can tell
// a failure from a CRC of 0.
TEST(Checksums, FileCrcFromAnOffset) {
    TempDir dir;
    WriteFile(dir.path / "f", "prefixPLAIN");
    EXPECT_EQ(platform::FileCrc32(dir.path / "f", 6), platform::Crc32("PLAIN"));
    EXPECT_EQ(platform::FileCrc32(dir.path / "f", 11), 0u);
    EXPECT_FALSE(platform::FileCrc32(dir.path / "f", 12));
    EXPECT_FALSE(platform::FileCrc32(dir.path / "missing", 0));

    // Large files are checked in slices whose CRCs are combined.
    const std::string big = "pre" + std::string(48 << 20, 'a') + "tail";
    WriteFile(dir.path / "big", big);
    // Offset 3 drops "pre", so the CRC runs over 48 MiB of 'a' followed by "tail".
    const auto expected = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(big.data()) + 3, big.size() - 3));
    EXPECT_EQ(platform::FileCrc32(dir.path / "big", 3), expected);
}

TEST(Checksums, FileCrcOverEveryReadingPathAndThreadCount) {
    // Bytes that differ everywhere, so a piece checked twice, skipped or shifted changes the CRC.
    // Sizes around the 1 MiB block and the 64 MiB mapping window, odd offsets, part of the file
    // dropped from the page cache (read instead of mapped), on all processors and on one.
    std::string bytes((64 << 20) + (3 << 20), '\0');
    // A xorshift generator with a fixed start gives the same bytes in every run, so a failure can
    // be repeated. The start must not be zero, since shifts and XORs would then give zeros for
    // ever.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (char& c : bytes) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = static_cast<char>(x);
    }
    TempDir dir;
    const fs::path file = dir.path / "f";
    struct Case {
        size_t size;
        uint64_t offset;
        bool dropMiddle;  // evict a stretch of pages from the cache before checking
    };
    // The first size is one byte short of the 1 MiB block. Offsets 4095 and 4097 lie one byte
    // either side of 4096, and the largest file, 67 MiB, runs past the 64 MiB window.
    const Case cases[] = {
        {(1 << 20) - 1, 5, false},
        {(1 << 20) + 4096, 0, false},
        {(3 << 20) + 17, 4095, false},
        {(20 << 20) + 1, 4097, true},
        {bytes.size(), 24, false},
        {bytes.size(), 24, true},
    };
    // The processors this thread may use at the start, put back at the end of each turn of the
    // loop.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    for (const Case& c : cases) {
        {
            std::string_view content(bytes.data(), c.size);
            WriteFile(file, content);
        }
        // Evicts the middle third of the file: for 20971521 bytes, the 6990507 bytes starting at
        // 6990507. An ASSERT in here leaves only the lambda, not the test.
        auto dropMiddle = [&] {
            if (!c.dropMiddle) return;
            const int fd = ::open(file.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ::fdatasync(fd);  // written back first: only clean pages leave the cache
            ::posix_fadvise(fd, static_cast<off_t>(c.size / 3), static_cast<off_t>(c.size / 3), POSIX_FADV_DONTNEED);
            ::close(fd);
        };
        dropMiddle();
        const auto expected = static_cast<uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()) + c.offset, static_cast<uInt>(c.size - c.offset)));
        EXPECT_EQ(platform::FileCrc32(file, c.offset), expected) << c.size << " from " << c.offset;
        // Picks the lowest processor of the saved set rather than number 0, which this process may
        // not be allowed to use.
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        // Threads started from here on inherit the mask, so the check below has one processor
        // however many threads it starts. Between this and the restoring call only EXPECT is used
        // at this level: an ASSERT would leave the test with the mask still narrowed.
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        // The check above read the whole file and so brought the evicted pages back; they must go
        // again for this pass to meet the same mix.
        dropMiddle();
        EXPECT_EQ(platform::FileCrc32(file, c.offset), expected) << c.size << " from " << c.offset << " on one core";
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    }
}

TEST(Checksums, Ed25519SignatureRoundTrip) {
    TempDir dir;
    const fs::path key = dir.path / "key.pem";
    // Needs the openssl command on the path, with Ed25519 support; a fresh key is made in each
    // run, so no key has to be stored.
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + key.string() + " 2>/dev/null").c_str()), 0);
    tools::ManifestSigner signer(key);
    // ParseHexKey32 turns the signer's hex text into the raw 32 bytes that VerifyEd25519 takes.
    const std::string publicKey = *platform::ParseHexKey32(signer.PublicKeyHex());
    const std::string signature = signer.Sign("manifest bytes");
    EXPECT_TRUE(platform::VerifyEd25519(publicKey, "manifest bytes", signature));
    EXPECT_FALSE(platform::VerifyEd25519(publicKey, "manifest bytez", signature));
    // One changed bit, a missing byte and a key of the wrong length each make verification answer
    // false; none of them raises.
    std::string flipped = signature;
    flipped[10] ^= 1;
    EXPECT_FALSE(platform::VerifyEd25519(publicKey, "manifest bytes", flipped));
    EXPECT_FALSE(platform::VerifyEd25519(publicKey, "manifest bytes", signature.substr(1)));
    EXPECT_FALSE(platform::VerifyEd25519("short", "manifest bytes", signature));
    EXPECT_FALSE(platform::ParseHexKey32(signer.PublicKeyHex().substr(1)));
}

// Offers the same archive in two files: ui.ab with 24 bytes in front of it and plain.ab without.
// Tests reach the first only with offset 24.
class BundleFile : public ::testing::Test {
protected:
    void SetUp() override {
        plain = zipOf({{"Assets/UI/Label.txt", "hello"},
                       {"Assets/UI/Main.prefab", R"({"name": "Main"})"},
                       {"AssetBundleManifest", R"({"bundles": [{"name": "ui.ab", "dependencies": ["a.ab", "b.ab"]}]})"}});
        WriteFile(dir.path / "ui.ab", plain.substr(0, 24) + plain);
        WriteFile(dir.path / "plain.ab", plain);
    }
    // Open bundles are counted for the whole process, so they are closed here; otherwise the tests
    // that compare LoadedCount would see those of earlier tests.
    void TearDown() override { Bundle::UnloadAllAssetBundles(true); }
    TempDir dir;
    std::string plain;
    LogCapture log;
};

// The CRC covers the bytes from the offset on, not the prefix, which is why the CRC of the plain
// archive fits the prefixed file.
TEST_F(BundleFile, OpensAtTheOffsetWithTheCrcOfThePlainBytes) {
    auto bundle = Bundle::LoadFromFile(dir.path / "ui.ab", platform::Crc32(plain), 24);
    ASSERT_TRUE(bundle);
    // The manifest entry is listed along with the two assets.
    EXPECT_EQ(bundle->GetAllAssetNames().size(), 3u);
    auto text = std::dynamic_pointer_cast<platform::TextAsset>(bundle->LoadAsset("Assets/UI/Label.txt", AssetKind::Text));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "hello");
    EXPECT_EQ(bundle->LoadAsset("Assets/UI/Label.txt", AssetKind::Text), text) << "loaded once, then shared";
    EXPECT_FALSE(bundle->LoadAsset("Assets/UI/Label.txt", AssetKind::Sprite)) << "the kind follows the extension";
    EXPECT_TRUE(bundle->LoadAsset("Assets/UI/Main.prefab", AssetKind::Template));
    EXPECT_FALSE(bundle->LoadAsset("Assets/UI/None.txt", AssetKind::Text));
    auto manifest = bundle->LoadManifest();
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllDependencies("ui.ab"), (std::vector<std::string>{"a.ab", "b.ab"}));
    // A bundle the manifest does not know has an empty dependency list; this is not an error.
    EXPECT_TRUE(manifest->GetAllDependencies("other.ab").empty());
}

TEST_F(BundleFile, ZeroCrcMeansNoCheck) {
    EXPECT_TRUE(Bundle::LoadFromFile(dir.path / "plain.ab", 0, 0));
    EXPECT_TRUE(Bundle::LoadFromFile(dir.path / "ui.ab", 0, 24));
}

TEST_F(BundleFile, CrcMismatchOpensNothingAndLogsIt) {
    // Flipping the lowest bit gives a value sure to differ from the right CRC.
    EXPECT_FALSE(Bundle::LoadFromFile(dir.path / "ui.ab", platform::Crc32(plain) ^ 1, 24));
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "CRC Mismatch"));
    // The prefixed file read from offset 0 is not the plain bundle either.
    EXPECT_FALSE(Bundle::LoadFromFile(dir.path / "ui.ab", platform::Crc32(plain), 0));
}

// Junk, a missing file and an offset past the end all give null rather than an exception, and none
// of them is left in the count of loaded bundles.
TEST_F(BundleFile, BadFilesOpenNothing) {
    WriteFile(dir.path / "junk.ab", "not a zip archive at all");
    EXPECT_FALSE(Bundle::LoadFromFile(dir.path / "junk.ab"));
    EXPECT_FALSE(Bundle::LoadFromFile(dir.path / "missing.ab"));
    EXPECT_FALSE(Bundle::LoadFromFile(dir.path / "plain.ab", 0, plain.size() + 1));
    EXPECT_FALSE(Bundle::LoadFromMemory("junk"));
    EXPECT_EQ(Bundle::LoadedCount(), 0u);
}

TEST_F(BundleFile, UnloadAllDestroysEveryLoadedAsset) {
    auto fromFile = Bundle::LoadFromFile(dir.path / "plain.ab");
    // The same archive opened from a file and from memory counts as two bundles.
    auto fromMemory = Bundle::LoadFromMemory(plain, platform::Crc32(plain));
    ASSERT_TRUE(fromFile && fromMemory);
    auto a = fromFile->LoadAsset("Assets/UI/Label.txt", AssetKind::Text);
    auto b = fromMemory->LoadAsset("Assets/UI/Main.prefab", AssetKind::Template);
    auto m = fromFile->LoadManifest();
    EXPECT_EQ(Bundle::LoadedCount(), 2u);
    // Passing true also destroys the assets already handed out, including the manifest. The test's
    // shared pointers keep the memory, so IsAlive can still be asked, and the closed bundle
    // answers further loads with null.
    Bundle::UnloadAllAssetBundles(true);
    EXPECT_EQ(Bundle::LoadedCount(), 0u);
    EXPECT_FALSE(platform::IsAlive(a.get()));
    EXPECT_FALSE(platform::IsAlive(b.get()));
    EXPECT_FALSE(platform::IsAlive(m.get()));
    EXPECT_FALSE(fromFile->LoadAsset("Assets/UI/Label.txt", AssetKind::Text));
}

// The archives are sound, so each bundle opens; the JSON is judged only in LoadManifest. The cases
// are a list at the top, "bundles" not being a list, an entry without a name, a dependency that is
// not a string, and JSON cut short.
TEST_F(BundleFile, ManifestEntryMustBeWellFormed) {
    for (const char* bad : {"[]", R"({"bundles": {}})", R"({"bundles": [{"dependencies": []}]})",
                            R"({"bundles": [{"name": "a", "dependencies": [1]}]})", "{"}) {
        auto bundle = Bundle::LoadFromMemory(zipOf({{"AssetBundleManifest", bad}}));
        ASSERT_TRUE(bundle);
        EXPECT_THROW(bundle->LoadManifest(), std::runtime_error) << bad;
    }
}

TEST(WebRequest, FileAddressesAndErrors) {
    TempDir dir;
    // The length is given because the data starts with a zero byte, at which a C string would end.
    // The comparison below builds its expected bytes in the same way.
    WriteFile(dir.path / "a.bin", std::string("\0\1\2", 3));
    auto ok = platform::WebRequest::Get("file://" + (dir.path / "a.bin").string());
    auto missing = platform::WebRequest::Get("file://" + (dir.path / "none.bin").string());
    auto empty = platform::WebRequest::Get("");
    auto other = platform::WebRequest::Get("ftp://127.0.0.1/x");
    // Waits only for the two file requests, and for 200 polls at most, so a request that hangs
    // fails the test instead of blocking it. The empty address and the unsupported scheme must be
    // finished by then too.
    for (int i = 0; i < 200 && (!ok->isDone() || !missing->isDone()); ++i) platform::WebRequest::WaitAndPoll(10);
    ASSERT_TRUE(ok->isDone());
    EXPECT_FALSE(ok->hasError()) << ok->error();
    EXPECT_EQ(ok->bytes(), std::string("\0\1\2", 3));
    EXPECT_TRUE(missing->isDone() && missing->hasError());
    EXPECT_TRUE(empty->isDone() && empty->hasError());
    EXPECT_TRUE(other->isDone() && other->hasError());
}

TEST(WebRequest, HttpStatusesAndBrokenServers) {
    TempDir dir;
    WriteFile(dir.path / "ok.bin", "payload");
    Nginx nginx(dir.path, "location = /fail { return 500; }");
    // Promises 100 bytes but sends the 9 of "only part".
    RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part");
    const int closed = ClosedPort();
    auto ok = platform::WebRequest::Get(nginx.Url() + "/ok.bin");
    auto notFound = platform::WebRequest::Get(nginx.Url() + "/none.bin");
    auto fail = platform::WebRequest::Get(nginx.Url() + "/fail");
    auto shortBody = platform::WebRequest::Get(cut.Url() + "/x");
    auto refused = platform::WebRequest::Get("http://127.0.0.1:" + std::to_string(closed) + "/x");
    // Polling drives all five requests together; the loop ends when none is running or after 500
    // polls.
    for (int i = 0; i < 500 && platform::WebRequest::RunningCount() > 0; ++i) platform::WebRequest::WaitAndPoll(10);
    EXPECT_EQ(ok->bytes(), "payload");
    EXPECT_FALSE(ok->hasError());
    EXPECT_EQ(ok->responseCode(), 200);
    EXPECT_EQ(notFound->responseCode(), 404);
    // An answer did arrive, but 404 and 500 still count as errors, so hasError is enough to refuse
    // such a body.
    EXPECT_TRUE(notFound->hasError());
    EXPECT_EQ(fail->responseCode(), 500);
    EXPECT_TRUE(fail->hasError());
    EXPECT_TRUE(shortBody->hasError()) << "a body cut short is an error, not a success";
    EXPECT_TRUE(refused->hasError());
}

TEST(WebRequest, AbortEndsARequestThatNeverAnswers) {
    RawServer silent("");
    auto request = platform::WebRequest::Get(silent.Url() + "/x");
    // A few polls let the request get under way, so that Abort meets one that is waiting for its
    // answer.
    for (int i = 0; i < 5; ++i) platform::WebRequest::WaitAndPoll(10);
    EXPECT_FALSE(request->isDone());
    // Abort finishes the request on the spot: no further poll is needed before isDone, the error
    // text and the running count show it.
    request->Abort();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "aborted");
    EXPECT_EQ(platform::WebRequest::RunningCount(), 0u);
}

}  // namespace
}  // namespace tavimoor
