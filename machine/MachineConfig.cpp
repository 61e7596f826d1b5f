/*
 * Loads a machine profile, a JSON file under the machine folder, into a rapidjson document and
 * takes the platform size, start position, product id and dual-extruder flag from it. The start
 * and end G-code of a print are built from the profile's string lists, with placeholders filled
 * from the slicing settings and a heating or cooling block chosen by extruder usage. writeGpxIni
 * copies a gpx template to gpx.ini and adds machine and axis values through QSettings. saveJson
 * writes the edited document back after keeping a one-time factory copy, and factoryReset renames
 * that copy back over the profile.
 */
#include "MachineConfig.h"

#include "AtomicFileWriter.h"
#include "AtomicWrite.h"
#include "Folders.h"
#include "JsonRead.h"
#include "NumberFormat.h"
#include "PrettyJsonWriter.h"
#include "SlicingSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Which heating or cooling block of the profile a sequence gets; Nothing for any extruder usage
// other than 0, 1 or 2.
enum class ToolBlock { Tool0, Tool1, BothTools, Nothing };

// Tool 0 is the right extruder, tool 1 the left one. A raft or support on the other
// extruder than the models' needs both tools hot.
ToolBlock chooseToolBlock(const SlicingSettings& settings, int extruderUsage)
{
    const int left = static_cast<int>(RaftSupportChoice::LeftExtruder);
    const int right = static_cast<int>(RaftSupportChoice::RightExtruder);
    switch (extruderUsage) {
    // Usage 1 heats tool 0 alone unless the raft or support is on the left extruder; for example,
    // support set to LeftExtruder gives BothTools. Usage 0 is the mirror case with tool 1 and the
    // right extruder.
    case 1:
        return settings.raft == left || settings.support == left ? ToolBlock::BothTools : ToolBlock::Tool0;
    case 0:
        return settings.raft == right || settings.support == right ? ToolBlock::BothTools : ToolBlock::Tool1;
    case 2:
        return ToolBlock::BothTools;
    default:
        return ToolBlock::Nothing;
    }
}

// Replaces every occurrence of the placeholder in each line; the list is taken by value, so the
// caller's copy stays unchanged.
QStringList replaced(QStringList lines, const QString& placeholder, const QString& value)
{
    for (QString& line : lines)
        line.replace(placeholder, value);
    return lines;
}

// The number of the first line (from 1) of an ini text that Qt's ini reader refuses: not
// blank, no comment (";"), a section without its "]" or a line without "="; 0 when none.
int firstLineThatIsNoSetting(const QByteArray& text)
{
    // A CRLF line keeps its '\r' after the split, and trimmed() removes it; the empty piece after
    // a final newline is skipped like a blank line.
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        // A '[' line passes when it holds a ']' anywhere, and any other line needs an '='. For
        // example, "[x" on the third line returns 3.
        if (line.startsWith('[') ? !line.contains(']') : !line.contains('='))
            return i + 1;
    }
    return 0;
}

} // namespace

// The profile is looked for at <machine folder>/<group>/<type>/<type>.json; loaded is false only
// when no such file exists.
MachineConfig::MachineConfig(const QString& group, const QString& type)
    : groupName(group), typeNameValue(type)
{
    loaded = loadJson(machineDirPath() + group + '/' + type + '/', type);
}

// Without a group, the type doubles as the group name and the profile lies at <machine
// folder>/<type>/<type>.json.
MachineConfig::MachineConfig(const QString& type) : groupName(type), typeNameValue(type)
{
    loaded = loadJson(machineDirPath() + type + '/', type);
}

MachineConfig::~MachineConfig() = default;

// A null other is never the same type, and only the type names are compared, not the groups.
bool MachineConfig::sameType(const MachineConfig* other) const
{
    return other && other->typeNameValue == typeNameValue;
}

