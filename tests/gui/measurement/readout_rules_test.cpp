// Rules of the channel readout that need no window: classification of a driver
// answer, the availability debounce and the unit conversion with offset.
#include "measurement/SensorChannel.h"

#include <gtest/gtest.h>

namespace {

// One row feeds a driver status, a raw reading and the channel's last value to classifyReading and
// lists all four results it must return. Rows whose status discards the reading pass 999.0 or 0.0,
// so a reading that leaked through would show up in expectedValue.
struct ClassifyCase {
    const char *what;
    ViStatus status;
    double reading;
    double lastValue;
    // Beyond a limit the value is clamped to it: -99.01 becomes -99.0 and 250.01 becomes 250.0.
    // Exactly on a limit it is kept and has no text, yet is still invalid.
    double expectedValue;
    const char *expectedText;
    bool expectedValid;
    // Left out by the rows that yield a reading or a limit; only those that fall back on lastValue
    // set it.
    bool expectedRepeat = false;
};

// Channel 1 limits: a reading is valid strictly between -99 and 250.
const ClassifyCase kClassifyCases[] = {
    {"inside", 0, 21.5, 20.0, 21.5, "", true},
    {"just inside minimum", 0, -98.99, 20.0, -98.99, "", true},
    {"at minimum", 0, -99.0, 20.0, -99.0, "", false},
    {"just below minimum", 0, -99.01, 20.0, -99.0, "   Temperature to low ", false},
    {"just inside maximum", 0, 249.99, 20.0, 249.99, "", true},
    {"at maximum", 0, 250.0, 20.0, 250.0, "", false},
    {"just above maximum", 0, 250.01, 20.0, 250.0, "   Temperature to high", false},
    {"completion code is read like success", 0x3FFC0001, 30.0, 20.0, 30.0, "", true},
    {"overflow", KVHQX_WARN_OVERFLOW, 999.0, 20.0, 250.0, "   Temperature overflow ", false},
    {"not ready repeats last", KVHQX_WARN_NOT_READY, 999.0, 20.0, 20.0, "", true, true},
    {"not ready without last value", KVHQX_WARN_NOT_READY, 999.0, NO_VALUE_YET, NO_VALUE_YET, "", false, true},
    {"not valid is never valid", KVHQX_ERROR_NOT_VALID, 999.0, 20.0, 20.0, "", false, true},
    {"no value keeps last", KVHQX_WARN_NO_VALUE, 999.0, 20.0, 20.0, "   Temperature no value ", true, true},
    {"no value without last value", KVHQX_WARN_NO_VALUE, 0.0, NO_VALUE_YET, NO_VALUE_YET,
     "   Temperature no value ", false, true},
};

TEST(ReadoutRules, ClassificationTable)
{
    for (const ClassifyCase &c : kClassifyCases) {
        SCOPED_TRACE(c.what);
        const ReadingClassification r =
            classifyReading(c.status, c.reading, c.lastValue, -99.0, 250.0, QStringLiteral("Temperature"));
        EXPECT_DOUBLE_EQ(r.value, c.expectedValue);
        // The padding blanks are part of the expected text, so a changed blank in a status text
        // fails here.
        EXPECT_EQ(r.statusText, QString::fromLatin1(c.expectedText));
        // For a repeated value, validity hangs on the last one: not ready with 20.0 is valid, with
        // NO_VALUE_YET it is not.
        EXPECT_EQ(r.valid, c.expectedValid);
        EXPECT_EQ(r.repeatsLast, c.expectedRepeat);
    }
}

TEST(ReadoutRules, EmptyExternalNameStartsWithFourSpaces)
{
    // The text is three blanks, the name, one blank and the message, so an empty name leaves four
    // blanks in a row.
    const ReadingClassification r = classifyReading(0, 1000.0, 20.0, -273.15, 999.0, QString());
    EXPECT_EQ(r.statusText, QStringLiteral("    to high"));
}

TEST(ReadoutRules, DebounceOverMixedSequence)
{
    // v = valid, i = invalid; expected state after each readout.
    struct Step {
        bool valid;
        int state;
        // Both flags mark the transition only; a further readout in the same state leaves them
        // false.
        bool available;
        bool notAvailable;
    };
    const Step steps[] = {
        {false, CHANNEL_NOT_AVAILABLE, false, true}, // unknown -> missing at once
        {false, CHANNEL_NOT_AVAILABLE, false, false},
        {true, CHANNEL_FIRST_VALID, false, false},
        {false, CHANNEL_FIRST_VALID, false, false}, // invalid readouts in between do not reset
        {true, CHANNEL_SECOND_VALID, false, false},
        {false, CHANNEL_SECOND_VALID, false, false},
        {true, CHANNEL_AVAILABLE, true, false}, // third valid readout
        {true, CHANNEL_AVAILABLE, false, false},
        {false, CHANNEL_NOT_AVAILABLE, false, true}, // first invalid readout
        {true, CHANNEL_FIRST_VALID, false, false},
    };
    // The unknown start matters: the first invalid readout reports the loss at once, while the
    // second, from CHANNEL_NOT_AVAILABLE, reports nothing.
    int state = CHANNEL_UNKNOWN;
    int index = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(index++);
        const DebounceStep d = debounceAvailability(state, s.valid);
        EXPECT_EQ(d.newState, s.state);
        EXPECT_EQ(d.becomesAvailable, s.available);
        EXPECT_EQ(d.becomesNotAvailable, s.notAvailable);
        // Each step builds on the state the function returned, so the rows are one sequence and
        // cannot be reordered.
        state = d.newState;
    }
    EXPECT_EQ(debounceAvailability(CHANNEL_UNKNOWN, true).newState, CHANNEL_FIRST_VALID);
}

