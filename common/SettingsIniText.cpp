#include "SettingsIniText.h"

#include "StreamedVariant.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>

#include <cstring>

namespace {

// ---- Reading ----

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters that end, join, comment or quote a line, or come between its key and value.
bool isStructural(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

struct Line {
    int start = 0;
    int length = 0;
    int equals = -1; // the first '=' outside quotes, -1 without one
};

// The next line from pos on, past blank and comment lines. It ends at a line end or a ';'
// outside quotes; a backslash takes the next character, a line end too, into the line.
// False at the end of the text.
bool nextLine(const QByteArray& data, int& pos, Line& line)
{
    const int size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = pos;
    while (line.start < size && isBlank(data.at(line.start)))
        ++line.start;
    int i = line.start;
    while (i < size) {
        const char c = data.at(i++);
        if (!isStructural(c))
            continue;
        if (c == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char next = data.at(i++);
                // CR LF and LF CR are one line end each.
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.start + 1) { // ';' first: a comment line
            while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            while (i < size && isBlank(data.at(i)))
                ++i;
            line.start = i;
        } else if (!inQuotes) { // ';' after the value: a comment to the line end
            --i;
            break;
        }
    }
    pos = i;
    line.length = i - line.start;
    return line.length > 0;
}

// Appends a key or section name from data[from, to) as Qt unescapes it: '\' for '/', %XX
// and %UXXXX for a character of that code, every other byte as Latin-1.
void appendUnescapedKey(const QByteArray& data, int from, int to, QString& key)
{
    int i = from;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != '%' || i == to - 1) {
            key += QLatin1Char(c);
            ++i;
            continue;
        }
        const bool wide = data.at(i + 1) == 'U';
        const int first = wide ? i + 2 : i + 1;
        const int digits = wide ? 4 : 2;
        bool ok = false;
        // Qt reads the digits with QByteArray::toInt, which also takes blanks, a sign and "0x".
        const int code = first + digits <= to ? data.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            // A '%' that escapes nothing stays, and the bytes after it are read on their own.
            key += QLatin1Char('%');
            ++i;
            continue;
        }
        key += QChar(code);
        i = first + digits;
    }
}

// The character a C escape letter stands for, 0 for a letter that names none.
char escapedCharacter(char letter)
{
    switch (letter) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\':
        return letter;
    default:
        return 0;
    }
}

int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Drops the spaces and tabs at the end of text that lie at or after keep.
void chopBlanks(QString& text, int keep)
{
    int size = text.size();
    while (size > keep && (text.at(size - 1) == QLatin1Char(' ') || text.at(size - 1) == QLatin1Char('\t')))
        --size;
    text.truncate(size);
}

// The value in data[i, to) as Qt unescapes it. Quotes keep blanks and commas, a backslash
// starts a C escape (\x and octal of any length, up to 16 bits) or joins a line, an
// unquoted comma divides a list. Blanks at the ends of an unquoted item go, except those an
// escape made, and those at the end of a value that ends inside an escape. Bytes are
// Latin-1, or go through codec. True for a list, which is then in list; else the value is
// in text.
bool unescapeValue(const QByteArray& data, int i, int to, const QTextCodec* codec, QString& text, QStringList& list)
{
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false; // the current item had a quote, so its blanks stay
    int keep = 0;
    auto skipBlanks = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
        keep = text.size();
    };
    skipBlanks();
    bool chopEnd = true;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            if (++i >= to) {
                chopEnd = false;
                break;
            }
            const char letter = data.at(i++);
            if (const char plain = escapedCharacter(letter)) {
                text += QLatin1Char(plain);
            } else if (letter == 'x' || (letter >= '0' && letter <= '7')) {
                const int base = letter == 'x' ? 16 : 8;
                if (base == 16 && i >= to) {
                    chopEnd = false;
                    break;
                }
                // "\x" without a digit is dropped.
                if (base == 16 && digitValue(data.at(i), 16) < 0) {
                    keep = text.size();
                    continue;
                }
                char16_t code = base == 16 ? 0 : char16_t(letter - '0');
                for (int digit; i < to && (digit = digitValue(data.at(i), base)) >= 0; ++i)
                    code = char16_t(code * base + digit);
                text += QChar(code);
                if (i >= to) {
                    chopEnd = false;
                    break;
                }
            } else if (letter == '\n' || letter == '\r') {
                // A joined line; its line end may be a pair.
                if (i < to && (data.at(i) == '\n' || data.at(i) == '\r') && data.at(i) != letter)
                    ++i;
            }
            // Any other escaped character is dropped with its backslash.
            keep = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(text, keep);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            // As Qt's reader: the items after the first begin as null strings.
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            continue;
        }
        int j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
            ++j;
        if (codec)
            text += codec->toUnicode(data.constData() + i, j - i);
        else
            text += QLatin1String(data.constData() + i, j - i);
        i = j;
    }
    if (chopEnd && !quoted)
        chopBlanks(text, keep);
    if (isList)
        list.append(text);
    return isList;
}

