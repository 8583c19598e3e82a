#include "channels/SetupPanel.h"

#include "channels/ChannelRules.h"
#include "ui_SetupPanel.h"

#include <QSignalBlocker>
#include <QToolTip>

namespace {

constexpr int ChannelCount = 4;
constexpr int ExtSensorCount = 2;

// Table index 0 … 3 of a channel, or -1 for a value outside the enumeration.
int channelIndex(SENSOR_CHANNEL channel)
{
    return isValidChannel(channel) ? channel - FIRST_CHANNEL : -1;
}

// Index 0 or 1 of an external channel's name and thermistor widgets, or -1.
int extSensorIndex(SENSOR_CHANNEL channel)
{
    return isExternalChannel(channel) ? externalIndex(channel) : -1;
}

// The unit text inside the brackets of the temperature labels, or empty for an unknown unit.
QString unitSymbol(int unit)
{
    switch (unit) {
    case 0:
        return QStringLiteral("°C");
    case 1:
        return QStringLiteral("°F");
    case 2:
        return QStringLiteral("K");
    default:
        return QString();
    }
}

// Writes the value, the minimum or the maximum of a box with the box's signals blocked.
void setBoxPart(QDoubleSpinBox *box, SetupBox part, double value)
{
    const QSignalBlocker blocker(box);
    switch (part) {
    case SetupBox::Value:
        box->setValue(value);
        break;
    case SetupBox::Minimum:
        box->setMinimum(value);
        break;
    case SetupBox::Maximum:
        box->setMaximum(value);
        break;
    }
}

double boxPart(const QDoubleSpinBox *box, SetupBox part)
{
    switch (part) {
    case SetupBox::Value:
        return box->value();
    case SetupBox::Minimum:
        return box->minimum();
    case SetupBox::Maximum:
        return box->maximum();
    }
    return 0.0;
}

// The per-channel widget <stem>_<n> of the form; a missing name means a broken form.
template <typename Widget>
Widget *formWidget(const QObject *form, const char *stem, int n)
{
    const QString name = QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(n);
    Widget *widget = form->findChild<Widget *>(name);
    if (!widget)
        qFatal("SetupPanel: the form has no widget %s", qPrintable(name));
    return widget;
}

QString measRangeText(double value)
{
    return QStringLiteral("%1").arg(value, 0, 'f', 2);
}

// A name edit takes no character the files cannot hold: what the user typed or pasted
// comes out again, the cursor stays where it was, and a tool tip says why.
void refuseUnacceptedNameCharacters(QLineEdit *edit, const QString &edited)
{
    if (ChannelRules::isAcceptedName(edited))
        return;
    const QString beforeCursor = ChannelRules::withoutRefusedCharacters(edited.left(edit->cursorPosition()));
    edit->setText(ChannelRules::withoutRefusedCharacters(edited));
    edit->setCursorPosition(beforeCursor.size());
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), ChannelRules::nameCharacterHint(), edit);
}

} // namespace

SetupPanel::SetupPanel(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::Dialog)
    , ui(std::make_unique<Ui::SetupPanelClass>())
{
    ui->setupUi(this);
    buildWidgetTables();
    connectForwarding();
}

SetupPanel::~SetupPanel() = default;

