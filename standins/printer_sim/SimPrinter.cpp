/*
 * Simulates a serial printer on a pseudo-terminal. start opens a pty, links the configured path to
 * its slave side and runs a worker thread that assembles frames (0xD5, length, payload, CRC) in
 * onByte, answers them in onFrame through answer and injects the configured faults. A second
 * thread writes flood bytes when a flood fault is configured at start. Frames and accepted actions
 * go to in-memory logs and, if configured, to record files. The public accessors and the worker
 * share state under mutex, the flood has its own floodMutex, and both threads read masterFd
 * without a lock; closePort swaps it out atomically.
 */
#include "SimPrinter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace psim {

namespace {

// Two lowercase hex digits per byte, with no separators.
std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

SimPrinter::SimPrinter(SimConfig config) : cfg(std::move(config))
{
    // A 512-byte image of 0xFF. The name fills up to 16 bytes from 0x22, zero-padded and cut if
    // longer. The tool count is at 0x42, and vid and pid are stored low byte first, so vid 0x1234
    // becomes 0x34, 0x12.
    eepromImage.assign(512, 0xFF);
    for (size_t i = 0; i < 16; ++i)
        eepromImage[0x22 + i] = i < cfg.name.size() ? static_cast<uint8_t>(cfg.name[i]) : 0;
    eepromImage[0x42] = static_cast<uint8_t>(cfg.tools);
    eepromImage[0x44] = static_cast<uint8_t>(cfg.vid & 0xFF);
    eepromImage[0x45] = static_cast<uint8_t>(cfg.vid >> 8);
    eepromImage[0x46] = static_cast<uint8_t>(cfg.pid & 0xFF);
    eepromImage[0x47] = static_cast<uint8_t>(cfg.pid >> 8);
}

SimPrinter::~SimPrinter()
{
    stop();
    if (recordFile)
        std::fclose(recordFile);
    if (actionsFile)
        std::fclose(actionsFile);
}

bool SimPrinter::openPort(std::string* error)
{
    int master = -1;
    int slave = -1;
    // The slave side is set to raw mode at 115200. The master is non-blocking, so writes from
    // sendBytes and floodLoop return EAGAIN instead of hanging.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        if (error)
            *error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const char* slaveName = ttyname(slave);
    if (!slaveName) {
        close(master);
        close(slave);
        if (error)
            *error = "no slave name";
        return false;
    }
    // An old link is removed first, since symlink fails on an existing path.
    unlink(cfg.link.c_str());
    if (symlink(slaveName, cfg.link.c_str()) != 0) {
        if (error)
            *error = "symlink " + cfg.link + ": " + std::strerror(errno);
        close(master);
        close(slave);
        return false;
    }
    // The slave stays open here: with no slave open the master reads EIO.
    slaveFd = slave;
    masterFd = master;
    return true;
}

void SimPrinter::closePort()
{
    // exchange hands the descriptor to one caller only, and the other thread sees -1 before it is
    // closed.
    const int master = masterFd.exchange(-1);
    if (master >= 0)
        close(master);
    if (slaveFd >= 0)
        close(slaveFd);
    slaveFd = -1;
    unlink(cfg.link.c_str());
}

bool SimPrinter::start(std::string* error)
{
    // If fopen fails the handle stays null and that record is skipped.
    if (!cfg.recordPath.empty())
        recordFile = std::fopen(cfg.recordPath.c_str(), "w");
    if (!cfg.actionsOutPath.empty())
        actionsFile = std::fopen(cfg.actionsOutPath.c_str(), "wb");
    if (!openPort(error))
        return false;
    // These times are set before the worker starts, because loop reads them at once.
    started = Clock::now();
    lastByte = started;
    lastDrain = started;
    stopRequested = false;
    loopRunning = true;
    worker = std::thread([this] { loop(); });
    bool floods = false;
    // A flood with a threshold of 0 or less starts now, the others from acceptAction. The flood
    // thread only exists when a flood fault is configured here, so one added later through
    // addFault gets no thread.
    for (const Fault& f : cfg.faults) {
        if (f.trigger == Fault::AfterActions) {
            floods = true;
            if (f.n <= 0)
                startFlood(f);
        }
    }
    if (floods)
        floodWorker = std::thread([this] { floodLoop(); });
    return true;
}

// Both threads are joined before closePort, so neither writes to a closed descriptor.
void SimPrinter::stop()
{
    stopRequested = true;
    if (worker.joinable())
        worker.join();
    if (floodWorker.joinable())
        floodWorker.join();
    closePort();
}

// Waits for loop to end by itself, as on idle exit, and only then stops the flood thread.
void SimPrinter::waitUntilStopped()
{
    if (worker.joinable())
        worker.join();
    stopRequested = true;
    if (floodWorker.joinable())
        floodWorker.join();
    closePort();
}

void SimPrinter::unplug()
{
    // Holding mutex means the worker is not in the middle of a frame; resetting rxState drops any
    // partial frame.
    std::lock_guard<std::mutex> lock(mutex);
    closePort();
    ++stats.unplugs;
    rxState = 0;
    record("{\"event\":\"unplug\"}");
}

bool SimPrinter::replug()
{
    std::lock_guard<std::mutex> lock(mutex);
    // A port that is already open is left as it is, with its state untouched.
    if (masterFd >= 0)
        return true;
    rxState = 0;
    buffer.clear();
    bufferUsed = 0;
    isPaused = false;
    record("{\"event\":\"replug\"}");
    return openPort(nullptr);
}

std::vector<FrameRecord> SimPrinter::frames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frameLog;
}

