/*
 * Helps the program run on X11: xcb becomes Qt's platform unless one is already set, Xlib errors
 * are logged and counted instead of ending the process, and a connection can be synced on demand.
 */
#include "X11Support.h"

#include <QDebug>
#include <X11/Xlib.h>
#include <atomic>

namespace {

std::atomic<int> errorCount{0};

int logXError(Display* display, XErrorEvent* event)
{
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    qWarning().noquote() << "X error:" << text << "request" << int(event->request_code)
                         << "resource" << Qt::hex << event->resourceid;
    ++errorCount;
    // Xlib ignores this return value, so the program carries on after each error.
    return 0;
}

} // namespace

QString preferXcbPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

void installXErrorLogger()
{
    XSetErrorHandler(logXError);
}

int xErrorCount()
{
    return errorCount;
}

void syncXDisplay(void* display)
{
    if (display)
        XSync(static_cast<Display*>(display), False);
}
