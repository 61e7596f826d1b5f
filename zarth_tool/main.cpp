/*
 * Passes the arguments after the program name, together with the tool's option table, to
 * runCommandLine. Any exception that escapes is reported on standard error and exits with 9.
 */
#include "CommandLine.h"
#include "ToolOptions.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i)
            args.emplace_back(argv[i]);
        return ZarthTool::runCommandLine(args, ZarthTool::toolOptionTable());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "really unexpected exception\n");
    }
    return 9;
}
