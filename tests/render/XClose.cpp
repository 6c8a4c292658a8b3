// Kept apart from the tests: the X11 headers define macros (None, Status, ...) that clash with the host's names.
#include "XClose.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace render::testing {

namespace {

Window findWindow(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == 0; ++i) found = findWindow(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

// What a window manager sends when the user closes a window. False when no such window exists.
bool CloseWindowNamed(const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const Window w = findWindow(d, DefaultRootWindow(d), title);
    if (w != 0) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

}  // namespace render::testing
