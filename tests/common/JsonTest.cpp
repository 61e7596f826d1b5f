// The one JSON writer, the typed reads and the C-locale number form.
#include "QtPrinters.h"
#include "AtomicWrite.h"
#include "JsonRead.h"
#include "LocaleCheck.h"
#include "NestedJson.h"
#include "NumberFormat.h"
#include "PrettyJsonWriter.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content instead of stopping the test here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Passes only when expectedLocaleProblem() returns empty text; any other text it returns is what
// the failure shows.
TEST(Locale, DeDeRunsReallyUseADecimalComma)
{
    EXPECT_EQ(expectedLocaleProblem(), "");
}

// Each value goes through both formatG and formatGStd, and both must match printf's %g form: six
// significant digits, so 96.27520187033366 becomes 96.2752 and 1234567 becomes 1.23457e+06;
// trailing zeros dropped, so 100.0 prints 100; and the sign kept on negative zero.
TEST(NumberFormat, PrintfGInTheCLocale)
{
    const std::pair<double, const char*> cases[] = {
        {-100, "-100"}, {75.25, "75.25"}, {10, "10"}, {1e-06, "1e-06"}, {100.0, "100"}, {12.5, "12.5"},
        {96.27520187033366, "96.2752"}, {1e6, "1e+06"}, {123456, "123456"}, {1234567, "1.23457e+06"},
        {0, "0"}, {-0.0, "-0"}, {0.0001, "0.0001"}, {0.00001234, "1.234e-05"}, {88.888, "88.888"},
        {18000.0, "18000"}, {-1.5e-300, "-1.5e-300"}};
    for (const auto& c : cases) {
        EXPECT_EQ(formatG(c.first), QString(c.second)) << c.second;
        EXPECT_EQ(formatGStd(c.first), c.second);
    }
}

// formatShown follows the default QLocale set for each case and uses its decimal separator but no
// group separator, so de_DE 1234.56 shows 1234,56 rather than 1.234,56.
TEST(NumberFormat, ShownNumbersFollowTheUsersLocaleWithoutGroups)
{
    const struct {
        const char* locale;
        double value;
        char format;
        int precision;
        const char* shown;
    } cases[] = {
        {"C", 12.5, 'f', 1, "12.5"},          {"de_DE", 12.5, 'f', 1, "12,5"},
        {"de_DE", 1234.56, 'f', 2, "1234,56"}, {"en_US", 1234.5, 'g', 6, "1234.5"},
        {"de_DE", -0.25, 'f', 2, "-0,25"},     {"de_DE", 20, 'f', 1, "20,0"},
    };
    // The default locale is saved so that no case's setDefault leaks into later tests; it is
    // restored after the loop and again after the check below.
    const QLocale before;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_EQ(formatShown(c.value, c.format, c.precision), QString(c.shown)) << c.locale << " " << c.shown;
    }
    QLocale::setDefault(before);
    // Files never follow it.
    QLocale::setDefault(QLocale("de_DE"));
    // Under a de_DE default, formatG still writes 12.5, so text written to files never picks up a
    // decimal comma.
    EXPECT_EQ(formatG(12.5), QString("12.5"));
    QLocale::setDefault(before);
}

TEST(PrettyJsonWriter, GoldenText)
{
    // The input holds every JSON value kind. The golden text shows a four-space indent, a space
    // after each colon and numbers rewritten in the %g form (100.0 to 100, 0.000001 to 1e-06, 1e6
    // to 1e+06). It also keeps empty containers on one line and ends with a newline.
    const QByteArray input =
        R"({"a":1,"b":-2,"c":100.0,"d":12.5,"e":0.000001,"f":96.27520187033366,"g":1e6,"h":true,"i":null,)"
        R"("j":"x\"yé","k":[1,"s"],"l":{},"m":[],"o":18000.0})";
    const char* golden = "{\n"
                         "    \"a\": 1,\n"
                         "    \"b\": -2,\n"
                         "    \"c\": 100,\n"
                         "    \"d\": 12.5,\n"
                         "    \"e\": 1e-06,\n"
                         "    \"f\": 96.2752,\n"
                         "    \"g\": 1e+06,\n"
                         "    \"h\": true,\n"
                         "    \"i\": null,\n"
                         "    \"j\": \"x\\\"yé\",\n"
                         "    \"k\": [\n"
                         "        1,\n"
                         "        \"s\"\n"
                         "    ],\n"
                         "    \"l\": {},\n"
                         "    \"m\": [],\n"
                         "    \"o\": 18000\n"
                         "}\n";
    rapidjson::Document doc;
    ASSERT_TRUE(parseJsonBytes(input, doc));
    QByteArray text;
    ASSERT_TRUE(prettyJsonText(doc, text));
    EXPECT_EQ(text.toStdString(), golden);

    // The text reads back to the same text.
    rapidjson::Document again;
    // Parsing the output and writing it again must give the same bytes, so the %g forms the writer
    // picks read back to values that print identically.
    ASSERT_TRUE(parseJsonBytes(text, again));
    QByteArray second;
    ASSERT_TRUE(prettyJsonText(again, second));
    EXPECT_EQ(second, text);
}

