/*
 * Keeps a machine type's Slic3r default and user ini files as lines of bytes, so that changing a
 * key rewrites only that key's value and keeps every other line, comment and line ending.
 * Slice3rConfig finds both files from the machine's group and type, creates the missing one from
 * the other, and saves the user text atomically. Slice3rConfigRegistry holds one Slice3rConfig per
 * machine type for the whole program, and slic3rConfigProblem tells callers whether a config can
 * be used.
 */
#include "Slice3rConfig.h"

#include "AtomicWrite.h"
#include "Folders.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "NumberFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

bool isKeyChar(char c)
{
    // Only ASCII letters, digits and '_' can form a key, so a line starting with a space, '#' or
    // ';' is never a key line.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Length of the key at the start of a key line, and the offset of its value text; -1
// when the line is no key line.
int keyLength(const QByteArray& text, int* valueStart)
{
    // "layer_height = 0.2" gives a key length of 12 and a value offset of 15.
    int i = 0;
    while (i < text.size() && isKeyChar(text.at(i)))
        ++i;
    if (i == 0)
        return -1;
    const int key = i;
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t'))
        ++i;
    if (i >= text.size() || text.at(i) != '=')
        return -1;
    // Skips the '=' and the spaces after it, so the value offset points at the first character of
    // the value.
    ++i;
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t'))
        ++i;
    *valueStart = i;
    return key;
}

} // namespace

bool Slic3rIniText::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file leaves an empty text, so every key then reads as missing.
        lines.clear();
        return false;
    }
    setBytes(file.readAll());
    return true;
}

// Splits the bytes into lines and keeps each line's own ending, so bytes() writes them back
// unchanged: "a=1\r\nb=2" gives "a=1" ending "\r\n" and "b=2" with no ending.
void Slic3rIniText::setBytes(const QByteArray& bytes)
{
    lines.clear();
    int start = 0;
    while (start < bytes.size()) {
        int lf = bytes.indexOf('\n', start);
        Line line;
        if (lf < 0) {
            line.text = bytes.mid(start);
            start = bytes.size();
        } else {
            int end = lf;
            // A '\r' before the '\n' goes into the ending, so "\r\n" files stay "\r\n" files.
            if (end > start && bytes.at(end - 1) == '\r')
                --end;
            line.text = bytes.mid(start, end - start);
            line.end = bytes.mid(end, lf + 1 - end);
            start = lf + 1;
        }
        lines.append(line);
    }
}

int Slic3rIniText::findKey(const QByteArray& key) const
{
    for (int i = 0; i < lines.size(); ++i) {
        int valueStart = 0;
        const int length = keyLength(lines[i].text, &valueStart);
        // The length check makes the match exact: "skirts" does not match a line for a longer key
        // that starts with "skirts". When a key appears twice, the first line wins, and keys are
        // case-sensitive.
        if (length == key.size() && lines[i].text.startsWith(key))
            return i;
    }
    return -1;
}

QVariant Slic3rIniText::value(const QString& key) const
{
    const int index = findKey(key.toUtf8());
    if (index < 0)
        return QVariant();
    int valueStart = 0;
    keyLength(lines[index].text, &valueStart);
    // The value is everything after '=', with surrounding spaces removed, including any trailing
    // comment text.
    return QString::fromUtf8(lines[index].text.mid(valueStart).trimmed());
}

bool Slic3rIniText::setValue(const QString& key, const QString& text)
{
    // A line break would split the line and make a new, unparsed line, so such text is refused.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray valueBytes = text.trimmed().toUtf8();
    const int index = findKey(keyBytes);
    if (index >= 0) {
        Line& line = lines[index];
        int valueStart = 0;
        keyLength(line.text, &valueStart);
        // An equal value leaves the line untouched, so saving an unchanged value gives the same
        // bytes.
        if (line.text.mid(valueStart).trimmed() == valueBytes)
            return true;
        // Keeps the key and the spacing around '=' as they were, and replaces everything after
        // them.
        line.text = line.text.left(valueStart) + valueBytes;
        return true;
    }
    QByteArray end = "\n";
    if (!lines.isEmpty()) {
        // A last line with no ending first gets the ending of the line before it, or "\n", so the
        // new line does not join it; then the new line uses the same ending. "a=1\r\nb=2" with key
        // c gives "b=2\r\n" and "c = 3\r\n".
        if (lines.last().end.isEmpty())
            lines.last().end = lines.size() > 1 && !lines[lines.size() - 2].end.isEmpty()
                                   ? lines[lines.size() - 2].end
                                   : QByteArray("\n");
        end = lines.last().end;
    }
    lines.append(Line{keyBytes + " = " + valueBytes, end});
    return true;
}

QByteArray Slic3rIniText::bytes() const
{
    QByteArray out;
    for (const Line& line : lines) {
        // Lines that are exactly "[General]" are left out of the written text.
        if (line.text == "[General]")
            continue;
        out += line.text;
        out += line.end;
    }
    return out;
}

