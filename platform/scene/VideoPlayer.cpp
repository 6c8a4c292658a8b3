/*
 * Runs the states of a video: preparing, prepared, playing. Prepare takes a given clip at once or
 * starts a web request that Update polls, and Play waits for either. Calls only set announce flags
 * for the prepared and started events; Update raises them, then advances the clock. Errors are
 * different: fail raises errorReceived straight away, possibly inside the caller's own Play or
 * Prepare.
 */
#include "platform/scene/VideoPlayer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/io/WebRequest.h"
#include "platform/world/Time.h"

namespace platform {

// The small addition rescues products that land just below a whole number: 0.29 s at 100 frames
// per second multiplies to slightly under 29 and would otherwise count 28.
uint64_t VideoClip::frameCount() const { return static_cast<uint64_t>(std::floor(length * frameRate + 1e-9)); }

VideoClip VideoClip::FromJson(const std::string& text) {
    CheckJsonDepth(text, "video descriptor");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("video descriptor: malformed JSON: ") + e.what());
    }
    if (!j.is_object()) throw std::runtime_error("video descriptor: the document must be an object");
    VideoClip clip;
    // The fallback serves absent keys only: a descriptor with "frameRate": 0 is refused, not read
    // as 30.
    const auto positive = [&](const char* key, bool required, double fallback) {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) throw std::runtime_error(std::string("video descriptor: \"") + key + "\" is missing");
            return fallback;
        }
        if (!it->is_number() || !(it->get<double>() > 0))
            throw std::runtime_error(std::string("video descriptor: \"") + key + "\" must be a positive number");
        return it->get<double>();
    };
    clip.length = positive("length", true, 0);
    clip.frameRate = positive("frameRate", false, 30);
    clip.width = static_cast<int32_t>(positive("width", false, 1));
    clip.height = static_cast<int32_t>(positive("height", false, 1));
    return clip;
}

VideoPlayer::VideoPlayer() { SetWantsUpdate(true); }
VideoPlayer::~VideoPlayer() = default;

// May be null even when prepared, because clip is a public field that can be emptied later;
// callers have to check.
const VideoClip* VideoPlayer::current() const {
    if (!prepared_) return nullptr;
    return source == VideoSource::Url ? &fetched_ : clip.get();
}

void VideoPlayer::OnEnable() {
    if (playOnAwake && !playing_) Play();
}

// The state is reset before the callback runs, so a handler may call Prepare or Play again at
// once. The pending play is dropped and needs a new Play.
void VideoPlayer::fail(const std::string& message) {
    preparing_ = playWhenPrepared_ = false;
    request_.reset();
    Log::Warning("VideoPlayer: " + message);
    if (errorReceived) errorReceived(*this, message);
}

void VideoPlayer::Prepare() {
    if (prepared_ || preparing_) return;
    if (source == VideoSource::VideoClip) {
        if (!clip) return fail("no clip to prepare");
        prepared_ = true;
        announcePrepared_ = true;
        return;
    }
    if (url.empty()) return fail("no URL to prepare");
    preparing_ = true;
    // A descriptor is a few numbers in JSON; an endless file (file:///dev/zero) stops at the cap.
    request_ = WebRequest::Get(url, {.maxBodyBytes = kMaxDescriptorBytes});
}

void VideoPlayer::Play() {
    if (!prepared_) {
        playWhenPrepared_ = true;
        Prepare();
        // A clip is ready by now and playback goes on below; a URL is still loading, and Update
        // starts it through playWhenPrepared_. After a failure that flag is already cleared.
        if (!prepared_) return;
    }
    if (!playing_) {
        playing_ = true;
        announceStart_ = true;
    }
}

void VideoPlayer::Pause() {
    playing_ = false;
    // Withdraws a Play that is still waiting for its descriptor; the request itself goes on.
    playWhenPrepared_ = false;
}

void VideoPlayer::Stop() {
    playing_ = false;
    playWhenPrepared_ = false;
    time_ = 0;
}

// Before preparation the length is 0, so any finite time set then becomes 0.
void VideoPlayer::SetTime(double seconds) {
    const double end = length();
    time_ = std::clamp(seconds, 0.0, end > 0 ? end : 0.0);
}

// The cap matters at the very end: 12.5 s at 30 frames per second gives 375, but the last frame is
// 374. Without a current clip the result is -1.
int64_t VideoPlayer::frame() const {
    const VideoClip* c = current();
    if (c == nullptr) return -1;
    return std::min<int64_t>(static_cast<int64_t>(std::floor(time_ * c->frameRate + 1e-9)),
                             static_cast<int64_t>(c->frameCount()) - 1);
}

uint64_t VideoPlayer::frameCount() const {
    const VideoClip* c = current();
    return c ? c->frameCount() : 0;
}

double VideoPlayer::length() const {
    const VideoClip* c = current();
    return c ? c->length : 0;
}

int32_t VideoPlayer::width() const { return current() ? current()->width : 0; }
int32_t VideoPlayer::height() const { return current() ? current()->height : 0; }

void VideoPlayer::Update() {
    if (preparing_ && request_) {
        WebRequest::PollAll();
        if (!request_->isDone()) return;
        // Empties the member so that this block is not entered again, while the local keeps the
        // request alive for reading its error or bytes.
        auto request = std::move(request_);
        preparing_ = false;
        if (request->hasError()) return fail(url + ": " + request->error());
        try {
            // A descriptor that throws leaves the previous fetched_ as it was.
            fetched_ = VideoClip::FromJson(request->bytes());
        } catch (const std::exception& e) {
            return fail(url + ": " + e.what());
        }
        prepared_ = true;
        announcePrepared_ = true;
        if (playWhenPrepared_) {
            playing_ = true;
            announceStart_ = true;
        }
    }
    // The events of the frame in which a state was reached, then the clock.
    if (announcePrepared_) {
        // Cleared before the callback, which may call Play itself; that start is then announced
        // just below, in the same frame.
        announcePrepared_ = false;
        if (prepareCompleted) prepareCompleted(*this);
    }
    if (announceStart_) {
        announceStart_ = false;
        if (started) started(*this);
        return;  // the first frame of play shows time 0
    }
    if (!playing_) return;
    const double end = length();
    time_ += Time::deltaTime() * playbackSpeed;
    if (time_ < end) return;
    if (isLooping) {
        // Keeps the overshoot so that loops do not drift: with a length of 12.5, a time of 12.53
        // becomes 0.03. A step longer than the whole clip still raises the event once.
        time_ = end > 0 ? std::fmod(time_, end) : 0;
    } else {
        time_ = end;
        playing_ = false;
    }
    // Raised for looping and ending clips alike, after time_ and playing_ have their new values.
    if (loopPointReached) loopPointReached(*this);
}

}  // namespace platform
