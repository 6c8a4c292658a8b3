#pragma once
// A map from text keys that iterates in the order the keys entered it (the order a manifest is
// read and written in). Lookups go through an open-addressing index of positions, so filling it
// costs one key copy per entry and no node allocations.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimoor {

template <class V>
class OrderedMap {
public:
    using value_type = std::pair<std::string, V>;

    V* find(std::string_view key) {
        if (slots_.empty()) return nullptr;
        for (size_t i = hashOf(key) & mask(); slots_[i] != 0; i = (i + 1) & mask())
            if (entries_[slots_[i] - 1].first == key) return &entries_[slots_[i] - 1].second;
        return nullptr;
    }
    const V* find(std::string_view key) const { return const_cast<OrderedMap*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Adds the entry unless the key is present; answers whether it was added.
    bool insert(std::string key, V value) {
        if (find(key) != nullptr) return false;
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        entries_.emplace_back(std::move(key), std::move(value));
        place(entries_.size() - 1);
        return true;
    }
    // The entry's value, added (default value) when missing.
    V& operator[](std::string_view key) {
        if (V* v = find(key)) return *v;
        insert(std::string(key), V{});
        return entries_.back().second;
    }

    void reserve(size_t n) {
        entries_.reserve(n);
        if (n * 2 > slots_.size()) rebuild(capacityFor(n));
    }
    void clear() {
        entries_.clear();
        slots_.clear();
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    static size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    size_t mask() const { return slots_.size() - 1; }
    static size_t capacityFor(size_t n) {
        size_t cap = 16;
        while (cap < n * 2) cap *= 2;
        return cap;
    }
    void grow() { rebuild(slots_.empty() ? 16 : slots_.size() * 2); }
    void rebuild(size_t capacity) {
        slots_.assign(capacity, 0);
        for (size_t i = 0; i < entries_.size(); ++i) place(i);
    }
    void place(size_t index) {
        size_t i = hashOf(entries_[index].first) & mask();
        while (slots_[i] != 0) i = (i + 1) & mask();
        slots_[i] = static_cast<uint32_t>(index + 1);
    }

    std::vector<value_type> entries_;
    std::vector<uint32_t> slots_;  // 0: empty, else position + 1
};

}  // namespace tavimoor
