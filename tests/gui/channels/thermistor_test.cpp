// Thermistor parameters R0, T0 and B of TH1 and TH2 against simulated probes: the
// probe takes accepted values and reports the temperature range that follows from
// them; values whose range is not acceptable are taken back with a warning.
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "channels/ChannelRules.h"
#include "device/DeviceArrival.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The title is how warnings about a rejected parameter are told apart from other messages, so it
// must match the window's title character for character.
constexpr const char *kParameterErrorTitle = "Temperature Sensor Probe GUI - Thermistor Parameter Error";
// Both ends of the resistance span given to the simulated probes. The expected temperature limits
// are computed from the same two constants, so simulation and expectation cannot drift apart.
constexpr double kResistanceMin = 100.0;
constexpr double kResistanceMax = 2000000.0;

// The probe's temperature (°C) at a thermistor resistance: 1/T = 1/T0 + ln(R/R0)/B.
double temperatureAt(double resistance, double r0, double t0, double beta)
{
    // T0 goes to kelvin and the result back to °C. Resistance counts only as a ratio to R0: 100 at
    // R0 = 10000, T0 = 25 and B = 3988 gives 1 / (0.0033540 - 0.0011548) - 273.15, about 181.55
    // °C. The formula holds only while the sum is positive, which for that resistance, R0 and T0
    // needs B above about 1373.
    return 1.0 / (1.0 / (t0 + 273.15) + std::log(resistance / r0) / beta) - 273.15;
}

TEST(ThermistorRulesTest, WarningTextsNameTheParameter)
{
    // The full wording is pinned here as literals, blank lines included. The window tests compare
    // against thermistorRejectedText() itself, so they would not notice a changed text.
    EXPECT_EQ(ChannelRules::thermistorRejectedText(ChannelRules::ThermistorParameter::R0),
              QString::fromUtf8("With new R0 value the temperature exceeds allowed temperature range\n\n"
                                "(-273.15 \u00B0C to 999.00 \u00B0C).\n\nOld R0 value will be used.\n"));
    EXPECT_EQ(ChannelRules::thermistorRejectedText(ChannelRules::ThermistorParameter::T0),
              QString::fromUtf8("With new T0 value the temperature exceeds allowed temperature range\n\n"
                                "(-273.15 \u00B0C to 999.00 \u00B0C).\n\nOld T0 value will be used.\n"));
    EXPECT_EQ(ChannelRules::thermistorRejectedText(ChannelRules::ThermistorParameter::Beta),
              QString::fromUtf8("With new Beta value the temperature exceeds allowed temperature range\n\n"
                                "(-273.15 \u00B0C to 999.00 \u00B0C).\n\nOld Beta value will be used.\n"));
}

// Each test changes a parameter through the window's handlers and then compares separate views of
// it: what the probe on the simulated bus holds, what the settings panel shows, the channel's
// valid range and, in some tests, the logging header.
class ThermistorWindowTest : public ::testing::Test
{
protected:
    WindowFixture f;

