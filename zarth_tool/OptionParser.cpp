/*
 * Parses a command line against a table of OptionDescriptor rows, and prints that table's help
 * texts as aligned, wrapped columns. parseOptions walks the arguments once. It looks up each long
 * name with findLong and each letter of a short cluster with findShort. For an option that has a
 * check, takeArgument fills in the argument and advances the shared index next when it consumes
 * the following argument. Parsed options land in ParseResult in command-line order, and
 * optionArguments and hasOption later scan them by index. printUsage does not depend on parsing
 * and reads only the help field, splitting it into rows and cells.
 */
#include "OptionParser.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace ZarthTool {

namespace {

// Scans up to the terminator with null help. A row with an empty long name never matches, such as
// the row that collects unknown options. So an empty name, as typed in "--=x", finds nothing.
const OptionDescriptor* findLong(const OptionDescriptor* table, const std::string& name)
{
    for (const OptionDescriptor* d = table; d->help; ++d) {
        if (*d->longName && name == d->longName)
            return d;
    }
    return nullptr;
}

// Matches a letter found anywhere in a row's shortNames. The letter '\0' is refused because strchr
// would find the terminator of every string.
const OptionDescriptor* findShort(const OptionDescriptor* table, char letter)
{
    for (const OptionDescriptor* d = table; d->help; ++d) {
        if (std::strchr(d->shortNames, letter) && letter != '\0')
            return d;
    }
    return nullptr;
}

// Gives an option that takes an argument its candidate, the attached text when there is
// one, else the next command-line argument, and runs its check. A detached candidate is
// consumed only when the check accepts it.
bool takeArgument(const OptionDescriptor& d, ParsedOption& option, bool hasAttached, const std::string& attached,
                  const std::vector<std::string>& args, std::size_t& next)
{
    bool detached = false;
    if (hasAttached) {
        option.hasArgument = true;
        option.argument = attached;
    } else if (next < args.size()) {
        option.hasArgument = true;
        option.argument = args[next];
        detached = true;
    }
    // When there was no attached text and no arguments were left, the check sees hasArgument
    // false, so it can reject a missing argument.
    if (d.check(d, option, true) == ArgumentStatus::kRejected)
        return false;
    if (detached && option.hasArgument)
        ++next;
    return true;
}

} // namespace

ParseResult parseOptions(const OptionDescriptor* table, const std::vector<std::string>& args)
{
    ParseResult result;
    std::size_t i = 0;
    // The loop stops at the first non-option or just after "--". Everything from i onward then
    // becomes nonOptions.
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // A lone "-" or any argument not starting with '-' is the first non-option. A word such as
        // "-5" is still parsed as a short cluster.
        if (arg.size() < 2 || arg[0] != '-')
            break;
        std::size_t next = i + 1;
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            ParsedOption option;
            // Example: in "--extract-all=out.stl" the '=' is at position 13, so the name is the 11
            // characters "extract-all" and the attached text is "out.stl".
            option.name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const OptionDescriptor* d = findLong(table, option.name);
            if (!d) {
                result.options.push_back(option); // unknown: index 0, consumes nothing
                continue;
            }
            option.index = d->index;
            const bool attached = eq != std::string::npos;
            // An option without a check never takes an argument: any text after '=' is dropped and
            // the next argument is left alone.
            if (d->check
                && !takeArgument(*d, option, attached, attached ? arg.substr(eq + 1) : std::string(), args, next)) {
                result.failed = true;
                return result;
            }
            result.options.push_back(option);
            // next is i + 1 unless takeArgument consumed the following argument. The loop's ++i
            // then lands on next.
            i = next - 1;
            continue;
        }
        // Each letter from position 1 onward is its own option. For example, "-h" followed by "-l
        // x" written as "-hl x" yields h, then l with the argument "x".
        for (std::size_t k = 1; k < arg.size(); ++k) {
            ParsedOption option;
            option.name = std::string(1, arg[k]);
            const OptionDescriptor* d = findShort(table, arg[k]);
            if (!d) {
                result.options.push_back(option);
                continue;
            }
            option.index = d->index;
            if (!d->check) {
                result.options.push_back(option);
                continue;
            }
            // Letters left after this one form its argument: "-lfoo" gives l the argument "foo".
            const bool attached = k + 1 < arg.size();
            if (!takeArgument(*d, option, attached, attached ? arg.substr(k + 1) : std::string(), args, next)) {
                result.failed = true;
                return result;
            }
            result.options.push_back(option);
            break; // the rest of the cluster was this option's argument
        }
        i = next - 1;
    }
    // Everything from i onward is kept exactly as given, even words that look like options.
    for (; i < args.size(); ++i)
        result.nonOptions.push_back(args[i]);
    return result;
}

