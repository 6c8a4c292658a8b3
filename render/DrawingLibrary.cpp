#include "render/DrawingLibrary.h"

#include "platform/core/SharedLibrary.h"

namespace render {

const DrawingLibrary& DrawingLibrary::get() {
    static const DrawingLibrary table = [] {
        // A function is looked up in each library in turn (pango's fontconfig font map lives in
        // pangoft2, the object functions in gobject and glib).
        const platform::LibrarySet libraries(
            "drawing", {"libcairo.so.2", "libpangocairo-1.0.so.0", "libpango-1.0.so.0", "libpangoft2-1.0.so.0",
                        "libfontconfig.so.1", "libgobject-2.0.so.0", "libglib-2.0.so.0"});
        DrawingLibrary table{};
        TAVIMOOR_DRAWING_FUNCTIONS(TAVIMOOR_LIBRARY_FIND)
        return table;
    }();
    return table;
}

}  // namespace render