std::vector<ActionRecord> SimPrinter::actions() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return actionLog;
}

SimCounters SimPrinter::counters() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // floodBytes is written by the flood thread outside mutex and copied into the result here.
    SimCounters c = stats;
    c.floodBytes = floodBytes;
    return c;
}

bool SimPrinter::paused() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return isPaused;
}

void SimPrinter::clearLogs()
{
    std::lock_guard<std::mutex> lock(mutex);
    frameLog.clear();
    actionLog.clear();
}

void SimPrinter::addFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(mutex);
    cfg.faults.push_back(fault);
}

void SimPrinter::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex);
    cfg.faults.clear();
}

void SimPrinter::record(const std::string& line)
{
    if (recordFile) {
        std::fputs(line.c_str(), recordFile);
        std::fputc('\n', recordFile);
        std::fflush(recordFile);
    }
}

// Returns the first fault, in config order, with this action whose trigger matches this frame.
// Frames count from 1, so every:3 fires on frames 3, 6, 9… Time and action triggers never match
// here.
const Fault* SimPrinter::faultFor(long frameIndex, int cmd, FaultAction only, bool)
{
    for (Fault& f : cfg.faults) {
        if (f.action != only)
            continue;
        switch (f.trigger) {
        case Fault::At:
            if (frameIndex == f.n)
                return &f;
            break;
        case Fault::Every:
            if (frameIndex % f.n == 0)
                return &f;
            break;
        case Fault::Command:
            if (cmd == f.n)
                return &f;
            break;
        case Fault::AtTime:
        case Fault::AfterActions:
            break;
        }
    }
    return nullptr;
}

void SimPrinter::sendBytes(const Bytes& bytes)
{
    // Read once, so a concurrent closePort cannot change the descriptor halfway through a write.
    const int fd = masterFd;
    if (fd < 0)
        return;
    size_t done = 0;
    int spins = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // Up to 200 EAGAIN retries 1 ms apart, about 200 ms, before the rest is dropped; bytesOut
        // counts only what was written.
        if (n < 0 && errno == EAGAIN && ++spins < 200) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        break; // nobody reads: the bytes are lost as on a real line
    }
    stats.bytesOut += done;
}

void SimPrinter::floodLoop()
{
    // A line flooded without pause: bytes every half millisecond, also while the printer's own
    // work holds it (a tty write is atomic, so a reply is never split by them).
    while (!stopRequested) {
        // At most 256 bytes per round, and Flood::due skips whatever backlog is left over.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        Bytes bytes;
        {
            std::lock_guard<std::mutex> lock(floodMutex);
            bytes = flood.due(Clock::now(), 256);
        }
        const int fd = masterFd;
        if (fd < 0 || bytes.empty())
            continue;
        // One try: what the line cannot take now is lost.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0)
            floodBytes += static_cast<uint64_t>(n);
    }
}

