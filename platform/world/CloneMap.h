#pragma once
// Originals to copies while Instantiate(GameObject) clones a tree; components use it in
// RemapReferences so that a reference into the original tree points at the matching copy.
#include <type_traits>
#include <unordered_map>

#include "platform/core/Object.h"

namespace platform {

class CloneMap {
public:
    // The copy of `original` when it belongs to the cloned tree, else `original` itself.
    template <class T>
    T* operator()(T* original) const {
        static_assert(std::is_base_of_v<Object, T>, "CloneMap maps engine objects");
        auto it = map_.find(original);
        return it == map_.end() ? original : static_cast<T*>(it->second);
    }
    void add(const Object* original, Object* copy) { map_[original] = copy; }
    size_t size() const { return map_.size(); }

private:
    std::unordered_map<const Object*, Object*> map_;
};

}  // namespace platform
