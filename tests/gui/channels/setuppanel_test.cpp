// The channel settings dialog: form, forwarding signals and access operations.
#include "channels/SetupPanel.h"

#include "channels/ChannelRules.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QToolTip>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Values that are no channel, as a cast from a bad number gives them (only values the
// enumeration can hold: 0 … 7; any other would be undefined behaviour before the call).
const SENSOR_CHANNEL InvalidChannels[] = {static_cast<SENSOR_CHANNEL>(0), static_cast<SENSOR_CHANNEL>(5),
                                          static_cast<SENSOR_CHANNEL>(7)};
const SetupBox AllBoxes[] = {SetupBox::Value, SetupBox::Minimum, SetupBox::Maximum};

// The named child widget of the dialog; a missing name fails the test.
template <typename Widget>
Widget *child(const SetupPanel &panel, const QString &name)
{
    Widget *widget = panel.findChild<Widget *>(name);
    if (!widget)
        throw std::runtime_error("no widget " + name.toStdString());
    return widget;
}

template <typename Widget>
Widget *child(const SetupPanel &panel, const char *stem, int n)
{
    return child<Widget>(panel, QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(n));
}

// Watches every signal the dialog declares itself.
class SignalRecorder
{
public:
    explicit SignalRecorder(SetupPanel &panel)
    {
        const QMetaObject *meta = panel.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies[method.methodSignature().toStdString()] = std::make_unique<QSignalSpy>(&panel, method);
        }
    }

    // Signature -> number of emissions, for every signal that fired.
    std::map<std::string, int> fired() const
    {
        std::map<std::string, int> result;
        for (const auto &[signature, spy] : m_spies) {
            if (!spy->isEmpty())
                result[signature] = spy->count();
        }
        return result;
    }

    QSignalSpy &spy(const std::string &signature) { return *m_spies.at(signature); }

private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;
};

// Everything the user can see of every named widget, to compare states.
std::map<std::string, std::string> snapshot(const SetupPanel &panel)
{
    std::map<std::string, std::string> state;
    for (const QWidget *w : panel.findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString s = QStringLiteral("enabled=%1").arg(w->isEnabled());
        if (auto *box = qobject_cast<const QDoubleSpinBox *>(w))
            s += QStringLiteral(" value=%1 min=%2 max=%3").arg(box->value()).arg(box->minimum()).arg(box->maximum());
        else if (auto *button = qobject_cast<const QAbstractButton *>(w))
            s += QStringLiteral(" checked=%1 text=%2").arg(button->isChecked()).arg(button->text());
        else if (auto *label = qobject_cast<const QLabel *>(w))
            s += QStringLiteral(" text=%1").arg(label->text());
        else if (auto *edit = qobject_cast<const QLineEdit *>(w))
            s += QStringLiteral(" text=%1").arg(edit->text());
        else if (auto *combo = qobject_cast<const QComboBox *>(w))
            s += QStringLiteral(" index=%1").arg(combo->currentIndex());
        state[w->objectName().toStdString()] = s.toStdString();
    }
    return state;
}

// Enables every widget of the external channels, which start disabled.
void enableExternalChannels(SetupPanel &panel)
{
    for (SENSOR_CHANNEL ch : EXTERNAL_CHANNELS) {
        panel.setDisplayedEnabled(ch, true);
        panel.setEqualizedEnabled(ch, true);
        panel.setOffsetEnabled(ch, true);
        panel.setAnalogRangeEnabled(ch, true);
        panel.setMeasRangeEnabled(ch, true);
        panel.setExtNameEnabled(ch, true);
    }
}

// Every name and thermistor operation that writes, for a channel that must not reach them.
void writeNameAndThermistor(SetupPanel &panel, SENSOR_CHANNEL ch)
{
    panel.setExtNameEnabled(ch, true);
    panel.setExtName(ch, QStringLiteral("x"));
    for (SetupBox kind : AllBoxes) {
        panel.setThermR0(ch, kind, 100);
        panel.setThermT0(ch, kind, 30);
        panel.setThermBeta(ch, kind, 4000);
    }
}

void expectNoNameOrThermistor(const SetupPanel &panel, SENSOR_CHANNEL ch)
{
    EXPECT_TRUE(panel.getExtName(ch).isNull());
    for (SetupBox kind : AllBoxes) {
        EXPECT_EQ(panel.getThermR0(ch, kind), 0.0);
        EXPECT_EQ(panel.getThermT0(ch, kind), 0.0);
        EXPECT_EQ(panel.getThermBeta(ch, kind), 0.0);
    }
}

void showAndActivate(SetupPanel &panel)
{
    panel.show();
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
}

} // namespace

