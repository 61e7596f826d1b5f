#pragma once
// The simulated printer's faults and their spec language.

#include "SimProtocol.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace psim {

enum class FaultAction {
    Reply,           // forced reply code, count times
    Swallow,         // no reply, frame ignored
    DropReply,       // frame handled, reply lost
    CorruptReplyCrc, // frame handled, reply CRC broken
    Noise,           // bytes without 0xD5 before the reply
    Trickle,         // count bytes without 0xD5, delayMs apart, the last one with the reply
    Delay,           // reply late by delayMs
    Stale,           // the previous reply again, delayMs after this one
    DropByte,        // one incoming byte of the frame lost
    FlipBit,         // one bit of an incoming payload byte flipped
    Unplug,          // the port goes away
    FloodOk,         // success replies without pause, beside the real replies
    FloodRandom,     // random bytes without pause (seeded), beside the real replies
};

struct Fault {
    enum Trigger { At, Every, Command, AtTime, AfterActions } trigger = At;
    long n = 0; // frame number, period, command byte, milliseconds or accepted actions
    FaultAction action = FaultAction::Reply;
    int code = 0x81;
    int count = 1;
    int delayMs = 0;
    unsigned seed = 1;
    bool fired = false;
};

// Parses "at:N:ACTION", "every:N:ACTION", "cmd:C:ACTION", "time:MS:ACTION" with ACTION one of
// reply:HH[xN], swallow, drop-reply, corrupt-reply-crc, noise[:N], trickle:MS:N, delay:MS, stale[:MS], drop-byte,
// flip-bit, unplug; and "actions:N:flood-ok", "actions:N:flood-random[:SEED]", a flood that starts once N
// actions were accepted and lasts. Returns false on a bad spec.
bool parseFault(const std::string& spec, Fault& fault);

// Whole-string integer in C's notation (0x for hex).
bool parseNumber(const std::string& text, long& value);

// The bytes a flooding printer puts on the line, at the line's rate from the moment it starts.
class Flood {
public:
    using Clock = std::chrono::steady_clock;

    void start(FaultAction kind, unsigned seed, double byteMicros, Clock::time_point now);
    bool active() const { return on; }
    // What is due since the last call; at most maxBytes, the rest of a backlog is skipped.
    Bytes due(Clock::time_point now, size_t maxBytes);

private:
    uint8_t nextByte();

    bool on = false;
    bool random = false;
    std::mt19937 rng;
    Bytes okFrame;
    size_t okPos = 0;
    double micros = 86.8;
    Clock::time_point begin;
    uint64_t sent = 0;
};

} // namespace psim
