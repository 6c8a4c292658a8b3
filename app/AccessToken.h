#pragma once
// The token a run's development servers ask their clients for: the console port now, any other
// server of the run (a debugger, an inspector) by the same rule. Listening on 127.0.0.1 keeps
// other machines out but not the other users of this one, and whoever is let in runs code as
// the game's user, so a client is served only after it has sent the token.
//
// The token is TAVIMOOR_TOKEN when that is set (for the editor or test that starts the run and
// connects to it), otherwise 128 random bits made for the run and told to the user once, on
// standard error, by Announce. It is never logged: log lines reach the log capture files and
// every log listener.
#include <string>
#include <string_view>
#include <utility>

namespace tavimoor::app {

class AccessToken {
public:
    static constexpr const char* kEnvironment = "TAVIMOOR_TOKEN";

    // Throws std::runtime_error when TAVIMOOR_TOKEN is set but empty or holds a line break (a
    // client sends the token as one line), or when no random bytes can be had.
    static AccessToken ForRun();

    // True when `offered` is the token; the time taken does not depend on where they differ.
    bool Matches(std::string_view offered) const;
    // The one line that gives the user a made token, for the server `what` at `where`; nothing for
    // a token the user chose. Written to standard error in the log's form, past the log.
    void Announce(const std::string& what, const std::string& where) const;

private:
    AccessToken(std::string text, bool chosen) : text_(std::move(text)), chosen_(chosen) {}
    std::string text_;
    bool chosen_;
};

}  // namespace tavimoor::app
