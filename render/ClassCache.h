#pragma once
// A value per component class, worked out on the first sight of the class and kept: the frame
// asks for every component of every frame, and a dynamic_cast there costs more than drawing a
// small image. Classes are code, the same all run, and few, so a list searched by type_info
// address beats a hash (std::type_index hashes the class's name). A class seen through two
// type_info objects (one per shared library) gets two entries with the same value.
#include <typeinfo>
#include <utility>
#include <vector>

namespace render {

template <class V>
class ClassCache {
public:
    // The value for type, from work() the first time.
    template <class Work>
    V Get(const std::type_info& type, Work&& work) {
        for (const auto& [t, v] : values_)
            if (t == &type) return v;
        values_.emplace_back(&type, work());
        return values_.back().second;
    }
    void Clear() { values_.clear(); }

private:
    std::vector<std::pair<const std::type_info*, V>> values_;
};

}  // namespace render
