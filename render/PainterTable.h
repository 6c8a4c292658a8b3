#pragma once
// The painters of the drawable kinds, found by a component's class: the painter added for the
// class itself, or else the one of its nearest base class that has one (a subclass of Image draws
// as an Image). A class with neither draws nothing. The order painters are added in means
// nothing, and adding one for a class that has one already replaces it. (A class derived from two
// painted classes unrelated to each other gets the painter of one of them: give it its own.)
//
//     static const ImagePainter painter{};
//     table.Add(painter);  // an ImagePainter is a GraphicPainterFor<platform::Image>
#include <concepts>
#include <typeindex>
#include <vector>

#include "platform/world/Component.h"
#include "render/ClassCache.h"
#include "render/Painter.h"

namespace render {

class PainterTable {
public:
    // What a class is painted with; at most one of the two for the classes there are.
    struct Painters {
        const GraphicPainter* graphic = nullptr;
        const RendererPainter* renderer = nullptr;
    };

    // The painter must outlive the table.
    template <std::derived_from<platform::Graphic> T>
    void Add(const GraphicPainterFor<T>& painter) {
        add(entryFor<T>(Painters{&painter, nullptr}));
    }
    template <std::derived_from<platform::Renderer> T>
    void Add(const RendererPainterFor<T>& painter) {
        add(entryFor<T>(Painters{nullptr, &painter}));
    }

    // c's painters, worked out once per class.
    Painters For(const platform::Component& c) {
        return resolved_.Get(typeid(c), [&] { return resolve(c); });
    }

private:
    struct Entry {
        std::type_index type;
        bool (*accepts)(const platform::Component&);  // the component is one of this class
        bool (*isBaseOf)(void (*throwNull)());        // throwNull's class derives from this one
        void (*throwNull)();
        Painters painters;
    };

    // Whether one class derives from another, for classes known only through their entries: a
    // thrown null pointer to a class is caught as a pointer to exactly its unambiguous public
    // bases. Only adding a painter asks it.
    template <class T>
    [[noreturn]] static void throwNullOf() {
        throw static_cast<const T*>(nullptr);
    }
    template <class T>
    static bool catchesAs(void (*throwNull)()) {
        try {
            throwNull();
        } catch (const T*) {
            return true;
        } catch (...) {
        }
        return false;
    }

    template <class T>
    static Entry entryFor(Painters painters) {
        return Entry{typeid(T), [](const platform::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                     catchesAs<T>, throwNullOf<T>, painters};
    }

    void add(Entry entry);
    Painters resolve(const platform::Component& c) const;

    std::vector<Entry> entries_;  // every class before its bases
    ClassCache<Painters> resolved_;
};

}  // namespace render
