#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <rapidjson/document.h>

// Typed reads of RapidJSON values that never assert on a wrong type. A member that
// is missing or has another type reads as absent: 0, false, "" or an empty list.

// Follows object members; null when a step is missing or the value on the way is not an object.
const rapidjson::Value* jsonLookup(const rapidjson::Value& root, std::initializer_list<const char*> path);

double jsonNumber(const rapidjson::Value* value);   // int or double, else 0
int jsonInt32(const rapidjson::Value* value);       // int, or an integral double in range, else 0
bool jsonBool(const rapidjson::Value* value);       // only JSON true
QString jsonString(const rapidjson::Value* value);  // UTF-8 string, else ""
QStringList jsonStringList(const rapidjson::Value* value); // strings of an array, others skipped

inline double jsonNumber(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    return jsonNumber(jsonLookup(root, path));
}
inline int jsonInt32(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    return jsonInt32(jsonLookup(root, path));
}
inline bool jsonBool(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    return jsonBool(jsonLookup(root, path));
}
inline QString jsonString(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    return jsonString(jsonLookup(root, path));
}
inline QStringList jsonStringList(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    return jsonStringList(jsonLookup(root, path));
}

// Deepest nesting of objects and arrays that the reader and the writer accept. Real
// profiles stay below ten levels; a deeper document is refused as unreadable.
constexpr int kMaxJsonDepth = 256;

// Parses a UTF-8 file into doc, without recursion. False (doc then holds null) when the
// file cannot be read, is not valid JSON, holds a number beyond a double's range or nests
// deeper than kMaxJsonDepth; error, when given, says why.
bool parseJsonFile(const QString& path, rapidjson::Document& doc, QString* error = nullptr);
bool parseJsonBytes(const QByteArray& bytes, rapidjson::Document& doc, QString* error = nullptr);