    static SimProbeBuilder probe(const QString &serial)
    {
        // The builder is returned by value and not yet started, so a test can still unplug it or
        // give it other parameters or a fixed range before handing it over.
        SimProbeBuilder b = SimProbeBuilder::revisionB(serial);
        b.resistanceSpan(kResistanceMin, kResistanceMax);
        return b;
    }
    // Reads from the simulated bus rather than from the window, so it shows what really arrived at
    // the probe. The channel is the probe's number, 3 for TH1 and 4 for TH2, while the range and
    // panel helpers take a SENSOR_CHANNEL.
    ThermistorParams probeParams(const QString &serial, int channel)
    {
        return f.probeBus().bus().thermistorParams(f.probeBus().resourceOf(serial), channel);
    }
    // Counts by title, so a disconnect warning, for example, does not add to it.
    int parameterErrors() const { return f.messageCount(QLatin1String(kParameterErrorTitle)); }
    // The probe plugged in: the arrival the system reports for it.
    void plugIn(const QString &serial)
    {
        // The probe must be back on the bus before the window hears of the arrival. A failed
        // ASSERT here leaves only this helper, not the calling test, so the tests check the device
        // handle afterwards.
        ASSERT_TRUE(f.probeBus().replug(serial));
        f.window().winEvent(kDeviceInterfaceBroadcast,
                            QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#%1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}")
                                .arg(serial));
    }
    // The probe's valid range of a channel (°C) and the range the settings dialog shows.
    double rangeMinimum(SENSOR_CHANNEL ch) { return f.window().channelState(ch).validMin; }
    double rangeMaximum(SENSOR_CHANNEL ch) { return f.window().channelState(ch).validMax; }
    QString shownMinimum(SENSOR_CHANNEL ch) { return f.panelLabel(QStringLiteral("measMinBox_%1").arg(ch)); }
    QString shownMaximum(SENSOR_CHANNEL ch) { return f.panelLabel(QStringLiteral("measMaxBox_%1").arg(ch)); }
    // The thermistor lines of TH1 in the header of a logging file written now.
    // (The header describes TH1 when it is measured and displayed.)
    QByteArray loggedThermistorLines()
    {
        // Measuring and displaying TH1 stay switched on after the call, so a test that depends on
        // those settings should do its checks first.
        SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
        UserInput::clickTo(f.panel().findChild<QCheckBox *>(QStringLiteral("sensDisplayedCheckBox_3")), true);
        // The directory is deleted when the function returns, so the file has to be read before
        // that.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        // The answer is set up before the browse call, which asks for the path.
        f.prompt().answerFile(path, QStringLiteral("Text Files (*.txt)"));
        f.window().savePathBrowseClicked();
        f.startLogging();
        f.stopLogging();
        QFile file(path);
        // Failures come back as readable text, so the EXPECT_EQ in the test prints what went wrong
        // instead of an empty value.
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<no logging file>");
        QByteArray lines;
        const QList<QByteArray> header = file.readAll().split('\n');
        for (int i = 0; i < header.size(); ++i) {
            // R0, T0 and Beta are expected on the third to fifth lines after the channel's title,
            // and the bounds check keeps a cut-off header from being indexed past its end. Adding
            // a line to that header block shifts these offsets. Trimming also drops a carriage
            // return left by the split at '\n'.
            if (header[i].startsWith("Exernal Temperature Channel 1") && i + 5 < header.size())
                lines = header[i + 3].trimmed() + ' ' + header[i + 4].trimmed() + ' ' + header[i + 5].trimmed();
        }
        return lines.isEmpty() ? QByteArray("<no TH1 block in the header>") : lines;
    }
};

// Without a probe a parameter is kept (shown, saved) and sent at the next connection,
// where it is checked as any change is.
TEST_F(ThermistorWindowTest, WithoutAProbeAValueIsKeptAndSentAtTheNextConnection)
{
    SimProbeBuilder b = probe(QStringLiteral("TH007"));
    b.unplugged();
    f.probes(b);
    f.start();
    ASSERT_EQ(f.window().currentDevice().handle, HANDLE_NONE);
    // R0 is put into the panel first, as if typed, and then reported to the window. T0 of TH2 goes
    // through the handler alone, so its panel check below shows that the handler itself writes the
    // value to the panel.
    f.panel().setThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value, 20000.0);
    f.window().sensThermR0Changed_1(20000.0);
    f.window().sensThermT0Changed_2(30.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 20000.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermT0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 30.0);
    // With no probe there is no range to judge, so keeping a value must not raise any message.
    EXPECT_TRUE(f.prompt().messages().isEmpty());

    plugIn(QStringLiteral("TH007"));
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);
    const ThermistorParams th1 = probeParams(QStringLiteral("TH007"), 3);
    EXPECT_DOUBLE_EQ(th1.r0, 20000.0);
    EXPECT_DOUBLE_EQ(th1.t0, 25.0);
    EXPECT_DOUBLE_EQ(th1.beta, 3988.0);
    EXPECT_DOUBLE_EQ(probeParams(QStringLiteral("TH007"), 4).t0, 30.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 20000.0);
    // The range must follow the kept R0 as well: ln(100 / 20000) / 3988 is about -0.0013286, which
    // puts the maximum near 220.57 °C.
    EXPECT_NEAR(rangeMaximum(CHANNEL_EXT_TEMPERATURE_1), temperatureAt(kResistanceMin, 20000.0, 25.0, 3988.0), 1e-6);
    EXPECT_EQ(parameterErrors(), 0);
}

TEST_F(ThermistorWindowTest, AKeptValueTheProbeRejectsIsTakenBackAtTheConnection)
{
    SimProbeBuilder b = probe(QStringLiteral("TH008"));
    b.unplugged();
    f.probes(b);
    f.start();
    // The same B that a connected probe rejects is kept here without a check; the warning is due
    // only when the probe arrives.
    f.window().sensThermBetaChanged_1(1000.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 1000.0);

    plugIn(QStringLiteral("TH008"));
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);
    EXPECT_EQ(parameterErrors(), 1);
    // After the rejection both probe and panel fall back to the B the probe had, not to the kept
    // value.
    EXPECT_DOUBLE_EQ(probeParams(QStringLiteral("TH008"), 3).beta, 3988.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3988.0);
}

