/*
 * Keeps a single process-wide atlas handler with its token, and passes each request to a copy of
 * it.
 */
#include "platform/io/AtlasRequest.h"

namespace platform {

namespace {

struct Registration {
    int token = 0;
    AtlasRequest::Handler handler;
};

Registration& current() {
    static Registration registration;
    return registration;
}

// Counts up before use, so the first token is 1 and 0 stays the mark of an empty registration,
// which Unregister restores.
int nextToken = 0;

}  // namespace

int AtlasRequest::Register(Handler handler) {
    current() = Registration{++nextToken, std::move(handler)};
    return nextToken;
}

void AtlasRequest::Unregister(int token) {
    if (current().token == token) current() = Registration{};
}

bool AtlasRequest::HasHandler() { return static_cast<bool>(current().handler); }

bool AtlasRequest::Request(const std::string& tag, Callback callback) {
    // A copy: the handler may unregister itself while it runs.
    Handler handler = current().handler;
    if (!handler) return false;
    handler(tag, std::move(callback));
    return true;
}

}  // namespace platform
