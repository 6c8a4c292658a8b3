#include "ContentTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "boot/BuildSettings.h"
#include "boot/GameMain.h"
#include "boot/GameVersion.h"
#include "content/BundleDownloader.h"
#include "content/BundleVersion.h"
#include "content/ResEncoder.h"
#include "platform/GameObject.h"
#include "tools/Pack.h"

namespace tavimoor::testing {

TempDir::TempDir() {
    // The test runner's folder when it names one, else /tmp.
    const char* env = std::getenv("TEST_TMPDIR");
    std::string base = env != nullptr && *env != '\0' ? env : "/tmp";
    if (base.back() != '/') base += '/';
    std::string pattern = base + "tavimoor-content-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

LogCapture::LogCapture() {
    platform::Log::SetConsoleEnabled(false);
    token_ = platform::Log::AddListener([this](std::string_view m, std::string_view, platform::LogType t) {
        std::lock_guard lock(mutex_);
        entries_.push_back({t, std::string(m)});
    });
}

LogCapture::~LogCapture() {
    platform::Log::RemoveListener(token_);
    platform::Log::SetConsoleEnabled(true);
}

bool LogCapture::Contains(platform::LogType type, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (e.type == type && e.message.find(text) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

std::string LogCapture::Text() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const Entry& e : entries_) text += e.message + "\n";
    return text;
}

namespace {

// The smallest PNG header a sprite needs: signature and IHDR with an 8 x 8 size.
std::string tinyPng() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\x0dIHDR", 8);
    png += std::string("\0\0\0\x08\0\0\0\x08\x08\x06\0\0\0", 13);
    png += std::string("\0\0\0\0", 4);
    return png;
}

}  // namespace

Source Source::Sample(int version, const std::string& label) {
    Source s;
    s.files["build.json"] = "{\"Version\": " + std::to_string(version) +
                            ", \"TextKey\": \"K\", \"BundlePrefixLength\": 24, \"ApplicationVersion\": \"1.0\"}";
    s.files["bundles.json"] = R"({"common.ab": ["Assets/Common/**"], "ui.ab": ["Assets/UI/**"],
                                  "atlas.ab": ["Assets/Atlas/**"]})";
    s.files["atlases/ui.json"] = R"({"atlas": "Assets/Atlas/UI.spriteatlas", "sprites": ["Assets/UI/Icons/coin.png"]})";
    s.files["Assets/LuaScript/LuaMain.lua.txt"] = "return {}\n";
    s.files["Assets/Common/Shared.mat"] = R"({"shader": "UI/Default", "properties": {"_Color": [1, 0, 0, 1]}})";
    s.files["Assets/UI/Main.prefab"] =
        R"({"name": "Main", "components": [{"type": "Image", "fields": {"material": {"asset": "Assets/Common/Shared.mat"}}}]})";
    s.files["Assets/UI/Label.txt"] = label;
    s.files["Assets/Atlas/UI.png"] = tinyPng();
    s.files["Assets/Atlas/UI.spriteatlas"] =
        R"({"tag": "UI", "texture": "Assets/Atlas/UI.png", "sprites": [{"name": "coin", "rect": [0, 0, 4, 4]}]})";
    return s;
}

void Source::Pack(const fs::path& src, const fs::path& out, const fs::path& signKey) const {
    fs::remove_all(src);
    for (const auto& [path, bytes] : files) WriteFile(src / path, bytes);
    tools::Pack({src, out, true, signKey});
}

Booted::Booted(const fs::path& content, const fs::path& data, platform::PlatformKind kind, int version,
               const std::string& hotUpdateUrl, const std::string& publicKey) {
    platform::WorldOptions options;
    options.fixedDeltaTime = 0.02;
    options.contentPath = content;
    options.writablePath = data;
    world = std::make_unique<platform::World>(options);
    const BuildSettings settings = BuildSettings::Load(content / "build.json");
    ResEncoder::Configure(settings.TextKey, settings.BundlePrefixLength);
    platform::Device::SetPlatformKind(kind);
    auto main = platform::GameObject::Create("GameMain");
    main->AddComponent<GameVersion>(version);
    main->AddComponent<BundleVersion>()->HotUpdatePublicKey = publicKey;
    main->AddComponent<BundleDownloader>();
    GameMain* game = main->AddComponent<GameMain>();
    game->HotUpdateURL = hotUpdateUrl;
    BundleVersion::UpgradingVersion = false;
    BundleVersion::IsUpgradeVersionError = false;
    world->RunFrame();
}

Booted::~Booted() { world.reset(); }

void Booted::Frames(int n) {
    for (int i = 0; i < n; ++i) world->RunFrame();
}

int Booted::UntilUpgradeEnds() {
    int frames = 0;
    while (BundleVersion::UpgradingVersion && frames < 2000) {
        world->RunFrame();
        ++frames;
        // The simulated clock does not sleep; give the server a moment between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

namespace {

int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

bool canConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string nginxBinary() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (::access(p, X_OK) == 0) return p;
    throw std::runtime_error("nginx is not installed (scripts/setup-deps installs it)");
}

}  // namespace

int ClosedPort() {
    int port = 0;
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

Nginx::Nginx(const fs::path& root, const std::string& extra) {
    const std::string binary = nginxBinary();
    const fs::path dir = dir_.path;
    // An ephemeral port picked by the kernel; another process could take it before nginx binds,
    // so a failed start is retried on a new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = ClosedPort();
        std::ostringstream conf;
        conf << "daemon off;\nworker_processes 1;\npid " << (dir / "nginx.pid").string() << ";\n"
             << "error_log " << (dir / "error.log").string() << " warn;\n";
        if (::geteuid() == 0) conf << "user root root;\n";
        conf << "events { worker_connections 1024; }\n"
             << "http {\n  access_log off;\n  sendfile on;\n  keepalive_requests 100000;\n"
             << "  client_body_temp_path " << (dir / "body").string() << ";\n"
             << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
             << "  fastcgi_temp_path " << (dir / "fastcgi").string() << ";\n"
             << "  uwsgi_temp_path " << (dir / "uwsgi").string() << ";\n"
             << "  scgi_temp_path " << (dir / "scgi").string() << ";\n"
             << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << fs::absolute(root).string() << ";\n"
             << extra << "\n  }\n}\n";
        WriteFile(dir / "nginx.conf", conf.str());
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string prefix = dir.string() + "/";
            const std::string confFile = (dir / "nginx.conf").string();
            const std::string errors = (dir / "error.log").string();
            ::execl(binary.c_str(), "nginx", "-p", prefix.c_str(), "-c", confFile.c_str(), "-e", errors.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            if (canConnect(port_)) return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    throw std::runtime_error("nginx did not start: " + ReadFile(dir / "error.log"));
}

Nginx::~Nginx() {
    if (pid_ > 0) {
        // SIGTERM is a fast shutdown; the master ends its workers before it exits.
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

RawServer::RawServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] {
        std::vector<int> open;
        while (!stop_) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(listener_, &set);
            timeval tv{0, 20000};
            if (::select(listener_ + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            char buffer[4096];
            (void)::recv(client, buffer, sizeof buffer, 0);
            if (reply_.empty()) {
                open.push_back(client);  // never answered, closed at the end
                continue;
            }
            (void)::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(client);
        }
        for (int fd : open) ::close(fd);
    });
}

RawServer::~RawServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

}  // namespace tavimoor::testing