TEST(ReadoutRules, ConversionWithOffset)
{
    EXPECT_DOUBLE_EQ(convertWithOffset(CHANNEL_TEMPERATURE, Celsius, 0.5, 20.0), 20.5);
    // The offset is added after the conversion, in the shown unit: 20 * 1.8 + 32 + 1 = 69. Added
    // before, it would give 69.8.
    EXPECT_DOUBLE_EQ(convertWithOffset(CHANNEL_TEMPERATURE, Fahrenheit, 1.0, 20.0), 69.0);
    EXPECT_DOUBLE_EQ(convertWithOffset(CHANNEL_EXT_TEMPERATURE_2, Kelvin, -0.15, 20.0), 293.0);
    // 7 is no known unit, so the value comes back untouched, without the offset of 5.
    EXPECT_DOUBLE_EQ(convertWithOffset(CHANNEL_EXT_TEMPERATURE_1, 7, 5.0, 20.0), 20.0);
    // Humidity takes the offset only, whatever the unit.
    EXPECT_DOUBLE_EQ(convertWithOffset(CHANNEL_HUMIDITY, Fahrenheit, 2.0, 45.0), 47.0);
}

TEST(ReadoutRules, ShownValuesGoBackToCelsiusWithoutTheOffset)
{
    // Across the range of readings, every unit (and a value that is none) and channel.
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        for (int unit : {int(Celsius), int(Fahrenheit), int(Kelvin), 7}) {
            for (double offset : {0.0, 0.5, -3.25}) {
                for (double celsius : {-273.15, -55.0, -0.01, 0.0, 21.5, 125.0, 1000.0}) {
                    SCOPED_TRACE(testing::Message() << ch << " " << unit << " " << offset << " " << celsius);
                    const double shown = convertWithOffset(ch, unit, offset, celsius);
                    const double back = celsiusWithoutOffset(ch, unit, offset, shown);
                    // Without a unit nothing was converted, the offset included.
                    const double expected = (unit == 7 && ch != CHANNEL_HUMIDITY) ? shown : celsius;
                    // A tolerance, because converting there and back may round.
                    EXPECT_NEAR(back, expected, 1e-9);
                }
            }
        }
    }
    // The offset comes off first: 72.5 - 1.8 = 70.7 °F, then (70.7 - 32) / 1.8 = 21.5.
    EXPECT_DOUBLE_EQ(celsiusWithoutOffset(CHANNEL_TEMPERATURE, Fahrenheit, 1.8, 72.5), 21.5);
    EXPECT_DOUBLE_EQ(celsiusWithoutOffset(CHANNEL_HUMIDITY, Kelvin, -2.5, 37.5), 40.0);
}

} // namespace