void SimPrinter::startFlood(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(floodMutex);
    // Only the first flood takes effect; later triggers are ignored while one is active.
    if (flood.active())
        return;
    flood.start(fault.action, fault.seed, cfg.byteMicros, Clock::now());
    record(std::string("{\"event\":\"") + (fault.action == FaultAction::FloodOk ? "flood-ok" : "flood-random") +
           "\"}");
}

void SimPrinter::drain()
{
    // While paused or with draining off, lastDrain follows the clock so the time is not credited
    // later. Otherwise it advances by exactly drainMs per freed command: with 10 ms and 25 ms
    // elapsed, two commands are freed and 5 ms carries over.
    if (cfg.drainMs <= 0 || isPaused) {
        lastDrain = Clock::now();
        return;
    }
    const auto now = Clock::now();
    while (!buffer.empty() && now - lastDrain >= std::chrono::milliseconds(cfg.drainMs)) {
        bufferUsed -= buffer.front();
        buffer.pop_front();
        lastDrain += std::chrono::milliseconds(cfg.drainMs);
    }
    // An empty queue builds up no credit for later commands.
    if (buffer.empty())
        lastDrain = now;
}

// poll with a zero timeout only checks for input; it never waits.
bool SimPrinter::inputWaiting() const
{
    const int fd = masterFd;
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void SimPrinter::loop()
{
    // Each round does the timed work under mutex: draining, timed unplugs, replug, stale replies,
    // timeouts for incomplete frames and idle exit. It then waits up to 2 ms for input outside the
    // lock, so the accessors are not held up.
    uint8_t chunk[512];
    while (!stopRequested) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto now = Clock::now();
            drain();
            for (Fault& f : cfg.faults) {
                // A timed unplug fires once. A negative replugAfterMs leaves the port unplugged
                // until replug is called.
                if (f.trigger == Fault::AtTime && !f.fired && f.action == FaultAction::Unplug &&
                    now - started >= std::chrono::milliseconds(f.n)) {
                    f.fired = true;
                    closePort();
                    ++stats.unplugs;
                    record("{\"event\":\"unplug\"}");
                    if (cfg.replugAfterMs >= 0) {
                        replugPending = true;
                        replugAt = now + std::chrono::milliseconds(cfg.replugAfterMs);
                    }
                }
            }
            if (replugPending && now >= replugAt) {
                replugPending = false;
                rxState = 0;
                buffer.clear();
                bufferUsed = 0;
                isPaused = false;
                openPort(nullptr);
                record("{\"event\":\"replug\"}");
            }
            if (stalePending && now >= staleAt) {
                stalePending = false;
                sendBytes(staleFrame);
            }
            // rxPayload still holds the partial frame, and 0x8C is sent as its reply.
            if (rxState != 0 && now - lastByte >= std::chrono::milliseconds(cfg.incompleteMs) && !inputWaiting()) {
                // An incomplete frame: the firmware gives up on it. (Bytes still unread came in
                // time; only this process was slow to read them.)
                rxState = 0;
                FrameRecord rec;
                rec.index = ++stats.frames;
                rec.payload = rxPayload;
                rec.reply = 0x8C;
                rec.fault = "incomplete";
                rec.ms = msSinceStart(now);
                lastReplyLost = false;
                sendBytes(frame({0x8C}));
                rec.replyMs = nowMs();
                writeFrameRecord(rec);
            }
            // Idle time counts from the last byte received, or from start if no byte has come.
            if (cfg.idleExitSeconds > 0 &&
                std::chrono::duration<double>(now - lastByte).count() >= cfg.idleExitSeconds)
                break;
        }
        const int fd = masterFd;
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 2);
        if (ready <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR)) {
            // No host has the port open; the held slave keeps it alive.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // After a hangup the read may fail; it is simply retried in the next round.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex);
        // An unplug or replug may have swapped the port between read and lock; bytes from the old
        // descriptor are thrown away.
        if (masterFd != fd)
            continue;
        lastByte = Clock::now();
        chunkReadAt = lastByte;
        stats.bytesIn += static_cast<uint64_t>(n);
        for (ssize_t i = 0; i < n; ++i)
            onByte(chunk[i]);
    }
    loopRunning = false;
}

