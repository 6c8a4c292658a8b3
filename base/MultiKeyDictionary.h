#pragma once
// A map from key1 to an inner map from key2 to value. It is the outer map itself; the indexer
// creates a missing inner map, ContainsKey never creates anything. Not safe for concurrent use.
#include <map>

namespace tavimoor {

template <class Key1, class Key2, class Value>
class MultiKeyDictionary : public std::map<Key1, std::map<Key2, Value>> {
public:
    using Inner = std::map<Key2, Value>;
    using std::map<Key1, Inner>::map;

    Inner& operator[](const Key1& key) { return std::map<Key1, Inner>::operator[](key); }

    bool ContainsKey(const Key1& key1, const Key2& key2) const {
        auto it = this->find(key1);
        return it != this->end() && it->second.count(key2) != 0;
    }
};

}  // namespace tavimoor
