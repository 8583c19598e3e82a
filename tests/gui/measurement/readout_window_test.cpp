// The readout slot of the main window against simulated probes: driver call,
// status-bar texts, availability debounce, offsets and the average sum.
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

namespace {

// A channel's readout state as the acquisition tick keeps it between readouts, started
// from the window's own (availability unknown, no value yet, the window's valid range).
struct Readout {
    int availability = CHANNEL_UNKNOWN;
    double lastValue = NO_VALUE_YET;
    double validMin = 0.0;
    double validMax = 0.0;
    double averageSum = 0.0;
};

class ReadoutWindow : public ::testing::Test
{
protected:
    // A window reading probe through a session of its own (WindowFixture::open).
    void open(const SimProbeBuilder &probe, DeviceTypes deviceType = DEVICE_TYPE_HQX01B)
    {
        f.open(probe, deviceType);
        window = &f.window();
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            readout[ch].validMin = window->channelState(ch).validMin;
            readout[ch].validMax = window->channelState(ch).validMax;
        }
    }

    // Reads one channel through the window's readout slot, as the tick does.
    ViStatus readChannel(SENSOR_CHANNEL ch, double *value = nullptr)
    {
        Readout &s = readout[ch];
        double v = 0.0;
        const ViStatus status =
            window->getEnvironmentMeasurement(static_cast<DeviceTypes>(window->currentDevice().deviceType), ch,
                                              &s.availability, s.lastValue, s.validMin, s.validMax, &s.averageSum, &v);
        if (status == VI_SUCCESS)
            s.lastValue = v;
        if (value)
            *value = v;
        return status;
    }

    QString statusText(SENSOR_CHANNEL ch) { return f.statusField(ch)->text(); }

    WindowFixture f;
    VelmoraGUI *window = nullptr;
    Readout readout[CHANNEL_TABLE_SIZE];
};

