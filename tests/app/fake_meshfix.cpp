// Stands in for the mesh-repair program in tests. It records its arguments, its
// working folder and its pid, then runs the script in its input file:
//   #fake-meshfix          first line; without it the input is copied to the output
//   out <text>             written to stdout and flushed (\r \n \\ \xHH escapes)
//   sleep <ms>
//   file <text>            the output file's content (same escapes)
//   exit <code>
//   abort
// The record goes to $FAKE_MESHFIX_RECORD, or else beside the input as ".record".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 'x' && i + 2 < text.size() + 1) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

bool copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in && out;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string input = argc > 1 ? argv[1] : "";
    const std::string output = argc > 3 ? argv[3] : "";
    const char* recordEnv = std::getenv("FAKE_MESHFIX_RECORD");
    {
        std::ofstream record(recordEnv && *recordEnv ? recordEnv : input + ".record");
        char cwd[4096] = {};
        record << "pid " << getpid() << "\ncwd " << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
        for (int i = 1; i < argc; ++i)
            record << "arg " << argv[i] << "\n";
    }
    std::ifstream script(input, std::ios::binary);
    std::string line;
    if (!std::getline(script, line) || line != "#fake-meshfix")
        return copyFile(input, output) ? 0 : 1;
    while (std::getline(script, line)) {
        const std::string command = line.substr(0, line.find(' '));
        const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        if (command == "out") {
            const std::string bytes = unescape(rest);
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            std::fflush(stdout);
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
        } else if (command == "file") {
            std::ofstream(output, std::ios::binary) << unescape(rest);
        } else if (command == "exit") {
            return std::stoi(rest);
        } else if (command == "abort") {
            std::abort();
        }
    }
    return 0;
}