void SetupPanel::buildWidgetTables()
{
    const auto checkBox = [this](const char *stem, int n) { return formWidget<QCheckBox>(this, stem, n); };
    const auto label = [this](const char *stem, int n) { return formWidget<QLabel>(this, stem, n); };
    const auto spinBox = [this](const char *stem, int n) { return formWidget<QDoubleSpinBox>(this, stem, n); };

    for (SENSOR_CHANNEL channel : ALL_CHANNELS) {
        const int n = channel;
        ChannelWidgets &w = m_channels[channelIndex(channel)];
        w.measured = checkBox("sensMeasuredCheckBox", n);
        w.displayed = checkBox("sensDisplayedCheckBox", n);
        w.equalized = channel == CHANNEL_HUMIDITY ? nullptr : checkBox("sensEqualizedCheckBox", n);
        w.offsetLabel = label("sensOffsetLabel", n);
        w.offset = spinBox("sensOffsetBox", n);
        w.analogMin = spinBox("analogMinBox", n);
        w.analogMax = spinBox("analogMaxBox", n);
        w.analogLow = spinBox("analogLowBox", n);
        w.analogHigh = spinBox("analogHighBox", n);
        w.analogRangeTitle = label("analogLabelRange", n);
        w.analogLimitsTitle = label("analogLabelLimits", n);
        w.measRangeTitle = label("measLabelRange", n);
        w.measMin = label("measMinBox", n);
        w.measMax = label("measMaxBox", n);
        w.analogRangeRows = {w.analogRangeTitle, label("analogMinLabel", n), w.analogMin,
                             label("analogMaxLabel", n), w.analogMax,
                             w.analogLimitsTitle, label("analogLowLabel", n), w.analogLow,
                             label("analogHighLabel", n), w.analogHigh};
        // The maximum label of channel 1 carries a differently spelled name.
        QLabel *measMaxLabel = channel == CHANNEL_TEMPERATURE ? ui->measeMaxLabel_1 : label("measMaxLabel", n);
        w.measRangeRow = {w.measRangeTitle, label("measMinLabel", n), w.measMin, measMaxLabel,
                          w.measMax};
    }
    for (int e = 1; e <= ExtSensorCount; ++e) {
        ExtSensorWidgets &w = m_extSensors[e - 1];
        w.nameLabel = label("identifierExtTempLabel", e);
        w.name = formWidget<QLineEdit>(this, "identifierExtTempName", e);
        w.r0 = spinBox("r0Box", e);
        w.t0 = spinBox("t0Box", e);
        w.beta = spinBox("betaBox", e);
    }
}

void SetupPanel::connectForwarding()
{
    using BoolSignal = void (SetupPanel::*)(bool);
    using DoubleSignal = void (SetupPanel::*)(double);
    using VoidSignal = void (SetupPanel::*)();
    const auto spinChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);

    const std::array<BoolSignal, ChannelCount> measured = {
        &SetupPanel::sensMeasuredCheckBox_1, &SetupPanel::sensMeasuredCheckBox_2,
        &SetupPanel::sensMeasuredCheckBox_3, &SetupPanel::sensMeasuredCheckBox_4};
    const std::array<BoolSignal, ChannelCount> displayed = {
        &SetupPanel::sensDisplayedCheckBox_1, &SetupPanel::sensDisplayedCheckBox_2,
        &SetupPanel::sensDisplayedCheckBox_3, &SetupPanel::sensDisplayedCheckBox_4};
    const std::array<BoolSignal, ChannelCount> equalized = {
        &SetupPanel::sensEqualizedCheckBox_1, nullptr,
        &SetupPanel::sensEqualizedCheckBox_3, &SetupPanel::sensEqualizedCheckBox_4};
    const std::array<DoubleSignal, ChannelCount> offset = {
        &SetupPanel::sensOffsetBox_1, &SetupPanel::sensOffsetBox_2,
        &SetupPanel::sensOffsetBox_3, &SetupPanel::sensOffsetBox_4};
    const std::array<DoubleSignal, ChannelCount> analogMin = {
        &SetupPanel::analogMinBox_1, &SetupPanel::analogMinBox_2,
        &SetupPanel::analogMinBox_3, &SetupPanel::analogMinBox_4};
    const std::array<DoubleSignal, ChannelCount> analogMax = {
        &SetupPanel::analogMaxBox_1, &SetupPanel::analogMaxBox_2,
        &SetupPanel::analogMaxBox_3, &SetupPanel::analogMaxBox_4};
    const std::array<DoubleSignal, ChannelCount> analogLow = {
        &SetupPanel::analogLowBox_1, &SetupPanel::analogLowBox_2,
        &SetupPanel::analogLowBox_3, &SetupPanel::analogLowBox_4};
    const std::array<DoubleSignal, ChannelCount> analogHigh = {
        &SetupPanel::analogHighBox_1, &SetupPanel::analogHighBox_2,
        &SetupPanel::analogHighBox_3, &SetupPanel::analogHighBox_4};

    for (int i = 0; i < ChannelCount; ++i) {
        const ChannelWidgets &w = m_channels[i];
        connect(w.measured, &QCheckBox::clicked, this, measured[i]);
        connect(w.displayed, &QCheckBox::clicked, this, displayed[i]);
        if (w.equalized)
            connect(w.equalized, &QCheckBox::clicked, this, equalized[i]);
        connect(w.offset, spinChanged, this, offset[i]);
        connect(w.analogMin, spinChanged, this, analogMin[i]);
        connect(w.analogMax, spinChanged, this, analogMax[i]);
        connect(w.analogLow, spinChanged, this, analogLow[i]);
        connect(w.analogHigh, spinChanged, this, analogHigh[i]);
    }

    const std::array<VoidSignal, ExtSensorCount> name = {
        &SetupPanel::identifierExtTempName_1, &SetupPanel::identifierExtTempName_2};
    const std::array<DoubleSignal, ExtSensorCount> r0 = {&SetupPanel::sensThermR0_1,
                                                         &SetupPanel::sensThermR0_2};
    const std::array<DoubleSignal, ExtSensorCount> t0 = {&SetupPanel::sensThermT0_1,
                                                         &SetupPanel::sensThermT0_2};
    const std::array<DoubleSignal, ExtSensorCount> beta = {&SetupPanel::sensThermBeta_1,
                                                           &SetupPanel::sensThermBeta_2};
    for (int i = 0; i < ExtSensorCount; ++i) {
        const ExtSensorWidgets &w = m_extSensors[i];
        connect(w.name, &QLineEdit::editingFinished, this, name[i]);
        connect(w.name, &QLineEdit::textEdited, this,
                [edit = w.name](const QString &text) { refuseUnacceptedNameCharacters(edit, text); });
        connect(w.r0, spinChanged, this, r0[i]);
        connect(w.t0, spinChanged, this, t0[i]);
        connect(w.beta, spinChanged, this, beta[i]);
    }

    connect(ui->settingsDefaultButton, &QPushButton::clicked, this, &SetupPanel::settingsToDefaultPressed);
    connect(ui->temperatureUnitValue, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SetupPanel::temperatureUnitBox);
    connect(ui->settingsOkButton, &QPushButton::clicked, this, &SetupPanel::settingsOkPressed);
}