TEST(SetupPanel, FormGeometryStyleLocaleAndWindowFlags)
{
    SetupPanel panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(panel.size(), QSize(416, 675));
    EXPECT_EQ(panel.styleSheet(), QStringLiteral("QGroupBox\n{\nborder-radius: 4px;\nborder: 1px solid;\n"
                                                 "border-color: gray;\npadding-top:10px;\n}"));
    EXPECT_EQ(panel.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(panel.font().kerning());

    const Qt::WindowFlags flags = panel.windowFlags();
    EXPECT_EQ(panel.windowType(), Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    QWidget owner;
    SetupPanel owned(&owner);
    EXPECT_EQ(owned.parentWidget(), &owner);
    EXPECT_TRUE(owned.isWindow());

    for (const char *name : {"settingsDefaultButton", "settingsOkButton"}) {
        auto *button = child<QPushButton>(panel, name);
        EXPECT_FALSE(button->autoDefault()) << name;
        EXPECT_FALSE(button->isDefault()) << name;
    }
    auto *unit = child<QComboBox>(panel, "temperatureUnitValue");
    ASSERT_EQ(unit->count(), 3);
    EXPECT_EQ(unit->itemText(0), QStringLiteral("°C"));
    EXPECT_EQ(unit->itemText(1), QStringLiteral("°F"));
    EXPECT_EQ(unit->itemText(2), QStringLiteral("K"));
    EXPECT_EQ(unit->currentIndex(), 0);
    for (int e : {1, 2})
        EXPECT_EQ(child<QLineEdit>(panel, "identifierExtTempName", e)->maxLength(), 25);
}

TEST(SetupPanel, TextsAndToolTipsOfTheForm)
{
    struct Row
    {
        QString name;
        QString text;
        QString toolTip; // null: not checked
    };
    const QString ref = QStringLiteral(
        "<html><head/><body><p>Check this Box to use this Sensor as Reference for all other Temperature "
        "Sensors.</p><p>The Offsets of the other Temperature Sensors are set so that they display the same "
        "Temperature Value in the Moment of Checking.</p></body></html>");
    const QString nameTip = QStringLiteral("Edit to Rename an External Temperature Sensor");
    std::vector<Row> rows = {
        {"temperatureUnitLabel", "Temperature Units", "Select °C, °F or K"},
        {"temperatureUnitValue", QString(), "Select °C, °F or K"},
        {"settingsDefaultButton", "Settings to Default", "Reset all Settings to Factory Defaults"},
        {"settingsOkButton", "OK", "Click \"OK\" to Close Panel"},
        {"sensMeasuredCheckBox_1", "Temperature Sensor", "Check this Box to enable the Internal Temperature Sensor"},
        {"sensMeasuredCheckBox_2", "Humidity Sensor", "Check this Box to enable the Internal Humidity Sensor"},
        {"sensMeasuredCheckBox_3", "External Thermistor 1", "Check this Box to enable the External Temperature Sensor 1"},
        {"sensMeasuredCheckBox_4", "External Thermistor 2", "Check this Box to enable the External Temperature Sensor 2"},
        {"sensOffsetLabel_1", "Offset [°C]", {}},
        {"sensOffsetLabel_2", "Offset [%]", {}},
        {"analogLabelRange_2", "Hygrometer Bar Range [%]", {}},
        {"analogLabelLimits_1", "Thermometer Window [°C]", {}},
        {"analogLabelLimits_2", "Humidity Window [%]", {}},
        {"measLabelRange_2", "Measurement Range [%]", {}},
        {"measeMaxLabel_1", "Max.", {}},
        {"identifierExtTempLabel_1", "Identifier", nameTip},
        {"identifierExtTempName_1", "Temperature external 1", nameTip},
        {"identifierExtTempLabel_2", "Identifier", nameTip},
        {"identifierExtTempName_2", "Temperature external 2", nameTip},
        {"widget_2_1", QString(), "Upper and Lower Limits of the Hygrometer Bar"},
    };
    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        const QString s = QString::number(n);
        rows.push_back({"sensDisplayedCheckBox_" + s, "Show Plot in Graph Tab", {}});
        if (n != 2) {
            rows.push_back({"sensEqualizedCheckBox_" + s, "Use this Sensor as Reference", ref});
            rows.push_back({"analogLabelRange_" + s, "Thermometer Bar Range [°C]", {}});
            rows.push_back({"measLabelRange_" + s, "Measurement Range [°C]", {}});
            rows.push_back({"widget_" + s + "_1", QString(), "Upper and Lower Limits of the Thermometer Bar"});
        }
        if (n >= 3) {
            rows.push_back({"sensOffsetLabel_" + s, "Offset [°C]", {}});
            rows.push_back({"analogLabelLimits_" + s, "Thermometer Window [°C]", {}});
            rows.push_back({"widget_" + s + "_4", QString(), "Edit these Values to Adopt a Custom Sensor"});
            rows.push_back({"measMaxLabel_" + s, "Max.", {}});
        }
        rows.push_back({"analogMinLabel_" + s, "Min.", {}});
        rows.push_back({"analogMaxLabel_" + s, "Max.", {}});
        rows.push_back({"analogLowLabel_" + s, "Low", {}});
        rows.push_back({"analogHighLabel_" + s, "High", {}});
        rows.push_back({"measMinLabel_" + s, "Min.", {}});
        rows.push_back({"measMinBox_" + s, "0.00", {}});
        rows.push_back({"measMaxBox_" + s, "100.00", {}});
        rows.push_back({"widget_" + s + "_3", QString(), "Physikal Range of the Sensor"});
    }
    for (int e : {1, 2}) {
        const QString s = QString::number(e);
        rows.push_back({"r0Label_" + s, "R0 [Ohm]", {}});
        rows.push_back({"t0Label_" + s, "T0 [°C]", {}});
        rows.push_back({"betaLabel_" + s, "B-Value [K]", {}});
    }

    SetupPanel panel;
    for (const Row &row : rows) {
        const QWidget *w = child<QWidget>(panel, row.name);
        if (!row.text.isNull()) {
            EXPECT_EQ(w->property("text").toString(), row.text) << row.name.toStdString();
        }
        if (!row.toolTip.isNull()) {
            EXPECT_EQ(w->toolTip(), row.toolTip) << row.name.toStdString();
        }
    }

    // The window rows explain the colour rule in rich text, each colour word bold in its colour.
    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        const QString window = child<QWidget>(panel, QStringLiteral("widget_%1_2").arg(n))->toolTip();
        EXPECT_TRUE(Qt::mightBeRichText(window)) << n;
        EXPECT_TRUE(window.contains(n == 2 ? "Color of the Hygrometer Bar" : "Color of the Thermometer Bar")) << n;
        for (const char *colour : {"color:#ff0000;\">Red<", "color:#00ff00;\">Green<", "color:#0000ff;\">Blue<"})
            EXPECT_TRUE(window.contains(QLatin1String(colour))) << n << colour;
        EXPECT_EQ(window.count(QLatin1String("font-weight:600")), 3) << n;
    }

    // Measured boxes and the unit label are bold, offset labels 10 point; the range values
    // are right-aligned sunken panels.
    EXPECT_TRUE(child<QLabel>(panel, "temperatureUnitLabel")->font().bold());
    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        EXPECT_TRUE(child<QCheckBox>(panel, "sensMeasuredCheckBox", n)->font().bold()) << n;
        EXPECT_EQ(child<QLabel>(panel, "sensOffsetLabel", n)->font().pointSize(), 10) << n;
        for (const char *stem : {"measMinBox", "measMaxBox"}) {
            const QLabel *value = child<QLabel>(panel, stem, n);
            EXPECT_EQ(value->frameShape(), QFrame::StyledPanel);
            EXPECT_EQ(value->frameShadow(), QFrame::Sunken);
            EXPECT_EQ(value->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        }
    }
}