bool MachineConfig::loadJson(const QString& folder, const QString& type)
{
    // Set before the existence check, so saveJson and factoryReset aim at this path even when
    // nothing was loaded.
    profileFilePath = folder + type + ".json";
    qDebug().noquote() << "machine profile:" << profileFilePath;
    // Only a missing file fails the load; an unparsable one still counts as loaded, with the
    // values below taken from whatever the document holds.
    if (!QFileInfo(profileFilePath).isFile())
        return false;
    QString error;
    if (!parseJsonFile(profileFilePath, document, &error))
        qDebug().noquote() << "machine profile unreadable, every value absent:" << error;

    platformXmm = jsonNumber(document, {"axes", "X", "platform_length"});
    platformYmm = jsonNumber(document, {"axes", "Y", "platform_length"});
    platformZmm = jsonNumber(document, {"axes", "Z", "platform_length"});
    const rapidjson::Value* pids = jsonLookup(document, {"PID"});
    // Only the first PID entry is used; a missing, non-array or empty PID leaves productId as it
    // was.
    if (pids && pids->IsArray() && !pids->Empty())
        productId = jsonInt32(&(*pids)[0]);
    compensate = jsonBool(document, {"print_start_sequence", "compensate", "docompensate"});
    startXmm = jsonNumber(document, {"print_start_sequence", "start_position", "start_x"});
    startYmm = jsonNumber(document, {"print_start_sequence", "start_position", "start_y"});
    const rapidjson::Value* b = jsonLookup(document, {"axes", "B"});
    // A machine counts as dual when its profile has an object for axis B, which also decides the
    // gpx template and the B section.
    dual = b && b->IsObject();
    platformImagePath = folder + type + "_platform.png";
    // True for any type name without "17" in it; for example, "M17" gives false.
    lacks17 = !type.contains(QLatin1String("17"));
    pauseInterval = jsonInt32(document, {"pause_to_cancel_interval"});
    return true;
}

// Read from the document on every call, so a setStepsPerMm change shows at once, in writeGpxIni as
// well.
double MachineConfig::stepsPerMm(const char* axis) const
{
    return jsonNumber(document, {"axes", axis, "steps_per_mm"});
}

double MachineConfig::stepsPerMmX() const { return stepsPerMm("X"); }
double MachineConfig::stepsPerMmY() const { return stepsPerMm("Y"); }
double MachineConfig::stepsPerMmZ() const { return stepsPerMm("Z"); }

void MachineConfig::setStepsPerMm(const char* axis, double value)
{
    // The lookup only reads; the document itself is ours to change.
    auto* member = const_cast<rapidjson::Value*>(jsonLookup(document, {"axes", axis, "steps_per_mm"}));
    // Only an existing number is replaced; a missing axis or a non-number is left alone, so
    // nothing is ever added to the profile.
    if (member && member->IsNumber())
        member->SetDouble(value);
}

void MachineConfig::setStepsPerMmX(double value) { setStepsPerMm("X", value); }
void MachineConfig::setStepsPerMmY(double value) { setStepsPerMm("Y", value); }
void MachineConfig::setStepsPerMmZ(double value) { setStepsPerMm("Z", value); }

QStringList MachineConfig::lines(std::initializer_list<const char*> path) const
{
    return jsonStringList(document, path);
}

QStringList MachineConfig::startGCodeLines(const SlicingSettings* settings, int extruderUsage) const
{
    // A null settings pointer falls back to default SlicingSettings, so a sequence is built either
    // way.
    const SlicingSettings none;
    const SlicingSettings& s = settings ? *settings : none;
    QStringList result;
    // Blocks are appended in G-code order: begin, homing, optional compensation, start position,
    // heating, end of the start sequence.
    result << lines({"print_start_sequence", "begin_print", "ormak_begin"});
    result << lines({"print_start_sequence", "homing", "ormak_homing"});
    // Compensation lines are added only when the settings ask for auto levelling and the profile
    // enables it.
    if (s.autoLevel && jsonBool(document, {"print_start_sequence", "compensate", "docompensate"}))
        result << lines({"print_start_sequence", "compensate", "axisz"});

    QStringList position = lines({"print_start_sequence", "start_position", "ormak_start_position"});
    // Each #START_ placeholder gets the profile's coordinate in formatG's form.
    position = replaced(position, "#START_X",
                        formatG(jsonNumber(document, {"print_start_sequence", "start_position", "start_x"})));
    position = replaced(position, "#START_Y",
                        formatG(jsonNumber(document, {"print_start_sequence", "start_position", "start_y"})));
    position = replaced(position, "#START_Z",
                        formatG(jsonNumber(document, {"print_start_sequence", "start_position", "start_z"})));
    result << position;

    // A single tool heats to the first-layer temperature, while the dual block uses each
    // extruder's own temperature: the right one for tool 0, the left one for tool 1.
    const QString firstLayer = formatG(s.firstLayerTemperature);
    switch (chooseToolBlock(s, extruderUsage)) {
    case ToolBlock::Tool0:
        result << replaced(lines({"print_start_sequence", "heat_tools", "heat_0"}), "#TOOL_0_TEMP", firstLayer);
        break;
    case ToolBlock::Tool1:
        result << replaced(lines({"print_start_sequence", "heat_tools", "heat_1"}), "#TOOL_1_TEMP", firstLayer);
        break;
    case ToolBlock::BothTools: {
        QStringList both = lines({"print_start_sequence", "heat_tools", "dualstrusion"});
        both = replaced(both, "#TOOL_0_TEMP", QString::number(s.extruderTempRight));
        result << replaced(both, "#TOOL_1_TEMP", QString::number(s.extruderTempLeft));
        break;
    }
    case ToolBlock::Nothing:
        break;
    }

    result << lines({"print_start_sequence", "end_start_sequence", "ormak_end_start_sequence"});
    return result;
}

