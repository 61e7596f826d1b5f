// The settings store's INI text: any bytes read as Qt's own INI reader reads them, and
// the text made of what was read reads back with the keys and values Qt's text carries.
#include "FuzzSupport.h"

#include "SettingsIniText.h"

#include <QDataStream>
#include <QDateTime>
#include <QSettings>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <new>

// Qt's own reader makes room for every item a damaged list count claims: with this, an
// allocation it cannot have fails with std::bad_alloc instead of ending the run, and the
// comparison with it is left out. The parser's own failures still end it, uncaught.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

// Equal for the same type and value, NaNs and null strings too. In the last form that
// writes no time zone: Qt cannot write one it does not know, which @DateTime can name.
QByteArray streamed(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_1);
    stream << value;
    return bytes;
}

bool ofUnknownZone(const QVariant& value)
{
    if (value.userType() != QMetaType::QDateTime)
        return false;
    const QDateTime when = value.toDateTime();
    return when.timeSpec() == Qt::TimeZone && !when.timeZone().isValid();
}

// Qt's writer ends the program on a QDateTime of a zone it does not know, at the top or
// as an item of a list (deeper ones it writes in a form without the zone).
bool qtWriterFails(const QSettings::SettingsMap& map)
{
    for (const QVariant& value : map) {
        if (ofUnknownZone(value))
            return true;
        if (value.userType() == QMetaType::QVariantList) {
            const QVariantList items = value.toList();
            if (items.size() != 1 && std::any_of(items.begin(), items.end(), ofUnknownZone))
                return true;
        }
    }
    return false;
}

// The key QSettings::value looks up for one of allKeys.
QString normalized(const QString& key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Qt's reader on the same bytes, in a file of a new name (QSettings keeps what it read of
// a file by its name), and Qt's writer given what it read after a change.
void expectAsQt(const QByteArray& bytes, QSettings::SettingsMap ours, bool ok)
{
    static unsigned number = 0;
    const QString path = Fuzz::privateFolder() + QStringLiteral("settings-%1.ini").arg(number++);
    Fuzz::writeFileOrDie(path, bytes);
    try {
        QSettings qt(path, QSettings::IniFormat);
        const QStringList keys = qt.allKeys();
        Fuzz::require(ok == (qt.status() == QSettings::NoError), "a format error where Qt finds one");
        Fuzz::require(keys == ours.keys(), "the keys Qt reads");
        // QSettings::value refuses an empty key, and finds "" for "/".
        for (const QString& key : keys) {
            const QVariant value = key.isEmpty() ? QVariant() : ours.value(normalized(key));
            Fuzz::require(streamed(value) == streamed(qt.value(key)), "the values Qt reads");
        }
        // Qt writes UTF-8 after a byte order mark; the store never does.
        if (!bytes.startsWith("\xef\xbb\xbf") && !qtWriterFails(ours)) {
            qt.setValue(QStringLiteral("zz-changed"), 1);
            qt.sync();
            ours.insert(QStringLiteral("zz-changed"), 1);
            QFile written(path);
            Fuzz::require(written.open(QIODevice::ReadOnly) && written.readAll() == SettingsIniText::compose(ours),
                "the text Qt writes of the keys it read");
        }
    } catch (const std::bad_alloc&) {
    }
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
}

// What a key becomes in Qt's text and back: what comes before its first '/' is the
// section, and Qt has no empty section and only one General.
QString keyThroughText(const QString& key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return key;
    if (slash == 0)
        return key.mid(1);
    if (key.left(slash).toLatin1().compare("general", Qt::CaseInsensitive) == 0)
        return QStringLiteral("General") + key.mid(slash);
    return key;
}

// A key whose name in its section ends in an odd number of '/' is written, as Qt's writer
// does, with a last '\' that takes the '=' after it (two are one escaped '\'): its line
// reads as one without '=', and the key is lost.
bool lostInText(const QString& key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    int trailing = 0;
    while (key.size() - trailing > slash + 1 && key.at(key.size() - 1 - trailing) == QLatin1Char('/'))
        ++trailing;
    return trailing % 2 == 1;
}

// Values the text carries as they are. A QStringList may come back as a QVariantList of
// its strings, or as one string; the rest (numbers from @Variant, lists of one) changes
// type as Qt's own text does.
bool carriedAsItIs(const QVariant& before, const QVariant& after)
{
    switch (before.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QRect:
    case QMetaType::QSize:
    case QMetaType::QPoint:
        return before.userType() == after.userType() && before == after;
    case QMetaType::QStringList:
        return before.toStringList() == after.toStringList();
    default:
        return true;
    }
}

// Values in a form of the text's own, not QDataStream's: a stream form decoded and written
// again need not give the same bytes (a damaged QDateTime does not), as in Qt.
bool textual(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QRect:
    case QMetaType::QSize:
    case QMetaType::QPoint:
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        return items.size() != 1 && std::all_of(items.begin(), items.end(), textual);
    }
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes = Fuzz::bytesOf(data, size);
    QSettings::SettingsMap first;
    const bool ok = SettingsIniText::parse(bytes, first);
    expectAsQt(bytes, first, ok);

    const QByteArray text = SettingsIniText::compose(first);
    // Keys that meet in one section line keep the value of the last of them.
    QSettings::SettingsMap expected;
    bool lost = false;
    for (auto i = first.constBegin(); i != first.constEnd(); ++i) {
        if (lostInText(i.key()))
            lost = true;
        else
            expected.insert(keyThroughText(i.key()), i.value());
    }
    QSettings::SettingsMap second;
    Fuzz::require(SettingsIniText::parse(text, second) || lost, "the text made has no format error");
    Fuzz::require(second.keys() == expected.keys(), "every key reads back");
    for (auto i = expected.constBegin(); i != expected.constEnd(); ++i)
        Fuzz::require(carriedAsItIs(i.value(), second.value(i.key())), "a value reads back");
    if (!lost && expected.keys() == first.keys() && std::all_of(first.begin(), first.end(), textual))
        Fuzz::require(SettingsIniText::compose(second) == text, "the text made is made again");
    return 0;
}
