/*
 * Defines the tool's option table and the argument check shared by its options that take a value.
 * The first row, UNKNOWN, has no names and carries the usage text as its help. So parseOptions
 * files unrecognized options under index 0, and printUsage prints that tab-free text line by line
 * before the aligned option rows. Only the extract and add options use requireArgument.
 * --list-extruders and --help take no argument, so the <input> of --list-extruders is parsed as a
 * non-option.
 */
#include "ToolOptions.h"

#include <cstdio>

namespace ZarthTool {

namespace {

const char kUsageText[] =
    "usage: fabrikor_zarth_tool [--extract-all <output>|\n"
    "                            --extract-left <output>|\n"
    "                            --extract-right <output>] <input>\n"
    "       fabrikor_zarth_tool [--add-left <input>|\n"
    "                            --add-right <input>] <output>\n"
    "       fabrikor_zarth_tool --list-extruders <input>\n"
    "\n"
    "The first mode creates STLs from the <input> Zarth file. The three\n"
    "extract options can be combined and used multiple times.\n"
    "\n"
    "The second mode creates an <output> Zarth file containing instances\n"
    "of STL meshes specified with the --add-left and --add-right options.\n"
    "Those options can be combined and used multiple times.\n"
    "\n"
    "The third mode lists the extruders used in the <input> Zarth file.\n"
    "\n"
    "Exit status:\n"
    "  0   on success,\n"
    "  >1  on failure\n"
    "\n"
    "Options:";

// The table must end with the all-null descriptor, because findLong, findShort and printUsage stop
// at the first null help.
const OptionDescriptor kTable[] = {
    {UNKNOWN, 0, "", "", nullptr, kUsageText},
    {EXTRACT_ALL, 0, "", "extract-all", requireArgument,
     "  --extract-all <output> \tOutput an STL containing all instances \n"
     "                         \tin the <input> Zarth file"},
    {EXTRACT_LEFT, 0, "", "extract-left", requireArgument,
     "  --extract-left <output> \tOutput an STL containing all instances \n"
     "                          \tin the <input> Zarth file that are set \n"
     "                          \tto the left extruder"},
    {EXTRACT_RIGHT, 0, "", "extract-right", requireArgument,
     "  --extract-right <output> \tOutput an STL containing all instances \n"
     "                           \tin the <input> Zarth file that are set \n"
     "                           \tto the right extruder"},
    {ADD_LEFT, 0, "l", "add-left", requireArgument,
     "  -l, --add-left <output> \tAdd an STL with a single untransformed \n"
     "                         \tinstance on the left extruder to <output>"},
    {ADD_RIGHT, 0, "r", "add-right", requireArgument,
     "  -r, --add-right <output> \tAdd an STL with a single untransformed \n"
     "                          \tinstance on the right extruder to <output>"},
    {LIST_EXTRUDERS, 0, "", "list-extruders", nullptr,
     "  --list-extruders <input> \tOutput comma-separated list of extruders\n"
     "                           \tused in the <input> Zarth to STDOUT."},
    {HELP, 0, "h", "help", nullptr, "  -h, --help \tPrint usage and exit"},
    {0, 0, nullptr, nullptr, nullptr, nullptr},
};

} // namespace

ArgumentStatus requireArgument(const OptionDescriptor& descriptor, const ParsedOption& option, bool printErrors)
{
    // Rejects both a missing and an empty value: "--extract-all=" fails the parse, and so does
    // "-l" as the last argument. The message always uses the long name, so "-l" is reported as
    // 'add-left'.
    if (option.hasArgument && !option.argument.empty())
        return ArgumentStatus::kAccepted;
    if (printErrors)
        std::fprintf(stderr, "option '%s' requires argument\n", descriptor.longName);
    return ArgumentStatus::kRejected;
}

const OptionDescriptor* toolOptionTable()
{
    return kTable;
}

} // namespace ZarthTool
