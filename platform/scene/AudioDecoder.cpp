/*
 * Turns a clip's bytes, held in memory, into interleaved left and right floats at the clip's own
 * rate. Open picks one of three decoders by the first bytes; a constructor that cannot make sense
 * of the clip throws, so a decoder that exists has a usable rate. The WAV decoder walks the chunks
 * once and then converts samples straight out of the clip. The other two hand their library
 * callbacks over a MemoryFile cursor, and call it through a table of function pointers filled on
 * first use. Each decoder keeps its own position, so Read goes on where the last Read stopped.
 */
#include "platform/scene/AudioDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
// The plain names: off_t is 64 bits wide on the machines we build for.
#define MPG123_NO_LARGENAME
#include <mpg123.h>

#include "platform/core/SharedLibrary.h"

// Expanded twice in Vorbis, once to declare the pointers and once to fill them, so a function
// added here gets both.
#define TAVIMOOR_VORBIS_FUNCTIONS(X) X(ov_open_callbacks) X(ov_clear) X(ov_info) X(ov_read_float) X(ov_pcm_seek)

#define TAVIMOOR_MPG123_FUNCTIONS(X) \
    X(mpg123_init) \
    X(mpg123_new) \
    X(mpg123_delete) \
    X(mpg123_param) \
    X(mpg123_replace_reader_handle) \
    X(mpg123_open_handle) \
    X(mpg123_close) \
    X(mpg123_getformat) \
    X(mpg123_read) \
    X(mpg123_seek) \
    X(mpg123_plain_strerror)

