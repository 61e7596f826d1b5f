#include "JsonRead.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <limits>
#include <rapidjson/error/en.h>

const rapidjson::Value* jsonLookup(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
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
    if (value->IsInt())
        return value->GetInt();
    if (value->IsDouble()) {
        double d = value->GetDouble();
        if (std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min()
            && d <= std::numeric_limits<int>::max())
            return static_cast<int>(d);
    }
    return 0;
}

bool jsonBool(const rapidjson::Value* value)
{
    return value && value->IsTrue();
}

QString jsonString(const rapidjson::Value* value)
{
    if (!value || !value->IsString())
        return QString();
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

bool parseJsonBytes(const QByteArray& bytes, rapidjson::Document& doc, QString* error)
{
    doc.Parse(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (doc.HasParseError()) {
        if (error)
            *error = QCoreApplication::translate("JsonRead", "%1 at offset %2")
                         .arg(QString::fromUtf8(rapidjson::GetParseError_En(doc.GetParseError())))
                         .arg(doc.GetErrorOffset());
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
