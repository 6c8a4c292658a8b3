#pragma once
// Decoders of the audio clips' bytes into stereo float frames, read a piece at a time so that a
// long piece of music is never decoded whole: WAV (PCM 8, 16, 24 and 32 bits, 32-bit float) here,
// Ogg Vorbis through libvorbisfile and MP3 through libmpg123, both opened the first time a clip
// of theirs plays (see SharedLibrary.h), so the host starts without them.
#include <cstddef>
#include <memory>

#include "platform/io/Assets.h"

namespace platform {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Frames per second of the decoded sound.
    int rate() const { return rate_; }
    // Up to `frames` frames into `stereo` (left, right, left, ...); fewer only at the end of the clip.
    virtual size_t Read(float* stereo, size_t frames) = 0;
    // Back to the first frame.
    virtual void Rewind() = 0;

    // A decoder of the clip's bytes, chosen by their signature (RIFF/WAVE, OggS, else MP3). Throws
    // std::runtime_error naming the clip when they cannot be decoded or the library is missing.
    static std::unique_ptr<AudioDecoder> Open(std::shared_ptr<const AudioClip> clip);

protected:
    int rate_ = 0;
};

}  // namespace platform