namespace platform {

namespace {

struct Vorbis {
    TAVIMOOR_VORBIS_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
    static const Vorbis& get() {
        // A local static is set up once even when threads race to it. If the library is missing
        // the initializer throws, the table stays unset and the next call tries again.
        static const Vorbis table = [] {
            const LibrarySet libraries("cannot decode Ogg Vorbis", {"libvorbisfile.so.3"});
            Vorbis table{};
            TAVIMOOR_VORBIS_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
            return table;
        }();
        return table;
    }
};

struct Mpg123 {
    TAVIMOOR_MPG123_FUNCTIONS(TAVIMOOR_LIBRARY_POINTER)
    static const Mpg123& get() {
        // mpg123_init runs inside the initializer, so it comes once and before a handle is made.
        static const Mpg123 table = [] {
            const LibrarySet libraries("cannot decode MP3", {"libmpg123.so.0"});
            Mpg123 table{};
            TAVIMOOR_MPG123_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
            table.mpg123_init();
            return table;
        }();
        return table;
    }
};

uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before the shift, since 0x80 << 24 does not fit a signed
// int. Bytes 44 AC 00 00 give 0xAC44, 44100.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

std::string nameOf(const AudioClip& clip) { return clip.path().empty() ? clip.name() : clip.path(); }

// The clip's bytes as a file the decoding libraries read through their callbacks.
struct MemoryFile {
    // Shared ownership keeps the bytes alive for as long as the decoder reads them.
    std::shared_ptr<const AudioClip> clip;
    size_t pos = 0;
    size_t read(void* to, size_t bytes) {
        const std::string& b = clip->bytes();
        // seek keeps pos within the size, so the subtraction cannot wrap. At the end n is 0, which
        // the libraries take as end of file.
        const size_t n = std::min(bytes, b.size() - pos);
        std::memcpy(to, b.data() + pos, n);
        pos += n;
        return n;
    }
    // Returns the new offset, or -1 with pos left alone when the target lies outside the bytes.
    // The size itself is a valid target: seeking to the end is how a library learns the length.
    int64_t seek(int64_t offset, int whence) {
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(pos)
                                                                         : static_cast<int64_t>(clip->bytes().size());
        const int64_t to = base + offset;
        if (to < 0 || to > static_cast<int64_t>(clip->bytes().size())) return -1;
        pos = static_cast<size_t>(to);
        return to;
    }
};

// ---- WAV ------------------------------------------------------------------------------------

class WavDecoder final : public AudioDecoder {
public:
    explicit WavDecoder(std::shared_ptr<const AudioClip> clip) : clip_(std::move(clip)) {
        const std::string& b = clip_->bytes();
        const auto* p = reinterpret_cast<const unsigned char*>(b.data());
        bool haveFormat = false;
        // The chunks start after "RIFF", a 4-byte size and "WAVE", which Open has already checked.
        size_t pos = 12;
        while (pos + 8 <= b.size()) {
            const uint32_t size = le32(p + pos + 4);
            const size_t body = pos + 8;
            // The byte rate and block size at offsets 8 to 13 are passed over; the frame size is
            // worked out from channels and bits below.
            if (std::memcmp(p + pos, "fmt ", 4) == 0 && size >= 16 && body + 16 <= b.size()) {
                format_ = le16(p + body);
                channels_ = le16(p + body + 2);
                rate_ = static_cast<int>(le32(p + body + 4));
                bits_ = le16(p + body + 14);
                // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its sub-format.
                if (format_ == 0xFFFE && size >= 40 && body + 26 <= b.size()) format_ = le16(p + body + 24);
                haveFormat = true;
            } else if (std::memcmp(p + pos, "data", 4) == 0 && haveFormat) {
                // Only the first data chunk after a format chunk is taken; one that comes before
                // it is skipped like an unknown chunk.
                data_ = body;
                // A data chunk longer than the file (a truncated download) plays what is there.
                dataBytes_ = std::min<size_t>(size, b.size() - body);
                break;
            }
            // Chunks are padded to an even length: a body at 44 with size 5 puts the next chunk at
            // 50.
            pos = body + static_cast<size_t>(size) + (size & 1);
        }
        // A data_ of 0 means no data chunk was found, as a real one lies past the header. A rate
        // too big for int turns negative in the cast and is refused by rate_ < 1.
        const bool pcm = format_ == 1 && (bits_ == 8 || bits_ == 16 || bits_ == 24 || bits_ == 32);
        const bool ieee = format_ == 3 && bits_ == 32;
        if (!haveFormat || data_ == 0 || !(pcm || ieee) || channels_ < 1 || rate_ < 1 || rate_ > 384000)
            throw std::runtime_error("cannot decode " + nameOf(*clip_) + ": not a PCM or float WAV file");
        frameBytes_ = static_cast<size_t>(channels_) * (bits_ / 8);
        // Whole frames only: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2 frames and the
        // rest is dropped.
        frames_ = dataBytes_ / frameBytes_;
    }

    size_t Read(float* stereo, size_t frames) override {
        const size_t n = std::min(frames, frames_ - next_);
        const auto* p = reinterpret_cast<const unsigned char*>(clip_->bytes().data()) + data_ + next_ * frameBytes_;
        const size_t step = bits_ / 8;
        for (size_t i = 0; i < n; ++i, p += frameBytes_) {
            const float left = sample(p);
            stereo[2 * i] = left;
            // Mono goes to both sides. Channels after the second are stepped over, because p moves
            // by the whole frame.
            stereo[2 * i + 1] = channels_ > 1 ? sample(p + step) : left;
        }
        next_ += n;
        return n;
    }

    void Rewind() override { next_ = 0; }

private:
    float sample(const unsigned char* p) const {
        switch (bits_) {
            // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992.
            case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
            case 16: return static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
            case 24: {
                // The three bytes go into the top of the word so that their sign lands in bit 31,
                // and the shift back down extends it. FF FF FF becomes -256, then -1.
                const auto top = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24));
                return static_cast<float>(top >> 8) / 8388608.0f;
            }
            // Only 32-bit samples get here, as the constructor refuses other widths. Floats are
            // passed on unclamped.
            default:
                if (format_ == 3) {
                    float f;
                    const uint32_t bits = le32(p);
                    std::memcpy(&f, &bits, 4);
                    return f;
                }
                return static_cast<float>(static_cast<int32_t>(le32(p))) / 2147483648.0f;
        }
    }