// The defaults of construction and of "Settings to Default" are not pushed onto a
// probe connected later: it keeps its own parameters.
TEST_F(ThermistorWindowTest, DefaultsWithoutAProbeLeaveTheProbesOwnParameters)
{
    SimProbeBuilder b = probe(QStringLiteral("TH009"));
    // R0 and B differ from the defaults 10000 and 3988, so overwriting them would show. T0 equals
    // its default and could prove nothing, which is why it is not checked.
    b.unplugged().thermistor(3, 4700.0, 25.0, 3435.0);
    f.probes(b);
    f.start();
    f.window().settingsToDefault();
    plugIn(QStringLiteral("TH009"));
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);
    EXPECT_DOUBLE_EQ(probeParams(QStringLiteral("TH009"), 3).r0, 4700.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 4700.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3435.0);
}

TEST_F(ThermistorWindowTest, AnAcceptedValueReachesTheProbeAndMovesTheMeasurementRange)
{
    f.startOn(probe(QStringLiteral("TH001")));
    const double oldMax = rangeMaximum(CHANNEL_EXT_TEMPERATURE_1);
    EXPECT_NEAR(oldMax, temperatureAt(kResistanceMin, 10000.0, 25.0, 3988.0), 1e-6);

    f.window().sensThermBetaChanged_1(3500.0);
    const ThermistorParams held = probeParams(QStringLiteral("TH001"), 3);
    EXPECT_DOUBLE_EQ(held.r0, 10000.0);
    EXPECT_DOUBLE_EQ(held.t0, 25.0);
    EXPECT_DOUBLE_EQ(held.beta, 3500.0);

    // Resistance falls as temperature rises, so the largest resistance gives the minimum. With B =
    // 3500 the limits are about -67.72 °C and 217.47 °C; the maximum was about 181.55 °C before.
    const double min = temperatureAt(kResistanceMax, 10000.0, 25.0, 3500.0);
    const double max = temperatureAt(kResistanceMin, 10000.0, 25.0, 3500.0);
    EXPECT_NEAR(rangeMinimum(CHANNEL_EXT_TEMPERATURE_1), min, 1e-6);
    EXPECT_NEAR(rangeMaximum(CHANNEL_EXT_TEMPERATURE_1), max, 1e-6);
    // The labels are compared as text with exactly two decimals, while the channel state keeps the
    // unrounded value.
    EXPECT_EQ(shownMinimum(CHANNEL_EXT_TEMPERATURE_1), QString::number(min, 'f', 2));
    EXPECT_EQ(shownMaximum(CHANNEL_EXT_TEMPERATURE_1), QString::number(max, 'f', 2));
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3500.0);
    // The window's parameters, as the logging file's header states them.
    EXPECT_EQ(loggedThermistorLines(), QByteArray("R0: 10000 T0: 25 Beta: 3500"));
    EXPECT_EQ(parameterErrors(), 0);
    // TH2 is untouched.
    EXPECT_DOUBLE_EQ(probeParams(QStringLiteral("TH001"), 4).beta, 3988.0);
}

TEST_F(ThermistorWindowTest, SecondThermistorUsesItsOwnChannel)
{
    f.startOn(probe(QStringLiteral("TH002")));
    // Two changes in a row must add up: the R0 sent second may not put T0 back to 25.
    f.window().sensThermT0Changed_2(30.0);
    f.window().sensThermR0Changed_2(4700.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermT0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 30.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 4700.0);
    const ThermistorParams th2 = probeParams(QStringLiteral("TH002"), 4);
    EXPECT_DOUBLE_EQ(th2.t0, 30.0);
    EXPECT_DOUBLE_EQ(th2.r0, 4700.0);
    EXPECT_NEAR(rangeMaximum(CHANNEL_EXT_TEMPERATURE_2), temperatureAt(kResistanceMin, 4700.0, 30.0, 3988.0), 1e-6);
    EXPECT_DOUBLE_EQ(probeParams(QStringLiteral("TH002"), 3).t0, 25.0);
}

