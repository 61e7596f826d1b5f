// The Xlib error logger on a real X server, and the platform choice.
#include "QtPrinters.h"
#include "X11Support.h"

#include <gtest/gtest.h>
// Xlib last: its macros (None, Bool) clash with GoogleTest's names.
#include <X11/Xlib.h>

TEST(XErrorLogger, ABadRequestIsCountedAndTheProcessGoesOn)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display; run under xvfb-run -a";
    installXErrorLogger();
    const int before = xErrorCount();
    XDestroyWindow(display, 0x7ffffff0); // no such window: BadWindow
    XSync(display, False);
    EXPECT_EQ(xErrorCount(), before + 1);
    // The connection still works.
    EXPECT_NE(XDefaultRootWindow(display), 0u);
    XSync(display, False);
    EXPECT_EQ(xErrorCount(), before + 1);
    XCloseDisplay(display);
}

TEST(PreferXcb, OnlyWhenUnset)
{
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(preferXcbPlatform(), "offscreen");
    qunsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(preferXcbPlatform(), "xcb");
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");
    qputenv("QT_QPA_PLATFORM", "");
    EXPECT_EQ(preferXcbPlatform(), "xcb");
    qputenv("QT_QPA_PLATFORM", saved);
}