    std::shared_ptr<const AudioClip> clip_;
    uint32_t format_ = 0, channels_ = 0, bits_ = 0;
    // data_ and dataBytes_ count bytes, frames_ and next_ count frames; next_ stays at or below
    // frames_.
    size_t data_ = 0, dataBytes_ = 0, frameBytes_ = 1, frames_ = 0, next_ = 0;
};

// ---- Ogg Vorbis -------------------------------------------------------------------------------

class VorbisDecoder final : public AudioDecoder {
public:
    explicit VorbisDecoder(std::shared_ptr<const AudioClip> clip) : lib_(Vorbis::get()), file_{std::move(clip)} {
        ov_callbacks io{};
        // Follows fread: the result counts items, not bytes, and a size of 0 must not reach the
        // division.
        io.read_func = [](void* to, size_t size, size_t count, void* f) {
            return size == 0 ? 0 : static_cast<MemoryFile*>(f)->read(to, size * count) / size;
        };
        io.seek_func = [](void* f, ogg_int64_t offset, int whence) {
            return static_cast<MemoryFile*>(f)->seek(offset, whence) < 0 ? -1 : 0;
        };
        io.tell_func = [](void* f) { return static_cast<long>(static_cast<MemoryFile*>(f)->pos); };
        // The library keeps the address of file_, so this object must stay where it was built. No
        // close callback is set, so ov_clear leaves file_ to its own destructor.
        if (lib_.ov_open_callbacks(&file_, &vf_, nullptr, 0, io) != 0)
            throw std::runtime_error("cannot decode " + nameOf(*file_.clip) + ": not an Ogg Vorbis stream");
        const vorbis_info* info = lib_.ov_info(&vf_, -1);
        if (info == nullptr || info->rate < 1 || info->channels < 1) {
            // The destructor does not run when the constructor throws, so the opened stream is
            // cleared here.
            lib_.ov_clear(&vf_);
            throw std::runtime_error("cannot decode " + nameOf(*file_.clip) + ": no Vorbis stream information");
        }
        rate_ = static_cast<int>(info->rate);
    }
    ~VorbisDecoder() override { lib_.ov_clear(&vf_); }

    size_t Read(float* stereo, size_t frames) override {
        size_t done = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int section = 0;
            // One call may give fewer frames than asked, hence the loop. The cap of 4096 also
            // keeps the count within int.
            const long n = lib_.ov_read_float(&vf_, &pcm, static_cast<int>(std::min<size_t>(frames - done, 4096)), &section);
            if (n == OV_HOLE) continue;  // a gap in the data: the stream goes on after it
            // 0 is the end of the stream and other negative values are errors; both end the read
            // with the frames gathered so far.
            if (n <= 0) break;
            // Every chained section may have its own channel count.
            const vorbis_info* info = lib_.ov_info(&vf_, -1);
            const bool two = info != nullptr && info->channels > 1;
            for (long i = 0; i < n; ++i) {
                // pcm points at the library's own buffers, one per channel, good only until the
                // next read, so the samples are copied now.
                stereo[2 * (done + i)] = pcm[0][i];
                stereo[2 * (done + i) + 1] = two ? pcm[1][i] : pcm[0][i];
            }
            done += static_cast<size_t>(n);
        }
        return done;
    }

    void Rewind() override { lib_.ov_pcm_seek(&vf_, 0); }

private:
    const Vorbis& lib_;
    MemoryFile file_;
    OggVorbis_File vf_{};
};

// ---- MP3 --------------------------------------------------------------------------------------

