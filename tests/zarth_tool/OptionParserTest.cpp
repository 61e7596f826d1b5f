// The tool's option parser and usage printer against its own option table.
#include "OptionParser.h"
#include "ToolOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ZarthTool;

namespace {

// One row of the parser table: arguments without the program name, the expected options encoded as
// describe() writes them, the leftover non-options, whether parsing fails, and the exact stderr
// text.
struct ParseCase {
    std::vector<std::string> args;
    std::string options; // "index" or "index=argument", blank-separated, in order
    std::vector<std::string> nonOptions;
    bool failed;
    std::string error;
};

// Renders options in parse order, blank-separated. hasArgument keeps an empty argument, rendered
// "N=", apart from no argument, rendered "N".
std::string describe(const ParseResult& result)
{
    std::string text;
    for (const ParsedOption& option : result.options) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(option.index);
        if (option.hasArgument)
            text += "=" + option.argument;
    }
    return text;
}

// Indices seen in the cases: 0 unknown, 1 extract-all, 4 add-left, 5 add-right, 6 list-extruders,
// 7 help. In a cluster each letter is an option until one takes an argument and takes the rest. So
// "-add-left" gives a, d, d and '-' as unknown, then l with "eft". A detached argument is taken
// even when it looks like an option ("-l -r", "--extract-all --"). An empty argument counts as
// missing.
const ParseCase kCases[] = {
    {{}, "", {}, false, ""},
    {{"-h"}, "7", {}, false, ""},
    {{"--help"}, "7", {}, false, ""},
    {{"-hl", "x", "o.zarth"}, "7 4=x", {"o.zarth"}, false, ""},
    {{"-h", "--extract-all", "x.stl", "in.zarth"}, "7 1=x.stl", {"in.zarth"}, false, ""},
    {{"--extract-all"}, "", {}, true, "option 'extract-all' requires argument\n"},
    {{"-h", "--extract-all"}, "", {}, true, "option 'extract-all' requires argument\n"},
    {{"--add-left=", "o.zarth"}, "", {}, true, "option 'add-left' requires argument\n"},
    {{"-l", "", "o.zarth"}, "", {}, true, "option 'add-left' requires argument\n"},
    {{"-l"}, "", {}, true, "option 'add-left' requires argument\n"},
    {{"-r"}, "", {}, true, "option 'add-right' requires argument\n"},
    {{"--extract-right="}, "", {}, true, "option 'extract-right' requires argument\n"},
    // The first non-option ends the options.
    {{"b.zarth", "--extract-all", "o.stl"}, "", {"b.zarth", "--extract-all", "o.stl"}, false, ""},
    {{"x", "-l"}, "", {"x", "-l"}, false, ""},
    {{"-", "-l", "a"}, "", {"-", "-l", "a"}, false, ""},
    // No abbreviations; unknown options are filed under 0 and consume nothing.
    {{"--list", "b.zarth"}, "0", {"b.zarth"}, false, ""},
    {{"--extract", "o.stl", "b.zarth"}, "0", {"o.stl", "b.zarth"}, false, ""},
    {{"--verbose", "--list-extruders", "b.zarth"}, "0 6", {"b.zarth"}, false, ""},
    {{"--verbose=x", "-x", "-l", "a.stl", "o"}, "0 0 4=a.stl", {"o"}, false, ""},
    // A single dash always starts a cluster of letters.
    {{"-add-left", "a.stl", "o.zarth"}, "0 0 0 0 4=eft", {"a.stl", "o.zarth"}, false, ""},
    {{"-list-extruders", "b"}, "4=ist-extruders", {"b"}, false, ""},
    // Attached and detached arguments.
    {{"--add-left=a.stl", "o.zarth"}, "4=a.stl", {"o.zarth"}, false, ""},
    {{"--add-left=a=b.stl", "o"}, "4=a=b.stl", {"o"}, false, ""},
    {{"-la.stl", "o.zarth"}, "4=a.stl", {"o.zarth"}, false, ""},
    {{"-lr", "x"}, "4=r", {"x"}, false, ""},
    {{"-hr", "b.stl", "o"}, "7 5=b.stl", {"o"}, false, ""},
    {{"-l", "-r", "o.zarth"}, "4=-r", {"o.zarth"}, false, ""},
    {{"--extract-all", "--", "b"}, "1=--", {"b"}, false, ""},
    {{"-r", "a", "-r", "b", "-l", "c", "o"}, "5=a 5=b 4=c", {"o"}, false, ""},
    // Options without argument ignore "=x" and take nothing.
    {{"--list-extruders=x", "b"}, "6", {"b"}, false, ""},
    {{"--help", "b"}, "7", {"b"}, false, ""},
    // "--" ends the options and is dropped; only the first one.
    {{"--extract-all", "o.stl", "--", "-b.zarth"}, "1=o.stl", {"-b.zarth"}, false, ""},
    {{"--", "--help", "--"}, "", {"--help", "--"}, false, ""},
};

} // namespace