TEST(SetupPanel, SpinBoxesAtConstruction)
{
    struct Row
    {
        const char *stem;
        std::vector<int> numbers;
        double minimum;
        double maximum;
        int decimals;
        double value;
    };
    const Row rows[] = {
        {"sensOffsetBox", {1, 3, 4}, -500, 500, 2, 0},
        {"sensOffsetBox", {2}, -10, 10, 2, 0},
        {"analogMinBox", {1, 2, 3, 4}, -999, 999, 2, 10},
        {"analogMaxBox", {1}, -999, 999, 2, 90},
        {"analogMaxBox", {2, 3, 4}, -99, 999, 2, 90},
        {"analogLowBox", {1, 3, 4}, -999, 999, 2, 0},
        {"analogLowBox", {2}, -999, 999, 2, 20},
        {"analogHighBox", {1}, -999, 999, 2, 100},
        {"analogHighBox", {2}, -99, 999, 2, 80},
        {"analogHighBox", {3, 4}, -99, 999, 2, 100},
        {"r0Box", {1, 2}, 50, 250000, 1, 20000},
        {"t0Box", {1, 2}, -50, 150, 1, 20},
        {"betaBox", {1, 2}, 1000, 10000, 1, 3000},
    };
    SetupPanel panel;
    int checked = 0;
    for (const Row &row : rows) {
        for (int n : row.numbers) {
            const QDoubleSpinBox *box = child<QDoubleSpinBox>(panel, row.stem, n);
            SCOPED_TRACE(box->objectName().toStdString());
            EXPECT_DOUBLE_EQ(box->minimum(), row.minimum);
            EXPECT_DOUBLE_EQ(box->maximum(), row.maximum);
            EXPECT_EQ(box->decimals(), row.decimals);
            EXPECT_DOUBLE_EQ(box->value(), row.value);
            EXPECT_DOUBLE_EQ(box->singleStep(), 1.0);
            EXPECT_EQ(box->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
            EXPECT_EQ(box->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
            EXPECT_FALSE(box->keyboardTracking());
            ++checked;
        }
    }
    // The table covers every spin box of the form.
    EXPECT_EQ(checked, panel.findChildren<QDoubleSpinBox *>().size());
    EXPECT_EQ(checked, 26);
}

TEST(SetupPanel, CheckStatesAndEnablingAtConstruction)
{
    SetupPanel panel;
    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        SCOPED_TRACE(n);
        const bool internal = n <= 2;
        EXPECT_EQ(panel.isMeasuredChecked(n), internal);
        EXPECT_EQ(panel.isDisplayedChecked(n), internal);
        EXPECT_TRUE(panel.isMeasuredEnabled(n));
        EXPECT_EQ(child<QCheckBox>(panel, "sensDisplayedCheckBox", n)->isEnabled(), internal);
        if (n != 2) {
            const QCheckBox *reference = child<QCheckBox>(panel, "sensEqualizedCheckBox", n);
            EXPECT_FALSE(reference->isChecked());
            EXPECT_EQ(reference->isEnabled(), internal);
        }
        std::vector<QString> dependent = {"sensOffsetLabel", "sensOffsetBox", "analogLabelRange", "analogMinLabel",
                                          "analogMinBox", "analogMaxLabel", "analogMaxBox", "analogLabelLimits",
                                          "analogLowLabel", "analogLowBox", "analogHighLabel", "analogHighBox",
                                          "measLabelRange", "measMinLabel", "measMinBox", "measMaxBox"};
        dependent.push_back(n == 1 ? "measeMaxLabel" : "measMaxLabel");
        for (const QString &stem : dependent)
            EXPECT_EQ(child<QWidget>(panel, QStringLiteral("%1_%2").arg(stem).arg(n))->isEnabled(), internal)
                << stem.toStdString();
    }
    for (int e : {1, 2}) {
        EXPECT_FALSE(child<QWidget>(panel, "identifierExtTempLabel", e)->isEnabled());
        EXPECT_FALSE(child<QWidget>(panel, "identifierExtTempName", e)->isEnabled());
        for (const char *stem : {"r0Label", "r0Box", "t0Label", "t0Box", "betaLabel", "betaBox"})
            EXPECT_TRUE(child<QWidget>(panel, stem, e)->isEnabled()) << stem << e;
    }
}

TEST(SetupPanel, KeyboardFocusOrder)
{
    std::vector<std::string> expected = {"temperatureUnitValue"};
    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        const std::string s = std::to_string(n);
        expected.push_back("sensMeasuredCheckBox_" + s);
        expected.push_back("sensDisplayedCheckBox_" + s);
        if (n >= 3)
            expected.push_back("identifierExtTempName_" + std::to_string(n - 2));
        if (n != 2)
            expected.push_back("sensEqualizedCheckBox_" + s);
        for (const char *stem : {"sensOffsetBox_", "analogMinBox_", "analogMaxBox_", "analogLowBox_", "analogHighBox_"})
            expected.push_back(stem + s);
        if (n >= 3) {
            for (const char *stem : {"r0Box_", "t0Box_", "betaBox_"})
                expected.push_back(stem + std::to_string(n - 2));
        }
    }
    expected.push_back("settingsDefaultButton");
    expected.push_back("settingsOkButton");

    // Walk the focus chain once round from the unit box and keep the widgets that take
    // focus by tab (their inner editors carry no object names).
    SetupPanel panel;
    QWidget *start = child<QWidget>(panel, "temperatureUnitValue");
    std::vector<std::string> chain;
    QWidget *w = start;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty()
            && !w->objectName().startsWith(QLatin1String("qt_")))
            chain.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
    } while (w != start);
    EXPECT_EQ(chain, expected);
}

