// The park's servers module (park.Online) through the real executable: the park's two content
// versions staged by scripts/stage-park-update as `make serve-update` stages them, the second one
// served as that target serves it (python3 -m http.server) or, for the failures, by nginx, and
// the login server played by tools/reference_peer.py. A small game stands in
// for the park's LuaMain (fixtures/online): it starts park.Online with a narration into the log
// ("Story: …") and ends ten frames after the module lets it begin.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "Harness.h"
#include "../content/Servers.h"

namespace tavimoor::e2e {
namespace {

namespace fs = std::filesystem;

// Just the second version carries these two lines, so finding them in a log shows that the
// upgraded content is playing.
const std::string kNews1 = "Park news: The cat house has a new roof";
const std::string kNews2 = "Park news: Fresh fish at the kiosk every morning";

// The paths one test works with: `v1` is the content that gets played, `hotupdate` the folder of
// the second version to serve, and `data` the player's directory, which keeps its state from one
// play to the next.
struct Staged {
    fs::path root, v1, hotupdate, data;
};

// The sample, with the stand-in game unless `asItIs`, staged into both versions; a fresh data
// directory.
Staged stage(const std::string& name, bool asItIs = false) {
    Staged s;
    s.root = fs::path(TAVIMOOR_TMP) / ("tavimoor_online_" + name);
    // Leftovers of an earlier run would include its data directory, and with it an already
    // installed second version. Each test therefore needs its own `name` as well.
    fs::remove_all(s.root);
    fs::create_directories(s.root);
    // The game script is replaced in a copy, so the checked-in sample stays as it is.
    const fs::path sample = s.root / "sample";
    fs::copy(TAVIMOOR_SAMPLE, sample, fs::copy_options::recursive);
    if (!asItIs)
        fs::copy_file(fs::path(TAVIMOOR_FIXTURES) / "online" / "LuaMain.lua.txt",
                      sample / "Assets" / "LuaScript" / "LuaMain.lua.txt", fs::copy_options::overwrite_existing);
    const std::string command = std::string(TAVIMOOR_SAMPLE "/../../scripts/stage-park-update ") + (s.root / "out").string() +
                                " --sample " + sample.string() + " --tavimoor " TAVIMOOR_EXE " >/dev/null";
    // ASSERT macros can't be used in a function that returns a value, so a failed staging is
    // recorded here and the test runs on, already marked as failed.
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "staging failed: " << command;
    s.v1 = s.root / "out" / "v1";
    s.hotupdate = s.root / "out" / "v2" / "hotupdate";
    // Only the path is set; the directory isn't created here. chooseLoginServer makes it when a
    // test has to put a file there before the first play.
    s.data = s.root / "data";
    return s;
}

// The step is 1/60 s and the frame limit is far beyond what a run needs, so the game itself has to
// end the run. An empty URL leaves out --hot-update, which the module narrates as "No content
// server set".
Result play(const Staged& s, const std::string& hotUpdateUrl) {
    std::vector<std::string> args = {"run", "--content", s.v1.string(), "--data", s.data.string(), "--dt", "0.0166667",
                                     "--frames", "100000000"};
    if (!hotUpdateUrl.empty()) args.insert(args.end(), {"--hot-update", hotUpdateUrl});
    return RunTavimoor(args);
}

// The narrated lines, without the download's progress lines (how many frames see each bundle
// arrive depends on the machine).
std::vector<std::string> story(const Result& r) {
    // regex_match wants the whole line to fit: "Content update: 1 of 3 bundles" is dropped, while
    // the announcement "Content update: 3 bundles, …" stays.
    static const std::regex progress("Content update: [0-9]+ of [0-9]+ bundles");
    std::vector<std::string> lines;
    for (const std::string& line : r.lines)
        if (line.rfind("Log: Story: ", 0) == 0 && !std::regex_match(line.substr(12), progress)) lines.push_back(line.substr(12));
    return lines;
}

// `expected` entries ending in '*' match any line starting with what precedes it.
void expectStory(const Result& r, const std::vector<std::string>& expected) {
    const std::vector<std::string> got = story(r);
    // Comparing the sizes first makes a missing or additional line fail, and keeps expected[i]
    // within range in the loop.
    bool same = got.size() == expected.size();
    for (size_t i = 0; same && i < got.size(); ++i) {
        const std::string& e = expected[i];
        // For "Content update: 3 bundles, *" the star is cut off and the line must begin with the
        // rest; an entry without a star must match exactly.
        same = e.ends_with('*') ? got[i].rfind(e.substr(0, e.size() - 1), 0) == 0 : got[i] == e;
    }
    EXPECT_TRUE(same) << r.Text();
}

// Binds to port 0, for which the kernel picks a free port, and reads the choice back with
// getsockname. It serves both as a port to give to a server and as an address where a connection
// is refused.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);  // nothing listens there any more
    return ntohs(a.sin_port);
}

// Waits until something accepts connections on 127.0.0.1:port.
bool accepting(int port, double seconds) {
    // One try every 50 ms makes 20 a second, so 20 seconds allow up to 400 tries.
    for (int tries = 0; tries < seconds * 20; ++tries) {
        // A fresh socket for each try, since a socket whose connect failed can't be portably used
        // again.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return true;
        ::usleep(50000);
    }
    return false;
}

// Three plays share one data directory: the first upgrades, the second finds nothing to download,
// and the third has no content server. Their order matters, because the later two rely on what the
// first installed.
TEST(Online, TheFirstVersionUpgradesToTheSecondAndPlaysOnIt) {
    const Staged s = stage("upgrade");
    const int port = freePort();
    Running server({"-m", "http.server", std::to_string(port), "--bind", "127.0.0.1", "--directory", s.hotupdate.string()},
                   "python3");
    ASSERT_TRUE(accepting(port, 20)) << server.Text();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string checking = "Checking for new content at " + url;

    Result first = play(s, url);
    EXPECT_EQ(first.status, 0) << first.Text();
    // The scripts restart on the new content, which the second check finds up to date.
    expectStory(first, {checking, "Content update: 3 bundles, *", "Content update installed; restarting on the new content",
                        checking, "Content is up to date", kNews1, kNews2, "No login server chosen; playing offline",
                        "the game begins"});
    // story() filters the progress lines out, so the last of them is looked up in the raw log.
    EXPECT_TRUE(first.Has("Log: Story: Content update: 3 of 3 bundles")) << first.Text();
    EXPECT_FALSE(first.HasPrefix("Error:")) << first.Text();

    // The next start plays the installed second version without downloading it again, also
    // with no content server at all.
    Result second = play(s, url);
    EXPECT_EQ(second.status, 0) << second.Text();
    expectStory(second, {checking, "Content is up to date", kNews1, kNews2, "No login server chosen; playing offline",
                         "the game begins"});
    // Without a server nothing can be fetched, so the news lines here prove that the second
    // version is read from the data directory.
    Result offline = play(s, "");
    expectStory(offline, {"No content server set; playing the installed content", kNews1, kNews2,
                          "No login server chosen; playing offline", "the game begins"});
}

// The demo as `make serve-update` and `make run-update` give it: the park's own session.
TEST(Online, TheParkPlaysItsSessionOnTheUpgradedContent) {
    // The park's own LuaMain is kept, so its lines begin with "Log: Park: " and the story helpers
    // don't apply.
    const Staged s = stage("park", true);
    const int port = freePort();
    Running server({"-m", "http.server", std::to_string(port), "--bind", "127.0.0.1", "--directory", s.hotupdate.string()},
                   "python3");
    ASSERT_TRUE(accepting(port, 20)) << server.Text();
    const std::vector<std::string> args = {"run", "--content", s.v1.string(), "--data", s.data.string(), "--dt", "0.0166667",
                                           "--frames", "100000", "--screen", "540,960", "--hot-update",
                                           "http://127.0.0.1:" + std::to_string(port)};
    // The child processes inherit the variable. It stays set for both runs and is removed
    // afterwards, so that later tests in this process don't start with autoplay on.
    setenv("PARK_AUTOPLAY", "1", 1);
    const Result first = RunTavimoor(args);
    const Result second = RunTavimoor(args);
    unsetenv("PARK_AUTOPLAY");

    for (const Result* r : {&first, &second}) {
        EXPECT_EQ(r->status, 0) << r->Text();
        // Gives the index of the line, or the number of lines when it is absent.
        const auto at = [&](const std::string& line) {
            return std::find(r->lines.begin(), r->lines.end(), "Log: Park: " + line) - r->lines.begin();
        };
        // The two comparisons below work together. If the news is missing, `news` equals the line
        // count and can't be less than `plays`; if the autoplay line is missing, `plays` equals
        // the line count and the second comparison fails.
        const auto news = at(kNews1), plays = at("autoplay: the park plays itself (PARK_AUTOPLAY=1)");
        EXPECT_LT(news, plays) << "the news of the new content, then the session\n" << r->Text();
        EXPECT_LT(plays, static_cast<long>(r->lines.size())) << r->Text();
        EXPECT_TRUE(r->HasPrefix("Log: Park: autoplay: the session is over")) << r->Text();
    }
    EXPECT_TRUE(first.Has("Log: Park: Content update installed; restarting on the new content")) << first.Text();
    // The game started once, on the new content: one restore or new park, one session.
    EXPECT_EQ(std::count_if(first.lines.begin(), first.lines.end(),
                            [](const std::string& l) { return l.starts_with("Log: Park: a new park: "); }),
              1)
        << first.Text();
    EXPECT_TRUE(second.Has("Log: Park: Content is up to date")) << second.Text();
}

// Breaks the update at three points: no server at all, a bundle with changed bytes, and a changed
// manifest signature. In each case the run must end with status 0 and the game must begin on the
// first version.
TEST(Online, AFailedContentCheckOrDownloadPlaysTheFirstVersion) {
    struct Case {
        const char* name;
        bool serve;
        const char* damaged;  // a served bundle whose bytes are changed, or nullptr
        // '@' is replaced by the server's URL, and a trailing '*' is the wildcard of expectStory.
        std::string expected;
    };
    const Case cases[] = {
        {"away", false, nullptr, "Content check failed (@/AssetBundles/1/Android/versioninfo.ab: *"},
        {"damaged", true, "online.ab", "Content update failed after *"},
        {"forged", true, "versioninfo.ab.sig", "Content check failed (the signature of the remote manifest *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Staged s = stage(std::string("failed_") + c.name);
        if (c.damaged != nullptr) {
            const fs::path file = s.hotupdate / "AssetBundles" / "1" / "Android" / c.damaged;
            // Opening for both reading and writing keeps the existing bytes, so the file retains
            // its size and just two bytes in its middle are overwritten. This happens before nginx
            // starts to serve the folder.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
            f.put('\x5a').put('\xa5');
        }
        std::unique_ptr<testing::Nginx> nginx;
        if (c.serve) nginx = std::make_unique<testing::Nginx>(s.hotupdate);
        // For "away" the URL names a port that was just released, so the check finds no server
        // there.
        const std::string url = nginx ? nginx->Url() : "http://127.0.0.1:" + std::to_string(freePort());
        std::string expected = c.expected;
        if (const size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, url);
        Result r = play(s, url);
        EXPECT_EQ(r.status, 0) << r.Text();
        // A damaged bundle is noticed only after the manifest has been accepted, so the download
        // is announced first. In the other two cases the check itself fails and that announcement
        // never comes. Testing `serve` first also keeps the null `damaged` of "away" out of the
        // string comparison.
        expectStory(r, c.serve && c.damaged == std::string("online.ab")
                           ? std::vector<std::string>{"Checking for new content at " + url, "Content update: 3 bundles, *",
                                                      expected, "No login server chosen; playing offline",
                                                      "the game begins"}
                           : std::vector<std::string>{"Checking for new content at " + url, expected,
                                                      "No login server chosen; playing offline", "the game begins"});
        EXPECT_FALSE(r.Has("Log: Story: " + kNews1)) << "the first version has no news\n" << r.Text();
    }
}

// The peer of `make peer`: it greets every connection and echoes what the park sends.
std::vector<std::string> peerArgs(bool echo) {
    // Port 0 lets the peer choose a port, which listeningPort then reads from its output. Without
    // `echo` it gets neither --echo nor --send, so a connected park receives no answer.
    std::vector<std::string> args = {TAVIMOOR_TOOLS "/reference_peer.py", "--port", "0"};
    if (echo)
        args.insert(args.end(), {"--echo", "--send", "pb_game.CfgTextLanguage", "1=\"motd\"", "2=\"Welcome back to the park\""});
    return args;
}

// Blocks until the peer announces its port, which also means that it is ready for connections.
// Returns -1 if the line doesn't come in time or the peer ends, so callers assert that the port is
// positive.
int listeningPort(Running& peer) {
    const std::string prefix = "listening on 127.0.0.1:";
    const int at = peer.WaitForLine(prefix);
    return at < 0 ? -1 : std::stoi(peer.lines()[static_cast<size_t>(at)].substr(prefix.size()));
}

// Has to run before play(), as the game looks for the file in the data directory, which may not
// exist yet.
void chooseLoginServer(const Staged& s, const std::string& line) {
    fs::create_directories(s.data);
    std::ofstream(s.data / "LoginServer.txt") << line << "\n";
}

// Two plays on one data directory against the same peer. The second must send check-in 2, so the
// count has to outlive the first process.
TEST(Online, ChecksInWithTheLoginServerAndSignsOff) {
    const Staged s = stage("login");
    Running peer(peerArgs(true), "python3");
    const int port = listeningPort(peer);
    ASSERT_GT(port, 0) << peer.Text();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    chooseLoginServer(s, address);

    for (int checkIn : {1, 2}) {
        SCOPED_TRACE(checkIn);
        Result r = play(s, "");
        EXPECT_EQ(r.status, 0) << r.Text();
        const std::vector<std::string> lines = story(r);
        // The greeting may be read before or after the check-in goes out; the rest is in order.
        std::vector<std::string> ordered;
        for (const std::string& line : lines)
            if (line.rfind("Login server says:", 0) != 0) ordered.push_back(line);
        const std::string sent = "Sent check-in " + std::to_string(checkIn);
        EXPECT_EQ(ordered, (std::vector<std::string>{"No content server set; playing the installed content",
                                                     "Connecting to the login server at " + address,
                                                     "Connected to the login server at " + address, sent,
                                                     "Login server confirmed check-in " + std::to_string(checkIn),
                                                     "Signed off from the login server", "the game begins"}))
            << r.Text();
        // find gives end() for an absent greeting, which is never less than `confirmed`, so this
        // catches a missing greeting as well as a late one. That the confirmation is present was
        // already checked through `ordered`.
        const auto greeting = std::find(lines.begin(), lines.end(), "Login server says: Welcome back to the park");
        const auto confirmed = std::find(lines.begin(), lines.end(), "Login server confirmed check-in " + std::to_string(checkIn));
        EXPECT_TRUE(greeting < confirmed) << r.Text();
        // Looks at the other side of the exchange: the peer must have logged the message with this
        // number. Its output may arrive after the game has ended, hence the wait of up to 5
        // seconds.
        EXPECT_GE(peer.WaitForLine("recv pb_game.Task {1: " + std::to_string(checkIn) + "}", 0, 5), 0) << peer.Text();
    }
}

// Covers a server that is away, one that accepts but stays silent, and two entries that are not a
// valid host and port. The game must begin in all four cases, with a line that gives the reason.
TEST(Online, TheGameGoesOnOfflineWithoutAWorkingLoginServer) {
    struct Case {
        const char* name;
        bool peer;  // a peer that accepts and never answers
        std::string file;
        std::string expected;  // "@" stands for the address
    };
    const Case cases[] = {
        {"away", false, "@", "Login server @ is away (NE_OutOfWorking); playing offline"},
        {"silent", true, "@", "Login server @ did not answer within 5 s; playing offline"},
        {"not_an_address", false, "park.example", "Login server: LoginServer.txt holds \"park.example\", not host:port; playing offline"},
        {"bad_port", false, "127.0.0.1:70000", "Login server: LoginServer.txt holds \"127.0.0.1:70000\", not host:port; playing offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Staged s = stage(std::string("offline_") + c.name);
        std::unique_ptr<Running> peer;
        // For "away" this port stays without a listener; for "silent" it is replaced by the one
        // the peer reports.
        int port = freePort();
        if (c.peer) {
            peer = std::make_unique<Running>(peerArgs(false), "python3");
            port = listeningPort(*peer);
            ASSERT_GT(port, 0) << peer->Text();
        }
        const std::string address = "127.0.0.1:" + std::to_string(port);
        auto fill = [&](std::string text) {
            // Replaces each '@' and ends because the address contains none itself. The text is
            // taken by value, so the table of cases stays unchanged.
            for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, address);
            return text;
        };
        chooseLoginServer(s, fill(c.file));
        Result r = play(s, "");
        EXPECT_EQ(r.status, 0) << r.Text();
        std::vector<std::string> expected = {"No content server set; playing the installed content"};
        // Just the cases whose file is "@" hold a usable address. The other two are rejected
        // before any connection, so their story goes straight to the reason.
        if (c.file == "@") expected.push_back("Connecting to the login server at " + address);
        // The silent peer accepts, so the park gets as far as sending its first check-in and gives
        // up only when the 5 seconds for an answer have passed.
        if (c.peer) expected.push_back("Connected to the login server at " + address);
        if (c.peer) expected.push_back("Sent check-in 1");
        expected.push_back(fill(c.expected));
        expected.push_back("the game begins");
        EXPECT_EQ(story(r), expected) << r.Text();
    }
}

}  // namespace
}  // namespace tavimoor::e2e