// An occurrence without an argument contributes an empty string. Index 0 collects every unknown
// option.
std::vector<std::string> optionArguments(const ParseResult& result, int index)
{
    std::vector<std::string> arguments;
    for (const ParsedOption& option : result.options) {
        if (option.index == index)
            arguments.push_back(option.argument);
    }
    return arguments;
}

bool hasOption(const ParseResult& result, int index)
{
    return std::any_of(result.options.begin(), result.options.end(),
                       [index](const ParsedOption& option) { return option.index == index; });
}

namespace {

// Always returns at least one part. An empty text gives one empty part, and a trailing separator
// gives an empty last part. For example, "a\tb" gives "a" and "b".
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Breaks text into lines of at most width characters at blanks; a longer word stands alone.
std::vector<std::string> wrap(const std::string& text, std::size_t width)
{
    // Width 0 returns the text whole. Example with width 10: "Output an STL containing all" is cut
    // at the blank at 9, giving "Output an", then "STL", then "containing" (exactly 10
    // characters), then "all". Each blank at a cut is dropped.
    if (text.size() <= width || width == 0)
        return {text};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (text.size() - start > width) {
        std::size_t cut = text.rfind(' ', start + width);
        // When there is no blank between start and the width limit, the word is cut hard at width
        // characters.
        if (cut == std::string::npos || cut <= start)
            cut = start + width;
        lines.push_back(text.substr(start, cut - start));
        start = cut < text.size() && text[cut] == ' ' ? cut + 1 : cut;
    }
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

void printUsage(std::ostream& out, const OptionDescriptor* table, int width, int lastColumnMinPercent,
                int lastColumnOwnLinePercent)
{
    // rows keeps every row's cells. widths holds, for each leading column, the widest cell across
    // all rows of the whole table, so every option lines up at the same columns.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> widths;
    for (const OptionDescriptor* d = table; d->help; ++d) {
        for (const std::string& row : split(d->help, '\n')) {
            rows.push_back(split(row, '\t'));
            const std::vector<std::string>& cells = rows.back();
            if (cells.size() < 2)
                continue; // interjection
            if (widths.size() < cells.size() - 1)
                widths.resize(cells.size() - 1, 0);
            for (std::size_t c = 0; c + 1 < cells.size(); ++c)
                widths[c] = std::max(widths[c], cells[c].size());
        }
    }
    // Example with the defaults: width 80 gives minLast 40 and ownLineLimit 60. A description
    // therefore moves below a lead wider than 40 characters and is then indented by 20.
    const std::size_t lineWidth = static_cast<std::size_t>(std::max(width, 1));
    const std::size_t minLast = lineWidth * static_cast<std::size_t>(lastColumnMinPercent) / 100;
    const std::size_t ownLineLimit = lineWidth * static_cast<std::size_t>(lastColumnOwnLinePercent) / 100;
    for (const std::vector<std::string>& cells : rows) {
        if (cells.size() < 2) {
            out << cells.front() << '\n';
            continue;
        }
        std::string lead;
        for (std::size_t c = 0; c + 1 < cells.size(); ++c)
            lead += cells[c] + std::string(widths[c] - cells[c].size(), ' ');
        std::size_t indent = lead.size();
        const std::string& last = cells.back();
        if (indent + minLast > lineWidth) {
            // Less than the minimum room beside the leading columns: the description goes
            // below them, taking at most the own-line share of the width.
            out << lead << '\n';
            indent = lineWidth - std::min(lineWidth, ownLineLimit);
            lead = std::string(indent, ' ');
        }
        const std::vector<std::string> lines = wrap(last, lineWidth > indent ? lineWidth - indent : 1);
        // Continuation lines are indented with blanks to the column where the description started.
        for (std::size_t l = 0; l < lines.size(); ++l)
            out << (l == 0 ? lead : std::string(indent, ' ')) << lines[l] << '\n';
    }
}

} // namespace ZarthTool
