/*
 * Edits the current machine type's Slic3r user ini through a table that ties each ini key to a
 * widget and a conversion. fill puts the user's or the default values into the widgets and records
 * each field's state, saveSettings writes back only fields whose state changed, and Slice3rConfig
 * keeps the ini text and saves it. When the config has a problem the constructor shows it,
 * disables OK and Reset and clears config, which every slot that touches the config checks first.
 */
#include "Slic3rSettings.h"

#include "MachineConfigRegistry.h"
#include "NumberFormat.h"
#include "Slice3rConfig.h"
#include "ui_Slic3rSettings.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <utility>

namespace {

// How a field's ini text maps to its widget: Decimal and Integer to spin boxes, Percent to an
// integer spin box with a "%" suffix in the ini, Flag to a check box as 1 or 0, Contact to a
// two-item combo box, and Text to a combo box.
enum class Conversion { Decimal, Integer, Percent, Text, Flag, Contact };

// widget is the object name looked up with findChild, so it must match the form exactly, and a
// field's conversion must match its widget's class, since the helpers below cast without checking.
struct Field {
    const char* key;
    const char* widget;
    Conversion conversion;
};

// Six basic fields, then the "Print" and "Filament&Printer" tabs.
const Field fields[] = {
    {"layer_height", "DSBLayerHeight", Conversion::Decimal},
    {"fill_density", "comboxInfillDensity", Conversion::Text},
    {"temperature", "DSBTemperature", Conversion::Integer},
    {"support_material", "checkBoxSupport", Conversion::Flag},
    {"infill_speed", "DSBSpeed", Conversion::Integer},
    {"cooling", "checkBoxCooling", Conversion::Flag},
    {"first_layer_height", "DSBFirstLayerHeight", Conversion::Decimal},
    {"first_layer_speed", "DSBFirstLayerSpeed", Conversion::Integer},
    {"first_layer_temperature", "DSBFisrtLayerTemperature", Conversion::Integer},
    {"first_layer_extrusion_width", "DSBFirstLayerWidth", Conversion::Percent},
    {"perimeter_speed", "DSBPerimetersSpeed", Conversion::Integer},
    {"travel_speed", "DSBTravelSpeed", Conversion::Integer},
    {"support_material_speed", "DSBSupportSpeed", Conversion::Integer},
    {"bridge_speed", "DSBBridgesSpeed", Conversion::Integer},
    {"raft_layers", "SBRaftLayers", Conversion::Integer},
    {"fill_pattern", "comboxFillPattern", Conversion::Text},
    {"skirts", "SBSkirtLoops", Conversion::Integer},
    {"brim_width", "DSBBrimWidth", Conversion::Decimal},
    {"support_material_threshold", "DSBOverhangThreshold", Conversion::Integer},
    {"support_material_spacing", "DSBPatternSpacing", Conversion::Decimal},
    {"support_material_pattern", "comboxSupportPattern", Conversion::Text},
    {"support_material_contact_distance", "comboxContactZDistance", Conversion::Contact},
    {"filament_diameter", "DSBFilamentDiameter", Conversion::Decimal},
    {"extrusion_multiplier", "DSBExtrusionMultiplier", Conversion::Decimal},
    {"disable_fan_first_layers", "DSBDisableFanForFirst", Conversion::Integer},
    {"infill_overlap", "DSBOverLap", Conversion::Percent},
    {"extrusion_width", "DSBExtrusionWidth", Conversion::Decimal},
    {"infill_extrusion_width", "DSBInfillExtrusionWidth", Conversion::Decimal},
    {"perimeter_extrusion_width", "DSBPerimetersExtrusionWidth", Conversion::Decimal},
    {"support_material_extrusion_width", "DSBSupportExtrusionWidth", Conversion::Decimal},
    {"nozzle_diameter", "DSBNozzleDiameter", Conversion::Decimal},
    {"z_offset", "DSBZOffset", Conversion::Decimal},
    {"retract_length", "DSBRetractlength", Conversion::Decimal},
    {"retract_speed", "DSBRestractSpeed", Conversion::Integer},
    {"retract_restart_extra", "DSBRestartExtraLength", Conversion::Decimal},
    {"retract_lift", "DSBLiftZ", Conversion::Decimal},
    {"xy_size_compensation", "DSBXYSizeCompensation", Conversion::Decimal},
    {"seam_position", "comboxSeamPostion", Conversion::Text},
};
// The first six rows of fields are the basic ones; saveSettings writes only these while the
// advanced frame is hidden.
const int basicCount = 6;

// Slic3r's values of the fixed lists, in item order: the item texts are translated,
// so the value never comes from the text (1.3.0 has no "line" pattern).
const QStringList fillPatternValues = {"rectilinear", "alignedrectilinear", "concentric", "honeycomb",
                                       "3dhoneycomb", "hilbertcurve", "archimedeanchords", "octagramspiral"};
// Each list's order must match its combo box's items, because the constructor pairs them by index.
const QStringList supportPatternValues = {"rectilinear", "rectilinear-grid", "honeycomb", "pillars"};
const QStringList seamPositionValues = {"random", "nearest", "aligned"};

// Accepts 0 to 100 with an optional fraction, spaces and "%": "35.5 %" matches and captures
// "35.5", while "100.5" and "101" do not match.
const QRegularExpression densityPattern(QStringLiteral("^\\s*(100(\\.0*)?|\\d{1,2}(\\.\\d*)?)\\s*%?\\s*$"));

// The field's state as text, to tell whether the user changed it.
QString stateOf(QWidget* widget, Conversion conversion)
{
    // Comparing these strings with those recorded by fill tells whether the user changed a field.
    switch (conversion) {
    case Conversion::Decimal:
        return formatG(static_cast<QDoubleSpinBox*>(widget)->value());
    case Conversion::Integer:
    case Conversion::Percent:
        // A Percent field compares its plain number, without the "%" that fieldValue adds.
        return QString::number(static_cast<QSpinBox*>(widget)->value());
    case Conversion::Flag:
        return static_cast<QCheckBox*>(widget)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case Conversion::Contact:
        return QString::number(static_cast<QComboBox*>(widget)->currentIndex());
    case Conversion::Text: {
        auto* box = static_cast<QComboBox*>(widget);
        // Fixed lists compare by index, and the editable density box compares by its text.
        return box->isEditable() ? box->currentText() : QString::number(box->currentIndex());
    }
    }
    return QString();
}

void setField(QWidget* widget, Conversion conversion, const QVariant& value)
{
    switch (conversion) {
    case Conversion::Decimal:
        static_cast<QDoubleSpinBox*>(widget)->setValue(value.toDouble());
        break;
    case Conversion::Integer:
        static_cast<QSpinBox*>(widget)->setValue(value.toInt());
        break;
    // Drops every "%" before parsing: "15%" gives 15, and text that does not parse gives 0.
    case Conversion::Percent: {
        bool ok = false;
        const int number = value.toString().remove(QLatin1Char('%')).toInt(&ok, 10);
        static_cast<QSpinBox*>(widget)->setValue(ok ? number : 0);
        break;
    }
    case Conversion::Flag:
        // Only the value 1 checks the box; any other value, or a missing key, leaves it unchecked.
        static_cast<QCheckBox*>(widget)->setChecked(value.toInt() == 1);
        break;
    case Conversion::Contact:
        // Any non-zero distance selects the second item; 0 or a missing key selects the first.
        static_cast<QComboBox*>(widget)->setCurrentIndex(value.toDouble() != 0 ? 1 : 0);
        break;
    case Conversion::Text: {
        auto* box = static_cast<QComboBox*>(widget);
        const QString text = value.toString();
        if (box->isEditable()) {
            box->setEditText(text);
            break;
        }
        // A value matching no item's data or text leaves the current selection as it is.
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemData(i).toString() == text || box->itemText(i) == text) {
                box->setCurrentIndex(i);
                break;
            }
        }
        break;
    }
    }
}

