#pragma once

#include "NumberFormat.h"

#include <QString>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <cmath>

// The one JSON writer of the application: four blanks per level, ": " after member
// names, members in document order, integers as integers and doubles in %g form.
// RapidJSON's own writer prints shortest round-trip doubles ("100.0"), hence Double().
template <typename OutputStream>
class TolvexPrettyWriter : public rapidjson::PrettyWriter<OutputStream> {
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
};

// The document as the writer's text, with one final "\n". False when it holds a
// number that JSON cannot carry.
bool prettyJsonText(const rapidjson::Value& value, QByteArray& text);

// Writes the document atomically; on failure returns false, sets error and leaves
// the old file as it was.
bool writePrettyJsonFile(const QString& path, const rapidjson::Value& value, QString* error = nullptr);
