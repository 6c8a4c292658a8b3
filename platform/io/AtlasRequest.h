#pragma once
// Late-bound sprite atlases: a sprite that names an atlas by tag, with the atlas not loaded, asks
// the registered handler to supply it. The handler answers through the callback, possibly with
// nothing. One handler at a time, as on an engine; main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/io/Assets.h"

namespace platform {

class AtlasRequest {
public:
    using Callback = std::function<void(std::shared_ptr<SpriteAtlas>)>;
    using Handler = std::function<void(const std::string& tag, Callback callback)>;

    // Returns a token for Unregister; a later registration replaces an earlier one.
    static int Register(Handler handler);
    // Only the registration with this token is removed (a stale token does nothing).
    static void Unregister(int token);
    static bool HasHandler();

    // Asks the handler for the atlas with this tag. False, and the callback not called, when no
    // handler is registered. An exception from the handler reaches the caller.
    static bool Request(const std::string& tag, Callback callback);
};

}  // namespace platform