QVariant fieldValue(QWidget* widget, Conversion conversion)
{
    switch (conversion) {
    case Conversion::Decimal:
        return static_cast<QDoubleSpinBox*>(widget)->value();
    case Conversion::Integer:
        return static_cast<QSpinBox*>(widget)->value();
    case Conversion::Percent:
        // A spin box at 15 gives "15%".
        return QString::number(static_cast<QSpinBox*>(widget)->value()) + QLatin1Char('%');
    case Conversion::Flag:
        return static_cast<QCheckBox*>(widget)->isChecked() ? 1 : 0;
    case Conversion::Contact:
        // Writes 0 for the first item and 0.2 for any other, so a loaded distance such as 0.1
        // comes back as 0.2 once the user changes this field.
        return static_cast<QComboBox*>(widget)->currentIndex() == 0 ? 0.0 : 0.2;
    case Conversion::Text: {
        auto* box = static_cast<QComboBox*>(widget);
        if (!box->isEditable())
            return box->currentData().toString();
        const QRegularExpressionMatch match = densityPattern.match(box->currentText());
        // The text has matched densityPattern in on_buttonBox_accepted, so the capture holds a
        // number; it is formatted with formatG and "%" is appended.
        return formatG(match.captured(1).toDouble()) + QLatin1Char('%');
    }
    }
    return QVariant();
}

} // namespace

QStringList Slic3rSettings::fieldKeys()
{
    QStringList keys;
    for (const Field& field : fields)
        keys << QString::fromLatin1(field.key);
    return keys;
}

