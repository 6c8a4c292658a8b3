/*
 * Two ways to pull sound out of an AudioMixer. WavFileOutput renders on the caller's thread up to
 * the time it is given and appends the samples to a file, whose header is written empty first and
 * again with the true sizes on destruction. SdlAudioOutput opens a device the first time it is
 * made active, and SDL's thread then calls Render whenever it needs more. A missing device is
 * logged and the run goes on, while a file that cannot be written throws, or is logged when
 * closing.
 */
#include "platform/scene/AudioOutput.h"

#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/SharedLibrary.h"
#include "platform/scene/AudioMixer.h"

#define TAVIMOOR_SDL_AUDIO_FUNCTIONS(X) \
    X(SDL_InitSubSystem) \
    X(SDL_QuitSubSystem) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_CloseAudioDevice) \
    X(SDL_GetError)

namespace platform {

namespace {

struct SdlAudio {
    TAVIMOOR_SDL_AUDIO_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
    static const SdlAudio& get() {
        // Filled at the first call, so writing a WAV file does not load SDL.
        static const SdlAudio table = [] {
            const LibrarySet libraries("no audio output", {"libSDL2-2.0.so.0"});
            SdlAudio table{};
            TAVIMOOR_SDL_AUDIO_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
            return table;
        }();
        return table;
    }
};

// Writes byte by byte, lowest first, as WAV wants it on any machine.
void put16(unsigned char* p, uint32_t v) {
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

}  // namespace

// ---- WavFileOutput ------------------------------------------------------------------------------

WavFileOutput::WavFileOutput(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    // A throw here skips the destructor, which can therefore count on an open file.
    if (file_ == nullptr) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    // No frames are counted yet; this reserves the 44 bytes that the samples follow.
    writeHeader();
}

WavFileOutput::~WavFileOutput() {
    // frames_ is final now, so the header is written over with the real sizes.
    std::fseek(file_, 0, SEEK_SET);
    writeHeader();
    // Closing flushes what is still buffered, so a full disk may show only here. It is logged
    // because a destructor must not throw.
    if (std::fclose(file_) != 0) Log::Error("cannot write " + path_ + ": " + std::strerror(errno));
}

void WavFileOutput::writeHeader() {
    // A file past the format's 4 GiB says so in its sizes by saturating them.
    const uint64_t data = std::min<uint64_t>(frames_ * 4, 0xFFFFFFFFull - 36);
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // This size leaves out its own 8 bytes: one second is 192000 bytes of data and 192036 here.
    // The cap above keeps the sum within 32 bits.
    put32(h + 4, static_cast<uint32_t>(36 + data));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 2);
    put32(h + 24, AudioMixer::kRate);
    // Bytes per second: 4 bytes for each stereo frame.
    put32(h + 28, AudioMixer::kRate * 4);
    put16(h + 32, 4);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, static_cast<uint32_t>(data));
    std::fwrite(h, 1, sizeof h, file_);
}

void WavFileOutput::Advance(AudioMixer& mixer, double seconds) {
    // `seconds` is the total time since the start, not a step, so rounding does not add up. After
    // 0.5 s (24000 frames), a call with 0.75 renders 12000 more; an earlier or negative time
    // writes nothing.
    const auto target = static_cast<uint64_t>(std::floor(std::max(0.0, seconds) * AudioMixer::kRate));
    std::vector<int16_t> block;
    while (frames_ < target) {
        // Blocks bound the memory used: 12000 frames go out as 4096, 4096 and 3808.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(target - frames_, 4096));
        block.resize(n * 2);
        mixer.Render(block.data(), n);
        // The samples go out little-endian whatever the machine's order.
        std::vector<unsigned char> bytes(n * 4);
        for (size_t i = 0; i < n * 2; ++i) put16(&bytes[2 * i], static_cast<uint16_t>(block[i]));
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
        // Counted only after a full write, so the header does not claim a block that failed.
        frames_ += n;
    }
}

// ---- SdlAudioOutput -----------------------------------------------------------------------------

SdlAudioOutput::SdlAudioOutput() = default;

SdlAudioOutput::~SdlAudioOutput() {
    // Without a device there is nothing to undo, and SDL may not even be loadable.
    if (device_ == 0) return;
    // Closing waits for a callback under way: the mixer is not used after this.
    SdlAudio::get().SDL_CloseAudioDevice(device_);
    SdlAudio::get().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::open(AudioMixer& mixer) {
    if (device_ != 0) return true;
    if (failed_) return false;
    // Set before the attempt and cleared on success, so a failure is tried and warned about once,
    // not at every activation.
    failed_ = true;
    try {
        const SdlAudio& sdl = SdlAudio::get();
        if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(sdl.SDL_GetError());
        SDL_AudioSpec want{};
        want.freq = AudioMixer::kRate;
        // The machine's own byte order, since Render writes plain int16_t values.
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        // The device keeps this bare pointer, so the mixer must outlive the open device.
        want.userdata = &mixer;
        want.callback = [](void* mixer, Uint8* stream, int bytes) {
            // Nothing may unwind into SDL's thread: a mix that failed (out of memory) is silence.
            try {
                // A stereo frame is 4 bytes: 4096 bytes ask for 1024 frames.
                static_cast<AudioMixer*>(mixer)->Render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 4);
            } catch (...) {
                std::memset(stream, 0, static_cast<size_t>(bytes));
            }
        };
        // SDL converts the mix to whatever the device takes.
        SDL_AudioSpec have{};
        device_ = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            // Copied before the clean-up, which may change SDL's error text.
            const std::string why = sdl.SDL_GetError();
            sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw std::runtime_error(why);
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string("SoundKit: no audio output, the run goes on silent: ") + e.what());
        return false;
    }
    failed_ = false;
    return true;
}

void SdlAudioOutput::SetActive(AudioMixer& mixer, bool active) {
    if (active && !open(mixer)) return;
    // SDL opens devices paused, so this call is what starts the sound. While paused the callback
    // is not run and the voices stay where they are. Deactivating does not open a device.
    if (device_ != 0) SdlAudio::get().SDL_PauseAudioDevice(device_, active ? 0 : 1);
}

}  // namespace platform
