#pragma once
// A video player whose decoding is a stand-in: it has no video decoder, so it shows no pictures,
// but it keeps a real clock and raises the real events. A clip is described by its length, frame
// rate and size, given directly (VideoClip) or read from a JSON descriptor at a URL
// (http, https, file://): { "length": 12.5, "frameRate": 30, "width": 1280, "height": 720 }.
// Time advances with the frame's game time times playbackSpeed while playing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/world/Behaviour.h"

namespace platform {

class WebRequest;

struct VideoClip {
    double length = 0;      // seconds
    double frameRate = 30;  // frames per second
    int32_t width = 0, height = 0;
    uint64_t frameCount() const;
    // Throws std::runtime_error naming the problem (malformed JSON, a missing or non-positive field).
    static VideoClip FromJson(const std::string& json);
};

enum class VideoSource : int32_t { VideoClip = 0, Url = 1 };

class VideoPlayer : public Behaviour {
public:
    VideoPlayer();
    ~VideoPlayer() override;
    std::string_view typeName() const override { return "VideoPlayer"; }

    VideoSource source = VideoSource::VideoClip;
    std::shared_ptr<VideoClip> clip;
    std::string url;
    // The largest descriptor fetched from `url`.
    static constexpr uint64_t kMaxDescriptorBytes = 64 * 1024;
    bool isLooping = false;
    bool playOnAwake = false;
    float playbackSpeed = 1;

    // Makes the source ready: at once for a clip (prepareCompleted in the next frame), or when the
    // descriptor at the URL has arrived. A source that cannot be prepared raises errorReceived.
    void Prepare();
    // Prepares first when needed; playing starts once prepared.
    void Play();
    void Pause();
    // Back to the start, not playing; the source stays prepared.
    void Stop();

    bool isPrepared() const { return prepared_; }
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return !playing_ && prepared_ && time_ > 0; }
    double time() const { return time_; }
    // Seconds, within the clip.
    void SetTime(double seconds);
    int64_t frame() const;
    uint64_t frameCount() const;
    double length() const;
    int32_t width() const;
    int32_t height() const;

    // Raised on the main thread during the frame.
    std::function<void(VideoPlayer&)> prepareCompleted, started, loopPointReached;
    std::function<void(VideoPlayer&, const std::string&)> errorReceived;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void fail(const std::string& message);
    const VideoClip* current() const;

    std::shared_ptr<WebRequest> request_;
    VideoClip fetched_;
    bool preparing_ = false, prepared_ = false, playing_ = false, playWhenPrepared_ = false;
    bool announcePrepared_ = false, announceStart_ = false;
    double time_ = 0;
};

}  // namespace platform
