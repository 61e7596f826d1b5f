#pragma once

#include <QString>

// Makes xcb the platform unless QT_QPA_PLATFORM says otherwise; returns the one in effect.
QString preferXcbPlatform();

// Xlib's default error handler ends the process; this one logs and counts each error.
void installXErrorLogger();
int xErrorCount();

// Waits until the X server has handled every request sent on this Xlib connection
// (a Display*), so what was drawn there is on screen before anyone reads it back.
void syncXDisplay(void* display);
