/*
 * Parses the simulated printer's fault specs into Fault records and produces the bytes of a flood.
 * parseFault splits a spec on colons into trigger, number, action and optional fields, fills in
 * the action's defaults and rejects unknown or malformed specs. Flood::start arms a flood;
 * Flood::due, called again and again with the current time, hands out the bytes the line rate owes
 * since the start, either a framed 0x81 reply repeated end to end or seeded random bytes.
 */
#include "SimFault.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace psim {

namespace {

// getline drops an empty part after a final separator: "a:b:" gives two parts, while "a::b" keeps
// an empty middle part.
std::vector<std::string> splitOn(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

} // namespace

// Base 0 accepts "0x1F" as hex, "010" as octal (8) and plain decimal. The whole text must be
// consumed, so "12ms" fails.
bool parseNumber(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

bool parseFault(const std::string& spec, Fault& fault)
{
    const auto parts = splitOn(spec, ':');
    if (parts.size() < 3)
        return false;
    long n = 0;
    if (!parseNumber(parts[1], n))
        return false;
    // From here on, a false return leaves fault partly filled.
    fault = Fault();
    fault.n = n;
    if (parts[0] == "at")
        fault.trigger = Fault::At;
    else if (parts[0] == "every")
        fault.trigger = Fault::Every;
    else if (parts[0] == "cmd")
        fault.trigger = Fault::Command;
    else if (parts[0] == "time")
        fault.trigger = Fault::AtTime;
    else if (parts[0] == "actions")
        fault.trigger = Fault::AfterActions;
    else
        return false;
    if (fault.trigger == Fault::Every && n <= 0)
        return false;
    const std::string& a = parts[2];
    if (a == "reply") {
        if (parts.size() < 4)
            return false;
        // The code is hex without a prefix and the count follows an x: "reply:83x3" gives code
        // 0x83 and count 3.
        const auto codeAndCount = splitOn(parts[3], 'x');
        long code = 0;
        long count = 1;
        if (!parseNumber("0x" + codeAndCount[0], code) || (codeAndCount.size() > 1 && !parseNumber(codeAndCount[1], count)))
            return false;
        fault.action = FaultAction::Reply;
        fault.code = static_cast<int>(code);
        fault.count = static_cast<int>(count);
    } else if (a == "swallow") {
        fault.action = FaultAction::Swallow;
    } else if (a == "drop-reply") {
        fault.action = FaultAction::DropReply;
    } else if (a == "corrupt-reply-crc") {
        fault.action = FaultAction::CorruptReplyCrc;
    } else if (a == "noise") {
        fault.action = FaultAction::Noise;
        // Unlike delay, a bad noise count does not reject the spec; the default of 64 stays.
        fault.count = 64;
        long count = 0;
        if (parts.size() > 3 && parseNumber(parts[3], count))
            fault.count = static_cast<int>(count);
    } else if (a == "trickle") {
        long ms = 0;
        long count = 0;
        if (parts.size() < 5 || !parseNumber(parts[3], ms) || !parseNumber(parts[4], count))
            return false;
        fault.action = FaultAction::Trickle;
        fault.delayMs = static_cast<int>(ms);
        fault.count = static_cast<int>(count);
    } else if (a == "delay" || a == "stale") {
        fault.action = a == "delay" ? FaultAction::Delay : FaultAction::Stale;
        long ms = 20;
        if (parts.size() > 3 && !parseNumber(parts[3], ms))
            return false;
        fault.delayMs = static_cast<int>(ms);
    } else if (a == "drop-byte") {
        fault.action = FaultAction::DropByte;
    } else if (a == "flip-bit") {
        fault.action = FaultAction::FlipBit;
    } else if (a == "unplug") {
        fault.action = FaultAction::Unplug;
    } else if (a == "flood-ok" || a == "flood-random") {
        // A flood requires the actions trigger and returns early, because the final check rejects
        // that trigger for every other action.
        if (fault.trigger != Fault::AfterActions || n < 0)
            return false;
        fault.action = a == "flood-ok" ? FaultAction::FloodOk : FaultAction::FloodRandom;
        long seed = 1;
        // flood-ok takes no seed field; flood-random's seed defaults to 1.
        if (parts.size() > 3 && (fault.action == FaultAction::FloodOk || !parseNumber(parts[3], seed)))
            return false;
        fault.seed = static_cast<unsigned>(seed);
        return true;
    } else {
        return false;
    }
    // Only a flood waits for accepted actions.
    return fault.trigger != Fault::AfterActions;
}

void Flood::start(FaultAction kind, unsigned seed, double byteMicros, Clock::time_point now)
{
    on = true;
    random = kind == FaultAction::FloodRandom;
    rng.seed(seed);
    // okPos wraps around this frame, so flood-ok repeats it without gaps.
    okFrame = frame({0x81});
    okPos = 0;
    // A rate that is not positive falls back to 86.8 µs per byte.
    micros = byteMicros > 0 ? byteMicros : 86.8;
    begin = now;
    sent = 0;
}

uint8_t Flood::nextByte()
{
    if (random)
        return static_cast<uint8_t>(rng() & 0xFF);
    const uint8_t b = okFrame[okPos];
    okPos = (okPos + 1) % okFrame.size();
    return b;
}

Bytes Flood::due(Clock::time_point now, size_t maxBytes)
{
    Bytes out;
    if (!on)
        return out;
    const double elapsedMicros = std::chrono::duration<double, std::micro>(now - begin).count();
    // Counts whole bytes owed since begin: at 86.8 µs per byte, 10 ms gives 115; with 100 already
    // sent, 15 are due.
    const uint64_t total = static_cast<uint64_t>(elapsedMicros / micros);
    if (total <= sent)
        return out;
    const uint64_t owed = total - sent;
    const size_t n = owed > maxBytes ? maxBytes : static_cast<size_t>(owed);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(nextByte());
    // A line that was not served for a while does not make up for it at once.
    sent = total;
    return out;
}

} // namespace psim
