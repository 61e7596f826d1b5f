#pragma once
// A simulated s3g printer on a pseudo-terminal, for tests and manual runs without hardware.

#include "SimFault.h"
#include "SimProtocol.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace psim {

struct SimConfig {
    std::string link;
    int vid = 0x23C1;
    int pid = 0xE414;
    int tools = 2;
    std::string name = "Vorn Sim";
    // "706" (any number), "silent", or "late:K" (K silent tries, then 706)
    std::string version = "706";
    // "ok", "error", "silent" or "short"
    std::string eeprom = "ok";
    bool paced = false;
    double byteMicros = 86.8;
    int turnaroundMs = 0;
    int bufferBytes = 512;
    int drainMs = 0; // 0: commands leave the buffer at once
    std::vector<Fault> faults;
    int replugAfterMs = -1;
    std::string recordPath;
    std::string actionsOutPath;
    double idleExitSeconds = 0;
    int incompleteMs = 100;
};

struct FrameRecord {
    long index = 0;
    int cmd = -1;
    Bytes payload;
    int reply = -1; // -1: no reply sent
    bool crcOk = true;
    std::string fault;
    double ms = 0;       // read off the line whole, milliseconds after start
    double replyMs = -1; // the reply written to the line; -1: none
};

struct ActionRecord {
    long frame = 0;
    Bytes payload;
    bool dup = false;
};

struct SimCounters {
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    long frames = 0;
    long actions = 0;
    long dups = 0;
    long unplugs = 0;
    uint64_t floodBytes = 0; // put on the line by a flood
};

class SimPrinter {
public:
    explicit SimPrinter(SimConfig config);
    ~SimPrinter();
    SimPrinter(const SimPrinter&) = delete;
    SimPrinter& operator=(const SimPrinter&) = delete;

    bool start(std::string* error = nullptr);
    void stop();
    void unplug();
    bool replug();
    bool plugged() const { return masterFd.load() >= 0; }
    bool running() const { return loopRunning.load(); }
    void waitUntilStopped();

    std::vector<FrameRecord> frames() const;
    std::vector<ActionRecord> actions() const;
    SimCounters counters() const;
    bool paused() const;
    void clearLogs();
    void addFault(const Fault& fault);
    void clearFaults();

    const SimConfig& config() const { return cfg; }
    // The clock of the records: milliseconds since start.
    double nowMs() const;

private:
    using Clock = std::chrono::steady_clock;

    bool openPort(std::string* error);
    void closePort();
    void loop();
    bool inputWaiting() const;
    void onByte(uint8_t b);
    void onFrame(const Bytes& payload, bool crcOk);
    Bytes answer(const Bytes& payload, bool& accepted);
    void sendBytes(const Bytes& bytes);
    void floodLoop();
    void startFlood(const Fault& fault);
    void acceptAction(const Bytes& payload, long frameIndex);
    void writeFrameRecord(const FrameRecord& rec);
    double msSinceStart(Clock::time_point t) const;
    void drain();
    void record(const std::string& line);
    const Fault* faultFor(long frameIndex, int cmd, FaultAction only, bool matchAny = false);

    SimConfig cfg;
    std::atomic<int> masterFd{-1};
    int slaveFd = -1;
    std::thread worker;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> loopRunning{false};

    mutable std::mutex mutex;
    std::vector<FrameRecord> frameLog;
    std::vector<ActionRecord> actionLog;
    SimCounters stats;
    bool isPaused = false;

    // incoming frame
    int rxState = 0;
    Bytes rxPayload;
    int rxLen = 0;
    int rxPos = 0;
    Clock::time_point rxStart;
    Clock::time_point lastByte;
    Clock::time_point chunkReadAt; // when the bytes being handled were read
    Clock::time_point started;

    // firmware
    std::deque<int> buffer; // sizes of queued commands
    int bufferUsed = 0;
    Clock::time_point lastDrain;
    int versionTries = 0;
    int forcedCode = -1;
    int forcedLeft = 0;
    bool lastReplyLost = false;
    Bytes lastAccepted;
    Bytes lastReplyFrame;
    Clock::time_point replugAt;
    bool replugPending = false;
    Clock::time_point staleAt;
    Bytes staleFrame;
    bool stalePending = false;
    FILE* recordFile = nullptr;
    FILE* actionsFile = nullptr;
    Bytes eepromImage;

    // The flood has a thread of its own, so that it goes on while the printer works.
    std::thread floodWorker;
    std::mutex floodMutex;
    Flood flood;
    std::atomic<uint64_t> floodBytes{0};
};

} // namespace psim