TEST(PrettyJsonWriter, NotANumberFailsTheWriteAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/doc.json";
    rapidjson::Document doc(rapidjson::kObjectType);
    doc.AddMember("x", 1.5, doc.GetAllocator());
    // A good file is written first, so its exact bytes can be compared after each failed write
    // below.
    ASSERT_TRUE(writePrettyJsonFile(path, doc));
    const QByteArray good = readAll(path);
    EXPECT_EQ(good, "{\n    \"x\": 1.5\n}\n");

    // NaN and both infinities have no JSON form. For each, prettyJsonText must return false, and
    // writePrettyJsonFile must fail with error text, keep the earlier bytes and leave no other
    // file behind.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        doc["x"].SetDouble(bad);
        QByteArray text = "untouched";
        EXPECT_FALSE(prettyJsonText(doc, text));
        QString error;
        EXPECT_FALSE(writePrettyJsonFile(path, doc, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path), good);
        // QDir::Hidden is included so that a dot-named temporary left by the write would also show
        // up and fail the check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.json"});
    }
}

TEST(JsonRead, NestingBeyondTheLimitIsUnreadable)
{
    struct Case {
        const char* name;
        QByteArray json;
        bool readable;
    };
    // kMaxJsonDepth objects, each holding the next under "a" and closed by as many braces;
    // wrapping this in one array makes it exactly one level too deep.
    const QByteArray deepObjects =
        QByteArray("{\"a\":").repeated(kMaxJsonDepth) + "1" + QByteArray("}").repeated(kMaxJsonDepth);
    const Case cases[] = {
        {"at the limit", nestedJson(kMaxJsonDepth), true},
        {"objects at the limit", deepObjects, true},
        {"one level more", nestedJson(kMaxJsonDepth + 1), false},
        {"objects one level more", "[" + deepObjects + "]", false},
        // Far beyond what a recursive parser survives on the thread's stack.
        {"200,000 levels", nestedJson(200000), false},
        {"200,000 levels, never closed", QByteArray(200000, '['), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rapidjson::Document doc;
        QString error;
        EXPECT_EQ(parseJsonBytes(c.json, doc, &error), c.readable) << error.toStdString();
        if (c.readable) {
            QByteArray text;
            EXPECT_TRUE(prettyJsonText(doc, text)); // what is read can be written back
            continue;
        }
        // On failure the document is left null and the error names the depth limit, even for the
        // input that is also never closed, so depth must be checked before the missing end of
        // input is noticed.
        EXPECT_TRUE(doc.IsNull());
        EXPECT_TRUE(error.startsWith(QString("nested deeper than %1 levels").arg(kMaxJsonDepth)))
            << error.toStdString();
    }
}

TEST(PrettyJsonWriter, NestingBeyondTheLimitFailsTheWriteAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/doc.json";
    ASSERT_TRUE(writeFileAtomically(path, "old\n"));
    // Built in memory, deeper than the reader would ever hand out.
    for (int depth : {kMaxJsonDepth + 1, 5000}) {
        SCOPED_TRACE(depth);
        rapidjson::Document doc;
        rapidjson::Value value(rapidjson::kArrayType);
        // Starting from one empty array, the loop wraps it depth - 1 more times, giving depth
        // nested arrays in all; for kMaxJsonDepth + 1 that is one past what the reader accepts.
        for (int level = 1; level < depth; ++level) {
            rapidjson::Value outer(rapidjson::kArrayType);
            outer.PushBack(value, doc.GetAllocator()); // moves value in
            // Assigning a rapidjson Value moves it, so each level takes over the tree built so far
            // without copying it.
            value = outer;
        }
        QByteArray text = "untouched";
        EXPECT_FALSE(prettyJsonText(value, text));
        // The buffer keeps its preset content, so a write refused for depth never hands back
        // partial text.
        EXPECT_EQ(text, "untouched");
        QString error;
        EXPECT_FALSE(writePrettyJsonFile(path, value, &error));
        EXPECT_TRUE(error.contains("nests deeper than")) << error.toStdString();
        EXPECT_EQ(readAll(path), "old\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.json"});
    }
}

