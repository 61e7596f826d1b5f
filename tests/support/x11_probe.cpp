// Looks at the top-level windows named "Tolvex" on the X display, for the smoke tests.
//   x11_probe find         id, geometry and size hints of the largest viewable one
//   x11_probe count        how many viewable ones are larger than 1 x 1
//   x11_probe close <id>   sends WM_DELETE_WINDOW, as a window manager does
// Exit code 0 on success, 1 when no such window exists, 2 on bad use or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A Tolvex window and the attributes read when it was listed.
struct Found {
    Window id;
    XWindowAttributes attributes;
};

// Only direct children of the root window are checked, by an exact window name "Tolvex". Windows
// whose name cannot be fetched, or that are not viewable, are skipped.
std::vector<Found> viewableTolvexWindows(Display* display)
{
    std::vector<Found> found;
    Window root = DefaultRootWindow(display);
    Window rootReturn, parentReturn;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parentReturn, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (!XFetchName(display, children[i], &name) || !name)
            continue;
        const bool named = std::strcmp(name, "Tolvex") == 0;
        XFree(name);
        XWindowAttributes attributes;
        if (named && XGetWindowAttributes(display, children[i], &attributes)
            && attributes.map_state == IsViewable)
            found.push_back({children[i], attributes});
    }
    if (children)
        XFree(children);
    return found;
}

int find(Display* display)
{
    const std::vector<Found> windows = viewableTolvexWindows(display);
    const Found* best = nullptr;
    for (const Found& w : windows) {
        // Areas are computed as long so large sizes do not overflow int; on equal areas the first
        // window stays.
        if (!best || long(w.attributes.width) * w.attributes.height
                         > long(best->attributes.width) * best->attributes.height)
            best = &w;
    }
    if (!best)
        return 1;
    // Zeroed so flags read 0 when the window has no normal hints and XGetWMNormalHints fills
    // nothing.
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(display, best->id, &hints, &supplied);
    // Prints a line such as "id=0x400003 geometry=800x600+0+0 min=640x480"; min and max appear
    // only when the window sets them.
    std::printf("id=0x%lx geometry=%dx%d+%d+%d", best->id, best->attributes.width, best->attributes.height,
                best->attributes.x, best->attributes.y);
    if (hints.flags & PMinSize)
        std::printf(" min=%dx%d", hints.min_width, hints.min_height);
    if (hints.flags & PMaxSize)
        std::printf(" max=%dx%d", hints.max_width, hints.max_height);
    std::printf("\n");
    return 0;
}

int count(Display* display)
{
    int n = 0;
    for (const Found& w : viewableTolvexWindows(display))
        if (w.attributes.width > 1 || w.attributes.height > 1)
            ++n;
    std::printf("%d\n", n);
    return 0;
}

int closeWindow(Display* display, const char* idText)
{
    // Base 0 accepts the "0x..." id that find prints; text that does not parse gives 0.
    const Window id = std::strtoul(idText, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the window itself with no event mask, so it goes to the client that made the window;
    // it fails only if the event cannot be sent.
    if (!XSendEvent(display, id, False, NoEventMask, &event))
        return 1;
    // Flushes the request before the display is closed.
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: x11_probe find | count | close <id>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_probe: cannot open the display\n");
        return 2;
    }
    // Stays 2 for an unknown command, or for close without exactly one id.
    int rc = 2;
    if (std::strcmp(argv[1], "find") == 0)
        rc = find(display);
    else if (std::strcmp(argv[1], "count") == 0)
        rc = count(display);
    else if (std::strcmp(argv[1], "close") == 0 && argc == 3)
        rc = closeWindow(display, argv[2]);
    XCloseDisplay(display);
    return rc;
}
