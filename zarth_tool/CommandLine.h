#pragma once

#include "OptionParser.h"

#include <string>
#include <vector>

namespace ZarthTool {

// Parses args (without the program name) against table, picks the mode and runs it.
// Returns the process exit code; exceptions of the modes other than IOError pass on.
int runCommandLine(const std::vector<std::string>& args, const OptionDescriptor* table);

} // namespace ZarthTool