// Each forwarding signal follows its own widget and no other.
TEST(SetupPanel, EveryUserEditIsForwardedOnceByItsOwnSignal)
{
    struct Row
    {
        std::string signal;
        std::function<QVariant(SetupPanel &)> edit; // performs the edit, answers the expected argument
    };
    const auto click = [](const char *stem, int n) {
        return [=](SetupPanel &p) {
            QCheckBox *box = child<QCheckBox>(p, stem, n);
            box->click();
            return QVariant(box->isChecked());
        };
    };
    const auto step = [](const char *stem, int n) {
        return [=](SetupPanel &p) {
            QDoubleSpinBox *box = child<QDoubleSpinBox>(p, stem, n);
            box->stepBy(1); // as the arrow button does
            return QVariant(box->value());
        };
    };
    std::vector<Row> rows = {
        {"settingsToDefaultPressed()",
         [](SetupPanel &p) { child<QPushButton>(p, "settingsDefaultButton")->click(); return QVariant(); }},
        {"temperatureUnitBox(int)",
         [](SetupPanel &p) { child<QComboBox>(p, "temperatureUnitValue")->setCurrentIndex(2); return QVariant(2); }},
    };
    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        const std::string s = std::to_string(n);
        rows.push_back({"sensMeasuredCheckBox_" + s + "(bool)", click("sensMeasuredCheckBox", n)});
        rows.push_back({"sensDisplayedCheckBox_" + s + "(bool)", click("sensDisplayedCheckBox", n)});
        if (n != 2)
            rows.push_back({"sensEqualizedCheckBox_" + s + "(bool)", click("sensEqualizedCheckBox", n)});
        rows.push_back({"sensOffsetBox_" + s + "(double)", step("sensOffsetBox", n)});
        rows.push_back({"analogMinBox_" + s + "(double)", step("analogMinBox", n)});
        rows.push_back({"analogMaxBox_" + s + "(double)", step("analogMaxBox", n)});
        rows.push_back({"analogLowBox_" + s + "(double)", step("analogLowBox", n)});
        rows.push_back({"analogHighBox_" + s + "(double)", step("analogHighBox", n)});
    }
    for (int e : {1, 2}) {
        const std::string s = std::to_string(e);
        rows.push_back({"identifierExtTempName_" + s + "()", [e](SetupPanel &p) {
                            QTest::keyClick(child<QLineEdit>(p, "identifierExtTempName", e), Qt::Key_Return);
                            return QVariant();
                        }});
        rows.push_back({"sensThermR0_" + s + "(double)", step("r0Box", e)});
        rows.push_back({"sensThermT0_" + s + "(double)", step("t0Box", e)});
        rows.push_back({"sensThermBeta_" + s + "(double)", step("betaBox", e)});
    }
    ASSERT_EQ(rows.size(), 41u);

    for (const Row &row : rows) {
        SCOPED_TRACE(row.signal);
        SetupPanel panel;
        enableExternalChannels(panel);
        SignalRecorder recorder(panel);
        const QVariant argument = row.edit(panel);
        EXPECT_EQ(recorder.fired(), (std::map<std::string, int>{{row.signal, 1}}));
        QSignalSpy &spy = recorder.spy(row.signal);
        if (argument.isValid() && spy.count() == 1) {
            ASSERT_EQ(spy.at(0).size(), 1);
            EXPECT_EQ(spy.at(0).at(0), argument);
        }
    }
}

TEST(SetupPanel, CheckBoxClickForwardsTheNewStateOnceAndProgrammaticStatesNothing)
{
    SetupPanel panel;
    enableExternalChannels(panel);
    showAndActivate(panel);
    SignalRecorder recorder(panel);

    QCheckBox *measured3 = child<QCheckBox>(panel, "sensMeasuredCheckBox_3");
    QTest::mouseClick(measured3, Qt::LeftButton);
    EXPECT_EQ(recorder.fired(), (std::map<std::string, int>{{"sensMeasuredCheckBox_3(bool)", 1}}));
    EXPECT_EQ(recorder.spy("sensMeasuredCheckBox_3(bool)").at(0).at(0), QVariant(true));
    EXPECT_TRUE(panel.isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));

    // Programmatic check states, for every channel, run nothing.
    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        panel.setMeasuredChecked(n, !panel.isMeasuredChecked(n));
        panel.setDisplayedChecked(n, !panel.isDisplayedChecked(n));
        panel.setEqualizedChecked(n, true);
    }
    EXPECT_EQ(recorder.fired(), (std::map<std::string, int>{{"sensMeasuredCheckBox_3(bool)", 1}}));
    EXPECT_FALSE(panel.isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(child<QCheckBox>(panel, "sensEqualizedCheckBox_4")->isChecked());
}