QString Slic3rIniText::valueText(const QVariant& value)
{
    // Doubles are formatted with formatG and booleans become 1 or 0; ints and strings use their
    // own text, so a Flag's 1 is written as "1".
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatG(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

Slice3rConfig::Slice3rConfig(MachineConfig* machineConfig)
    : machine(machineConfig)
{
    const QString base = slic3rDirPath() + QStringLiteral("Configs/");
    const QString group = machine->group();
    const QString type = machine->typeName();
    // Group "G" and type "T" give Configs/G/T/T_Default.ini, and Configs/G/G_Default.ini when both
    // names are the same.
    if (group == type)
        defaultPath = base + group + QLatin1Char('/') + type + QStringLiteral("_Default.ini");
    else
        defaultPath = base + group + QLatin1Char('/') + type + QLatin1Char('/') + type + QStringLiteral("_Default.ini");
    userPath = defaultPath;
    // The user file is the default file's name without "_Default", in the same folder.
    userPath.replace(QStringLiteral("_Default.ini"), QStringLiteral(".ini"));

    const bool defaultExists = QFileInfo(defaultPath).isFile();
    const bool userExists = QFileInfo(userPath).isFile();
    if (defaultExists)
        defaultLoaded = defaultText.load(defaultPath);
    if (userExists)
        userLoaded = userText.load(userPath);
    // The missing one of the two becomes a checked, atomic copy of the other.
    if (!defaultExists && userLoaded) {
        if (writeFileAtomically(defaultPath, userText.bytes(), &error))
            defaultLoaded = defaultText.load(defaultPath);
    } else if (defaultLoaded && !userExists) {
        QFile source(defaultPath);
        // The copy takes the default file's exact bytes, while the other direction writes
        // userText.bytes(), which leaves out "[General]" lines.
        if (source.open(QIODevice::ReadOnly) && writeFileAtomically(userPath, source.readAll(), &error))
            userLoaded = userText.load(userPath);
    }
}

QVariant Slice3rConfig::defaultValue(const QString& key) const
{
    return defaultText.value(key);
}

QVariant Slice3rConfig::userValue(const QString& key) const
{
    return userText.value(key);
}

bool Slice3rConfig::setUserValue(const QString& key, const QVariant& value)
{
    return userText.setValue(key, Slic3rIniText::valueText(value));
}

bool Slice3rConfig::save()
{
    const QByteArray bytes = userText.bytes();
    if (!writeFileAtomically(userPath, bytes, &error)) {
        // On failure the in-memory edits are replaced by what is on disk, so the user text again
        // matches the file.
        userLoaded = userText.load(userPath);
        return false;
    }
    error.clear();
    // Parsing the written bytes again keeps the in-memory lines equal to the file, including the
    // dropped "[General]" lines.
    userText.setBytes(bytes);
    userLoaded = true;
    return true;
}

bool Slice3rConfig::isForMachine(const MachineConfig* other) const
{
    // Configs are matched by machine type, so machines of the same type share one config.
    return other && machine->sameType(other);
}

namespace {
Slice3rConfigRegistry* configRegistry = nullptr;
}

Slice3rConfigRegistry* Slice3rConfigRegistry::instance()
{
    // Created on first use and never deleted, so the pointers it hands out stay valid for the
    // whole program.
    if (!configRegistry)
        configRegistry = new Slice3rConfigRegistry();
    return configRegistry;
}

void Slice3rConfigRegistry::replaceInstanceForTesting()
{
    // Points instance() at a new, empty registry, so later calls build their configs again.
    configRegistry = new Slice3rConfigRegistry();
}

Slice3rConfig* Slice3rConfigRegistry::configFor(MachineConfig* machine)
{
    if (!machine)
        return nullptr;
    for (const auto& entry : entries) {
        if (entry->isForMachine(machine))
            return entry.get();
    }
    // Built on the first request for each type; the constructor creates a missing file here, once
    // per type.
    entries.append(std::make_shared<Slice3rConfig>(machine));
    return entries.last().get();
}

Slice3rConfig* Slice3rConfigRegistry::current()
{
    return configFor(MachineConfigRegistry::instance()->current());
}

QString Slice3rConfigRegistry::currentUserIniPath(QString* error)
{
    Slice3rConfig* config = current();
    const QString problem = slic3rConfigProblem(config);
    // error is overwritten even on success, where it becomes empty.
    if (error)
        *error = problem;
    return problem.isEmpty() ? config->userIniPath() : QString();
}

QString slic3rConfigProblem(const Slice3rConfig* config)
{
    if (!config)
        return QCoreApplication::translate("Slice3rConfig", "No machine type is selected.");
    // A missing default file alone is no problem; only the user file is required.
    if (!config->hasUserFile())
        return QCoreApplication::translate("Slice3rConfig", "No Slic3r settings for %1: %2 is missing.")
            .arg(config->machineConfig()->typeName(), config->userIniPath());
    return QString();
}
