#pragma once
// A map from text keys that iterates in the order the keys entered it (the order a manifest is
// read and written in). Keys live in one shared buffer and lookups go through an open-addressing
// index of positions, so filling the map allocates nothing per entry: a manifest of ten thousand
// bundles parses at close to the speed of splitting its text.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimoor {

template <class V>
class OrderedMap {
    struct Entry {
        uint32_t offset;  // of the key in keys_
        uint32_t length;
        V value;
    };

public:
    // Iteration yields (key, value) pairs by value: bind them with `const auto& [name, v]`; the key
    // view stays valid until the map changes.
    template <bool Const>
    class Iterator {
        using Map = std::conditional_t<Const, const OrderedMap, OrderedMap>;
        using Ref = std::conditional_t<Const, const V&, V&>;

    public:
        Iterator(Map* map, size_t index) : map_(map), index_(index) {}
        std::pair<std::string_view, Ref> operator*() const {
            auto& e = map_->entries_[index_];
            return {map_->keyOf(e), e.value};
        }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

    private:
        Map* map_;
        size_t index_;
    };

    V* find(std::string_view key) {
        if (slots_.empty()) return nullptr;
        const uint64_t h = hashOf(key);
        for (size_t i = h & mask(); slots_[i] != 0; i = (i + 1) & mask())
            if (Entry* e = candidate(slots_[i], h, key)) return &e->value;
        return nullptr;
    }
    const V* find(std::string_view key) const { return const_cast<OrderedMap*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // A key's hash, its slot in the index already on its way to the cache: a caller with other
    // work before the insert (a parser reading the rest of the line) does not wait on memory.
    struct Hint {
        uint64_t hash;
    };
    Hint prepare(std::string_view key) const {
        const uint64_t h = hashOf(key);
        if (!slots_.empty()) __builtin_prefetch(&slots_[h & mask()]);
        return {h};
    }

    // Adds the entry unless the key is present; answers whether it was added.
    bool insert(std::string_view key, V value) {
        V* added = add(key, Hint{hashOf(key)});
        if (added) *added = std::move(value);
        return added != nullptr;
    }
    // Adds the key with a default value unless it is present; answers the new value, for the
    // caller to fill in place, or nullptr. Always inlined: a parser calls it once per line.
    [[gnu::always_inline]] V* add(std::string_view key, Hint hint) {
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        const uint64_t h = hint.hash;
        size_t i = h & mask();
        for (; slots_[i] != 0; i = (i + 1) & mask())
            if (candidate(slots_[i], h, key)) return nullptr;
        Entry& e = entries_.emplace_back();
        e.offset = static_cast<uint32_t>(keys_.size());
        e.length = static_cast<uint32_t>(key.size());
        keys_.append(key);
        slots_[i] = slotOf(h, entries_.size() - 1);
        return &e.value;
    }
    // The entry's value, added (default value) when missing.
    V& operator[](std::string_view key) {
        if (V* v = find(key)) return *v;
        insert(key, V{});
        return entries_.back().value;
    }

    void reserve(size_t n, size_t keyBytes = 0) {
        entries_.reserve(n);
        keys_.reserve(keyBytes);
        if (n * 2 > slots_.size()) {
            size_t cap = 16;
            while (cap < n * 2) cap *= 2;
            rebuild(cap);
        }
    }
    void clear() {
        entries_.clear();
        slots_.clear();
        keys_.clear();
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Iterator<true> begin() const { return {this, 0}; }
    Iterator<true> end() const { return {this, entries_.size()}; }

private:
    // 16 bytes at a time, each pair of 8-byte words folded by one wide multiply (the high and low
    // halves of the 128-bit product xor-ed): three dependent multiplies for a key of up to 32 bytes,
    // and every input bit reaches the low bits the index uses.
    static uint64_t hashOf(std::string_view key) {
        constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;
        const char* p = key.data();
        const size_t n = key.size();
        uint64_t seed = k0 ^ n;
        uint64_t a = 0, b = 0;
        if (n > 16) {
            size_t i = 0;
            for (; n - i > 16; i += 16) seed = fold(load64(p + i) ^ k1, load64(p + i + 8) ^ seed);
            // The last 16 bytes, overlapping ones already taken when n is no multiple of 16.
            a = load64(p + n - 16);
            b = load64(p + n - 8);
        } else if (n >= 8) {
            a = load64(p);
            b = load64(p + n - 8);
        } else if (n >= 4) {
            a = load32(p);
            b = load32(p + n - 4);
        } else if (n > 0) {
            a = uint64_t{static_cast<unsigned char>(p[0])} << 16 | uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                uint64_t{static_cast<unsigned char>(p[n - 1])};
        }
        // Overlapping reads repeat bytes, but with the length in the seed two keys still differ.
        return fold(k2 ^ n, fold(a ^ k1, b ^ seed));
    }
    static uint64_t fold(uint64_t a, uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }
    static uint64_t load64(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static uint32_t load32(const char* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    // A slot holds the entry's position + 1 (0: empty) in the bits the index mask covers (entries
    // never pass half the slots) and, above them, the same bits of the hash's high half: a probe
    // reads an entry only when these tags agree.
    uint32_t slotOf(uint64_t hash, size_t index) const {
        return (static_cast<uint32_t>(hash >> 32) & ~positionBits()) | static_cast<uint32_t>(index + 1);
    }
    Entry* candidate(uint32_t slot, uint64_t hash, std::string_view key) {
        if (((slot ^ static_cast<uint32_t>(hash >> 32)) & ~positionBits()) != 0) return nullptr;
        Entry& e = entries_[(slot & positionBits()) - 1];
        if (e.length != key.size() || std::memcmp(keys_.data() + e.offset, key.data(), key.size()) != 0) return nullptr;
        return &e;
    }
    uint32_t positionBits() const { return static_cast<uint32_t>(mask()); }
    std::string_view keyOf(const Entry& e) const { return std::string_view(keys_.data() + e.offset, e.length); }
    size_t mask() const { return slots_.size() - 1; }
    [[gnu::noinline]] void grow() { rebuild(slots_.empty() ? 16 : slots_.size() * 2); }
    void rebuild(size_t capacity) {
        slots_.assign(capacity, 0);
        for (size_t index = 0; index < entries_.size(); ++index) {
            const uint64_t h = hashOf(keyOf(entries_[index]));
            size_t i = h & mask();
            while (slots_[i] != 0) i = (i + 1) & mask();
            slots_[i] = slotOf(h, index);
        }
    }

    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;
    std::string keys_;
};

}  // namespace tavimoor
