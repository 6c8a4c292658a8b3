#pragma once
// General helpers shared by the host and the scripts: whole files by absolute path, directory
// listing, line and cell cutting, a lenient integer parse, the countdown text and the uptime.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Object;
class GameObject;
class Animation;
class AnimationState;
}

namespace tavimoor {

// The lines of a text. When the text held carriage returns they are removed into `storage`, and the
// views point into it; otherwise they point into the caller's text, which must outlive them.
struct TextLines {
    std::string storage;
    std::vector<std::string_view> items;
};

// The pieces of a text cut at one separator, as views into the text, which must outlive them. The
// pieces are kept as the offsets of the separators (piece i runs from the separator before it to
// the one after), up to kInline in the object itself: cutting a line of a table allocates nothing
// for the widths tables have and stores four bytes a piece. Wider texts move to the heap.
class TextPieces {
public:
    static constexpr size_t kInline = 128;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const TextPieces* pieces, size_t index) : pieces_(pieces), index_(index) {}
        std::string_view operator*() const { return (*pieces_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(pieces_, index_++); }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

    private:
        const TextPieces* pieces_ = nullptr;
        size_t index_ = 0;
    };

    TextPieces() {}  // the inline offsets are left unset: only those cut are ever read
    TextPieces(TextPieces&& other) noexcept;
    TextPieces& operator=(TextPieces&& other) noexcept;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](size_t i) const {
        // ends_[0] is one before the text (all bits set), so that every piece starts one past the
        // end of the piece before it.
        const uint32_t from = ends_[i] + 1;
        return std::string_view(text_ + from, ends_[i + 1] - from);
    }
    std::string_view back() const { return (*this)[size_ - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size_); }

private:
    friend class PieceCutter;  // writes the offsets straight into the storage
    struct FreeHeap {
        void operator()(uint32_t* p) const { ::operator delete(p); }
    };

    // Makes room for `more` offsets after the first `used`, which are kept.
    void grow(size_t used, size_t more);

    const char* text_ = nullptr;
    union {
        uint32_t inline_[kInline];
    };
    uint32_t* ends_ = inline_;
    size_t size_ = 0;
    size_t capacity_ = kInline;
    std::unique_ptr<uint32_t, FreeHeap> heap_;
};

class Helper {
public:
    static constexpr int32_t minuteSeconds = 60;
    static constexpr int32_t hourSeconds = 3600;
    static constexpr int32_t daySeconds = 86400;

    static void SaveFile(const std::string& path, std::string_view data);
    static std::string LoadFile(const std::string& path);
    static std::vector<std::string> GetFiles(const std::string& path, std::string_view searchPattern);

    // Removes every CR, then splits at every LF; empty pieces stay (an empty text is one empty line).
    static TextLines GetLines(std::string_view s);
    // Splits at every tab; empty pieces stay. The views point into `s`.
    static TextPieces GetCells(std::string_view s);
    // The pieces of `s` cut at `separator`, empty pieces kept (the cutting GetCells does). Throws
    // std::length_error for a text of 4 GiB or more.
    static TextPieces Split(std::string_view s, char separator);

    // Empty text gives 0; otherwise a decimal 32-bit integer with optional white space around it
    // and one sign. Anything else throws.
    static int32_t Parse(std::string_view s);

    static std::string TimeShow1(int32_t seconds);
    // The countdown text with the day word given, for callers that look it up themselves.
    static std::string TimeShow1(int32_t seconds, std::string_view dayWord);

    static int64_t GetSystemUptimeInSecond();
    // The uptime mapping of a signed 32-bit millisecond counter that turns negative after ~24.9 days.
    static int64_t UptimeSecondsFromCounter(int32_t milliseconds);

    static bool IsNull(const platform::Object* o);

    // ---- view functions (HelperView.cpp) ----
    // Whether the pointer is over a UI element: on Android and iOS the first touch (false with no
    // finger down), elsewhere the mouse; false without a current event system.
    static bool IsPointerOverUIObject();
    // The particle functions act on the emitters of go and of its active descendants, whatever
    // includeChild says. DestroyEffect stops their looping and destroys go after delay seconds;
    // PlayEffect makes them loop and restarts go (deactivated and activated again); StopEffect
    // stops their looping, so each ends its current cycle.
    static void DestroyEffect(platform::GameObject& go, float delay, bool includeChild);
    static void PlayEffect(platform::GameObject& go, bool includeChild);
    static void StopEffect(platform::GameObject& go, bool includeChild);
    // The state of the clip named animName, or nullptr.
    static std::shared_ptr<platform::AnimationState> GetAnimationState(const platform::Animation& anim,
                                                                       const std::string& animName);
    // Starts (and does not wait for) an alpha tween to `alpha` over `duration` seconds, with the
    // default ease, on go's own sprite renderer, or with includeChild on every sprite renderer of
    // go and its active descendants.
    static void PlaySpriteAlphaAnim(platform::GameObject& go, bool includeChild, float alpha, float duration);
    // Sets go's layer, and with includeChild its active descendants' (inactive ones, and what lies
    // below them, keep theirs).
    static void SetLayer(platform::GameObject& go, int32_t layer, bool includeChild);

    // The identifier of the localized day word.
    static constexpr std::string_view kDayWordId = "天";
};

}  // namespace tavimoor