TEST_F(ThermistorWindowTest, ARejectedValueIsTakenBackWithAWarning)
{
    f.startOn(probe(QStringLiteral("TH003")));
    // Limits and label texts are recorded before the change, so the test can show that a rejection
    // leaves no trace in either.
    const double oldMin = rangeMinimum(CHANNEL_EXT_TEMPERATURE_1);
    const double oldMax = rangeMaximum(CHANNEL_EXT_TEMPERATURE_1);
    const QString oldMinText = shownMinimum(CHANNEL_EXT_TEMPERATURE_1);
    const QString oldMaxText = shownMaximum(CHANNEL_EXT_TEMPERATURE_1);
    // The panel shows the new value before the handler runs, so finding 3988 there later proves
    // that it was actively put back.
    f.panel().setThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value, 1000.0);

    // With B = 1000 the probe's upper limit lies far above 999 °C.
    f.window().sensThermBetaChanged_1(1000.0);
    // An ASSERT, because the lines below index the first message.
    ASSERT_EQ(f.prompt().messages().size(), 1);
    EXPECT_EQ(f.prompt().messages()[0].title, QLatin1String(kParameterErrorTitle));
    EXPECT_EQ(f.prompt().messages()[0].text, ChannelRules::thermistorRejectedText(ChannelRules::ThermistorParameter::Beta));
    EXPECT_EQ(f.prompt().messages()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_DOUBLE_EQ(probeParams(QStringLiteral("TH003"), 3).beta, 3988.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3988.0);
    EXPECT_EQ(shownMinimum(CHANNEL_EXT_TEMPERATURE_1), oldMinText);
    EXPECT_EQ(shownMaximum(CHANNEL_EXT_TEMPERATURE_1), oldMaxText);
    // The valid range follows the parameters the probe holds again.
    EXPECT_NEAR(rangeMinimum(CHANNEL_EXT_TEMPERATURE_1), oldMin, 1e-9);
    EXPECT_NEAR(rangeMaximum(CHANNEL_EXT_TEMPERATURE_1), oldMax, 1e-9);
    // A rejected value must not be treated as a lost connection: the device stays open.
    EXPECT_NE(f.window().currentDevice().handle, HANDLE_NONE);
    // The window's parameters are the old ones again, as the logging file's header states them.
    EXPECT_EQ(loggedThermistorLines(), QByteArray("R0: 10000 T0: 25 Beta: 3988"));
}

TEST_F(ThermistorWindowTest, AMaximumEqualToTheMinimumIsRejected)
{
    SimProbeBuilder b = probe(QStringLiteral("TH004"));
    // Both limits are fixed at 40 °C, well inside the allowed -273.15 to 999 °C, so only their
    // being equal can cause the rejection.
    b.range(3, 40.0, 40.0);
    f.startOn(b);
    // Messages from the start are dropped, so that the first entry is the one about T0.
    f.prompt().clear();
    f.window().sensThermT0Changed_1(35.0);
    EXPECT_EQ(parameterErrors(), 1);
    EXPECT_EQ(f.prompt().messages()[0].text, ChannelRules::thermistorRejectedText(ChannelRules::ThermistorParameter::T0));
    EXPECT_DOUBLE_EQ(f.panel().getThermT0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 25.0);
    EXPECT_DOUBLE_EQ(probeParams(QStringLiteral("TH004"), 3).t0, 25.0);
}

TEST_F(ThermistorWindowTest, ALostProbeTakesTheLostConnectionPath)
{
    f.startOn(probe(QStringLiteral("TH005")));
    // The test sends the window no removal event, so the parameter change is the first thing it
    // does with the missing probe.
    ASSERT_TRUE(f.probeBus().unplug(QStringLiteral("TH005")));
    f.window().sensThermR0Changed_1(22000.0);
    EXPECT_EQ(f.window().currentDevice().handle, HANDLE_NONE);
    EXPECT_EQ(parameterErrors(), 0);
    EXPECT_EQ(f.prompt().titles(), QStringList{QStringLiteral("Temperature Sensor Probe GUI - Disconnect Warning")});
    // Unlike a value entered with no probe connected, one that fails because the probe is lost is
    // not kept.
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 10000.0);
}

TEST_F(ThermistorWindowTest, DefaultsSendTheDefaultParametersToTheProbe)
{
    f.startOn(probe(QStringLiteral("TH006")));
    f.window().sensThermR0Changed_1(22000.0);
    f.window().sensThermBetaChanged_2(3400.0);
    // Makes sure the changed value really reached the probe; otherwise the defaults found later
    // would prove nothing.
    ASSERT_DOUBLE_EQ(probeParams(QStringLiteral("TH006"), 3).r0, 22000.0);
    f.window().settingsToDefault();
    // Only one parameter per channel was changed, but all three are checked on both, so a reset
    // may not disturb the others. The streamed channel number tells which one failed.
    for (int channel : {3, 4}) {
        const ThermistorParams p = probeParams(QStringLiteral("TH006"), channel);
        EXPECT_DOUBLE_EQ(p.r0, 10000.0) << channel;
        EXPECT_DOUBLE_EQ(p.t0, 25.0) << channel;
        EXPECT_DOUBLE_EQ(p.beta, 3988.0) << channel;
    }
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 10000.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 3988.0);
    EXPECT_EQ(loggedThermistorLines(), QByteArray("R0: 10000 T0: 25 Beta: 3988"));
}

} // namespace