// The arguments of "@Rect(1 2 3 4)", split at each space after the '(' at open. A ')'
// ends an argument but, as in Qt, does not begin a new one.
QStringList splitArguments(const QString& text, int open)
{
    QStringList arguments;
    QString argument;
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(')')) {
            arguments.append(argument);
        } else if (c == QLatin1Char(' ')) {
            arguments.append(argument);
            argument.clear();
        } else {
            argument.append(c);
        }
    }
    return arguments;
}

// The value an unescaped string stands for: one of the @ forms, or the string itself
// ("@@" for one that begins with '@').
QVariant valueOf(const QString& text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.midRef(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.midRef(8, text.size() - 9).toString();
        // The payload is QDataStream's bytes, one to a character, and the ')' after them.
        if (text.startsWith(QLatin1String("@Variant(")))
            return StreamedVariant::read(text.midRef(9).toLatin1(), QDataStream::Qt_4_0);
        if (text.startsWith(QLatin1String("@DateTime(")))
            return StreamedVariant::read(text.midRef(10).toLatin1(), QDataStream::Qt_5_6);
        if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = splitArguments(text, 5);
            if (a.size() == 4)
                return QRect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList a = splitArguments(text, 5);
            if (a.size() == 2)
                return QSize(a.at(0).toInt(), a.at(1).toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList a = splitArguments(text, 6);
            if (a.size() == 2)
                return QPoint(a.at(0).toInt(), a.at(1).toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// A list stays a QStringList ("@@" items losing one '@') unless an item is in an @ form:
// then every item becomes the value it stands for.
QVariant valueOfList(const QStringList& items)
{
    QStringList strings = items;
    for (int i = 0; i < strings.size(); ++i) {
        const QString item = strings.at(i);
        if (!item.startsWith(QLatin1Char('@')))
            continue;
        if (item.size() >= 2 && item.at(1) == QLatin1Char('@')) {
            strings[i].remove(0, 1);
            continue;
        }
        QVariantList values;
        values.reserve(items.size());
        for (const QString& each : items)
            values.append(valueOf(each));
        return values;
    }
    return strings;
}

// The keys of one section's lines, each put after prefix ("" or "name/"). False for a
// line without '='.
bool parseSection(const QString& prefix, const QByteArray& data, const QTextCodec* codec, QSettings::SettingsMap& map)
{
    bool ok = true;
    int pos = 0;
    Line line;
    while (nextLine(data, pos, line)) {
        if (line.equals < 0) {
            if (data.at(line.start) != ';')
                ok = false;
            continue;
        }
        int keyEnd = line.equals;
        while (keyEnd > line.start && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        QString key = prefix;
        appendUnescapedKey(data, line.start, keyEnd, key);
        const int valueStart = line.equals + 1;
        const int end = line.start + line.length;
        QString text;
        // Reserved as Qt's reader does, so that an empty value is an empty, not a null, string.
        text.reserve(end - valueStart);
        QStringList list;
        const bool isList = unescapeValue(data, valueStart, end, codec, text, list);
        map.insert(key, isList ? valueOfList(list) : valueOf(text));
    }
    return ok;
}

// ---- Writing ----

const char hexDigits[] = "0123456789ABCDEF";

// A key or section name as Qt escapes it: letters, digits and "_-." as they are, '\' for
// '/', %XX for the rest of Latin-1 and %UXXXX beyond.
void appendEscapedKey(QByteArray& out, const QString& key)
{
    for (const QChar qc : key) {
        const ushort c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigits[(c >> shift) & 0xF];
        }
    }
}

bool isHexDigit(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void appendHexEscape(QByteArray& out, ushort c)
{
    out += "\\x";
    out += QByteArray::number(c, 16);
}

// A string as Qt escapes it without a codec: C escapes, \x for every other character
// outside printable ASCII (UTF-16 units, so a character beyond them takes two), a hex
// digit right after a \x or \0 escaped too so that it does not join it; quoted where a
// ';', ',' or '=' or a space at either end would not read back.
void appendEscapedString(QByteArray& out, const QString& text)
{
    const int start = out.size();
    bool quote = false;
    bool digitJoins = false;
    for (const QChar qc : text) {
        const ushort c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            quote = true;
        if (digitJoins && isHexDigit(c)) {
            appendHexEscape(out, c);
            continue;
        }
        digitJoins = false;
        switch (c) {
        case 0:
            out += "\\0";
            digitJoins = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || c >= 0x7F) {
                appendHexEscape(out, c);
                digitJoins = true;
            } else {
                out += char(c);
            }
        }
    }
    if (quote || (out.size() > start && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// "@ByteArray(…)" and the like: the bytes as the Latin-1 characters of the same codes.
QString latin1Form(const char* form, const QByteArray& bytes)
{
    QString text = QLatin1String(form);
    text += QLatin1String(bytes.constData(), bytes.size());
    text += QLatin1Char(')');
    return text;
}

// A value as the string Qt's writer escapes: the text of strings, numbers and bools, one
// of the @ forms for the rest.
QString textOf(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return latin1Form("@ByteArray(", value.toByteArray());
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        // QDateTime in the newer stream form, which keeps its time zone.
        const bool dateTime = value.userType() == QMetaType::QDateTime;
        const QByteArray bytes = StreamedVariant::write(value, dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        return latin1Form(dateTime ? "@DateTime(" : "@Variant(", bytes);
    }
    }
}

void appendValue(QByteArray& out, const QVariant& value)
{
    // A list of one would read back as its item; Qt writes such a QVariantList in its
    // @Variant form, a QStringList of one as that one string.
    const int type = value.userType();
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        // Reads back as an invalid value, whose toStringList() is empty.
        if (items.isEmpty())
            out += "@Invalid()";
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ", ";
            appendEscapedString(out, textOf(items.at(i)));
        }
        return;
    }
    appendEscapedString(out, textOf(value));
}

} // namespace

namespace SettingsIniText {

bool parse(const QByteArray& text, QSettings::SettingsMap& map)
{
    bool ok = true;
    int pos = 0;
    const QTextCodec* codec = nullptr;
    // After a UTF-8 byte order mark Qt reads the values as UTF-8; the lines before the
    // first section still begin at the mark, which so begins their first key.
    if (text.startsWith("\xef\xbb\xbf")) {
        codec = QTextCodec::codecForName("UTF-8");
        pos = 3;
    }
    // Qt gathers the lines of each section, those of a repeated one joined, and reads the
    // keys section by section in the order of their names.
    QMap<QString, QByteArray> sections;
    QString prefix;
    int sectionStart = 0;
    auto closeSection = [&](int end) {
        QByteArray& lines = sections[prefix];
        if (!lines.isEmpty())
            lines += '\n';
        lines += text.mid(sectionStart, end - sectionStart);
    };
    Line line;
    while (nextLine(text, pos, line)) {
        if (text.at(line.start) != '[')
            continue;
        closeSection(line.start);
        const char* begin = text.constData() + line.start;
        const auto* close = static_cast<const char*>(std::memchr(begin, ']', size_t(line.length)));
        if (!close)
            ok = false;
        QByteArray name = text.mid(line.start + 1, close ? int(close - begin) - 1 : line.length - 1).trimmed();
        if (name.compare("general", Qt::CaseInsensitive) == 0) {
            prefix.clear();
        } else {
            if (name.compare("%general", Qt::CaseInsensitive) == 0) {
                prefix = QString::fromLatin1(name.mid(1));
            } else {
                prefix.clear();
                appendUnescapedKey(name, 0, name.size(), prefix);
            }
            prefix += QLatin1Char('/');
        }
        sectionStart = pos;
    }
    closeSection(text.size());
    for (auto i = sections.constBegin(); i != sections.constEnd(); ++i) {
        if (!parseSection(i.key(), i.value(), codec, map))
            ok = false;
    }
    return ok;
}

QByteArray compose(const QSettings::SettingsMap& map)
{
    // The section is the key up to its first '/'; the rest, slashes and all, is the key in it.
    QMap<QString, QSettings::SettingsMap> sections;
    for (auto i = map.constBegin(); i != map.constEnd(); ++i) {
        const int slash = i.key().indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()][i.key()] = i.value();
        else
            sections[i.key().left(slash)][i.key().mid(slash + 1)] = i.value();
    }
    QByteArray out;
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        QByteArray header;
        appendEscapedKey(header, section.key());
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%General]"; // "[general]" would read as the keys outside any section
        else
            header = '[' + header + ']';
        if (section != sections.constBegin())
            out += '\n';
        out += header;
        out += '\n';
        const QSettings::SettingsMap& keys = section.value();
        for (auto key = keys.constBegin(); key != keys.constEnd(); ++key) {
            appendEscapedKey(out, key.key());
            out += '=';
            appendValue(out, key.value());
            out += '\n';
        }
    }
    return out;
}

} // namespace SettingsIniText
