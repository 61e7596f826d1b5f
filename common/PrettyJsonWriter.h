#pragma once

#include "JsonRead.h"
#include "NumberFormat.h"

#include <QString>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <cmath>

// The one JSON writer of the application: four blanks per level, ": " after member
// names, members in document order, integers as integers and doubles in %g form.
// RapidJSON's own writer prints shortest round-trip doubles ("100.0"), hence Double().
// Each level costs four blanks on every line below it, so documents nested deeper than
// the reader accepts fail the write instead of growing with the square of their depth.
template <typename OutputStream>
class TolvexPrettyWriter : public rapidjson::PrettyWriter<OutputStream> {
    using Base = rapidjson::PrettyWriter<OutputStream>;

public:
    explicit TolvexPrettyWriter(OutputStream& os)
        : rapidjson::PrettyWriter<OutputStream>(os)
    {
        this->SetIndent(' ', 4);
    }

    // Hides the base's Double(); NaN and infinity are not JSON and fail the write.
    bool Double(double d)
    {
        if (!std::isfinite(d))
            return false;
        std::string text = formatGStd(d);
        return this->RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
    }

    bool StartObject() { return ++depth <= kMaxJsonDepth && Base::StartObject(); }
    bool EndObject(rapidjson::SizeType count = 0)
    {
        --depth;
        return Base::EndObject(count);
    }
    bool StartArray() { return ++depth <= kMaxJsonDepth && Base::StartArray(); }
    bool EndArray(rapidjson::SizeType count = 0)
    {
        --depth;
        return Base::EndArray(count);
    }

private:
    int depth = 0;
};

// The document as the writer's text, with one final "\n". False when it holds a
// number that JSON cannot carry or nests deeper than kMaxJsonDepth.
bool prettyJsonText(const rapidjson::Value& value, QByteArray& text);

// Writes the document atomically; on failure returns false, sets error and leaves
// the old file as it was.
bool writePrettyJsonFile(const QString& path, const rapidjson::Value& value, QString* error = nullptr);
