#pragma once

#include "OptionParser.h"

namespace ZarthTool {

enum OptionIndex { UNKNOWN, EXTRACT_ALL, EXTRACT_LEFT, EXTRACT_RIGHT, ADD_LEFT, ADD_RIGHT, LIST_EXTRUDERS, HELP };

// Accepts an option whose argument is present and not empty; otherwise, when printErrors,
// writes "option '<long name>' requires argument" to standard error.
ArgumentStatus requireArgument(const OptionDescriptor& descriptor, const ParsedOption& option, bool printErrors);

// The tool's option table, terminated by an empty descriptor.
const OptionDescriptor* toolOptionTable();

} // namespace ZarthTool