TEST(SetupPanel, ProgrammaticValuesAndLimitsAreNeverForwarded)
{
    SetupPanel panel;
    enableExternalChannels(panel);
    SignalRecorder recorder(panel);

    for (SENSOR_CHANNEL n : ALL_CHANNELS) {
        SCOPED_TRACE(n);
        panel.setOffsetBox(n, SetupBox::Minimum, -20);
        panel.setOffsetBox(n, SetupBox::Maximum, 20);
        panel.setOffsetBox(n, SetupBox::Value, 1.25 * n);
        EXPECT_DOUBLE_EQ(panel.getOffset(n), 1.25 * n);
        // A limit that pushes the value along is not forwarded either.
        panel.setOffsetBox(n, SetupBox::Maximum, 1);
        EXPECT_DOUBLE_EQ(panel.getOffset(n), 1);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(panel, "sensOffsetBox", n)->minimum(), -20);

        panel.setAnalogMinLimits(n, -40, 40);
        panel.setAnalogMaxLimits(n, 41, 140);
        panel.setAnalogLowLimits(n, 20, 30);   // value 0, 10 or 20 is pushed to 20
        panel.setAnalogHighLimits(n, 31, 90);  // value 80 or 100 is pushed into the range
        panel.setAnalogMin(n, -5.5);
        panel.setAnalogMax(n, 120.25);
        EXPECT_DOUBLE_EQ(panel.getAnalogMin(n), -5.5);
        EXPECT_DOUBLE_EQ(panel.getAnalogMax(n), 120.25);
        EXPECT_DOUBLE_EQ(panel.getAnalogLow(n), 20);
        EXPECT_LE(panel.getAnalogHigh(n), 90);
        panel.setAnalogLow(n, 25);
        panel.setAnalogHigh(n, 60);
        EXPECT_DOUBLE_EQ(panel.getAnalogLow(n), 25);
        EXPECT_DOUBLE_EQ(panel.getAnalogHigh(n), 60);
        const QDoubleSpinBox *high = child<QDoubleSpinBox>(panel, "analogHighBox", n);
        EXPECT_DOUBLE_EQ(high->minimum(), 31);
        EXPECT_DOUBLE_EQ(high->maximum(), 90);
    }
    for (SENSOR_CHANNEL ch : EXTERNAL_CHANNELS) {
        panel.setThermR0(ch, SetupBox::Maximum, 300000);
        panel.setThermR0(ch, SetupBox::Value, 1000);
        panel.setThermT0(ch, SetupBox::Minimum, 30); // pushes 20 to 30
        panel.setThermBeta(ch, SetupBox::Value, 3950.5);
        panel.setExtName(ch, QStringLiteral("Outside"));
    }
    panel.setMeasRangeMinText(CHANNEL_TEMPERATURE, -40);
    panel.setUnitLabels(CHANNEL_TEMPERATURE);
    EXPECT_TRUE(recorder.fired().empty()) << recorder.fired().size() << " signals fired";
    EXPECT_DOUBLE_EQ(panel.getThermT0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 30);
    EXPECT_DOUBLE_EQ(panel.getThermBeta(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 3950.5);
}

TEST(SetupPanel, UnitIndexForwardsOnlyARealChange)
{
    SetupPanel panel;
    SignalRecorder recorder(panel);
    panel.setTemperatureUnitIndex(0); // already selected
    EXPECT_TRUE(recorder.fired().empty());

    panel.setTemperatureUnitIndex(CHANNEL_TEMPERATURE);
    EXPECT_EQ(recorder.fired(), (std::map<std::string, int>{{"temperatureUnitBox(int)", 1}}));
    EXPECT_EQ(recorder.spy("temperatureUnitBox(int)").at(0).at(0), QVariant(1));
    EXPECT_EQ(panel.getTemperatureUnitIndex(), 1);

    panel.setTemperatureUnitIndex(CHANNEL_TEMPERATURE);
    EXPECT_EQ(recorder.spy("temperatureUnitBox(int)").count(), 1);

    // An index that names no unit leaves the selection alone instead of forwarding -1.
    for (int index : {-1, 3, 17})
        panel.setTemperatureUnitIndex(index);
    EXPECT_EQ(panel.getTemperatureUnitIndex(), 1);
    EXPECT_EQ(recorder.spy("temperatureUnitBox(int)").count(), 1);
}

TEST(SetupPanel, TypedValueIsForwardedOnceWhenEditingEnds)
{
    SetupPanel panel;
    showAndActivate(panel);
    SignalRecorder recorder(panel);
    QDoubleSpinBox *offset = child<QDoubleSpinBox>(panel, "sensOffsetBox_1");
    offset->setFocus();
    offset->selectAll();
    QTest::keyClicks(offset, QStringLiteral("12.5"));
    EXPECT_TRUE(recorder.fired().empty()) << "forwarded while typing";

    // Return ends the editing; it must not press a dialog button.
    QTest::keyClick(offset, Qt::Key_Return);
    EXPECT_EQ(recorder.fired(), (std::map<std::string, int>{{"sensOffsetBox_1(double)", 1}}));
    EXPECT_EQ(recorder.spy("sensOffsetBox_1(double)").at(0).at(0), QVariant(12.5));
    EXPECT_TRUE(panel.isVisible());

    // Leaving the box ends the editing too.
    QDoubleSpinBox *low = child<QDoubleSpinBox>(panel, "analogLowBox_1");
    low->setFocus();
    low->selectAll();
    QTest::keyClicks(low, QStringLiteral("7"));
    EXPECT_EQ(recorder.spy("analogLowBox_1(double)").count(), 0);
    child<QDoubleSpinBox>(panel, "analogHighBox_1")->setFocus();
    EXPECT_EQ(recorder.spy("analogLowBox_1(double)").count(), 1);
    EXPECT_DOUBLE_EQ(panel.getAnalogLow(CHANNEL_TEMPERATURE), 7);

    // Arrow keys forward every step.
    QTest::keyClick(offset, Qt::Key_Up);
    QTest::keyClick(offset, Qt::Key_Up);
    EXPECT_EQ(recorder.spy("sensOffsetBox_1(double)").count(), 3);
    EXPECT_DOUBLE_EQ(panel.getOffset(CHANNEL_TEMPERATURE), 14.5);
}

