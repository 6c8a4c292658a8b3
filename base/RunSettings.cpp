/*
 * Keeps the run's settings in static members shared by the whole process, so a value set by one
 * module is seen by all readers until it is set again or Reset runs.
 */
#include "base/RunSettings.h"

#include <stdexcept>

#include "platform/io/Device.h"

namespace tavimoor {

RunSettings::eResLoadType RunSettings::ResLoadType() {
    // Overwrites the stored type instead of merely hiding it.
    if (!platform::IsEditor(platform::Device::platformKind())) resLoadType_ = eResLoadType::Auto;
    return resLoadType_;
}

bool RunSettings::ReadsScrambledContent() {
    const platform::PlatformKind kind = platform::Device::platformKind();
    return contentPacked_ || platform::IsDevicePlatform(kind) ||
           (kind == platform::PlatformKind::EditorWindows && useEditorResDecodeTest_);
}

std::string RunSettings::LocalizedText(const std::string& id) {
    // Names the text asked for, which the std::bad_function_call of an empty std::function would
    // not.
    if (!localizedText_) throw std::runtime_error("no localized text source is installed for the text " + id);
    return localizedText_(id);
}

void RunSettings::SetLocalizedTextSource(std::function<std::string(const std::string&)> source) {
    localizedText_ = std::move(source);
}

// These values must stay equal to the header's initializers.
void RunSettings::Reset() {
    language_ = 0;
    resLoadType_ = eResLoadType::Auto;
    useEditorResDecodeTest_ = false;
    contentPacked_ = false;
    localizedText_ = nullptr;
}

}  // namespace tavimoor