QStringList MachineConfig::endGCodeLines(const SlicingSettings* settings, int extruderUsage) const
{
    const SlicingSettings none;
    const SlicingSettings& s = settings ? *settings : none;
    QStringList result;
    result << lines({"print_end_sequence", "end_position", "ormak_end_position"});
    // The cooling block follows the same rule as the heating block, so a print that heated both
    // tools also cools both.
    switch (chooseToolBlock(s, extruderUsage)) {
    case ToolBlock::Tool0:
        result << lines({"print_end_sequence", "cool_tools", "cool_0"});
        break;
    case ToolBlock::Tool1:
        result << lines({"print_end_sequence", "cool_tools", "cool_1"});
        break;
    case ToolBlock::BothTools:
        result << lines({"print_end_sequence", "cool_tools", "dualstrusion"});
        break;
    case ToolBlock::Nothing:
        break;
    }
    result << lines({"print_end_sequence", "end_print", "ormak_end"});
    return result;
}

// Returns the written path, or an empty string, with a warning logged and error set when it is
// given.
QString MachineConfig::writeGpxIni(QString* error) const
{
    auto fail = [error](const QString& why) {
        qWarning().noquote() << "gpx.ini not written:" << why;
        if (error)
            *error = why;
        return QString();
    };
    const QString templatePath = gpxTemplateDirPath() + (dual ? "Dual.ini" : "Single.ini");
    const QString target = gpxDirPath() + "gpx.ini";
    // The template is read as the ini it becomes: a line that is no setting would be
    // dropped from it, so it is refused, naming the template, before anything is written.
    const bool haveTemplate = QFileInfo(templatePath).isFile();
    QByteArray templateText;
    if (haveTemplate) {
        QFile file(templatePath);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QCoreApplication::translate("MachineConfig", "the gpx template %1 could not be read: %2")
                            .arg(templatePath, file.errorString()));
        templateText = file.readAll();
        // Checked before anything is touched, so a bad template leaves the existing gpx.ini in
        // place.
        const int bad = firstLineThatIsNoSetting(templateText);
        if (bad > 0)
            return fail(
                QCoreApplication::translate("MachineConfig", "the gpx template %1 could not be read: line %2 is no setting")
                    .arg(templatePath)
                    .arg(bad));
    }
    // The old file goes first, so that without a template the new file holds only the values set
    // below and nothing stale.
    QFile::remove(target);
    if (!QDir().mkpath(gpxDirPath()))
        return fail(QCoreApplication::translate("MachineConfig", "the folder %1 could not be made").arg(gpxDirPath()));
    QString why;
    if (!haveTemplate)
        qWarning().noquote() << "gpx template missing, writing the machine values only:" << templatePath;
    else if (!writeFileAtomically(target, templateText, &why))
        return fail(why);

    // QSettings reads the template text just written and merges the machine values into it; a
    // template key with the same section and name is overwritten.
    QSettings ini(target, QSettings::IniFormat);
    ini.beginGroup("machine");
    ini.setValue("extruder_count", dual ? 2 : 1);
    ini.setValue("timeout", jsonInt32(document, {"find_axis_minimum_timeout"}));
    ini.endGroup();
    const char* const motionAxes[][2] = {{"x", "X"}, {"y", "Y"}, {"z", "Z"}};
    // Each motion axis gets its own section; for example, axis X's values go under [x].
    for (const auto& axis : motionAxes) {
        ini.beginGroup(axis[0]);
        ini.setValue("max_feedrate", jsonInt32(document, {"axes", axis[1], "max_feedrate"}));
        // steps_per_mm is stored as formatG text, while the feedrates and endstop are integers.
        ini.setValue("steps_per_mm", formatG(stepsPerMm(axis[1])));
        ini.setValue("home_feedrate", jsonInt32(document, {"axes", axis[1], "home_feedrate"}));
        ini.setValue("endstop", jsonInt32(document, {"axes", axis[1], "endstop"}));
        ini.endGroup();
    }
    const char* const extruderAxes[][2] = {{"a", "A"}, {"b", "B"}};
    for (const auto& axis : extruderAxes) {
        // B is the last entry, so leaving the loop here skips only its section on single-extruder
        // machines.
        if (axis[1][0] == 'B' && !dual)
            break;
        ini.beginGroup(axis[0]);
        ini.setValue("max_feedrate", jsonInt32(document, {"axes", axis[1], "max_feedrate"}));
        ini.setValue("steps_per_mm", formatG(stepsPerMm(axis[1])));
        ini.setValue("motor_steps", jsonInt32(document, {"axes", axis[1], "motor_steps"}));
        ini.endGroup();
    }
    ini.sync();
    // A file that is missing after sync counts as a failure too, even when the status is NoError.
    if (ini.status() != QSettings::NoError || !QFileInfo(target).isFile()) {
        // QSettings says only that it failed; opening the file tells why.
        QFile probe(target);
        // A failed open gives the system's reason, such as a permission error; if the file opens,
        // only the generic message is left.
        const QString why = probe.open(QIODevice::Append) ? QCoreApplication::translate("MachineConfig", "the write failed")
                                                           : probe.errorString();
        return fail(QStringLiteral("%1: %2").arg(target, why));
    }
    return target;
}