TEST(SetupPanel, TypedValueBelowTheMinimumIsCorrectedToTheMinimum)
{
    SetupPanel panel;
    showAndActivate(panel);
    SignalRecorder recorder(panel);
    QDoubleSpinBox *r0 = child<QDoubleSpinBox>(panel, "r0Box_1");
    r0->setFocus();
    r0->selectAll();
    QTest::keyClicks(r0, QStringLiteral("3"));
    QTest::keyClick(r0, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(panel.getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 50);
    EXPECT_EQ(recorder.fired(), (std::map<std::string, int>{{"sensThermR0_1(double)", 1}}));
    EXPECT_EQ(recorder.spy("sensThermR0_1(double)").at(0).at(0), QVariant(50.0));
}

TEST(SetupPanel, NameAndThermistorOperationsReachTheirExternalSensorOnly)
{
    struct Row
    {
        SENSOR_CHANNEL channel;
        int sensor;
    };
    for (const Row row : {Row{CHANNEL_EXT_TEMPERATURE_1, 1}, Row{CHANNEL_EXT_TEMPERATURE_2, 2}}) {
        SCOPED_TRACE(row.channel);
        SetupPanel panel;
        const int other = 3 - row.sensor;
        const auto untouched = [&] {
            auto state = snapshot(panel);
            std::map<std::string, std::string> result;
            for (const auto &[name, value] : state) {
                if (name.size() > 2 && name.compare(name.size() - 2, 2, "_" + std::to_string(other)) == 0
                    && (name.find("Box_") != std::string::npos || name.find("ExtTemp") != std::string::npos))
                    result[name] = value;
            }
            return result;
        };
        const auto before = untouched();

        panel.setExtNameEnabled(row.channel, true);
        panel.setExtName(row.channel, QStringLiteral("Probe %1").arg(row.channel));
        EXPECT_TRUE(child<QLineEdit>(panel, "identifierExtTempName", row.sensor)->isEnabled());
        EXPECT_TRUE(child<QLabel>(panel, "identifierExtTempLabel", row.sensor)->isEnabled());
        EXPECT_EQ(child<QLineEdit>(panel, "identifierExtTempName", row.sensor)->text(),
                  QStringLiteral("Probe %1").arg(row.channel));
        EXPECT_EQ(panel.getExtName(row.channel), QStringLiteral("Probe %1").arg(row.channel));

        using Setter = void (SetupPanel::*)(SENSOR_CHANNEL, SetupBox, double);
        using Getter = double (SetupPanel::*)(SENSOR_CHANNEL, SetupBox) const;
        const struct
        {
            const char *stem;
            Setter set;
            Getter get;
            double minimum, maximum, value;
        } boxes[] = {{"r0Box", &SetupPanel::setThermR0, &SetupPanel::getThermR0, 100, 90000, 10000},
                     {"t0Box", &SetupPanel::setThermT0, &SetupPanel::getThermT0, -10, 60, 25},
                     {"betaBox", &SetupPanel::setThermBeta, &SetupPanel::getThermBeta, 2000, 5000, 3977}};
        for (const auto &b : boxes) {
            (panel.*b.set)(row.channel, SetupBox::Minimum, b.minimum);
            (panel.*b.set)(row.channel, SetupBox::Maximum, b.maximum);
            (panel.*b.set)(row.channel, SetupBox::Value, b.value);
            const QDoubleSpinBox *box = child<QDoubleSpinBox>(panel, b.stem, row.sensor);
            EXPECT_DOUBLE_EQ(box->minimum(), b.minimum) << b.stem;
            EXPECT_DOUBLE_EQ(box->maximum(), b.maximum) << b.stem;
            EXPECT_DOUBLE_EQ(box->value(), b.value) << b.stem;
            EXPECT_DOUBLE_EQ((panel.*b.get)(row.channel, SetupBox::Value), b.value) << b.stem;
            EXPECT_DOUBLE_EQ((panel.*b.get)(row.channel, SetupBox::Minimum), b.minimum) << b.stem;
            EXPECT_DOUBLE_EQ((panel.*b.get)(row.channel, SetupBox::Maximum), b.maximum) << b.stem;
            // The internal channels have no thermistor: they read nothing.
            for (SENSOR_CHANNEL internal : {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY}) {
                for (SetupBox part : AllBoxes)
                    EXPECT_EQ((panel.*b.get)(internal, part), 0.0) << b.stem;
            }
        }
        EXPECT_EQ(untouched(), before) << "the other external sensor changed";
    }
}

// Names are typed into the name boxes: characters the files cannot hold (beyond
// Latin-1, control characters) are refused with a hint, typed or pasted.
TEST(SetupPanel, NameBoxesRefuseCharactersBeyondLatin1WithAHint)
{
    SetupPanel panel;
    panel.show();
    for (SENSOR_CHANNEL channel : EXTERNAL_CHANNELS) {
        const int sensor = externalIndex(channel) + 1;
        SCOPED_TRACE(sensor);
        panel.setExtNameEnabled(channel, true);
        QLineEdit *edit = child<QLineEdit>(panel, "identifierExtTempName", sensor);
        edit->clear();
        // A tip still shown goes after its short delay.
        QToolTip::hideText();
        for (int waited = 0; QToolTip::isVisible() && waited < 3000; waited += 20)
            QTest::qWait(20);
        const auto type = [edit](const QString &text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QApplication::sendEvent(edit, &press);
        };
        for (const QString &c :
             {QStringLiteral("G"), QStringLiteral("\u00E4"), QStringLiteral("r"), QStringLiteral("\u00B0")})
            type(c);
        EXPECT_FALSE(QToolTip::isVisible());
        type(QStringLiteral("\u20AC")); // the euro sign lies beyond Latin-1
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), ChannelRules::nameCharacterHint());
        type(QStringLiteral("n"));
        type(QStringLiteral("\u03A9")); // Omega
        EXPECT_EQ(edit->text(), QString::fromUtf8("G\u00E4r\u00B0n"));
        EXPECT_EQ(QToolTip::text(), ChannelRules::nameCharacterHint());
        // In the middle, pasted with other characters: the accepted ones stay.
        edit->setCursorPosition(2);
        QApplication::clipboard()->setText(QString::fromUtf8("\u6C34x\ty"));
        edit->paste();
        EXPECT_EQ(edit->text(), QString::fromUtf8("G\u00E4xyr\u00B0n"));
        EXPECT_EQ(edit->cursorPosition(), 4);
        EXPECT_EQ(panel.getExtName(channel), edit->text());
    }
}

