#pragma once
// `run --console [PORT]`: Lua lines from standard input, or from clients of a TCP port on
// 127.0.0.1 only, evaluated in the game's script environment on the main thread between frames.
// As the stand-alone interpreter does: a line is first tried as an expression ("return " line),
// an incomplete chunk (its error ends in "<eof>") waits for more lines, results are printed with
// tostring, separated by tabs, and errors with their traceback. Output goes where the line came
// from (standard output, or the client). A client of the port is served only after its first line
// has given the run's access token (AccessToken.h); one that does not is closed without a word.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/AccessToken.h"

struct lua_State;

namespace tavimoor::app {

class Console {
public:
    // Throws std::runtime_error when the port cannot be bound, or a port comes without a token.
    // Port 0 takes a free one; the port listened on is logged, and `token` (which must outlive
    // the console) announced. Standard input needs no token.
    Console(std::optional<uint16_t> port, const AccessToken* token);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Evaluates every complete line that arrived. Without an environment (L null) lines wait.
    void Poll(lua_State* L);

    uint16_t port() const { return port_; }

private:
    struct Peer {
        int in = -1, out = -1;
        bool prompt = false;   // an interactive terminal gets the interpreter's prompts
        std::string received;  // bytes after the last full line
        std::string chunk;     // lines of an incomplete chunk
        bool ended = false;   // no more input
        bool broken = false;  // output failed, or the client is turned away
        bool admitted = true;  // a client of the port: it has given the token
        std::chrono::steady_clock::time_point since{};
    };
    void accept();
    void read(Peer& peer);
    void admit(Peer& peer);
    void evaluate(Peer& peer, lua_State* L, const std::string& line);
    void send(Peer& peer, const std::string& text);

    const AccessToken* token_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<Peer> peers_;
};

}  // namespace tavimoor::app
