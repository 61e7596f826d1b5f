// The Slic3r ini editor: lines kept byte for byte, key lines read and changed in place.
#include "FuzzSupport.h"

#include "Slice3rConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

// The first run of key characters in the text, else a key Slic3r has.
QString someKey(const QByteArray& bytes)
{
    int begin = 0;
    auto isKeyChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (begin < bytes.size() && !isKeyChar(bytes.at(begin)))
        ++begin;
    int end = begin;
    while (end < bytes.size() && isKeyChar(bytes.at(end)))
        ++end;
    return end > begin ? QString::fromLatin1(bytes.mid(begin, end - begin)) : QStringLiteral("layer_height");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes = Fuzz::bytesOf(data, size);
    Slic3rIniText ini;
    ini.setBytes(bytes);
    const QByteArray kept = ini.bytes();
    if (!bytes.contains("[General]"))
        Fuzz::require(kept == bytes, "every line stays byte for byte");

    const QString key = someKey(bytes);
    ini.value(key);
    ini.value(QStringLiteral("layer_height"));
    const QString text = QString::fromUtf8(bytes.mid(bytes.lastIndexOf('=') + 1));
    if (ini.setValue(key, text)) {
        Fuzz::require(ini.value(key).toString() == text.trimmed(), "a set value reads back");
        // The changed text reads the same again.
        Slic3rIniText again;
        again.setBytes(ini.bytes());
        Fuzz::require(again.value(key) == ini.value(key), "a set value survives the text");
    } else {
        Fuzz::require(text.contains('\n') || text.contains('\r'), "only line breaks are refused");
    }
    return 0;
}
