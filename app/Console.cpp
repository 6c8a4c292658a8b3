/*
 * Reads Lua lines from standard input or loopback clients and runs them in the game's Lua state.
 * Each source is a Peer, and each Poll takes it through the same steps: read what has arrived,
 * admit a client by its token, evaluate the full lines, then drop peers that are finished. Nothing
 * closes a peer midway: read, admit and send only set `ended` or `broken`, and the end of Poll
 * acts on them. Standard input starts out admitted.
 */
#include "app/Console.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <lua.hpp>

#include "platform/core/Log.h"
#include "script/bind/Watchdog.h"

namespace tavimoor::app {

namespace {

// A line longer than this is not a line someone typed; the client is dropped.
constexpr size_t kMaxLine = 1 << 20;
// A client that has not given the token after this many bytes, or this long, is dropped.
constexpr size_t kMaxTokenLine = 1024;
constexpr std::chrono::seconds kAdmitTime{10};

// Lua reports a chunk that stops too early with a syntax error ending in <eof>: "for i = 1, 3 do"
// does, "x = = 1" does not. The message is left on the stack for the caller.
bool incomplete(lua_State* L, int status) {
    if (status != LUA_ERRSYNTAX) return false;
    size_t len = 0;
    const char* message = lua_tolstring(L, -1, &len);
    static constexpr std::string_view kEof = "<eof>";
    return message != nullptr && std::string_view(message, len).ends_with(kEof);
}

// Message handler for lua_pcall: it runs before the stack unwinds, while the failing calls can
// still be listed. An error value that is not a string goes through its __tostring, or is
// described by its type.
int traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (bind::CarriesTraceback(message)) return 1;
    if (message == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

// The results as one line: tostring of each, tabs between. Run under lua_pcall, since a
// __tostring metamethod may raise.
int formatResults(lua_State* L) {
    // Counted before the buffer is set up, since a luaL_Buffer may keep values of its own on the
    // stack.
    const int n = lua_gettop(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&buffer, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    return 1;
}

}  // namespace

Console::Console(std::optional<uint16_t> port, const AccessToken* token) : token_(token) {
    if (!port) {
        Peer in;
        in.in = 0;
        in.out = 1;
        in.prompt = isatty(0) == 1;
        peers_.push_back(in);
        if (in.prompt) send(peers_.back(), "> ");
        return;
    }
    // Checked before the socket is opened: a constructor that throws gets no destructor call, so
    // nothing would close the listener.
    if (token_ == nullptr) throw std::logic_error("--console: a port needs an access token");
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error(std::string("--console: socket: ") + std::strerror(errno));
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(*port);
    // Loopback only: whoever reaches the console runs code in the game.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0) {
        // The text is taken before close, which may change errno.
        const std::string reason = std::strerror(errno);
        close(listener_);
        throw std::runtime_error("--console: cannot listen on 127.0.0.1:" + std::to_string(*port) + ": " + reason);
    }
    socklen_t length = sizeof address;
    // Asks for the port really bound, since with port 0 the system has picked one.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    const std::string where = "127.0.0.1:" + std::to_string(port_);
    platform::Log::Info("console: listening on " + where);
    token_->Announce("console", where);
}

Console::~Console() {
    for (Peer& peer : peers_)
        if (peer.in > 2) close(peer.in);
    if (listener_ >= 0) close(listener_);
}

// MSG_NOSIGNAL turns a write to a closed client into an error instead of a SIGPIPE that would end
// the game. Client sockets do not block, so a full send buffer also counts as broken and cannot
// hold up the frame.
void Console::send(Peer& peer, const std::string& text) {
    for (size_t done = 0; done < text.size() && !peer.broken;) {
        const ssize_t n = peer.out == 1 ? write(1, text.data() + done, text.size() - done)
                                        : ::send(peer.out, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            peer.broken = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
}

void Console::accept() {
    // Takes every waiting client; the listener does not block, so the loop ends when none is left.
    // The push_back may move the peers, so no reference into peers_ may be held across this call.
    while (true) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) return;
        Peer peer;
        peer.in = peer.out = client;
        peer.prompt = true;
        peer.admitted = false;
        peer.since = std::chrono::steady_clock::now();
        peers_.push_back(peer);
    }
}

// The first line of a client is the token; until it has come the client is sent nothing, and
// one that gives anything else, or nothing in time, is closed.
void Console::admit(Peer& peer) {
    const size_t nl = peer.received.find('\n');
    bool refused = false;
    if (nl == std::string::npos) {
        refused = peer.ended || peer.received.size() > kMaxTokenLine || std::chrono::steady_clock::now() - peer.since > kAdmitTime;
    } else {
        // A view into received, so the comparison must come before the erase below. The erase
        // keeps the token from being run as Lua, and leaves lines sent along with it in place.
        std::string_view line(peer.received.data(), nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        refused = !token_->Matches(line);
        peer.received.erase(0, nl + 1);
        if (!refused) {
            peer.admitted = true;
            send(peer, "> ");
        }
    }
    if (!refused) return;
    platform::Log::Warning("console: a client that did not give the access token was closed");
    peer.received.clear();
    peer.broken = true;
}

void Console::read(Peer& peer) {
    // A zero timeout only asks whether input is there. Standard input may be a blocking
    // descriptor, and reading it unasked would stop the game until someone typed.
    pollfd fd{peer.in, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    char buffer[4096];
    const ssize_t n = ::read(peer.in, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        // The end of the input ends the console, not the run. A last line without a line
        // feed still counts.
        if (!peer.received.empty()) peer.received += '\n';
        peer.ended = true;
        return;
    }
    peer.received.append(buffer, static_cast<size_t>(n));
    if (peer.received.size() > kMaxLine && peer.received.find('\n') == std::string::npos) {
        send(peer, "console: line too long\n");
        peer.ended = true;
        peer.received.clear();
    }
}

void Console::evaluate(Peer& peer, lua_State* L, const std::string& line) {
    const int top = lua_gettop(L);
    int status;
    if (peer.chunk.empty()) {
        // An expression first, as the stand-alone interpreter does.
        const std::string expression = "return " + line;
        status = luaL_loadbuffer(L, expression.data(), expression.size(), "=console");
        if (status != LUA_OK) {
            lua_settop(L, top);
            status = luaL_loadbuffer(L, line.data(), line.size(), "=console");
            // Kept in case the chunk proves incomplete; otherwise it is cleared below. "1 + 2"
            // loads as an expression and never gets here, while "x = 5" does.
            peer.chunk = line;
        }
    } else {
        peer.chunk += '\n';
        peer.chunk += line;
        status = luaL_loadbuffer(L, peer.chunk.data(), peer.chunk.size(), "=console");
    }
    if (incomplete(L, status)) {
        lua_settop(L, top);
        if (peer.prompt) send(peer, ">> ");
        return;
    }
    peer.chunk.clear();
    std::string out;
    if (status == LUA_OK) {
        const bind::ScriptCall watched(L, "console");
        lua_pushcfunction(L, traceback);
        // Puts the handler at top + 1 under the chunk, so results start at top + 2. With top 0 and
        // two results the stack height is 3, and 3 - 1 gives 2.
        lua_insert(L, -2);
        status = lua_pcall(L, 0, LUA_MULTRET, top + 1);
        const int results = lua_gettop(L) - (top + 1);
        if (status == LUA_OK && results > 0) {
            lua_pushcfunction(L, formatResults);
            lua_insert(L, top + 2);
            status = lua_pcall(L, results, 1, top + 1);
            if (status == LUA_OK) {
                size_t len = 0;
                const char* text = lua_tolstring(L, -1, &len);
                out.append(text, len);
                out += '\n';
            }
        }
    }
    // Load, run and formatting errors all meet here with their message on top of the stack. It is
    // copied into `out` before settop discards it.
    if (status != LUA_OK) {
        size_t len = 0;
        const char* message = lua_tolstring(L, -1, &len);
        out += message != nullptr ? std::string(message, len) : std::string("(error object is not a string)");
        out += '\n';
    }
    lua_settop(L, top);
    if (peer.prompt) out += "> ";
    send(peer, out);
}

void Console::Poll(lua_State* L) {
    if (listener_ >= 0) accept();
    for (Peer& peer : peers_) {
        // An ended peer is not read again, but the lines it left behind are still evaluated, if
        // need be in a later Poll once L is there.
        if (!peer.ended && !peer.broken) read(peer);
        if (!peer.admitted && !peer.broken) admit(peer);
        if (!peer.admitted) continue;
        // Lines wait for the environment: the first frames run before the scripts start.
        if (L == nullptr) continue;
        for (size_t nl; (nl = peer.received.find('\n')) != std::string::npos;) {
            std::string line = peer.received.substr(0, nl);
            peer.received.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            evaluate(peer, L, line);
        }
    }
    // An ended peer stays while full lines wait for the environment; a broken one goes at once.
    // Peer holds bare descriptors, so they are closed here by hand, leaving the standard ones
    // open.
    std::erase_if(peers_, [](const Peer& p) {
        if (!p.broken && (!p.ended || p.received.find('\n') != std::string::npos)) return false;
        if (p.in > 2) close(p.in);
        return true;
    });
}

}  // namespace tavimoor::app