// Failures are labelled with each argument in brackets, so empty strings show as [].
TEST(ZarthToolOptions, ParsesTable)
{
    for (const ParseCase& c : kCases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        testing::internal::CaptureStderr();
        const ParseResult result = parseOptions(toolOptionTable(), c.args);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(error, c.error);
        // For a failed parse only the flag and message are checked, not the partial results.
        if (c.failed)
            continue;
        EXPECT_EQ(describe(result), c.options);
        EXPECT_EQ(result.nonOptions, c.nonOptions);
    }
}

// optionArguments gathers one index's arguments in parse order across long, short, attached and
// detached forms. "-la" attaches "a", so ADD_LEFT yields a, a, d. An absent option gives an empty
// list.
TEST(ZarthToolOptions, ArgumentsPerIndexInOrder)
{
    const ParseResult result =
        parseOptions(toolOptionTable(), {"-l", "a", "--add-right=b", "-la", "-r", "c", "--add-left", "d", "o"});
    EXPECT_EQ(optionArguments(result, ADD_LEFT), (std::vector<std::string>{"a", "a", "d"}));
    EXPECT_EQ(optionArguments(result, ADD_RIGHT), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(optionArguments(result, EXTRACT_ALL).empty());
    EXPECT_FALSE(hasOption(result, HELP));
}

namespace {

// The fixed header printUsage writes before the option rows; it is compared as a prefix of the
// output.
const char kExpectedUsage[] =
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
    "Options:\n";

// Splits on newlines; a trailing newline adds no empty last element.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

} // namespace

TEST(ZarthToolOptions, UsageLayout)
{
    std::ostringstream out;
    printUsage(out, toolOptionTable(), 80, 50, 75);
    const std::string text = out.str();
    // sizeof counts the terminating NUL, hence the -1.
    ASSERT_EQ(text.substr(0, sizeof kExpectedUsage - 1), kExpectedUsage);
    ASSERT_EQ(text.back(), '\n');

    // Everything after the header must be 15 rows, each at most 80 wide, with descriptions aligned
    // at column 27 after a blank.
    const std::vector<std::string> optionLines = lines(text.substr(sizeof kExpectedUsage - 1));
    ASSERT_EQ(optionLines.size(), 15u);
    const std::size_t column = 27;
    for (const std::string& line : optionLines) {
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 80u);
        ASSERT_GT(line.size(), column);
        EXPECT_EQ(line[column - 1], ' ');
        EXPECT_NE(line[column], ' ');
    }
    // Every description cell and every option cell appears, in table order.
    std::size_t row = 0;
    // Entry 0 is skipped and iteration stops at the first entry with null help. Each help line is
    // "option cell\tdescription" and must become one output row: the cell is copied verbatim and
    // the description starts at column 27. This table therefore never wraps at width 80.
    for (const OptionDescriptor* d = toolOptionTable() + 1; d->help; ++d) {
        for (const std::string& helpRow : lines(d->help)) {
            const std::size_t tab = helpRow.find('\t');
            ASSERT_NE(tab, std::string::npos);
            ASSERT_LT(row, optionLines.size());
            EXPECT_EQ(optionLines[row].substr(0, tab), helpRow.substr(0, tab));
            EXPECT_EQ(optionLines[row].substr(column), helpRow.substr(tab + 1));
            ++row;
        }
    }
    // No output rows may be left over beyond those from the table.
    EXPECT_EQ(row, optionLines.size());
}

// At width 40 a line without a tab is printed as is, even though it is 66 characters long. The
// widest cell, "  -b, --bee " (12 characters), sets the description column. Words wrap so that
// each line stays within 40: 12 + 27 for "one two three four five six", and the next word would
// reach 45.
TEST(ZarthToolOptions, UsagePrinterColumnsAndWrapping)
{
    const OptionDescriptor table[] = {
        {0, 0, "", "", nullptr, "an interjection much wider than the first column of the rows below"},
        {1, 0, "a", "", nullptr, "  -a \tshort"},
        {2, 0, "b", "bee", nullptr,
         "  -b, --bee \tone two three four five six seven eight nine ten eleven twelve thirteen fourteen"},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    std::ostringstream out;
    printUsage(out, table, 40, 50, 75);
    EXPECT_EQ(out.str(), "an interjection much wider than the first column of the rows below\n"
                         "  -a        short\n"
                         "  -b, --bee one two three four five six\n"
                         "            seven eight nine ten eleven\n"
                         "            twelve thirteen fourteen\n");
}

// The 32-character option cell would leave too little room, so it stands alone with its trailing
// blank, and the description moves to the next line indented by ten blanks.
TEST(ZarthToolOptions, UsagePrinterMovesCrowdedDescriptionBelow)
{
    const OptionDescriptor table[] = {
        {1, 0, "", "a-very-long-option-name", nullptr, "  --a-very-long-option-name <x> \tfirst second third fourth"},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    std::ostringstream out;
    printUsage(out, table, 40, 50, 75);
    EXPECT_EQ(out.str(), "  --a-very-long-option-name <x> \n"
                         "          first second third fourth\n");
}