void SetupPanel::settingsOkPressed(bool /*checked*/)
{
    close();
}

const SetupPanel::ChannelWidgets *SetupPanel::channelWidgets(SENSOR_CHANNEL channel) const
{
    const int index = channelIndex(channel);
    return index < 0 ? nullptr : &m_channels[index];
}

const SetupPanel::ExtSensorWidgets *SetupPanel::extSensorWidgets(SENSOR_CHANNEL channel) const
{
    const int index = extSensorIndex(channel);
    return index < 0 ? nullptr : &m_extSensors[index];
}

void SetupPanel::setDefaultButtonEnabled(bool enabled)
{
    ui->settingsDefaultButton->setEnabled(enabled);
}

void SetupPanel::setUnitSelectionEnabled(bool enabled)
{
    ui->temperatureUnitLabel->setEnabled(enabled);
    ui->temperatureUnitValue->setEnabled(enabled);
}

void SetupPanel::setMeasuredEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        w->measured->setEnabled(enabled);
}

bool SetupPanel::isMeasuredEnabled(SENSOR_CHANNEL channel) const
{
    const ChannelWidgets *w = channelWidgets(channel);
    return w && w->measured->isEnabled();
}

void SetupPanel::setMeasuredChecked(SENSOR_CHANNEL channel, bool checked)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        w->measured->setChecked(checked);
}

bool SetupPanel::isMeasuredChecked(SENSOR_CHANNEL channel) const
{
    const ChannelWidgets *w = channelWidgets(channel);
    return w && w->measured->isChecked();
}

void SetupPanel::setDisplayedEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        w->displayed->setEnabled(enabled);
}

void SetupPanel::setDisplayedChecked(SENSOR_CHANNEL channel, bool checked)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        w->displayed->setChecked(checked);
}

bool SetupPanel::isDisplayedChecked(SENSOR_CHANNEL channel) const
{
    const ChannelWidgets *w = channelWidgets(channel);
    return w && w->displayed->isChecked();
}

void SetupPanel::setEqualizedEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    const ChannelWidgets *w = channelWidgets(channel);
    if (w && w->equalized)
        w->equalized->setEnabled(enabled);
}

