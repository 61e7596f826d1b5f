// printer_sim: plays an s3g printer on a pseudo-terminal reached through --link.
#include "SimPrinter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The signal handler touches only this flag. main checks it every 20 ms.
volatile std::sig_atomic_t stopSignal = 0;

void onSignal(int)
{
    stopSignal = 1;
}

void usage()
{
    std::fputs("usage: printer_sim --link PATH [--vid N] [--pid N] [--tools N] [--name TEXT]\n"
               "       [--version N|silent|late:K] [--eeprom ok|error|silent|short] [--paced]\n"
               "       [--turnaround-ms N] [--buffer BYTES] [--drain-ms N] [--fault SPEC]...\n"
               "       [--record FILE] [--actions-out FILE] [--idle-exit SECONDS]\n"
               "fault SPEC: at:N:ACTION, every:N:ACTION, cmd:C:ACTION, time:MS:unplug, replug-after:Ns|Nms,\n"
               "            actions:N:flood-ok, actions:N:flood-random[:SEED] (from the Nth accepted action on)\n"
               "ACTION: reply:HH[xN], swallow, drop-reply, corrupt-reply-crc, noise[:N], trickle:MS:N, delay:MS,\n"
               "        stale[:MS], drop-byte, flip-bit, unplug\n",
               stderr);
}

// A trailing "ms" means milliseconds, and a trailing "s" or no suffix means seconds. So "250ms"
// gives 250, "1.5s" gives 1500 and "2" gives 2000.
bool parseDurationMs(std::string text, long& ms)
{
    long scale = 1000;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
        scale = 1;
        text.resize(text.size() - 2);
    } else if (!text.empty() && text.back() == 's') {
        text.pop_back();
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text that is empty after the suffix is cut, or has characters left after the number, is
    // rejected. "ms" alone ends up as "m" and fails.
    if (!end || *end || text.empty())
        return false;
    // The cast truncates, so "0.0004s" gives 0.
    ms = static_cast<long>(value * scale);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    psim::SimConfig cfg;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the value so the value is never read as an option. A missing value ends
        // the program with status 2.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "printer_sim: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](const char* what) -> long {
            const std::string text = value(what);
            char* end = nullptr;
            // Base 0 accepts hex such as 0x23C1 as well as decimal. A leading 0 is read as octal.
            const long n = std::strtol(text.c_str(), &end, 0);
            if (!end || *end || text.empty()) {
                std::fprintf(stderr, "printer_sim: bad number for %s: %s\n", what, text.c_str());
                std::exit(2);
            }
            return n;
        };
        if (arg == "--link") {
            cfg.link = value("--link");
        } else if (arg == "--vid") {
            cfg.vid = static_cast<int>(number("--vid"));
        } else if (arg == "--pid") {
            cfg.pid = static_cast<int>(number("--pid"));
        } else if (arg == "--tools") {
            cfg.tools = static_cast<int>(number("--tools"));
        } else if (arg == "--name") {
            cfg.name = value("--name");
        } else if (arg == "--version") {
            cfg.version = value("--version");
        } else if (arg == "--eeprom") {
            cfg.eeprom = value("--eeprom");
        } else if (arg == "--paced") {
            cfg.paced = true;
        } else if (arg == "--turnaround-ms") {
            cfg.turnaroundMs = static_cast<int>(number("--turnaround-ms"));
        } else if (arg == "--buffer") {
            cfg.bufferBytes = static_cast<int>(number("--buffer"));
        } else if (arg == "--drain-ms") {
            cfg.drainMs = static_cast<int>(number("--drain-ms"));
        } else if (arg == "--fault") {
            const std::string spec = value("--fault");
            // replug-after sets cfg.replugAfterMs rather than adding a Fault. The 13 skips the
            // prefix "replug-after:", and continue moves on to the next argument.
            if (spec.rfind("replug-after:", 0) == 0) {
                long ms = 0;
                if (!parseDurationMs(spec.substr(13), ms)) {
                    std::fprintf(stderr, "printer_sim: bad fault: %s\n", spec.c_str());
                    return 2;
                }
                cfg.replugAfterMs = static_cast<int>(ms);
                continue;
            }
            psim::Fault fault;
            if (!psim::parseFault(spec, fault)) {
                std::fprintf(stderr, "printer_sim: bad fault: %s\n", spec.c_str());
                return 2;
            }
            cfg.faults.push_back(fault);
        } else if (arg == "--record") {
            cfg.recordPath = value("--record");
        } else if (arg == "--actions-out") {
            cfg.actionsOutPath = value("--actions-out");
        } else if (arg == "--idle-exit") {
            const std::string text = value("--idle-exit");
            // There is no end check here, so text that does not start with a number reads as 0.
            cfg.idleExitSeconds = std::strtod(text.c_str(), nullptr);
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "printer_sim: unknown option %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    // --link is the only required option.
    if (cfg.link.empty()) {
        usage();
        return 2;
    }
    // The handlers are set before start, so a signal that arrives while the port is opening still
    // ends the wait loop.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    psim::SimPrinter sim(cfg);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "printer_sim: %s\n", error.c_str());
        return 1;
    }
    // The wait ends on SIGINT or SIGTERM, or as soon as running() turns false.
    while (!stopSignal && sim.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // stop is also called when the simulator ended by itself, before the totals are printed.
    sim.stop();
    const psim::SimCounters c = sim.counters();
    std::fprintf(stderr, "printer_sim: frames %ld, actions %ld, dups %ld, bytes in %llu, out %llu (flood %llu)\n",
                 c.frames, c.actions, c.dups, static_cast<unsigned long long>(c.bytesIn),
                 static_cast<unsigned long long>(c.bytesOut), static_cast<unsigned long long>(c.floodBytes));
    // Exit status is 0 here and for --help. It is 2 for bad arguments and 1 when start fails.
    return 0;
}
