/*
 * Turns the tool's arguments into one of three modes: extracting meshes, adding meshes or listing
 * extruders, checked in that priority. It returns the process exit code. Help is printed,
 * returning 0, before any other check. Usage errors give fixed codes: 1 for a parse failure or no
 * mode option, 2 for mixing extract with add, 3 for a missing path and 4 for an extra one.
 */
#include "CommandLine.h"

#include "ToolModes.h"
#include "ToolOptions.h"

#include <cstdio>
#include <iostream>

namespace ZarthTool {

namespace {

// Exit code 3 or 4 when there is not exactly one non-option, else 0.
int checkSinglePath(const ParseResult& parsed, const char* role)
{
    // No path gives 3 and two or more paths give 4.
    if (parsed.nonOptions.empty()) {
        std::fprintf(stderr, "<%s> argument required\n", role);
        return 3;
    }
    if (parsed.nonOptions.size() > 1) {
        std::fprintf(stderr, "only one <%s> is supported\n", role);
        return 4;
    }
    return 0;
}

} // namespace

int runCommandLine(const std::vector<std::string>& args, const OptionDescriptor* table)
{
    const ParseResult parsed = parseOptions(table, args);
    if (parsed.failed)
        return 1;
    // Help wins even when mode options are also given.
    if (hasOption(parsed, HELP)) {
        printUsage(std::cout, table, 80, 50, 75);
        std::cout.flush();
        return 0;
    }
    // Any one of the three extract options selects extract mode. All three argument lists are
    // passed on, and those not given are empty.
    const bool extract =
        hasOption(parsed, EXTRACT_ALL) || hasOption(parsed, EXTRACT_LEFT) || hasOption(parsed, EXTRACT_RIGHT);
    const bool add = hasOption(parsed, ADD_LEFT) || hasOption(parsed, ADD_RIGHT);
    if (extract) {
        if (add) {
            std::fprintf(stderr, "cannot combine extract and add options\n");
            return 2;
        }
        if (const int code = checkSinglePath(parsed, "input"))
            return code;
        return extractMeshes(parsed.nonOptions.front(), optionArguments(parsed, EXTRACT_ALL),
                             optionArguments(parsed, EXTRACT_LEFT), optionArguments(parsed, EXTRACT_RIGHT));
    }
    if (add) {
        if (const int code = checkSinglePath(parsed, "output"))
            return code;
        return addMeshes(parsed.nonOptions.front(), optionArguments(parsed, ADD_LEFT),
                         optionArguments(parsed, ADD_RIGHT));
    }
    // Listing extruders is reached only when no extract or add option is present.
    if (hasOption(parsed, LIST_EXTRUDERS)) {
        if (const int code = checkSinglePath(parsed, "input"))
            return code;
        return listExtruders(parsed.nonOptions.front());
    }
    std::fprintf(stderr, "must provide at least one option, see --help for the full list\n");
    return 1;
}

} // namespace ZarthTool
