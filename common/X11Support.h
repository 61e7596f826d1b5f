#pragma once

#include <QString>

// Makes xcb the platform unless QT_QPA_PLATFORM says otherwise; returns the one in effect.
QString preferXcbPlatform();

// Xlib's default error handler ends the process; this one logs and counts each error.
void installXErrorLogger();
int xErrorCount();
