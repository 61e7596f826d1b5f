/*
 * Turns a RapidJSON value into the application's indented text and writes it to disk. The
 * depth-limited writer fills a memory buffer; only when that succeeds does the text, with a final
 * newline, go to the atomic file write.
 */
#include "PrettyJsonWriter.h"

#include "AtomicWrite.h"

#include <QCoreApplication>

bool prettyJsonText(const rapidjson::Value& value, QByteArray& text)
{
    rapidjson::StringBuffer buffer;
    TolvexPrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // Accept stops at the first writer call that returns false.
    if (!value.Accept(writer))
        return false;
    text = QByteArray(buffer.GetString(), static_cast<int>(buffer.GetSize()));
    text.append('\n');
    return true;
}

bool writePrettyJsonFile(const QString& path, const rapidjson::Value& value, QString* error)
{
    QByteArray text;
    if (!prettyJsonText(value, text)) {
        if (error)
            *error = QCoreApplication::translate(
                         "PrettyJsonWriter",
                         "%1: the document holds a number JSON cannot carry or nests deeper than %2 levels")
                         .arg(path)
                         .arg(kMaxJsonDepth);
        return false;
    }
    return writeFileAtomically(path, text, error);
}