bool MachineConfig::saveJson(QString* error)
{
    auto fail = [error](const QString& why) {
        qWarning().noquote() << "machine profile not saved:" << why;
        if (error)
            *error = why;
        return false;
    };
    // The factory copy sits next to the profile, for example type.json.factorySet.
    const QString factoryCopy = profileFilePath + ".factorySet";
    // A profile that could not be read holds no values: writing them would replace
    // the file by an empty document.
    if (!document.IsObject())
        return fail(QCoreApplication::translate("MachineConfig", "%1: it could not be read").arg(profileFilePath));
    // The profile as installed is kept once, as a copy: the profile itself is only
    // ever replaced by a complete new file.
    QString why;
    // The copy is made only when none exists, so later saves never overwrite the copy of the
    // installed profile.
    if (!QFileInfo::exists(factoryCopy) && !copyFileAtomically(profileFilePath, factoryCopy, &why))
        return fail(why);
    if (!writePrettyJsonFile(profileFilePath, document, &why))
        return fail(why);
    return true;
}

bool MachineConfig::factoryReset()
{
    const QString factoryCopy = profileFilePath + ".factorySet";
    // Without a factory copy there is nothing to restore, and that counts as success.
    if (!QFileInfo::exists(factoryCopy))
        return true;
    // One rename replaces the profile atomically; there is never a moment without one.
    if (std::rename(QFile::encodeName(factoryCopy).constData(), QFile::encodeName(profileFilePath).constData())
        != 0) {
        qWarning().noquote() << "factory reset failed:" << profileFilePath << std::strerror(errno);
        return false;
    }
    // The rename consumed the copy, so the next saveJson makes a new one from the restored
    // profile. The file is reparsed into a fresh document and swapped in even when the parse
    // fails, as loadJson keeps whatever the parse gives.
    rapidjson::Document fresh;
    QString error;
    if (!parseJsonFile(profileFilePath, fresh, &error))
        qDebug().noquote() << "machine profile unreadable after reset:" << error;
    document.Swap(fresh);
    return true;
}