TEST(JsonRead, TypedReads)
{
    const QByteArray json = R"({"i": 5, "neg": -7, "d": 2.5, "di": 3.0, "big": 3000000000, "bigd": 3e9,
        "negbig": -3000000000, "min": -2147483648.0, "u64": 18446744073709551615, "s": "text", "t": true,
        "f": false, "n": null, "o": {"x": {"y": 4}}, "a": ["p", 1, "q", null, ["r"], {}], "e": []})";
    rapidjson::Document doc;
    ASSERT_TRUE(parseJsonBytes(json, doc));
    // Each case gives a path and what each reader returns for it: found is whether jsonLookup
    // finds a value, and the other fields are the results of jsonNumber, jsonInt32, jsonBool,
    // jsonString and jsonStringList. These give 0, false, empty text or an empty list where the
    // value is missing or of another type.
    struct Case {
        std::initializer_list<const char*> path;
        bool found;
        double number;
        int int32;
        bool boolean;
        const char* string;
        QStringList list;
    };
    // jsonInt32 gives a value only when the number is integral and fits in 32 bits: 3.0 gives 3
    // and -2147483648.0 gives the int minimum, while 2.5, 3e9 and -3e9 give 0.
    const Case cases[] = {
        {{"i"}, true, 5, 5, false, "", {}},
        {{"neg"}, true, -7, -7, false, "", {}},
        {{"d"}, true, 2.5, 0, false, "", {}},          // not integral
        {{"di"}, true, 3, 3, false, "", {}},           // an integral double
        {{"big"}, true, 3e9, 0, false, "", {}},        // beyond int32
        {{"bigd"}, true, 3e9, 0, false, "", {}},
        {{"negbig"}, true, -3e9, 0, false, "", {}},    // an int64
        {{"min"}, true, -2147483648.0, std::numeric_limits<int>::min(), false, "", {}},
        {{"u64"}, true, 18446744073709551615.0, 0, false, "", {}},
        {{"s"}, true, 0, 0, false, "text", {}},
        {{"t"}, true, 0, 0, true, "", {}},
        {{"f"}, true, 0, 0, false, "", {}},
        {{"n"}, true, 0, 0, false, "", {}},
        {{"o", "x", "y"}, true, 4, 4, false, "", {}},
        {{"o", "x", "y", "z"}, false, 0, 0, false, "", {}}, // a step into a number
        {{"s", "x"}, false, 0, 0, false, "", {}},           // a step into a string
        {{"a", "p"}, false, 0, 0, false, "", {}},           // arrays have no members
        {{"missing", "y"}, false, 0, 0, false, "", {}},
        {{"o", "missing"}, false, 0, 0, false, "", {}},
        {{"a"}, true, 0, 0, false, "", {"p", "q"}},         // non-strings skipped
        {{"e"}, true, 0, 0, false, "", {}},
    };
    for (const auto& c : cases) {
        // The last step of the path names the case in failure output.
        SCOPED_TRACE(*(c.path.end() - 1));
        const rapidjson::Value* value = jsonLookup(doc, c.path);
        EXPECT_EQ(value != nullptr, c.found);
        EXPECT_EQ(jsonNumber(doc, c.path), c.number);
        EXPECT_EQ(jsonInt32(doc, c.path), c.int32);
        EXPECT_EQ(jsonBool(doc, c.path), c.boolean);
        EXPECT_EQ(jsonString(doc, c.path), QString::fromUtf8(c.string));
        EXPECT_EQ(jsonStringList(doc, c.path), c.list);
    }
    // An empty path finds the root itself, and a null value reads as 0 or as an empty list.
    EXPECT_EQ(jsonLookup(doc, {}), &doc);
    EXPECT_EQ(jsonNumber(nullptr), 0);
    EXPECT_EQ(jsonStringList(nullptr), QStringList());
    // A root that is not an object has no members at all.
    rapidjson::Document array;
    ASSERT_TRUE(parseJsonBytes("[1]", array));
    // The step "0" does not index into the array, so the lookup finds nothing.
    EXPECT_EQ(jsonLookup(array, {"0"}), nullptr);
}

TEST(JsonRead, ParseFailures)
{
    rapidjson::Document doc;
    QString error;
    // A failed parse leaves the document null, so nothing from a broken parse stays readable.
    EXPECT_FALSE(parseJsonBytes("{\"a\": ", doc, &error));
    EXPECT_TRUE(doc.IsNull());
    EXPECT_FALSE(error.isEmpty());
    // Empty input is not a document and fails to parse.
    EXPECT_FALSE(parseJsonBytes("", doc));
    // A file that cannot be read fails like bad text and also resets the document to null.
    EXPECT_FALSE(parseJsonFile("/nonexistent/file.json", doc, &error));
    EXPECT_TRUE(doc.IsNull());
    EXPECT_TRUE(parseJsonBytes("{\"s\": \"\\u00e9\"}", doc));
    EXPECT_EQ(jsonString(doc, {"s"}), QString::fromUtf8("é"));
    // Numbers beyond a double's range, however written, never enter a document as infinity.
    for (const char* big : {"[1e400]", "[1844674407370.5e300]", "[-1844674407370.5e300]"}) {
        SCOPED_TRACE(big);
        EXPECT_FALSE(parseJsonBytes(big, doc, &error));
        EXPECT_TRUE(doc.IsNull());
        EXPECT_TRUE(error.startsWith("Number too big")) << error.toStdString();
    }
    // Numbers at the very edges of a double's range still parse; only values beyond it are
    // refused.
    EXPECT_TRUE(parseJsonBytes("[1.7976931348623157e308, 4.9e-324]", doc));
}
