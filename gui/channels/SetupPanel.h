#pragma once

#include "measurement/ChannelTypes.h"

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace Ui {
class SetupPanelClass;
}

// The channel settings dialog ("Settings"). It holds no logic of its own: every user
// edit is forwarded as a signal named after its widget, and the owner reads and writes
// the widgets through the access operations below. Several channel settings exist only
// as the state of these widgets, so the dialog lives as long as its owner and keeps its
// state while hidden.
//
// Every operation of one channel takes the channel itself (SENSOR_CHANNEL). The name
// and thermistor operations exist for the two external sensors only and take
// CHANNEL_EXT_TEMPERATURE_1 or CHANNEL_EXT_TEMPERATURE_2; any other channel, like a
// value outside the enumeration, does nothing, and getters then answer false, 0 or an
// empty string. The offset and thermistor boxes are written and read by part
// (SetupBox: the value, its minimum or its maximum).
//
// Setters of values and limits block the widget's signals while they change it, so a
// programmatic change is never forwarded; check-state and enabling setters need no
// blocking because check boxes forward only user clicks.
class SetupPanel : public QDialog
{
    Q_OBJECT

public:
    // Title bar and system menu only (no context-help button); always a dialog window.
    explicit SetupPanel(QWidget *parent = nullptr,
                        Qt::WindowFlags flags = Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    ~SetupPanel() override;

    void setDefaultButtonEnabled(bool enabled);
    void setUnitSelectionEnabled(bool enabled);

    void setMeasuredEnabled(SENSOR_CHANNEL channel, bool enabled);
    bool isMeasuredEnabled(SENSOR_CHANNEL channel) const;
    void setMeasuredChecked(SENSOR_CHANNEL channel, bool checked);
    bool isMeasuredChecked(SENSOR_CHANNEL channel) const;

    void setDisplayedEnabled(SENSOR_CHANNEL channel, bool enabled);
    void setDisplayedChecked(SENSOR_CHANNEL channel, bool checked);
    bool isDisplayedChecked(SENSOR_CHANNEL channel) const;

    // Temperature channels only (the humidity channel has no reference box).
    void setEqualizedEnabled(SENSOR_CHANNEL channel, bool enabled);
    void setEqualizedChecked(SENSOR_CHANNEL channel, bool checked);

    void setOffsetEnabled(SENSOR_CHANNEL channel, bool enabled);
    void setOffsetBox(SENSOR_CHANNEL channel, SetupBox box, double value);
    double getOffset(SENSOR_CHANNEL channel) const;

    // The ten widgets of the bar range and window rows.
    void setAnalogRangeEnabled(SENSOR_CHANNEL channel, bool enabled);
    // The five widgets of the measurement range row.
    void setMeasRangeEnabled(SENSOR_CHANNEL channel, bool enabled);

    void setAnalogMin(SENSOR_CHANNEL channel, double value);
    void setAnalogMax(SENSOR_CHANNEL channel, double value);
    void setAnalogLow(SENSOR_CHANNEL channel, double value);
    void setAnalogHigh(SENSOR_CHANNEL channel, double value);
    double getAnalogMin(SENSOR_CHANNEL channel) const;
    double getAnalogMax(SENSOR_CHANNEL channel) const;
    double getAnalogLow(SENSOR_CHANNEL channel) const;
    double getAnalogHigh(SENSOR_CHANNEL channel) const;
    void setAnalogMinLimits(SENSOR_CHANNEL channel, double minimum, double maximum);
    void setAnalogMaxLimits(SENSOR_CHANNEL channel, double minimum, double maximum);
    void setAnalogLowLimits(SENSOR_CHANNEL channel, double minimum, double maximum);
    void setAnalogHighLimits(SENSOR_CHANNEL channel, double minimum, double maximum);

    void setMeasRangeMinText(SENSOR_CHANNEL channel, double value);
    void setMeasRangeMaxText(SENSOR_CHANNEL channel, double value);

    // Unit texts of the temperature channels (0 °C, 1 °F, 2 K; others ignored).
    void setUnitLabels(int unit);

    // The name and thermistor parameters of an external channel.
    void setExtNameEnabled(SENSOR_CHANNEL channel, bool enabled);
    void setExtName(SENSOR_CHANNEL channel, const QString &name);
    QString getExtName(SENSOR_CHANNEL channel) const;

    // The R0, T0 and B boxes of an external channel, enabled or not (a probe without
    // thermistors shows them disabled).
    void setThermistorEnabled(SENSOR_CHANNEL channel, bool enabled);
    void setThermR0(SENSOR_CHANNEL channel, SetupBox box, double value);
    void setThermT0(SENSOR_CHANNEL channel, SetupBox box, double value);
    void setThermBeta(SENSOR_CHANNEL channel, SetupBox box, double value);
    double getThermR0(SENSOR_CHANNEL channel, SetupBox box) const;
    double getThermT0(SENSOR_CHANNEL channel, SetupBox box) const;
    double getThermBeta(SENSOR_CHANNEL channel, SetupBox box) const;

    // Not blocked: a change of index is forwarded as temperatureUnitBox(int).
    void setTemperatureUnitIndex(int index);
    int getTemperatureUnitIndex() const;

signals:
    void settingsToDefaultPressed();
    void sensMeasuredCheckBox_1(bool checked);
    void sensMeasuredCheckBox_2(bool checked);
    void sensMeasuredCheckBox_3(bool checked);
    void sensMeasuredCheckBox_4(bool checked);
    void sensDisplayedCheckBox_1(bool checked);
    void sensDisplayedCheckBox_2(bool checked);
    void sensDisplayedCheckBox_3(bool checked);
    void sensDisplayedCheckBox_4(bool checked);
    void identifierExtTempName_1();
    void identifierExtTempName_2();
    void sensEqualizedCheckBox_1(bool checked);
    void sensEqualizedCheckBox_3(bool checked);
    void sensEqualizedCheckBox_4(bool checked);
    void sensOffsetBox_1(double value);
    void sensOffsetBox_2(double value);
    void sensOffsetBox_3(double value);
    void sensOffsetBox_4(double value);
    void analogMinBox_1(double value);
    void analogMinBox_2(double value);
    void analogMinBox_3(double value);
    void analogMinBox_4(double value);
    void analogMaxBox_1(double value);
    void analogMaxBox_2(double value);
    void analogMaxBox_3(double value);
    void analogMaxBox_4(double value);
    void analogLowBox_1(double value);
    void analogLowBox_2(double value);
    void analogLowBox_3(double value);
    void analogLowBox_4(double value);
    void analogHighBox_1(double value);
    void analogHighBox_2(double value);
    void analogHighBox_3(double value);
    void analogHighBox_4(double value);
    void sensThermR0_1(double value);
    void sensThermR0_2(double value);
    void sensThermT0_1(double value);
    void sensThermT0_2(double value);
    void sensThermBeta_1(double value);
    void sensThermBeta_2(double value);
    void temperatureUnitBox(int index);

public slots:
    // "OK": closes the dialog, which only hides it.
    void settingsOkPressed(bool checked);

private:
    // The widgets of one channel's group box.
    struct ChannelWidgets
    {
        QCheckBox *measured;
        QCheckBox *displayed;
        QCheckBox *equalized; // null for the humidity channel
        QLabel *offsetLabel;
        QDoubleSpinBox *offset;
        QDoubleSpinBox *analogMin;
        QDoubleSpinBox *analogMax;
        QDoubleSpinBox *analogLow;
        QDoubleSpinBox *analogHigh;
        QLabel *analogRangeTitle;
        QLabel *analogLimitsTitle;
        QLabel *measRangeTitle;
        QLabel *measMin;
        QLabel *measMax;
        std::array<QWidget *, 10> analogRangeRows; // bar range and window rows
        std::array<QWidget *, 5> measRangeRow;
    };
    // The name and thermistor widgets of one external sensor.
    struct ExtSensorWidgets
    {
        QLabel *nameLabel;
        QLineEdit *name;
        QDoubleSpinBox *r0;
        QDoubleSpinBox *t0;
        QDoubleSpinBox *beta;
    };
    using ChannelBox = QDoubleSpinBox *ChannelWidgets::*;
    using ExtSensorBox = QDoubleSpinBox *ExtSensorWidgets::*;

    void buildWidgetTables();
    void connectForwarding();

    const ChannelWidgets *channelWidgets(SENSOR_CHANNEL channel) const;
    const ExtSensorWidgets *extSensorWidgets(SENSOR_CHANNEL channel) const;

    void setChannelBoxValue(SENSOR_CHANNEL channel, ChannelBox box, double value);
    double channelBoxValue(SENSOR_CHANNEL channel, ChannelBox box) const;
    void setChannelBoxLimits(SENSOR_CHANNEL channel, ChannelBox box, double minimum, double maximum);
    void setExtSensorBox(SENSOR_CHANNEL channel, ExtSensorBox field, SetupBox box, double value);
    double extSensorBox(SENSOR_CHANNEL channel, ExtSensorBox field, SetupBox box) const;

    std::unique_ptr<Ui::SetupPanelClass> ui;
    std::array<ChannelWidgets, 4> m_channels{};
    std::array<ExtSensorWidgets, 2> m_extSensors{};
};
