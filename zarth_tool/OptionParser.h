#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ZarthTool {

struct OptionDescriptor;
struct ParsedOption;

// Answer of an argument check: accept (a detached argument is then consumed) or reject.
enum class ArgumentStatus { kAccepted, kRejected };

using ArgumentCheck = ArgumentStatus (*)(const OptionDescriptor& descriptor, const ParsedOption& option,
                                         bool printErrors);

// One row of an option table; a table ends with a descriptor whose help is null.
// Index 0 with empty names collects every option that is not in the table.
struct OptionDescriptor {
    int index;
    int type;
    const char* shortNames; // letters, each one a short option
    const char* longName;   // without dashes; "" for none
    ArgumentCheck check;    // null: the option takes no argument
    const char* help;       // '\t' separates columns, '\n' rows
};

struct ParsedOption {
    int index = 0;
    std::string name;     // the long name, or the letter, as typed
    bool hasArgument = false;
    std::string argument; // attached after '=' or the letter, or the next command-line argument
};

struct ParseResult {
    bool failed = false;
    std::vector<ParsedOption> options;   // in command-line order
    std::vector<std::string> nonOptions; // in command-line order
};

// Parses args (program name already skipped) in POSIX order: the first non-option, or "--"
// (dropped), ends the options. Long options are "--name" or "--name=arg", never abbreviated;
// "-abc" is always a cluster of short options, and the first one taking an argument takes the
// rest of the cluster or else the next argument, whatever it is.
ParseResult parseOptions(const OptionDescriptor* table, const std::vector<std::string>& args);

// The arguments of every occurrence of index, in command-line order.
std::vector<std::string> optionArguments(const ParseResult& result, int index);

// True when the option index occurred.
bool hasOption(const ParseResult& result, int index);

// Prints every help text of the table in order, columns aligned; rows without '\t' are
// printed as they stand and do not widen the columns. The last column wraps within width.
void printUsage(std::ostream& out, const OptionDescriptor* table, int width = 80, int lastColumnMinPercent = 50,
                int lastColumnOwnLinePercent = 75);

} // namespace ZarthTool