TEST_F(ReadoutWindow, ReadoutsWhileTheSensorIsBeingFoundAreInTheDisplayUnitWithOffset)
{
    open(SimProbeBuilder::revisionB("R0001").constant(1, 20.0));
    SetupPanelInput::setMeasured(*window->setupPanel(), CHANNEL_TEMPERATURE, false);
    f.chooseUnit(Fahrenheit);
    SetupPanelInput::setOffset(*window->setupPanel(), CHANNEL_TEMPERATURE, 1.0);
    const Readout &s = readout[CHANNEL_TEMPERATURE];

    // 20 °C is 68 °F, with the offset 69 °F, from the first readout on: the sum holds
    // one unit only.
    double value = 0.0;
    ASSERT_EQ(readChannel(CHANNEL_TEMPERATURE, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_FIRST_VALID);
    EXPECT_DOUBLE_EQ(value, 69.0);
    ASSERT_EQ(readChannel(CHANNEL_TEMPERATURE, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_SECOND_VALID);
    EXPECT_DOUBLE_EQ(s.averageSum, 2 * 69.0);

    // The third valid readout makes the channel available.
    ASSERT_EQ(readChannel(CHANNEL_TEMPERATURE, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_AVAILABLE);
    EXPECT_DOUBLE_EQ(value, 69.0);
    EXPECT_DOUBLE_EQ(s.averageSum, 3 * 69.0);
    EXPECT_TRUE(window->session().isMeasured(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(window->setupPanel()->isMeasuredChecked(CHANNEL_TEMPERATURE));
}

TEST_F(ReadoutWindow, InvalidReadoutAddsLastValueAndDeclaresAvailableChannelMissing)
{
    open(SimProbeBuilder::revisionB("R0002").values(2, {40.0, 41.0, 42.0, 150.0, 43.0}));
    const Readout &s = readout[CHANNEL_HUMIDITY];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(readChannel(CHANNEL_HUMIDITY), VI_SUCCESS);
    ASSERT_EQ(s.availability, CHANNEL_AVAILABLE);
    const double sumBefore = s.averageSum;

    double value = 0.0;
    ASSERT_EQ(readChannel(CHANNEL_HUMIDITY, &value), VI_SUCCESS);
    EXPECT_EQ(s.availability, CHANNEL_NOT_AVAILABLE);
    EXPECT_DOUBLE_EQ(value, 100.0); // clamped to the valid maximum
    EXPECT_DOUBLE_EQ(s.averageSum, sumBefore + 42.0);
    EXPECT_EQ(statusText(CHANNEL_HUMIDITY), QStringLiteral("   Humidity to high"));
    EXPECT_FALSE(window->setupPanel()->isMeasuredChecked(CHANNEL_HUMIDITY));
    EXPECT_FALSE(window->setupPanel()->isMeasuredEnabled(CHANNEL_HUMIDITY));
}

TEST_F(ReadoutWindow, StatusTextsGoToTheirFieldsAndTheTickMessage)
{
    open(SimProbeBuilder::revisionB("R0003")
             .constant(1, 21.0)
             .status(1, 1, KVHQX_WARN_OVERFLOW)
             .status(3, 1, KVHQX_WARN_NO_VALUE)
             .constant(3, 5.0));
    const QString messageBefore = window->tickMessage();
    ASSERT_EQ(readChannel(CHANNEL_TEMPERATURE), VI_SUCCESS);
    ASSERT_EQ(readChannel(CHANNEL_EXT_TEMPERATURE_1), VI_SUCCESS);
    EXPECT_EQ(statusText(CHANNEL_TEMPERATURE), QStringLiteral("   Temperature overflow "));
    // Before any logging start the external channel has no name yet.
    EXPECT_EQ(statusText(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("    no value "));
    EXPECT_EQ(window->tickMessage(), messageBefore + QStringLiteral("   Temperature overflow     no value "));

    // Named in the settings dialog, the channel carries its name from the logging start on.
    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Outdoor"));
    window->identifierExtTempNameChanged_1();
    f.startLogging();
    ASSERT_EQ(readChannel(CHANNEL_EXT_TEMPERATURE_1), VI_SUCCESS);
    EXPECT_EQ(statusText(CHANNEL_EXT_TEMPERATURE_1), QString());
}

TEST_F(ReadoutWindow, DriverErrorChangesNothingOfTheChannel)
{
    open(SimProbeBuilder::revisionB("R0004").constant(1, 21.0).status(1, 2, static_cast<ViStatus>(0xBFFF0005)));
    ASSERT_EQ(readChannel(CHANNEL_TEMPERATURE), VI_SUCCESS);
    f.statusField(CHANNEL_TEMPERATURE)->setText(QStringLiteral("before"));
    const Readout before = readout[CHANNEL_TEMPERATURE];
    const QString messageBefore = window->tickMessage();

    double value = -1.0;
    const Readout &s = readout[CHANNEL_TEMPERATURE];
    int availability = s.availability;
    double sum = s.averageSum;
    const ViStatus status = window->getEnvironmentMeasurement(DEVICE_TYPE_HQX01B, CHANNEL_TEMPERATURE, &availability,
                                                              s.lastValue, s.validMin, s.validMax, &sum, &value);
    EXPECT_EQ(static_cast<uint32_t>(status), 0xBFFF0005u);
    EXPECT_EQ(availability, before.availability);
    EXPECT_DOUBLE_EQ(sum, before.averageSum);
    EXPECT_DOUBLE_EQ(value, -1.0);
    EXPECT_EQ(statusText(CHANNEL_TEMPERATURE), QStringLiteral("before"));
    EXPECT_EQ(window->tickMessage(), messageBefore);
}

TEST_F(ReadoutWindow, UnknownChannelIsRejected)
{
    open(SimProbeBuilder::revisionB("R0005"));
    int availability = CHANNEL_UNKNOWN;
    EXPECT_EQ(window->getEnvironmentMeasurement(DEVICE_TYPE_HQX01B, static_cast<SENSOR_CHANNEL>(5), &availability, 0.0,
                                                -99.0, 250.0, nullptr, nullptr),
              KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(availability, CHANNEL_UNKNOWN);
}

TEST_F(ReadoutWindow, FirstRevisionProbeIsReadThroughItsOwnDriver)
{
    open(SimProbeBuilder::firstRevision("R0006").constant(4, -12.5), DEVICE_TYPE_HQX01);
    double value = 0.0;
    ASSERT_EQ(readChannel(CHANNEL_EXT_TEMPERATURE_2, &value), VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, -12.5);
}

} // namespace
