#pragma once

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
// Channel numbers are 1 internal temperature, 2 humidity, 3 external thermistor 1,
// 4 external thermistor 2; any other number does nothing and getters then answer
// false, 0 or an empty string. The name and thermistor operations address the first
// external sensor for channel 1 or 3 and the second one for channel 2 or 4.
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

    // Kind selector of the offset and thermistor operations.
    enum BoxKind { BoxValue = 0, BoxMinimum = 1, BoxMaximum = 2 };

    void setDefaultButtonEnabled(bool enabled);
    void setUnitSelectionEnabled(bool enabled);

    void setMeasuredEnabled(int channel, bool enabled);
    bool isMeasuredEnabled(int channel) const;
    void setMeasuredChecked(int channel, bool checked);
    bool isMeasuredChecked(int channel) const;

    void setDisplayedEnabled(int channel, bool enabled);
    void setDisplayedChecked(int channel, bool checked);
    bool isDisplayedChecked(int channel) const;

    // Channels 1, 3 and 4 only (the humidity channel has no reference box).
    void setEqualizedEnabled(int channel, bool enabled);
    void setEqualizedChecked(int channel, bool checked);

    void setOffsetEnabled(int channel, bool enabled);
    void setOffsetBox(int channel, int kind, double value);
    double getOffset(int channel) const;

    // The ten widgets of the bar range and window rows.
    void setAnalogRangeEnabled(int channel, bool enabled);
    // The five widgets of the measurement range row.
    void setMeasRangeEnabled(int channel, bool enabled);

    void setAnalogMin(int channel, double value);
    void setAnalogMax(int channel, double value);
    void setAnalogLow(int channel, double value);
    void setAnalogHigh(int channel, double value);
    double getAnalogMin(int channel) const;
    double getAnalogMax(int channel) const;
    double getAnalogLow(int channel) const;
    double getAnalogHigh(int channel) const;
    void setAnalogMinLimits(int channel, double minimum, double maximum);
    void setAnalogMaxLimits(int channel, double minimum, double maximum);
    void setAnalogLowLimits(int channel, double minimum, double maximum);
    void setAnalogHighLimits(int channel, double minimum, double maximum);

    void setMeasRangeMinText(int channel, double value);
    void setMeasRangeMaxText(int channel, double value);

    // Unit texts of the temperature channels 1, 3 and 4 (0 °C, 1 °F, 2 K; others ignored).
    void setUnitLabels(int unit);

    void setExtNameEnabled(int channel, bool enabled);
    void setExtName(int channel, const QString &name);
    QString getExtName(int channel) const;

    // The R0, T0 and B boxes of an external channel (3 or 4).
    void setThermistorEnabled(int channel, bool enabled);
    void setThermR0(int channel, int kind, double value);
    void setThermT0(int channel, int kind, double value);
    void setThermBeta(int channel, int kind, double value);
    double getThermR0(int channel, int kind) const;
    double getThermT0(int channel, int kind) const;
    double getThermBeta(int channel, int kind) const;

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

    const ChannelWidgets *channelWidgets(int channel) const;
    const ExtSensorWidgets *extSensorWidgets(int channel) const;

    void setChannelBoxValue(int channel, ChannelBox box, double value);
    double channelBoxValue(int channel, ChannelBox box) const;
    void setChannelBoxLimits(int channel, ChannelBox box, double minimum, double maximum);
    void setExtSensorBox(int channel, ExtSensorBox box, int kind, double value);
    double extSensorBox(int channel, ExtSensorBox box, int kind) const;

    std::unique_ptr<Ui::SetupPanelClass> ui;
    std::array<ChannelWidgets, 4> m_channels{};
    std::array<ExtSensorWidgets, 2> m_extSensors{};
};
