#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/Pack.h"

namespace tavimoor::tools {

namespace {

enum class Kind : uint8_t {
    Char,      // that character
    One,       // "?": one character but '/'
    Star,      // "*": any text without '/'
    AnyDepth,  // "**": any text
    // In front of a "**/": it may be passed over whole, so "dir/**/x" matches "dir/x". Matches no
    // character itself, and only on the way in: a "**" that matched text still needs its '/'.
    SkipDoubleStarSlash,
};

struct Token {
    Kind kind;
    char c = 0;
};

std::vector<Token> tokens(std::string_view pattern) {
    std::vector<Token> out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 3, "**/") == 0) {
            out.push_back({Kind::SkipDoubleStarSlash});
            out.push_back({Kind::AnyDepth});
            out.push_back({Kind::Char, '/'});
            i += 2;
        } else if (pattern.compare(i, 2, "**") == 0) {
            out.push_back({Kind::AnyDepth});
            ++i;
        } else if (pattern[i] == '*') {
            out.push_back({Kind::Star});
        } else if (pattern[i] == '?') {
            out.push_back({Kind::One});
        } else {
            out.push_back({Kind::Char, pattern[i]});
        }
    }
    return out;
}

}  // namespace

// The pattern read as an automaton whose states are the positions between its tokens, run over the
// path with every reachable state at once: each path character costs one step per state, so a match
// takes pattern × path steps at most, whatever the stars (a backtracking matcher is exponential in
// the number of "**").
bool GlobMatch(std::string_view pattern, std::string_view path) {
    const std::vector<Token> t = tokens(pattern);
    const size_t accept = t.size();
    std::vector<char> now(accept + 1, 0), next(accept + 1, 0);
    // Stars may match nothing; every such move goes forward, so one pass in order closes the set.
    auto close = [&](std::vector<char>& set) {
        for (size_t i = 0; i < accept; ++i) {
            if (!set[i]) continue;
            if (t[i].kind == Kind::Star || t[i].kind == Kind::AnyDepth || t[i].kind == Kind::SkipDoubleStarSlash)
                set[i + 1] = 1;
            if (t[i].kind == Kind::SkipDoubleStarSlash) set[i + 3] = 1;
        }
    };
    now[0] = 1;
    close(now);
    for (const char ch : path) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < accept; ++i) {
            if (!now[i]) continue;
            switch (t[i].kind) {
                case Kind::Char:
                    if (ch == t[i].c) next[i + 1] = any = true;
                    break;
                case Kind::One:
                    if (ch != '/') next[i + 1] = any = true;
                    break;
                case Kind::Star:
                    if (ch != '/') next[i] = any = true;
                    break;
                case Kind::AnyDepth:
                    next[i] = any = true;
                    break;
                case Kind::SkipDoubleStarSlash:
                    break;
            }
        }
        if (!any) return false;
        close(next);
        now.swap(next);
    }
    return now[accept] != 0;
}

}  // namespace tavimoor::tools