void SetupPanel::setEqualizedChecked(SENSOR_CHANNEL channel, bool checked)
{
    const ChannelWidgets *w = channelWidgets(channel);
    if (w && w->equalized)
        w->equalized->setChecked(checked);
}

void SetupPanel::setOffsetEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (const ChannelWidgets *w = channelWidgets(channel)) {
        w->offset->setEnabled(enabled);
        w->offsetLabel->setEnabled(enabled);
    }
}

void SetupPanel::setOffsetBox(SENSOR_CHANNEL channel, SetupBox box, double value)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        setBoxPart(w->offset, box, value);
}

double SetupPanel::getOffset(SENSOR_CHANNEL channel) const
{
    return channelBoxValue(channel, &ChannelWidgets::offset);
}

void SetupPanel::setAnalogRangeEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (const ChannelWidgets *w = channelWidgets(channel)) {
        for (QWidget *widget : w->analogRangeRows)
            widget->setEnabled(enabled);
    }
}

void SetupPanel::setMeasRangeEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (const ChannelWidgets *w = channelWidgets(channel)) {
        for (QWidget *widget : w->measRangeRow)
            widget->setEnabled(enabled);
    }
}

void SetupPanel::setChannelBoxValue(SENSOR_CHANNEL channel, ChannelBox box, double value)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        setBoxPart(w->*box, SetupBox::Value, value);
}

double SetupPanel::channelBoxValue(SENSOR_CHANNEL channel, ChannelBox box) const
{
    const ChannelWidgets *w = channelWidgets(channel);
    return w ? (w->*box)->value() : 0.0;
}

void SetupPanel::setChannelBoxLimits(SENSOR_CHANNEL channel, ChannelBox box, double minimum, double maximum)
{
    if (const ChannelWidgets *w = channelWidgets(channel)) {
        const QSignalBlocker blocker(w->*box);
        (w->*box)->setRange(minimum, maximum);
    }
}

void SetupPanel::setAnalogMin(SENSOR_CHANNEL channel, double value)
{
    setChannelBoxValue(channel, &ChannelWidgets::analogMin, value);
}

void SetupPanel::setAnalogMax(SENSOR_CHANNEL channel, double value)
{
    setChannelBoxValue(channel, &ChannelWidgets::analogMax, value);
}

void SetupPanel::setAnalogLow(SENSOR_CHANNEL channel, double value)
{
    setChannelBoxValue(channel, &ChannelWidgets::analogLow, value);
}

void SetupPanel::setAnalogHigh(SENSOR_CHANNEL channel, double value)
{
    setChannelBoxValue(channel, &ChannelWidgets::analogHigh, value);
}

double SetupPanel::getAnalogMin(SENSOR_CHANNEL channel) const
{
    return channelBoxValue(channel, &ChannelWidgets::analogMin);
}

double SetupPanel::getAnalogMax(SENSOR_CHANNEL channel) const
{
    return channelBoxValue(channel, &ChannelWidgets::analogMax);
}

double SetupPanel::getAnalogLow(SENSOR_CHANNEL channel) const
{
    return channelBoxValue(channel, &ChannelWidgets::analogLow);
}

double SetupPanel::getAnalogHigh(SENSOR_CHANNEL channel) const
{
    return channelBoxValue(channel, &ChannelWidgets::analogHigh);
}

void SetupPanel::setAnalogMinLimits(SENSOR_CHANNEL channel, double minimum, double maximum)
{
    setChannelBoxLimits(channel, &ChannelWidgets::analogMin, minimum, maximum);
}

void SetupPanel::setAnalogMaxLimits(SENSOR_CHANNEL channel, double minimum, double maximum)
{
    setChannelBoxLimits(channel, &ChannelWidgets::analogMax, minimum, maximum);
}

void SetupPanel::setAnalogLowLimits(SENSOR_CHANNEL channel, double minimum, double maximum)
{
    setChannelBoxLimits(channel, &ChannelWidgets::analogLow, minimum, maximum);
}

void SetupPanel::setAnalogHighLimits(SENSOR_CHANNEL channel, double minimum, double maximum)
{
    setChannelBoxLimits(channel, &ChannelWidgets::analogHigh, minimum, maximum);
}

