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
        const size_t h = hashOf(key);
        for (size_t i = h & mask(); slots_[i] != 0; i = (i + 1) & mask()) {
            Entry& e = entries_[slots_[i] - 1];
            if (e.length == key.size() && std::memcmp(keys_.data() + e.offset, key.data(), key.size()) == 0) return &e.value;
        }
        return nullptr;
    }
    const V* find(std::string_view key) const { return const_cast<OrderedMap*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Adds the entry unless the key is present; answers whether it was added.
    bool insert(std::string_view key, V value) {
        if ((entries_.size() + 1) * 2 > slots_.size()) rebuild(slots_.empty() ? 16 : slots_.size() * 2);
        size_t i = hashOf(key) & mask();
        for (; slots_[i] != 0; i = (i + 1) & mask()) {
            const Entry& e = entries_[slots_[i] - 1];
            if (e.length == key.size() && std::memcmp(keys_.data() + e.offset, key.data(), key.size()) == 0) return false;
        }
        entries_.push_back(Entry{static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), std::move(value)});
        keys_.append(key);
        slots_[i] = static_cast<uint32_t>(entries_.size());
        return true;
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
    // 8-byte words folded with a multiply, then a full avalanche (the index uses the low bits):
    // keys are short names that differ in a few digits.
    static size_t hashOf(std::string_view key) {
        uint64_t h = 0x9e3779b97f4a7c15ull ^ key.size();
        size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        uint64_t tail = 0;
        for (size_t k = 0; i + k < key.size(); ++k) tail |= uint64_t{static_cast<unsigned char>(key[i + k])} << (8 * k);
        h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
    std::string_view keyOf(const Entry& e) const { return std::string_view(keys_.data() + e.offset, e.length); }
    size_t mask() const { return slots_.size() - 1; }
    void rebuild(size_t capacity) {
        slots_.assign(capacity, 0);
        for (size_t index = 0; index < entries_.size(); ++index) {
            size_t i = hashOf(keyOf(entries_[index])) & mask();
            while (slots_[i] != 0) i = (i + 1) & mask();
            slots_[i] = static_cast<uint32_t>(index + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // 0: empty, else position + 1
    std::string keys_;
};

}  // namespace tavimoor
