/*
 * Reads JSON into a RapidJSON document and gives typed reads that never assert on a wrong type.
 * jsonLookup walks member names to a value pointer, or null. Each typed read turns a null pointer
 * or a wrong type into 0, false, an empty string or an empty list. Parsing streams the bytes
 * through the iterative reader into a handler that counts nesting, refuses non-finite doubles and
 * passes every other event to the document. On failure the document is set to null and the error
 * text gives the reason and the byte offset.
 */
#include "JsonRead.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <limits>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

const rapidjson::Value* jsonLookup(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    // An empty path returns root itself.
    const rapidjson::Value* value = &root;
    for (const char* step : path) {
        if (!value->IsObject())
            return nullptr;
        auto member = value->FindMember(step);
        if (member == value->MemberEnd())
            return nullptr;
        value = &member->value;
    }
    return value;
}

double jsonNumber(const rapidjson::Value* value)
{
    if (!value || !value->IsNumber())
        return 0;
    return value->GetDouble();
}

int jsonInt32(const rapidjson::Value* value)
{
    if (!value || !value->IsNumber())
        return 0;
    // A 64-bit or unsigned value beyond int's range is neither IsInt nor IsDouble and falls
    // through to 0.
    if (value->IsInt())
        return value->GetInt();
    if (value->IsDouble()) {
        double d = value->GetDouble();
        // 3.0 gives 3, while 3.5 and 3e10 give 0; the range is checked before the cast because
        // converting an out-of-range double to int is undefined.
        if (std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min()
            && d <= std::numeric_limits<int>::max())
            return static_cast<int>(d);
    }
    return 0;
}

bool jsonBool(const rapidjson::Value* value)
{
    // False, the string "true" and 1 all read as false.
    return value && value->IsTrue();
}

QString jsonString(const rapidjson::Value* value)
{
    if (!value || !value->IsString())
        return QString();
    // The explicit length keeps characters after an embedded NUL.
    return QString::fromUtf8(value->GetString(), static_cast<int>(value->GetStringLength()));
}

QStringList jsonStringList(const rapidjson::Value* value)
{
    QStringList list;
    if (!value || !value->IsArray())
        return list;
    for (const auto& element : value->GetArray()) {
        if (element.IsString())
            list << QString::fromUtf8(element.GetString(), static_cast<int>(element.GetStringLength()));
    }
    return list;
}

namespace {

// Hands the reader's events to the document and ends the parse once objects and
// arrays nest deeper than kMaxJsonDepth.
class DepthLimitedHandler {
public:
    explicit DepthLimitedHandler(rapidjson::Document& target) : doc(target) {}

    bool tooDeep() const { return depth > kMaxJsonDepth; }
    bool tooBig() const { return numberTooBig; }

    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned i) { return doc.Uint(i); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t i) { return doc.Uint64(i); }
    // RapidJSON refuses most numbers beyond a double's range, but lets some through as
    // infinity (1844674407370.5e300): those are refused here.
    bool Double(double d)
    {
        if (!std::isfinite(d)) {
            numberTooBig = true;
            return false;
        }
        return doc.Double(d);
    }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool copy) { return doc.RawNumber(str, length, copy); }
    bool String(const char* str, rapidjson::SizeType length, bool copy) { return doc.String(str, length, copy); }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) { return doc.Key(str, length, copy); }
    // The increment comes before the test, so the 257th nested '{' leaves depth at 257 and stops
    // the reader; tooDeep() reads that after the parse, since no end event follows.
    bool StartObject() { return ++depth <= kMaxJsonDepth && doc.StartObject(); }
    bool EndObject(rapidjson::SizeType count)
    {
        --depth;
        return doc.EndObject(count);
    }
    bool StartArray() { return ++depth <= kMaxJsonDepth && doc.StartArray(); }
    bool EndArray(rapidjson::SizeType count)
    {
        --depth;
        return doc.EndArray(count);
    }

private:
    rapidjson::Document& doc;
    int depth = 0;
    bool numberTooBig = false;
};

} // namespace

bool parseJsonBytes(const QByteArray& bytes, rapidjson::Document& doc, QString* error)
{
    // The iterative parser keeps its own stack on the heap: a deeply nested file cannot
    // overflow the thread's stack.
    rapidjson::MemoryStream memory(bytes.constData(), static_cast<size_t>(bytes.size()));
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(memory);
    rapidjson::Reader reader;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    bool tooBig = false;
    // Populate hands the document to this generator as the reader's target and keeps the built
    // value only when it returns true.
    auto parse = [&](rapidjson::Document& target) {
        DepthLimitedHandler handler(target);
        result = reader.Parse<rapidjson::kParseIterativeFlag>(input, handler);
        tooDeep = handler.tooDeep();
        tooBig = handler.tooBig();
        return !result.IsError();
    };
    doc.Populate(parse);
    if (result.IsError()) {
        if (error) {
            // A refused infinity stops the reader as a handler termination, so the code is
            // replaced so that the message speaks of the number.
            const rapidjson::ParseErrorCode code = tooBig ? rapidjson::kParseErrorNumberTooBig : result.Code();
            const QString why = tooDeep
                ? QCoreApplication::translate("JsonRead", "nested deeper than %1 levels").arg(kMaxJsonDepth)
                : QString::fromUtf8(rapidjson::GetParseError_En(code));
            *error = QCoreApplication::translate("JsonRead", "%1 at offset %2").arg(why).arg(result.Offset());
        }
        // Nothing partial from a failed parse is left for the caller.
        doc.SetNull();
        return false;
    }
    return true;
}

bool parseJsonFile(const QString& path, rapidjson::Document& doc, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        doc.SetNull();
        return false;
    }
    return parseJsonBytes(file.readAll(), doc, error);
}