void SimPrinter::onByte(uint8_t b)
{
    // next is the number this frame will get, so the byte faults match the same frame index as
    // onFrame's faults.
    const long next = stats.frames + 1;
    // State 0 waits for 0xD5, state 1 takes the length, state 2 the payload and state 3 the CRC; a
    // length of 0 goes straight to the CRC.
    switch (rxState) {
    case 0:
        if (b == 0xD5) {
            rxState = 1;
            rxStart = Clock::now();
        }
        return;
    case 1:
        rxLen = b;
        rxPos = 0;
        rxPayload.clear();
        rxState = b == 0 ? 3 : 2;
        return;
    case 2:
        // The dropped byte is not counted, so the receiver reads one byte too far. The sender's
        // CRC lands in the payload, and the next byte on the line is taken as the CRC.
        if (rxPos == 0 && faultFor(next, b, FaultAction::DropByte)) {
            rxPos = -1; // mark: this frame lost its first payload byte
            return;
        }
        if (rxPos == -1)
            rxPos = 0;
        // Only the first payload byte stored, the command byte, gets its lowest bit flipped.
        if (rxPos == 0 && faultFor(next, b, FaultAction::FlipBit))
            b ^= 0x01;
        rxPayload.push_back(b);
        ++rxPos;
        if (rxPos >= rxLen)
            rxState = 3;
        return;
    case 3:
        rxState = 0;
        // The frame counts as intact only if the received byte equals crc8 of the payload.
        onFrame(rxPayload, crc8(rxPayload) == b);
        return;
    }
}

Bytes SimPrinter::answer(const Bytes& payload, bool& accepted)
{
    accepted = false;
    if (payload.empty())
        return {0x80};
    const uint8_t c = payload[0];
    // Commands from 0x80 up are queued actions, and their length must match commandLength exactly.
    // With draining on they take buffer space: with 512 bytes and 500 used, a 20-byte command gets
    // 0x82 and is not accepted.
    if (c >= 0x80) {
        if (commandLength(payload.data(), payload.size()) != static_cast<long>(payload.size()))
            return {0x85};
        const int size = static_cast<int>(payload.size());
        if (cfg.drainMs > 0) {
            if (bufferUsed + size > cfg.bufferBytes)
                return {0x82};
            buffer.push_back(size);
            bufferUsed += size;
        }
        accepted = true;
        return {0x81};
    }
    // Appends a 16-bit value low byte first: 706 gives 0xC2, 0x02.
    auto int16 = [](Bytes r, int v) {
        r.push_back(static_cast<uint8_t>(v & 0xFF));
        r.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        return r;
    };
    switch (c) {
    case 0: {
        ++versionTries;
        // "silent" never answers. "late:K" stays silent for the first K queries and then reports
        // 706; any other text is read as the version number.
        if (cfg.version == "silent")
            return {};
        if (cfg.version.rfind("late:", 0) == 0) {
            long k = 0;
            parseNumber(cfg.version.substr(5), k);
            if (versionTries <= k)
                return {};
            return int16({0x81}, 706);
        }
        long v = 0;
        parseNumber(cfg.version, v);
        return int16({0x81}, static_cast<int>(v));
    }
    case 2: {
        // A 32-bit value, low byte first; with draining off bufferUsed stays 0, so the whole
        // buffer is reported free.
        const uint32_t free = static_cast<uint32_t>(cfg.bufferBytes - bufferUsed);
        return {0x81, static_cast<uint8_t>(free), static_cast<uint8_t>(free >> 8), static_cast<uint8_t>(free >> 16),
                static_cast<uint8_t>(free >> 24)};
    }
    // Both commands empty the queue and unpause.
    case 7:
    case 22:
        buffer.clear();
        bufferUsed = 0;
        isPaused = false;
        return {0x81};
    case 8:
        isPaused = !isPaused;
        return {0x81};
    case 10: {
        if (payload.size() < 3)
            return {0x85};
        // payload[1] is the tool and payload[2] the query: 2 answers 25 + tool, 32 answers 210 +
        // tool, anything else a bare 0x81.
        const int tool = payload[1];
        if (payload[2] == 2)
            return int16({0x81}, 25 + tool);
        if (payload[2] == 32)
            return int16({0x81}, 210 + tool);
        return {0x81};
    }
    case 12: {
        if (cfg.eeprom == "silent")
            return {};
        if (cfg.eeprom == "error" || payload.size() < 4)
            return {0x80};
        // The offset is little-endian from payload[1] and payload[2], and the count comes from
        // payload[3]. "short" halves the count (16 becomes 8), and bytes past the image read as
        // 0xFF.
        const size_t offset = payload[1] | (payload[2] << 8);
        size_t count = payload[3];
        if (cfg.eeprom == "short" && count > 1)
            count = count / 2;
        Bytes r{0x81};
        for (size_t i = 0; i < count; ++i)
            r.push_back(offset + i < eepromImage.size() ? eepromImage[offset + i] : 0xFF);
        return r;
    }
    default:
        return {0x81};
    }
}

