#pragma once

// Timing of the printer link; the defaults are the printer's. Tests shrink them.
struct PrinterTiming {
    int readTimeoutMs = 500;
    int handshakeReadTimeoutMs = 2600;
    int handshakeTries = 3;
    int handshakeRetryWaitMs = 2000;
    int disconnectedSleepMs = 500;
    int pollIntervalMs = 2000;
    // Idle wait of a connected loop pass; schedule() cuts it short.
    int idleWaitMs = 30;
    // Wait after the printer reported its buffer full.
    int bufferFullWaitMs = 2;
};