TEST(SetupPanelRules, NameCharactersAreThePrintableLatin1Ones)
{
    for (ushort u = 0; u < 0x300; ++u) {
        const bool expected = (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF);
        EXPECT_EQ(ChannelRules::isNameCharacter(QChar(u)), expected) << u;
    }
    EXPECT_FALSE(ChannelRules::isNameCharacter(QChar(0x20AC)));
    EXPECT_TRUE(ChannelRules::isAcceptedName(QString()));
    EXPECT_TRUE(ChannelRules::isAcceptedName(QString::fromUtf8("Caf\u00E9 \u00B0C; 25%")));
    EXPECT_FALSE(ChannelRules::isAcceptedName(QString::fromUtf8("5 \u2126")));
    EXPECT_EQ(ChannelRules::withoutRefusedCharacters(QString::fromUtf8("\u2126a\tb\u00E9\u0080")),
              QString::fromUtf8("ab\u00E9"));
    EXPECT_FALSE(ChannelRules::nameCharacterHint().isEmpty());
}

TEST(SetupPanel, ChannelsOutsideTheEnumerationDoNothing)
{
    SetupPanel panel;
    SignalRecorder recorder(panel);
    const auto before = snapshot(panel);
    for (SENSOR_CHANNEL ch : InvalidChannels) {
        SCOPED_TRACE(ch);
        panel.setMeasuredEnabled(ch, false);
        panel.setMeasuredChecked(ch, false);
        panel.setDisplayedEnabled(ch, false);
        panel.setDisplayedChecked(ch, false);
        panel.setEqualizedEnabled(ch, false);
        panel.setEqualizedChecked(ch, true);
        panel.setOffsetEnabled(ch, false);
        for (SetupBox kind : AllBoxes)
            panel.setOffsetBox(ch, kind, 3);
        panel.setAnalogRangeEnabled(ch, false);
        panel.setMeasRangeEnabled(ch, false);
        panel.setAnalogMin(ch, 1);
        panel.setAnalogMax(ch, 2);
        panel.setAnalogLow(ch, 3);
        panel.setAnalogHigh(ch, 4);
        panel.setAnalogMinLimits(ch, 1, 2);
        panel.setAnalogMaxLimits(ch, 1, 2);
        panel.setAnalogLowLimits(ch, 1, 2);
        panel.setAnalogHighLimits(ch, 1, 2);
        panel.setMeasRangeMinText(ch, 1);
        panel.setMeasRangeMaxText(ch, 2);
        writeNameAndThermistor(panel, ch);

        EXPECT_FALSE(panel.isMeasuredEnabled(ch));
        EXPECT_FALSE(panel.isMeasuredChecked(ch));
        EXPECT_FALSE(panel.isDisplayedChecked(ch));
        EXPECT_EQ(panel.getOffset(ch), 0.0);
        EXPECT_EQ(panel.getAnalogMin(ch), 0.0);
        EXPECT_EQ(panel.getAnalogMax(ch), 0.0);
        EXPECT_EQ(panel.getAnalogLow(ch), 0.0);
        EXPECT_EQ(panel.getAnalogHigh(ch), 0.0);
        expectNoNameOrThermistor(panel, ch);
    }
    // The humidity channel has no reference box.
    panel.setEqualizedEnabled(CHANNEL_HUMIDITY, true);
    panel.setEqualizedChecked(CHANNEL_HUMIDITY, true);
    EXPECT_EQ(snapshot(panel), before);
    EXPECT_TRUE(recorder.fired().empty());
}

// The name and thermistor widgets belong to the external channels: the internal ones
// reach none of them.
TEST(SetupPanel, InternalChannelsHaveNoNameOrThermistor)
{
    SetupPanel panel;
    SignalRecorder recorder(panel);
    const auto before = snapshot(panel);
    for (SENSOR_CHANNEL ch : {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY}) {
        SCOPED_TRACE(ch);
        writeNameAndThermistor(panel, ch);
        expectNoNameOrThermistor(panel, ch);
    }
    EXPECT_EQ(snapshot(panel), before);
    EXPECT_TRUE(recorder.fired().empty());
}

TEST(SetupPanel, EnablingOperationsReachTheirWidgets)
{
    SetupPanel panel;
    panel.setAnalogRangeEnabled(CHANNEL_EXT_TEMPERATURE_1, true);
    panel.setMeasRangeEnabled(CHANNEL_EXT_TEMPERATURE_2, true);
    panel.setOffsetEnabled(CHANNEL_EXT_TEMPERATURE_2, true);
    panel.setDisplayedEnabled(CHANNEL_EXT_TEMPERATURE_1, true);
    panel.setEqualizedEnabled(CHANNEL_EXT_TEMPERATURE_2, true);
    panel.setMeasuredEnabled(CHANNEL_HUMIDITY, false);
    panel.setDefaultButtonEnabled(false);
    panel.setUnitSelectionEnabled(false);

    for (const char *stem : {"analogLabelRange", "analogMinLabel", "analogMinBox", "analogMaxLabel", "analogMaxBox",
                             "analogLabelLimits", "analogLowLabel", "analogLowBox", "analogHighLabel",
                             "analogHighBox"}) {
        EXPECT_TRUE(child<QWidget>(panel, stem, 3)->isEnabled()) << stem;
        EXPECT_FALSE(child<QWidget>(panel, stem, 4)->isEnabled()) << stem;
    }
    for (const char *stem : {"measLabelRange", "measMinLabel", "measMinBox", "measMaxLabel", "measMaxBox"}) {
        EXPECT_TRUE(child<QWidget>(panel, stem, 4)->isEnabled()) << stem;
        EXPECT_FALSE(child<QWidget>(panel, stem, 3)->isEnabled()) << stem;
    }
    EXPECT_TRUE(child<QWidget>(panel, "sensOffsetBox_4")->isEnabled());
    EXPECT_TRUE(child<QWidget>(panel, "sensOffsetLabel_4")->isEnabled());
    EXPECT_TRUE(child<QWidget>(panel, "sensDisplayedCheckBox_3")->isEnabled());
    EXPECT_TRUE(child<QWidget>(panel, "sensEqualizedCheckBox_4")->isEnabled());
    EXPECT_FALSE(panel.isMeasuredEnabled(CHANNEL_HUMIDITY));
    EXPECT_FALSE(child<QWidget>(panel, "settingsDefaultButton")->isEnabled());
    EXPECT_FALSE(child<QWidget>(panel, "temperatureUnitLabel")->isEnabled());
    EXPECT_FALSE(child<QWidget>(panel, "temperatureUnitValue")->isEnabled());

    // Channel 1's measurement range row includes its differently named maximum label.
    panel.setMeasRangeEnabled(CHANNEL_TEMPERATURE, false);
    EXPECT_FALSE(child<QWidget>(panel, "measeMaxLabel_1")->isEnabled());
    EXPECT_FALSE(child<QWidget>(panel, "measMaxBox_1")->isEnabled());
}