double SimPrinter::msSinceStart(Clock::time_point t) const
{
    return std::chrono::duration<double, std::milli>(t - started).count();
}

double SimPrinter::nowMs() const
{
    return msSinceStart(Clock::now());
}

void SimPrinter::writeFrameRecord(const FrameRecord& rec)
{
    if (recordFile) {
        std::ostringstream line;
        line << "{\"frame\":" << rec.index << ",\"cmd\":" << rec.cmd << ",\"len\":" << rec.payload.size()
             << ",\"reply\":" << rec.reply << ",\"crc_ok\":" << (rec.crcOk ? "true" : "false") << ",\"fault\":\""
             << rec.fault << "\",\"ms\":" << static_cast<long>(rec.ms)
             << ",\"reply_ms\":" << (rec.replyMs < 0 ? -1L : static_cast<long>(rec.replyMs)) << ",\"payload\":\""
             << hex(rec.payload) << "\"}";
        record(line.str());
    }
    frameLog.push_back(rec);
}

void SimPrinter::acceptAction(const Bytes& payload, long frameIndex)
{
    ActionRecord action;
    action.frame = frameIndex;
    action.payload = payload;
    // A duplicate is the same payload accepted again right after the reply to an accepted action
    // was lost, as when a host retries.
    action.dup = lastReplyLost && payload == lastAccepted;
    if (action.dup)
        ++stats.dups;
    ++stats.actions;
    lastAccepted = payload;
    actionLog.push_back(action);
    if (actionsFile) {
        // The actions file receives the raw payloads one after another, with no framing.
        std::fwrite(payload.data(), 1, payload.size(), actionsFile);
        std::fflush(actionsFile);
    }
    if (recordFile) {
        std::ostringstream line;
        line << "{\"action\":" << stats.actions << ",\"frame\":" << frameIndex << ",\"cmd\":" << int(payload[0])
             << ",\"dup\":" << (action.dup ? "true" : "false") << ",\"payload\":\"" << hex(payload) << "\"}";
        record(line.str());
    }
    // Each accepted action checks the flood thresholds; startFlood ignores repeats once a flood
    // runs.
    for (const Fault& f : cfg.faults) {
        if (f.trigger == Fault::AfterActions && stats.actions >= f.n)
            startFlood(f);
    }
}