void SetupPanel::setMeasRangeMinText(SENSOR_CHANNEL channel, double value)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        w->measMin->setText(measRangeText(value));
}

void SetupPanel::setMeasRangeMaxText(SENSOR_CHANNEL channel, double value)
{
    if (const ChannelWidgets *w = channelWidgets(channel))
        w->measMax->setText(measRangeText(value));
}

void SetupPanel::setUnitLabels(int unit)
{
    const QString symbol = unitSymbol(unit);
    if (symbol.isEmpty())
        return;
    // The humidity channel keeps its "%" labels.
    for (SENSOR_CHANNEL channel : TEMPERATURE_CHANNELS) {
        const ChannelWidgets &w = m_channels[channelIndex(channel)];
        w.offsetLabel->setText(tr("Offset [%1]").arg(symbol));
        w.analogRangeTitle->setText(tr("Thermometer Bar Range [%1]").arg(symbol));
        w.analogLimitsTitle->setText(tr("Temperature Window [%1]").arg(symbol));
        w.measRangeTitle->setText(tr("Measurement Range [%1]").arg(symbol));
    }
}

void SetupPanel::setExtNameEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (const ExtSensorWidgets *w = extSensorWidgets(channel)) {
        w->nameLabel->setEnabled(enabled);
        w->name->setEnabled(enabled);
    }
}

void SetupPanel::setExtName(SENSOR_CHANNEL channel, const QString &name)
{
    // A programmatic setText never emits editingFinished, so nothing is forwarded.
    if (const ExtSensorWidgets *w = extSensorWidgets(channel))
        w->name->setText(name);
}

QString SetupPanel::getExtName(SENSOR_CHANNEL channel) const
{
    const ExtSensorWidgets *w = extSensorWidgets(channel);
    return w ? w->name->text() : QString();
}

void SetupPanel::setExtSensorBox(SENSOR_CHANNEL channel, ExtSensorBox field, SetupBox box, double value)
{
    if (const ExtSensorWidgets *w = extSensorWidgets(channel))
        setBoxPart(w->*field, box, value);
}

double SetupPanel::extSensorBox(SENSOR_CHANNEL channel, ExtSensorBox field, SetupBox box) const
{
    const ExtSensorWidgets *w = extSensorWidgets(channel);
    return w ? boxPart(w->*field, box) : 0.0;
}

void SetupPanel::setThermistorEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (const ExtSensorWidgets *w = extSensorWidgets(channel)) {
        for (QDoubleSpinBox *box : {w->r0, w->t0, w->beta})
            box->setEnabled(enabled);
    }
}

void SetupPanel::setThermR0(SENSOR_CHANNEL channel, SetupBox box, double value)
{
    setExtSensorBox(channel, &ExtSensorWidgets::r0, box, value);
}

void SetupPanel::setThermT0(SENSOR_CHANNEL channel, SetupBox box, double value)
{
    setExtSensorBox(channel, &ExtSensorWidgets::t0, box, value);
}

void SetupPanel::setThermBeta(SENSOR_CHANNEL channel, SetupBox box, double value)
{
    setExtSensorBox(channel, &ExtSensorWidgets::beta, box, value);
}

double SetupPanel::getThermR0(SENSOR_CHANNEL channel, SetupBox box) const
{
    return extSensorBox(channel, &ExtSensorWidgets::r0, box);
}

double SetupPanel::getThermT0(SENSOR_CHANNEL channel, SetupBox box) const
{
    return extSensorBox(channel, &ExtSensorWidgets::t0, box);
}

double SetupPanel::getThermBeta(SENSOR_CHANNEL channel, SetupBox box) const
{
    return extSensorBox(channel, &ExtSensorWidgets::beta, box);
}

void SetupPanel::setTemperatureUnitIndex(int index)
{
    // An index outside the three units would blank the box and forward -1 as a unit.
    if (index < 0 || index >= ui->temperatureUnitValue->count())
        return;
    ui->temperatureUnitValue->setCurrentIndex(index);
}

int SetupPanel::getTemperatureUnitIndex() const
{
    return ui->temperatureUnitValue->currentIndex();
}
