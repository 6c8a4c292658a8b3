#include "render/PainterTable.h"

#include <algorithm>

namespace render {

void PainterTable::add(Entry entry) {
    resolved_.Clear();
    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.type == entry.type; });
    if (same != entries_.end()) {
        *same = entry;
        return;
    }
    // Just before its first base: a class already here that derives from this one derives from
    // that base too, so it is before it already. Every class stays before its bases.
    auto base = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.isBaseOf(entry.throwNull); });
    entries_.insert(base, entry);
}

PainterTable::Painters PainterTable::resolve(const platform::Component& c) const {
    // The first entry that takes the component is its class or the nearest base that has one.
    Painters found;
    for (const Entry& e : entries_) {
        if (!e.accepts(c)) continue;
        if (found.graphic == nullptr) found.graphic = e.painters.graphic;
        if (found.renderer == nullptr) found.renderer = e.painters.renderer;
    }
    return found;
}

}  // namespace render