void SimPrinter::onFrame(const Bytes& payload, bool crcOk)
{
    FrameRecord rec;
    rec.index = ++stats.frames;
    rec.cmd = payload.empty() ? -1 : payload[0];
    rec.payload = payload;
    rec.crcOk = crcOk;
    // The time is when the chunk holding the frame's end was read.
    rec.ms = msSinceStart(chunkReadAt);
    const long index = rec.index;

    // Unplug and swallow come before any handling; a bad CRC then gets 0x83, and a forced reply
    // takes the place of answer.
    if (faultFor(index, rec.cmd, FaultAction::Unplug)) {
        rec.fault = "unplug";
        writeFrameRecord(rec);
        closePort();
        ++stats.unplugs;
        record("{\"event\":\"unplug\"}");
        if (cfg.replugAfterMs >= 0) {
            replugPending = true;
            replugAt = Clock::now() + std::chrono::milliseconds(cfg.replugAfterMs);
        }
        return;
    }
    if (faultFor(index, rec.cmd, FaultAction::Swallow)) {
        rec.fault = "swallow";
        writeFrameRecord(rec);
        return;
    }

    Bytes reply;
    bool accepted = false;
    if (!crcOk) {
        reply = {0x83};
    } else {
        // A forced reply lasts across frames: count 3 makes this frame and the next two intact
        // frames reply with the code without being handled. Frames with a bad CRC do not use up
        // the count.
        if (const Fault* f = faultFor(index, rec.cmd, FaultAction::Reply)) {
            forcedCode = f->code;
            forcedLeft = f->count;
        }
        if (forcedLeft > 0) {
            --forcedLeft;
            reply = {static_cast<uint8_t>(forcedCode)};
            rec.fault = "reply";
        } else {
            reply = answer(payload, accepted);
        }
    }
    // Only frames that answer accepted become actions, so a frame with a forced reply is never
    // logged as one.
    if (accepted)
        acceptAction(payload, index);
    if (reply.empty()) {
        // A frame with no reply clears lastReplyLost, so the next action is not taken as a
        // duplicate.
        rec.fault = rec.fault.empty() ? "silent" : rec.fault;
        lastReplyLost = false;
        writeFrameRecord(rec);
        return;
    }
    rec.reply = reply[0];
    Bytes out = frame(reply);
    bool lost = false;
    // When both faults match, drop-reply wins.
    if (faultFor(index, rec.cmd, FaultAction::DropReply)) {
        rec.fault = "drop-reply";
        lost = true;
        out.clear();
    } else if (faultFor(index, rec.cmd, FaultAction::CorruptReplyCrc)) {
        rec.fault = "corrupt-reply-crc";
        lost = true;
        // Inverts every bit of the last byte of the framed reply.
        out.back() ^= 0xFF;
    }
    // Only an accepted action whose reply was lost marks the next identical payload as a
    // duplicate.
    lastReplyLost = lost && accepted;
    if (!accepted && !lost)
        lastReplyLost = false;
    if (out.empty()) {
        writeFrameRecord(rec);
        return;
    }

    // onFrame runs under the worker's mutex, so this and the following sleeps also hold up the
    // accessors.
    if (cfg.paced) {
        // Half duplex at the line rate: the frame's own wire time, then the reply's.
        const auto frameTime = std::chrono::nanoseconds(
            static_cast<long>((payload.size() + 3) * cfg.byteMicros * 1000.0));
        // The frame's wire time counts payload + 3 bytes: 10 payload bytes at 86.8 µs take about
        // 1128 µs, counted from the 0xD5.
        const auto replyTime = std::chrono::nanoseconds(static_cast<long>(out.size() * cfg.byteMicros * 1000.0));
        std::this_thread::sleep_until(rxStart + frameTime + replyTime + std::chrono::milliseconds(cfg.turnaroundMs));
    } else if (cfg.turnaroundMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(cfg.turnaroundMs));
    }
    if (const Fault* f = faultFor(index, rec.cmd, FaultAction::Delay))
        std::this_thread::sleep_for(std::chrono::milliseconds(f->delayMs));
    if (const Fault* f = faultFor(index, rec.cmd, FaultAction::Noise)) {
        Bytes noise;
        // Bytes from 0x10 to 0xCF, so never 0xD5.
        for (int i = 0; i < f->count; ++i)
            noise.push_back(static_cast<uint8_t>(0x10 + (i * 37) % 0xC0));
        sendBytes(noise);
    }
    Bytes lead;
    if (const Fault* f = faultFor(index, rec.cmd, FaultAction::Trickle)) {
        for (int i = 0; i < f->count && !stopRequested; ++i) {
            // Bytes from 0x20 to 0x5F; the last one is held back and written together with the
            // reply.
            lead = {static_cast<uint8_t>(0x20 + i % 64)};
            if (i + 1 == f->count)
                break; // the last byte goes out with the reply, in one write
            sendBytes(lead);
            lead.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(f->delayMs));
        }
    }
    lead.insert(lead.end(), out.begin(), out.end());
    sendBytes(lead);
    rec.replyMs = nowMs();
    writeFrameRecord(rec);
    // The same reply goes out again from loop once delayMs has passed.
    if (const Fault* f = faultFor(index, rec.cmd, FaultAction::Stale)) {
        stalePending = true;
        staleAt = Clock::now() + std::chrono::milliseconds(f->delayMs);
        staleFrame = out;
    }
    lastReplyFrame = out;
}

} // namespace psim
