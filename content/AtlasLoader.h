#pragma once
// Answers the platform's late-bound atlas requests while enabled: the atlas is looked up in the
// atlas table under tag + ".spriteatlas" and loaded through the resource manager.
#include <string>
#include <string_view>

#include "platform/io/AtlasRequest.h"
#include "platform/world/Behaviour.h"

namespace tavimoor {

class AtlasLoader : public platform::Behaviour {
public:
    std::string_view typeName() const override { return "AtlasLoader"; }

    // On device platforms a tag the atlas table does not list throws (the request stays
    // unanswered); elsewhere the atlas path is "" and the callback receives nothing.
    void RequestAtlas(const std::string& tag, const platform::AtlasRequest::Callback& callback);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int token_ = 0;
};

}  // namespace tavimoor