TEST(SetupPanel, MeasurementRangeTextsHaveTwoDecimals)
{
    SetupPanel panel;
    panel.setMeasRangeMinText(CHANNEL_EXT_TEMPERATURE_1, -273.15);
    panel.setMeasRangeMaxText(CHANNEL_EXT_TEMPERATURE_1, 999);
    panel.setMeasRangeMinText(CHANNEL_HUMIDITY, 0.005);
    panel.setMeasRangeMaxText(CHANNEL_TEMPERATURE, 1234567.891);
    EXPECT_EQ(child<QLabel>(panel, "measMinBox_3")->text(), QStringLiteral("-273.15"));
    EXPECT_EQ(child<QLabel>(panel, "measMaxBox_3")->text(), QStringLiteral("999.00"));
    EXPECT_EQ(child<QLabel>(panel, "measMinBox_2")->text(), QStringLiteral("0.01"));
    EXPECT_EQ(child<QLabel>(panel, "measMaxBox_1")->text(), QStringLiteral("1234567.89"));
    EXPECT_EQ(child<QLabel>(panel, "measMinBox_4")->text(), QStringLiteral("0.00"));
}

TEST(SetupPanel, UnitLabelsFollowTheUnitAndSkipHumidity)
{
    struct Row
    {
        int unit;
        const char *symbol; // null: labels keep their previous texts
    };
    SetupPanel panel;
    for (const Row row : {Row{0, "°C"}, Row{1, "°F"}, Row{2, "K"}, Row{3, nullptr}, Row{-1, nullptr}}) {
        SCOPED_TRACE(row.unit);
        const auto before = snapshot(panel);
        panel.setUnitLabels(row.unit);
        if (!row.symbol) {
            EXPECT_EQ(snapshot(panel), before);
            continue;
        }
        const QString symbol = QString::fromUtf8(row.symbol);
        for (int n : {1, 3, 4}) {
            EXPECT_EQ(child<QLabel>(panel, "sensOffsetLabel", n)->text(), "Offset [" + symbol + "]");
            EXPECT_EQ(child<QLabel>(panel, "analogLabelRange", n)->text(), "Thermometer Bar Range [" + symbol + "]");
            EXPECT_EQ(child<QLabel>(panel, "analogLabelLimits", n)->text(), "Temperature Window [" + symbol + "]");
            EXPECT_EQ(child<QLabel>(panel, "measLabelRange", n)->text(), "Measurement Range [" + symbol + "]");
        }
        EXPECT_EQ(child<QLabel>(panel, "sensOffsetLabel_2")->text(), QStringLiteral("Offset [%]"));
        EXPECT_EQ(child<QLabel>(panel, "analogLabelRange_2")->text(), QStringLiteral("Hygrometer Bar Range [%]"));
        EXPECT_EQ(child<QLabel>(panel, "analogLabelLimits_2")->text(), QStringLiteral("Humidity Window [%]"));
        EXPECT_EQ(child<QLabel>(panel, "measLabelRange_2")->text(), QStringLiteral("Measurement Range [%]"));
    }
    // The last valid unit stays after the invalid ones.
    EXPECT_EQ(child<QLabel>(panel, "sensOffsetLabel_1")->text(), QStringLiteral("Offset [K]"));
}

TEST(SetupPanel, OkHidesAndReopeningKeepsEveryState)
{
    QWidget owner;
    SetupPanel panel(&owner);
    enableExternalChannels(panel);
    panel.setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2, true);
    panel.setDisplayedChecked(CHANNEL_TEMPERATURE, false);
    panel.setOffsetBox(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value, -2.5);
    panel.setAnalogHigh(CHANNEL_HUMIDITY, 75);
    panel.setExtName(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("Cellar"));
    panel.setThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value, 3435);
    panel.setMeasRangeMaxText(CHANNEL_EXT_TEMPERATURE_2, 150);
    panel.setTemperatureUnitIndex(CHANNEL_HUMIDITY);
    panel.setUnitLabels(CHANNEL_HUMIDITY);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto before = snapshot(panel);

    SignalRecorder recorder(panel);
    QTest::mouseClick(child<QPushButton>(panel, "settingsOkButton"), Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(recorder.fired().empty());

    panel.show();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(snapshot(panel), before);
    EXPECT_EQ(panel.getExtName(CHANNEL_EXT_TEMPERATURE_2), QStringLiteral("Cellar"));
    EXPECT_EQ(panel.getTemperatureUnitIndex(), 2);

    // The slot itself hides as well.
    panel.settingsOkPressed(false);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(snapshot(panel), before);
}
