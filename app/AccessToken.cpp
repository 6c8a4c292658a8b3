/*
 * Makes, checks and shows the secret that a client must send before it is served. ForRun takes the
 * token from the environment or builds a random one, and records which it was in chosen_. Matches
 * compares a client's text with it, and Announce prints it only when it was made here, since a
 * user who chose the token already has it.
 */
#include "app/AccessToken.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tavimoor::app {

AccessToken AccessToken::ForRun() {
    if (const char* chosen = std::getenv(kEnvironment); chosen != nullptr) {
        const std::string_view text(chosen);
        if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos)
            throw std::runtime_error(std::string(kEnvironment) + " must be one non-empty line");
        return AccessToken(std::string(text), true);
    }
    unsigned char bytes[16];
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `got` until all 16 are filled.
    for (size_t got = 0; got < sizeof bytes;) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("cannot make an access token: ") + std::strerror(errno));
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High half first: the byte 0x3f becomes "3f", so 16 bytes give 32 characters.
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return AccessToken(std::move(text), false);
}

bool AccessToken::Matches(std::string_view offered) const {
    // A length mismatch sets a bit that the |= below can never clear. The loop then runs over the
    // whole of text_ with no early exit, reading 0 past the end of a shorter offer.
    unsigned char differ = offered.size() == text_.size() ? 0 : 1;
    for (size_t i = 0; i < text_.size(); ++i)
        differ |= static_cast<unsigned char>(text_[i] ^ (i < offered.size() ? offered[i] : 0));
    return differ == 0;
}

void AccessToken::Announce(const std::string& what, const std::string& where) const {
    if (chosen_) return;
    const std::string line = "Log: " + what + ": clients of " + where + " send this token as their first line: " + text_ + "\n";
    // Goes straight to descriptor 2, because the log would copy the token to its files and
    // listeners. A failed write gives up quietly and the run goes on.
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(2, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace tavimoor::app