class Mp3Decoder final : public AudioDecoder {
public:
    explicit Mp3Decoder(std::shared_ptr<const AudioClip> clip) : lib_(Mpg123::get()), file_{std::move(clip)} {
        int error = MPG123_OK;
        mh_ = lib_.mpg123_new(nullptr, &error);
        if (mh_ == nullptr) fail(lib_.mpg123_plain_strerror(error));
        // Forced float output matches the float scratch buffer that Read fills; the quiet flag
        // keeps the library from printing.
        lib_.mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
        // The callbacks must be in place before the handle is opened. No cleanup function is given
        // because file_ belongs to this object.
        lib_.mpg123_replace_reader_handle(
            mh_,
            [](void* f, void* to, size_t bytes) { return static_cast<ssize_t>(static_cast<MemoryFile*>(f)->read(to, bytes)); },
            [](void* f, off_t offset, int whence) { return static_cast<off_t>(static_cast<MemoryFile*>(f)->seek(offset, whence)); },
            nullptr);
        if (lib_.mpg123_open_handle(mh_, &file_) != MPG123_OK) fail("not an MP3 stream");
        // Asking for the format makes the library look for the first frame, so bytes that are not
        // MP3 fail here and not during playback.
        if (!readFormat()) fail("not an MP3 stream");
    }
    ~Mp3Decoder() override {
        if (mh_ == nullptr) return;
        lib_.mpg123_close(mh_);
        lib_.mpg123_delete(mh_);
    }

    size_t Read(float* stereo, size_t frames) override {
        size_t done = 0;
        while (done < frames) {
            // Counted in samples and worked out again on each pass, since a format change can
            // alter channels_. 1024 stereo frames need 2048 floats.
            const size_t want = (frames - done) * static_cast<size_t>(channels_);
            scratch_.resize(want);
            size_t bytes = 0;
            const int r = lib_.mpg123_read(mh_, scratch_.data(), want * sizeof(float), &bytes);
            // Samples can arrive together with a result other than OK, so they are used before r
            // is looked at.
            const size_t got = bytes / sizeof(float) / static_cast<size_t>(channels_);
            for (size_t i = 0; i < got; ++i) {
                stereo[2 * (done + i)] = scratch_[i * channels_];
                stereo[2 * (done + i) + 1] = scratch_[i * channels_ + (channels_ > 1 ? 1 : 0)];
            }
            done += got;
            // The samples above still had the old channel count; the new one applies from the next
            // pass.
            if (r == MPG123_NEW_FORMAT) {
                if (!readFormat()) break;
                continue;
            }
            // End of stream and errors stop here, and so does an OK without samples, which would
            // otherwise loop forever.
            if (r != MPG123_OK || got == 0) break;
        }
        return done;
    }

    void Rewind() override { lib_.mpg123_seek(mh_, 0, SEEK_SET); }

private:
    bool readFormat() {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (lib_.mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK) return false;
        if (encoding != MPG123_ENC_FLOAT_32 || rate < 1 || channels < 1) return false;
        // Rate and channels change only after all checks have passed. A stream may change its rate
        // midway; the mixer asks for it again on each block.
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        return true;
    }
    [[noreturn]] void fail(const std::string& why) {
        // Called from the constructor, where a throw skips the destructor, so the handle has to be
        // freed first.
        if (mh_ != nullptr) lib_.mpg123_delete(mh_);
        mh_ = nullptr;
        throw std::runtime_error("cannot decode " + nameOf(*file_.clip) + ": " + why);
    }

    const Mpg123& lib_;
    MemoryFile file_;
    mpg123_handle* mh_ = nullptr;
    int channels_ = 1;
    std::vector<float> scratch_;
};

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::Open(std::shared_ptr<const AudioClip> clip) {
    if (!clip) throw std::invalid_argument("AudioDecoder: no clip");
    const std::string& b = clip->bytes();
    if (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0)
        return std::make_unique<WavDecoder>(std::move(clip));
    if (b.size() >= 4 && b.compare(0, 4, "OggS") == 0) return std::make_unique<VorbisDecoder>(std::move(clip));
    // MP3 has no single fixed signature, as a file may open with a tag or with a frame, so
    // whatever is left is tried as MP3 and refused by its constructor if it is not.
    return std::make_unique<Mp3Decoder>(std::move(clip));
}

}  // namespace platform