Slic3rSettings::Slic3rSettings(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Slic3rSettings)
{
    ui->setupUi(this);
    const std::pair<QComboBox*, QStringList> lists[] = {{ui->comboxFillPattern, fillPatternValues},
                                                        {ui->comboxSupportPattern, supportPatternValues},
                                                        {ui->comboxSeamPostion, seamPositionValues}};
    // Items beyond the shorter of the box and its value list get no data and would save as empty
    // text.
    for (const auto& [box, values] : lists) {
        for (int i = 0; i < box->count() && i < values.size(); ++i)
            box->setItemData(i, values.at(i));
    }
    // The validator keeps typed density text within densityPattern's form; on_buttonBox_accepted
    // checks the full text again.
    ui->comboxInfillDensity->setValidator(new QRegularExpressionValidator(densityPattern, this));
    ui->advSettingFrame->hide();
    adjustSize();

    machine = MachineConfigRegistry::instance()->current();
    config = Slice3rConfigRegistry::instance()->configFor(machine);
    const QString problem = slic3rConfigProblem(config);
    if (!problem.isEmpty()) {
        ui->labelProblem->setText(problem);
        ui->labelProblem->show();
        warningText = problem;
        // Reset and OK stay disabled, and config is cleared so the slots that need it return at
        // once.
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
        ui->btnReset->setEnabled(false);
        config = nullptr;
        adjustSize();
        return;
    }
    loadSettings();
}

Slic3rSettings::~Slic3rSettings()
{
    delete ui;
}

void Slic3rSettings::loadSettings()
{
    fill(false);
}

void Slic3rSettings::fill(bool fromDefault)
{
    // Cleared first, so a Reset followed by a plain fill leaves no default text from earlier.
    resetRaw.clear();
    for (const Field& field : fields) {
        const QString key = QString::fromLatin1(field.key);
        auto* widget = findChild<QWidget*>(QString::fromLatin1(field.widget));
        // A key missing from the ini gives an invalid QVariant, which each conversion in setField
        // turns into its empty or zero state.
        const QVariant value = fromDefault ? config->defaultValue(key) : config->userValue(key);
        setField(widget, field.conversion, value);
        // Recorded after setField, so it is the state the widget really shows, which can differ
        // from the ini text when a value matches no item.
        shown[key] = stateOf(widget, field.conversion);
        // A default equal to the user's current value needs no reset entry, because saving it
        // would change nothing.
        if (fromDefault && value != config->userValue(key))
            resetRaw[key] = value.toString();
    }
    // Must run after the values are set, because the enable rules read the check boxes.
    applyEnableRules();
}

void Slic3rSettings::applyEnableRules()
{
    on_checkBoxCooling_clicked();
    on_checkBoxSupport_clicked();
}

bool Slic3rSettings::saveSettings()
{
    // With the advanced frame hidden, only the basic fields are compared and written.
    const int count = advancedShown ? int(sizeof fields / sizeof fields[0]) : basicCount;
    for (int i = 0; i < count; ++i) {
        const Field& field = fields[i];
        const QString key = QString::fromLatin1(field.key);
        auto* widget = findChild<QWidget*>(QString::fromLatin1(field.widget));
        // A field the user changed wins over a default from Reset; an unchanged field after Reset
        // writes the default's raw text, so values that the widget cannot show exactly are kept.
        if (stateOf(widget, field.conversion) != shown.value(key))
            config->setUserValue(key, fieldValue(widget, field.conversion));
        else if (resetRaw.contains(key))
            config->setUserValue(key, resetRaw.value(key));
    }
    return config->save();
}

void Slic3rSettings::on_BtnAdvanceSetting_clicked()
{
    advancedShown = !advancedShown;
    ui->advSettingFrame->setVisible(advancedShown);
    adjustSize();
}

void Slic3rSettings::on_buttonBox_accepted()
{
    if (!config)
        return;
    // Checked before any save, so an invalid density writes nothing and keeps the dialog open.
    if (!densityPattern.match(ui->comboxInfillDensity->currentText()).hasMatch()) {
        warn(tr("The infill density must be a number from 0 to 100."));
        return;
    }
    if (!saveSettings()) {
        // The failure path also keeps the dialog open, so the user can retry.
        warn(tr("The Slic3r settings could not be saved to %1: %2").arg(config->userIniPath(), config->lastError()));
        return;
    }
    accept();
}

void Slic3rSettings::on_btnReset_clicked()
{
    if (config)
        fill(true);
}

// The disable-fan field only makes sense with cooling on; fill calls this too, so the rule holds
// after loading.
void Slic3rSettings::on_checkBoxCooling_clicked()
{
    ui->DSBDisableFanForFirst->setEnabled(ui->checkBoxCooling->isChecked());
}

void Slic3rSettings::on_checkBoxSupport_clicked()
{
    const bool on = ui->checkBoxSupport->isChecked();
    ui->DSBOverhangThreshold->setEnabled(on);
    ui->comboxContactZDistance->setEnabled(on);
    ui->comboxSupportPattern->setEnabled(on);
    ui->DSBPatternSpacing->setEnabled(on);
}

void Slic3rSettings::warn(const QString& text)
{
    warningText = text;
    QMessageBox::warning(this, tr("Slic3r Setting"), text);
}
