// The probe driver functions over the simulated probe bus.

#include "ManualClockScope.h"
#include "SimProbeFixture.h"

#include "device/driver/ProbeDriver.h"
#include "device/driver/SimulatedProbeBus.h"
#include "device/driver/SimulatedProbeDescription.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Exercises the driver entry points of both probe families against a simulated bus and checks
// statuses, values and the bus's own counters. A test describes its probes to a SimProbeFixture,
// takes the resource string from it, opens a session with openB or openFirst, and reads through
// that session; the two families share one bus but not their sessions or selectors. The bus is a
// single instance set up from a path in an environment variable, so a test that sets the variable
// by hand has to unset it and reset the bus before it ends. Tests that depend on time put a
// ManualClockScope in front of the fixture and advance it themselves.
bool isError(ViStatus status)
{
    return kvhqxIsError(status);
}

// ASSERT macros only work in functions returning void, so a failed init is recorded with EXPECT
// and the test runs on with whatever the call left in the handle, VI_NULL if it wrote nothing. The
// temporary UTF-8 array lives until the end of the full expression, long enough for the call.
ViSession openB(const QString &resource)
{
    ViSession session = VI_NULL;
    EXPECT_EQ(KVHQXB_init(resource.toUtf8().constData(), VI_FALSE, VI_FALSE, &session), VI_SUCCESS) << qPrintable(resource);
    return session;
}

// Same contract as openB, for the first family: a failure is reported with the resource name, but
// the caller is not stopped.
ViSession openFirst(const QString &resource)
{
    ViSession session = VI_NULL;
    EXPECT_EQ(KVHQX_init(resource.toUtf8().constData(), VI_TRUE, VI_TRUE, &session), VI_SUCCESS) << qPrintable(resource);
    return session;
}

// Collects the warnings written while it lives.
class WarningCapture
{
public:
    // The list is static because Qt takes a plain function pointer as handler, which carries no
    // object. Clearing it here gives each capture a fresh start, but it also means that a second
    // capture created inside the first would wipe what the first had collected.
    WarningCapture() : m_previous(qInstallMessageHandler(&WarningCapture::handle)) { messages().clear(); }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    QString all() const { return messages().join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Messages of other types are dropped while a capture lives, since nothing is passed on to
        // the previous handler.
        if (type == QtWarningMsg)
            messages() << message;
    }
    // The handler in force before the capture; the destructor puts it back, so captures have to
    // end in the reverse order of their creation.
    QtMessageHandler m_previous;
};

// A failed query and an empty serial both come back as an empty string. The test with scripted
// identification failures relies on this by comparing with QString().
QString identifiedSerial(ViSession session)
{
    ViChar manufacturer[256], name[256], serial[256], firmware[256];
    if (KVHQXB_identificationQuery(session, manufacturer, name, serial, firmware) != VI_SUCCESS)
        return QString();
    return QString::fromUtf8(serial);
}

} // namespace

// --- Channel selectors ------------------------------------------------------

// One probe of each revision with the same channels.
class ProbeDriverSelectors : public testing::Test
{
protected:
    // Gives the same signals to whichever builder is passed in. The numbers are bus channels, not
    // driver selectors: 1 is the probe's own temperature, 2 humidity, 3 and 4 the thermistors TH1
    // and TH2.
    static SimProbeBuilder probe(SimProbeBuilder builder)
    {
        // The three readings differ from each other, as do the two R0 values, so a selector that
        // reached the wrong channel would show up as a wrong number.
        return builder.constant(1, 21.5).constant(3, 5.0).constant(4, -7.25).thermistor(3, 2000, 20, 3000).thermistor(
            4, 3000, 30, 4000);
    }
    // What a selector gives in each family: the status and, on success, the value.
    struct Case {
        // The value is a temperature in one test and an R0 in the other; where both statuses are
        // errors it is not looked at.
        ViInt32 selector;
        ViStatus firstStatus;
        ViStatus bStatus;
        double value;
    };

    // Must stay above the two sessions. Members are initialized in the order of declaration, and
    // the sessions need the bus and the resource names. GoogleTest builds a new fixture object for
    // each test, so parameters set in one do not reach the next.
    SimProbeFixture probes{{probe(SimProbeBuilder::firstRevision("F1")), probe(SimProbeBuilder::revisionB("B1"))}};
    const ViSession first = openFirst(probes.resourceOf("F1"));
    const ViSession b = openB(probes.resourceOf("B1"));
};

TEST_F(ProbeDriverSelectors, TemperatureSelectorsOfBothFamiliesAddressTheirChannels)
{
    // The first family counts its temperatures 1 to 3, revision B counts the same channels 11 to
    // 13. The selectors 0, 4, 10 and 14 sit directly outside these ranges, and each family must
    // also refuse the other's numbers.
    const Case cases[] = {
        {1, VI_SUCCESS, KVHQX_ERROR_PARAMETER, 21.5},   {2, VI_SUCCESS, KVHQX_ERROR_PARAMETER, 5.0},
        {3, VI_SUCCESS, KVHQX_ERROR_PARAMETER, -7.25},  {11, KVHQX_ERROR_PARAMETER, VI_SUCCESS, 21.5},
        {12, KVHQX_ERROR_PARAMETER, VI_SUCCESS, 5.0},   {13, KVHQX_ERROR_PARAMETER, VI_SUCCESS, -7.25},
        {0, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0}, {4, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0},
        {10, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0}, {14, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0},
        {-1, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0},
    };
    for (const Case &c : cases) {
        // 999.0 is no reading of these probes, so finding it afterwards proves that the call did
        // not write.
        double firstValue = 999.0, bValue = 999.0;
        EXPECT_EQ(KVHQX_getTemperatureData(first, c.selector, KVHQX_ATTR_CURRENT, &firstValue), c.firstStatus)
            << "selector " << c.selector;
        EXPECT_EQ(KVHQXB_getTemperatureData(b, c.selector, KVHQX_ATTR_CURRENT, &bValue), c.bStatus)
            << "selector " << c.selector;
        // A refused read leaves the value alone.
        EXPECT_EQ(firstValue, c.firstStatus == VI_SUCCESS ? c.value : 999.0) << "selector " << c.selector;
        EXPECT_EQ(bValue, c.bStatus == VI_SUCCESS ? c.value : 999.0) << "selector " << c.selector;
    }
    EXPECT_FALSE(isError(KVHQX_ERROR_PARAMETER)); // a parameter error does not end a connection
    double value = 0.0;
    // The selector is valid here and the attribute is not: 3 and -1 are outside the known
    // attributes. The last call has both right but nowhere to store the result. All of these are
    // parameter errors.
    EXPECT_EQ(KVHQXB_getTemperatureData(b, 11, 3, &value), KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(KVHQXB_getHumidityData(b, -1, &value), KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(KVHQXB_getTemperatureData(b, 11, KVHQX_ATTR_CURRENT, nullptr), KVHQX_ERROR_PARAMETER);
}

TEST_F(ProbeDriverSelectors, ThermistorSelectorsOfBothFamiliesAddressTh1AndTh2)
{
    // In the first family the numbering shifts between calls: TH1 is selector 2 when reading a
    // temperature but 3 when reading parameters, and TH2 is 3 and then 4. Revision B uses 12 and
    // 13 for both. Selector 2 is therefore refused here although it reads a temperature.
    const Case cases[] = {{3, VI_SUCCESS, KVHQX_ERROR_PARAMETER, 2000}, {4, VI_SUCCESS, KVHQX_ERROR_PARAMETER, 3000},
                          {12, KVHQX_ERROR_PARAMETER, VI_SUCCESS, 2000}, {13, KVHQX_ERROR_PARAMETER, VI_SUCCESS, 3000},
                          {1, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0}, {2, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0},
                          {11, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0}, {5, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0},
                          {14, KVHQX_ERROR_PARAMETER, KVHQX_ERROR_PARAMETER, 0}};
    for (const Case &c : cases) {
        double r0 = 0, t0 = 0, beta = 0;
        EXPECT_EQ(KVHQX_getThermistorExpParams(first, c.selector, KVHQX_ATTR_CURRENT, &r0, &t0, &beta), c.firstStatus)
            << "selector " << c.selector;
        EXPECT_EQ(r0, c.firstStatus == VI_SUCCESS ? c.value : 0.0) << "selector " << c.selector;
        // Selector 3 has just put 2000 into this variable through the first family. Without the
        // reset, the refusal by revision B could not be seen to leave it alone.
        r0 = 0;
        EXPECT_EQ(KVHQXB_getThermistorExpParams(b, c.selector, KVHQX_ATTR_CURRENT, &r0, &t0, &beta), c.bStatus)
            << "selector " << c.selector;
        EXPECT_EQ(r0, c.bStatus == VI_SUCCESS ? c.value : 0.0) << "selector " << c.selector;
        // Writing comes after both reads, and each accepted selector appears once per family, so
        // the table's values are still in place when they are read. It also shows that the
        // thermistors are independent: after selector 3 set TH1 to 10000, selector 4 still reads
        // 3000 from TH2.
        EXPECT_EQ(KVHQX_setThermistorExpParams(first, c.selector, 10000, 25, 3988), c.firstStatus);
        EXPECT_EQ(KVHQXB_setThermistorExpParams(b, c.selector, 10000, 25, 3988), c.bStatus);
    }
}

// --- Scripted statuses --------------------------------------------------------

TEST(ProbeDriver, ScriptedStatusesArriveAtTheScriptedReads)
{
    // A code that none of the named driver constants is used for, to check that a scripted status
    // reaches the caller unchanged.
    const ViStatus deviceError = static_cast<ViStatus>(0xBFFF0042u);
    // A scripted status is bound to a channel, a read number counted from 1 and an attribute,
    // which is the current value unless given. The last one therefore applies to the first read of
    // the humidity maximum and leaves current humidity readings alone.
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1")
                                .values(1, {20, 21, 22, 23, 24, 25, 26}, /*holdLast=*/true)
                                .status(1, 2, KVHQX_WARN_OVERFLOW)
                                .status(1, 3, KVHQX_WARN_NOT_READY)
                                .status(1, 4, KVHQX_WARN_NO_VALUE)
                                .status(1, 5, KVHQX_ERROR_NOT_VALID)
                                .status(1, 6, deviceError)
                                .status(2, 1, KVHQX_ERROR_NOT_VALID, KVHQX_ATTR_MAXIMUM)
                                .constant(2, 44.0)});
    const QString resource = probes.resourceOf("B1");
    const ViSession session = openB(resource);

    const ViStatus expected[] = {VI_SUCCESS, KVHQX_WARN_OVERFLOW, KVHQX_WARN_NOT_READY, KVHQX_WARN_NO_VALUE,
                                 KVHQX_ERROR_NOT_VALID, deviceError, VI_SUCCESS, VI_SUCCESS};
    // Read 1 gives 20. Reads 2 to 6 return only a status, yet they use up the values 21 to 25, so
    // read 7 gives 26 = 19 + 7 rather than 21. Read 8 is past the seven listed values and stays at
    // 26 because the last one is held.
    for (int read = 1; read <= 8; ++read) {
        // Set anew for each read, so that -1 afterwards means this very call wrote nothing.
        double value = -1.0;
        const ViStatus status = KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value);
        EXPECT_EQ(status, expected[read - 1]) << "read " << read;
        // The n-th value belongs to the n-th read; a read with a status leaves the value alone.
        EXPECT_EQ(value, status == VI_SUCCESS ? std::min(19.0 + read, 26.0) : -1.0) << "read " << read;
    }
    // Other channels and attributes keep their own counts.
    double value = 0.0;
    // This is the first humidity read although temperature was read eight times before; a count
    // shared between channels would not fit the totals checked below.
    EXPECT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_EQ(value, 44.0);
    EXPECT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_MINIMUM, &value), VI_SUCCESS);
    // The minimum read just before did not use up the status scripted for the maximum. It comes
    // once, on the first maximum read, and the second returns the limit itself.
    EXPECT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_MAXIMUM, &value), KVHQX_ERROR_NOT_VALID);
    EXPECT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_MAXIMUM, &value), VI_SUCCESS);
    EXPECT_EQ(value, 100.0);

    SimulatedProbeBus &bus = probes.bus();
    // Eight temperature reads and one humidity read. Reads answered with a scripted status are
    // included, reads of minimum and maximum are not; those can be asked for by attribute, as
    // below.
    EXPECT_EQ(bus.readCount(resource), 9); // current-value reads of all channels
    EXPECT_EQ(bus.readCount(resource, 1, KVHQX_ATTR_CURRENT), 8);
    EXPECT_EQ(bus.readCount(resource, 2, KVHQX_ATTR_CURRENT), 1);
    EXPECT_EQ(bus.readCount(resource, 2, KVHQX_ATTR_MAXIMUM), 2);
    // A scripted error does not end the session by itself.
    EXPECT_EQ(KVHQXB_identificationQuery(session, std::vector<char>(256).data(), std::vector<char>(256).data(),
                                         std::vector<char>(256).data(), std::vector<char>(256).data()),
              VI_SUCCESS);
}

TEST(ProbeDriver, ValuesCycleUnlessHeldAndAbsentSensorsAnswerNoValue)
{
    // Without the hold flag the values start over at the end. The range of channel 4 begins at
    // -300, below absolute zero, and is still handed out as given.
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").values(3, {1, 2, 3}).absent(4).range(4, -300, 125)});
    const ViSession session = openB(probes.resourceOf("B1"));
    const double expected[] = {1, 2, 3, 1, 2};
    // Five reads over three values: the fourth read is back at 1 and the fifth at 2.
    for (double e : expected) {
        double value = 0;
        ASSERT_EQ(KVHQXB_getTemperatureData(session, 12, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
        EXPECT_EQ(value, e);
    }
    double value = 0;
    // A missing sensor is a warning, not an error, so the caller keeps its session and can go on
    // reading.
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 13, KVHQX_ATTR_CURRENT, &value), KVHQX_WARN_NO_VALUE);
    // The range of a channel without sensor is still answered, odd values included.
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 13, KVHQX_ATTR_MINIMUM, &value), VI_SUCCESS);
    EXPECT_EQ(value, -300.0);
}

// --- Thermistor model -----------------------------------------------------------

namespace {

// The beta equation, R = R0 * exp(B * (1/T - 1/T0)) with temperatures in kelvin, written out
// separately from thermistorRange so that the two can check each other. At T0 the exponent is 0
// and the result is R0. For R0 10000, T0 25 and B 3988, 0 degrees Celsius gives about 34000:
// resistance rises as temperature falls.
double modelResistance(const ThermistorParams &p, double celsius)
{
    const double t = celsius + 273.15;
    const double t0 = p.t0 + 273.15;
    return p.r0 * std::exp(p.beta * (1.0 / t - 1.0 / t0));
}

} // namespace

TEST(ProbeDriver, ThermistorRangeFollowsR0T0AndBeta)
{
    // The spans differ, so a range computed from one fixed span would fail for at least one of the
    // probes.
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").resistanceSpan(100, 2000000),
                            SimProbeBuilder::firstRevision("F1").resistanceSpan(1000, 100000)});
    struct Span {
        const char *serial;
        double rMin, rMax;
    };
    // The sets include both ends of the permitted parameters, {50, -50, 1000} and {250000, 150,
    // 10000}, which the limits test below reads back as minimum and maximum.
    const ThermistorParams parameterSets[] = {{10000, 25, 3988}, {2252, 25, 3950}, {100000, 0, 4500},
                                              {50, -50, 1000},   {250000, 150, 10000}, {47000, 85, 3000}};
    for (const Span &span : {Span{"B1", 100, 2000000}, Span{"F1", 1000, 100000}}) {
        const bool first = QByteArray(span.serial) == "F1";
        const ViSession session = first ? openFirst(probes.resourceOf(span.serial)) : openB(probes.resourceOf(span.serial));
        // Parameters and temperatures need separate selectors for the first family, 4 and 3 for
        // the same thermistor; revision B takes 13 for both.
        const ViInt32 th2Param = first ? 4 : 13, th2Temp = first ? 3 : 13;
        for (const ThermistorParams &p : parameterSets) {
            const ViStatus set = first ? KVHQX_setThermistorExpParams(session, th2Param, p.r0, p.t0, p.beta)
                                       : KVHQXB_setThermistorExpParams(session, th2Param, p.r0, p.t0, p.beta);
            ASSERT_EQ(set, VI_SUCCESS);
            double minimum = 0, maximum = 0;
            // The functions of both families have the same signature, so one pointer can stand for
            // either and the checks are written once.
            auto readRange = first ? KVHQX_getTemperatureData : KVHQXB_getTemperatureData;
            ASSERT_EQ(readRange(session, th2Temp, KVHQX_ATTR_MINIMUM, &minimum), VI_SUCCESS);
            ASSERT_EQ(readRange(session, th2Temp, KVHQX_ATTR_MAXIMUM, &maximum), VI_SUCCESS);
            // The checks that follow compare a ratio with 1 instead of two resistances with each
            // other. The ends of the spans run from 100 to 2000000, and a fixed absolute tolerance
            // could not suit both.
            SCOPED_TRACE(testing::Message() << span.serial << " R0 " << p.r0 << " T0 " << p.t0 << " B " << p.beta);
            // The coldest temperature reaches the top of the span, the hottest its bottom.
            EXPECT_NEAR(modelResistance(p, minimum) / span.rMax, 1.0, 1e-9);
            // Below the cap, the maximum is exactly where the resistance has dropped to the bottom
            // of the span. At the cap the range is cut off early, so the resistance there must
            // still be above that bottom.
            if (maximum < kThermistorTemperatureCap)
                EXPECT_NEAR(modelResistance(p, maximum) / span.rMin, 1.0, 1e-9);
            else
                EXPECT_GT(modelResistance(p, kThermistorTemperatureCap), span.rMin);
            EXPECT_LT(minimum, maximum);
            // Reading the parameters back exactly shows that they are stored as given and not
            // altered by working out the range.
            double r0 = 0, t0 = 0, beta = 0;
            auto getParams = first ? KVHQX_getThermistorExpParams : KVHQXB_getThermistorExpParams;
            ASSERT_EQ(getParams(session, th2Param, KVHQX_ATTR_CURRENT, &r0, &t0, &beta), VI_SUCCESS);
            EXPECT_EQ(r0, p.r0);
            EXPECT_EQ(t0, p.t0);
            EXPECT_EQ(beta, p.beta);
        }
    }
    // The default parameters give a usable range on the default span.
    const ValueRange range = thermistorRange(ThermistorParams{}, 100, 2000000);
    // Worked through with R0 10000, T0 25 and B 3988: 1/T = 1/298.15 + ln(2000000/10000)/3988 =
    // 0.0046826, so T is 213.6 K or -59.6 degrees Celsius. With 100 in place of 2000000, 1/T is
    // 0.0021993, which gives 454.7 K or 181.5 degrees.
    EXPECT_NEAR(range.minimum, -59.6, 0.1);
    EXPECT_NEAR(range.maximum, 181.5, 0.1);
}

TEST(ProbeDriver, ThermistorRangeWithoutFiniteTopIsCapped)
{
    // 1/T0 + ln(Rmin/R0)/B <= 0: no temperature reaches the bottom of the span.
    const ValueRange range = thermistorRange(ThermistorParams{250000, -50, 1000}, 100, 2000000);
    // Here 1/223.15 + ln(100/250000)/1000 is 0.00448 - 0.00782 = -0.00334. Its inverse would be a
    // negative absolute temperature, below the minimum, so the cap has to step in before the
    // division result is used as a maximum.
    EXPECT_EQ(range.maximum, kThermistorTemperatureCap);
    EXPECT_LT(range.minimum, range.maximum);
}

TEST(ProbeDriver, ThermistorParameterLimitsAndRejectedValues)
{
    // The starting parameters differ from the default set of 10000, 25 and 3988, so a refused call
    // that fell back to the defaults would be noticed as well as one that stored its arguments.
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").thermistor(3, 20000, 20, 3000)});
    const QString resource = probes.resourceOf("B1");
    const ViSession session = openB(resource);
    double r0 = 0, t0 = 0, beta = 0;
    ASSERT_EQ(KVHQXB_getThermistorExpParams(session, 12, KVHQX_ATTR_MINIMUM, &r0, &t0, &beta), VI_SUCCESS);
    // The extra parentheses keep the commas of the braced lists from being taken as separators
    // between macro arguments.
    EXPECT_EQ((std::vector<double>{r0, t0, beta}), (std::vector<double>{50, -50, 1000}));
    ASSERT_EQ(KVHQXB_getThermistorExpParams(session, 12, KVHQX_ATTR_MAXIMUM, &r0, &t0, &beta), VI_SUCCESS);
    EXPECT_EQ((std::vector<double>{r0, t0, beta}), (std::vector<double>{250000, 150, 10000}));
    EXPECT_EQ(KVHQXB_getThermistorExpParams(session, 12, 3, &r0, &t0, &beta), KVHQX_ERROR_PARAMETER);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row breaks one limit only, mostly by a small step, and leaves the other two values
    // valid. NaN needs its own row: it compares false with both limits, so a test for "too small
    // or too large" alone would let it through.
    const ThermistorParams rejected[] = {{49.9, 25, 3988}, {250001, 25, 3988}, {10000, -50.1, 3988},
                                         {10000, 150.1, 3988}, {10000, 25, 999}, {10000, 25, 10001},
                                         {nan, 25, 3988}};
    for (const ThermistorParams &p : rejected) {
        EXPECT_EQ(KVHQXB_setThermistorExpParams(session, 12, p.r0, p.t0, p.beta), KVHQX_ERROR_PARAMETER)
            << p.r0 << " " << p.t0 << " " << p.beta;
        // Asks the bus directly, where selector 12 is channel 3. All three parameters are checked
        // because a refused call must not store the valid ones either.
        const ThermistorParams held = probes.bus().thermistorParams(resource, 3);
        EXPECT_EQ(held.r0, 20000);
        EXPECT_EQ(held.t0, 20);
        EXPECT_EQ(held.beta, 3000);
    }
    // Limits themselves are accepted.
    EXPECT_EQ(KVHQXB_setThermistorExpParams(session, 12, 50, -50, 1000), VI_SUCCESS);
    EXPECT_EQ(KVHQXB_setThermistorExpParams(session, 12, 250000, 150, 10000), VI_SUCCESS);
}

TEST(ProbeDriver, RangeGivenInTheDescriptionStaysWhateverTheParameters)
{
    // A range of zero width is accepted, and like the one starting at -300 it is reported as
    // described.
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").range(3, 10, 10).range(1, -300, 125)});
    const ViSession session = openB(probes.resourceOf("B1"));
    // For a probe without a described range this call would move the thermistor's minimum and
    // maximum; a described range takes precedence over the computed one.
    ASSERT_EQ(KVHQXB_setThermistorExpParams(session, 12, 5000, 30, 3500), VI_SUCCESS);
    double minimum = 0, maximum = 0;
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 12, KVHQX_ATTR_MINIMUM, &minimum), VI_SUCCESS);
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 12, KVHQX_ATTR_MAXIMUM, &maximum), VI_SUCCESS);
    EXPECT_EQ(minimum, 10.0);
    EXPECT_EQ(maximum, 10.0);
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_MINIMUM, &minimum), VI_SUCCESS);
    EXPECT_EQ(minimum, -300.0);
}

// --- Plugging ---------------------------------------------------------------------

TEST(ProbeDriver, UnpluggedProbeAnswersErrorsUntilReplugAndNeedsNewInit)
{
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").constant(1, 20.0)});
    const QString resource = probes.resourceOf("B1");
    const ViSession old = openB(resource);
    double value = 0;
    ASSERT_EQ(KVHQXB_getTemperatureData(old, 11, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);

    // From here on the session is tied to a probe that is gone. Each kind of call that needs the
    // device is tried, and the exact error is left open.
    ASSERT_TRUE(probes.unplug("B1"));
    std::vector<char> a(256), b(256), c(256), d(256);
    double r0, t0, beta;
    // The initializers of an array run in order, so these are six calls one after the other. Only
    // their statuses count; what the output variables hold afterwards is not used.
    const ViStatus whileUnplugged[] = {
        KVHQXB_getTemperatureData(old, 11, KVHQX_ATTR_CURRENT, &value),
        KVHQXB_getHumidityData(old, KVHQX_ATTR_MINIMUM, &value),
        KVHQXB_identificationQuery(old, a.data(), b.data(), c.data(), d.data()),
        KVHQXB_revisionQuery(old, a.data(), b.data()),
        KVHQXB_getThermistorExpParams(old, 12, KVHQX_ATTR_CURRENT, &r0, &t0, &beta),
        KVHQXB_setThermistorExpParams(old, 12, 10000, 25, 3988),
    };
    for (ViStatus status : whileUnplugged)
        EXPECT_TRUE(isError(status)) << std::hex << status;
    // An empty bus is a valid answer: the search succeeds and overwrites the 99 with 0.
    ViUInt32 count = 99;
    EXPECT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 0u);
    // A resource that is not found sets the handle to VI_NULL. That differs from a passing init
    // failure, which leaves it untouched, as the test of scripted failures shows.
    ViSession session = 77;
    EXPECT_EQ(KVHQXB_init(resource.toUtf8().constData(), VI_FALSE, VI_FALSE, &session), KVHQX_ERROR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(session, ViSession(VI_NULL));

    ASSERT_TRUE(probes.replug("B1"));
    // Plugging the probe in again does not revive the old session; the caller has to close it and
    // open a new one.
    EXPECT_TRUE(isError(KVHQXB_getTemperatureData(old, 11, KVHQX_ATTR_CURRENT, &value)));
    EXPECT_EQ(KVHQXB_close(old), VI_SUCCESS); // a dead session can still be released
    const ViSession fresh = openB(resource);
    // The new handle differs even though the old one was closed just before, so a late call with
    // the old number cannot land in the new session.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(KVHQXB_getTemperatureData(fresh, 11, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_EQ(value, 20.0);
}

TEST(ProbeDriver, ScriptedUnplugAfterReadsAndReplugAfterReads)
{
    // The first number counts answered reads, the second counts reads that fail while the probe is
    // away.
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").unplugAfterReads(3).replugAfterReads(2)});
    const QString resource = probes.resourceOf("B1");
    const ViSession session = openB(resource);
    double value = 0;
    // Reads of any channel count; the third is still answered, the fourth finds no probe.
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 12, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_FALSE(probes.bus().isPlugged(resource));
    // The probe returns after two failed reads. It is still away after the first; the second
    // brings it back but itself ends in an error.
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), KVHQX_ERROR_CONNECTION_LOST);
    EXPECT_FALSE(probes.bus().isPlugged(resource));
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), KVHQX_ERROR_CONNECTION_LOST);
    EXPECT_TRUE(probes.bus().isPlugged(resource));
    // The probe is plugged in by now, so this error comes from the session, which was lost
    // together with the connection.
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), KVHQX_ERROR_CONNECTION_LOST);
    // Unplugged once only: a new session reads on.
    const ViSession fresh = openB(resource);
    // Five reads are more than the three that led to the unplugging before, so a script that
    // started over would be caught here.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(KVHQXB_getTemperatureData(fresh, 11, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    // Three answered reads before the probe went and five after it came back; the three that ended
    // in a lost connection are not counted.
    EXPECT_EQ(probes.bus().readCount(resource), 8);
}

TEST(ProbeDriver, ReplugAfterClockTimeAndLateArrival)
{
    // Declared before the fixture, so the manual clock is in place while the probes are set up and
    // outlives them.
    ManualClockScope clock;
    // B1 goes away at its first read and is due 10000 ms later. B2 is away from the beginning and
    // due after 5000 ms. As the clock has not moved before the read, both delays start at the same
    // moment.
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").unplugAfterReads(1).replugAfterMs(10000),
                            SimProbeBuilder::revisionB("B2").unplugged().replugAfterMs(5000)});
    const QString b1 = probes.resourceOf("B1");
    ViUInt32 count = 0;
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
    const ViSession session = openB(b1);
    double value = 0;
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_FALSE(probes.bus().isPlugged(b1));

    clock.advanceMs(5000);
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 1u); // B2 arrived, B1 still away
    ViChar resource[256];
    ASSERT_EQ(KVHQXB_getRsrcName(VI_NULL, 0, resource), VI_SUCCESS);
    EXPECT_EQ(QString::fromUtf8(resource), probes.resourceOf("B2"));
    // 5000 + 4999 = 9999 ms is one short of the delay; the next millisecond completes it, so the
    // probe returns exactly when the time is reached.
    clock.advanceMs(4999);
    EXPECT_FALSE(probes.bus().isPlugged(b1));
    clock.advanceMs(1);
    EXPECT_TRUE(probes.bus().isPlugged(b1));
    // A return by the clock treats the old session like a return on request: it stays dead.
    EXPECT_TRUE(isError(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value)));
}

TEST(ProbeDriver, AddAndRemoveProbesOnRequest)
{
    // An empty list means a bus without probes. A fixture built without an argument would bring
    // the default probe instead.
    SimProbeFixture probes(QList<SimProbeBuilder>{});
    ViUInt32 count = 99;
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 0u);

    // The argument counts from 0 and the serial from 1, so 4 gives SIM0005.
    SimProbeSpec spec = simDefaultProbe(4);
    ASSERT_TRUE(probes.bus().addProbe(spec));
    EXPECT_FALSE(probes.bus().addProbe(spec)); // same resource twice
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
    const ViSession session = openB(spec.resource);
    EXPECT_EQ(identifiedSerial(session), QStringLiteral("SIM0005"));

    // To an open session, removal looks like unplugging. The second attempt returns false because
    // the resource is no longer on the bus.
    ASSERT_TRUE(probes.bus().removeProbe(spec.resource));
    EXPECT_FALSE(probes.bus().removeProbe(spec.resource));
    double value = 0;
    EXPECT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), KVHQX_ERROR_CONNECTION_LOST);
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 0u);
}

// --- Discovery and sessions -------------------------------------------------------------

TEST(ProbeDriver, DiscoveryListsPluggedProbesOfEachFamily)
{
    // A resource string may be given freely and need not contain the serial. The unplugged B2 is
    // described but must not be listed.
    SimProbeFixture probes({SimProbeBuilder::firstRevision("F1"), SimProbeBuilder::revisionB("B1"),
                            SimProbeBuilder::firstRevision("F2").resource("custom resource F2"),
                            SimProbeBuilder::revisionB("B2").unplugged()});
    ViUInt32 count = 0;
    ASSERT_EQ(KVHQX_getDeviceCount(VI_NULL, &count), VI_SUCCESS);
    ASSERT_EQ(count, 2u);
    QStringList first;
    for (ViUInt32 i = 0; i < count; ++i) {
        ViChar resource[256];
        ASSERT_EQ(KVHQX_getDeviceResourceString(VI_NULL, i, resource), VI_SUCCESS);
        first << QString::fromUtf8(resource);
    }
    // Resources come in the order of the description, and the position passed to the driver counts
    // within one family, not over the whole bus.
    EXPECT_EQ(first, (QStringList{probes.resourceOf("F1"), QStringLiteral("custom resource F2")}));
    ViChar resource[256];
    // With two probes the valid positions are 0 and 1, so 2 is the first that must be refused.
    EXPECT_NE(KVHQX_getDeviceResourceString(VI_NULL, 2, resource), VI_SUCCESS);

    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(KVHQXB_getRsrcName(VI_NULL, 0, resource), VI_SUCCESS);
    EXPECT_EQ(QString::fromUtf8(resource), probes.resourceOf("B1"));
    EXPECT_TRUE(QString::fromUtf8(resource).contains("B1")); // callers find the serial in the resource
    EXPECT_NE(KVHQXB_getRsrcName(VI_NULL, 1, resource), VI_SUCCESS);

    // Each family opens only its own probes and serves only its own sessions.
    ViSession session = 5;
    // B1 is plugged in at this moment; the first family still answers as if there were no such
    // resource.
    EXPECT_EQ(KVHQX_init(probes.resourceOf("B1").toUtf8().constData(), 1, 1, &session), KVHQX_ERROR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(KVHQXB_init("no such probe", 0, 0, &session), KVHQX_ERROR_RESOURCE_NOT_FOUND);
    const ViSession f1 = openFirst(probes.resourceOf("F1"));
    double value = 0;
    // The handle is live but belongs to the other family, which is reported as an invalid session,
    // not as a lost connection.
    EXPECT_EQ(KVHQXB_getTemperatureData(f1, 11, KVHQX_ATTR_CURRENT, &value), KVHQX_ERROR_INVALID_SESSION);
    // The refused close must not have ended the session. The following call through its own family
    // proves that it is still open.
    EXPECT_EQ(KVHQXB_close(f1), KVHQX_ERROR_INVALID_SESSION);
    EXPECT_EQ(KVHQX_initiate(f1), VI_SUCCESS);

    ViChar manufacturer[256], name[256], serial[256], firmware[256], driver[256];
    ASSERT_EQ(KVHQX_identificationQuery(f1, manufacturer, name, serial, firmware), VI_SUCCESS);
    EXPECT_STREQ(name, "HQX01 (simulated)");
    EXPECT_STREQ(serial, "F1");
    ASSERT_EQ(KVHQX_revisionQuery(f1, driver, firmware), VI_SUCCESS);
    EXPECT_GT(std::strlen(driver), 0u);
    EXPECT_GT(std::strlen(firmware), 0u);
    EXPECT_EQ(KVHQX_close(f1), VI_SUCCESS);
    // A closed handle is dead for good: neither a second close nor a new initiate accepts it.
    EXPECT_EQ(KVHQX_close(f1), KVHQX_ERROR_INVALID_SESSION);
    EXPECT_EQ(KVHQX_initiate(f1), KVHQX_ERROR_INVALID_SESSION);
}

TEST(ProbeDriver, SessionHandlesAreFreshAndNeverTheMarkerValues)
{
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1")});
    const QString resource = probes.resourceOf("B1");
    // Holds the sessions still open. A new handle may not equal one of these; whether the number
    // of a closed session could come back is not checked.
    QSet<ViSession> open;
    // 300 rounds go beyond 255, so handles counted up from a small number would have to pass 240
    // and 255 and skip them.
    for (int i = 0; i < 300; ++i) {
        const ViSession session = openB(resource);
        EXPECT_NE(session, 0u);
        EXPECT_NE(session, 240u);
        EXPECT_NE(session, 255u);
        EXPECT_FALSE(open.contains(session));
        open.insert(session);
        if (i % 2) {
            ASSERT_EQ(KVHQXB_close(session), VI_SUCCESS);
            open.remove(session);
        }
    }
    // Every second session was closed, which leaves 150 open on both sides.
    EXPECT_EQ(probes.bus().openSessionCount(), open.size());
    double value;
    // As the marker values are not given out, a call that carries one must be refused even with
    // many sessions open.
    EXPECT_EQ(KVHQXB_getTemperatureData(240, 11, KVHQX_ATTR_CURRENT, &value), KVHQX_ERROR_INVALID_SESSION);
    EXPECT_EQ(KVHQXB_close(255), KVHQX_ERROR_INVALID_SESSION);
}

TEST(ProbeDriver, ScriptedCountInitAndIdentificationFailures)
{
    // Each failure count is used up by calls of its own kind: one failing search for revision B,
    // two failing inits and four failing identifications for B1. The search of the first family is
    // not affected.
    SimProbeFixture probes(QByteArray(R"({"countFailures": {"B": 1}, "probes": [
        {"revision": "B", "serialNumber": "B1", "initFailures": 2, "identificationFailures": 4},
        {"revision": "first", "serialNumber": "F1"}]})"));
    ViUInt32 count = 7;
    EXPECT_TRUE(isError(KVHQXB_findRsrc(VI_NULL, &count)));
    // A failed search also writes the count, so a caller that ignored the status would loop over
    // nothing rather than over 7.
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(KVHQX_getDeviceCount(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 1u);

    const QByteArray resource = probes.resourceOf("B1").toUtf8();
    ViSession session = 100;
    // A passing init failure leaves the handle as it was, so a caller may retry.
    EXPECT_EQ(KVHQXB_init(resource.constData(), 0, 0, &session), KVHQX_ERROR_TIMEOUT);
    EXPECT_EQ(KVHQXB_init(resource.constData(), 0, 0, &session), KVHQX_ERROR_TIMEOUT);
    EXPECT_EQ(session, 100u);
    // The third attempt succeeds because the two scripted failures are used up.
    ASSERT_EQ(KVHQXB_init(resource.constData(), 0, 0, &session), VI_SUCCESS);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(identifiedSerial(session), QString()) << i;
    // The fifth query on the same session succeeds, so failing identifications do not end a
    // session.
    EXPECT_EQ(identifiedSerial(session), QStringLiteral("B1"));
}

// --- Default probe ---------------------------------------------------------------------

TEST(ProbeDriver, DefaultProbeIsOneSimulatedRevisionBProbeWithIndoorReadings)
{
    ManualClockScope clock;
    SimProbeFixture probes; // no description file
    ViUInt32 count = 9;
    ASSERT_EQ(KVHQX_getDeviceCount(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    ASSERT_EQ(count, 1u);
    ViChar resource[256];
    ASSERT_EQ(KVHQXB_getRsrcName(VI_NULL, 0, resource), VI_SUCCESS);
    const ViSession session = openB(QString::fromUtf8(resource));
    ViChar manufacturer[256], name[256], serial[256], firmware[256];
    ASSERT_EQ(KVHQXB_identificationQuery(session, manufacturer, name, serial, firmware), VI_SUCCESS);
    const QString identity = QString::fromUtf8(manufacturer) + QLatin1Char(' ') + QString::fromUtf8(name);
    EXPECT_TRUE(identity.contains(QStringLiteral("simulated"), Qt::CaseInsensitive)) << qPrintable(identity);
    EXPECT_TRUE(QString::fromUtf8(name).contains(QStringLiteral("HQX01")));
    EXPECT_STREQ(serial, "SIM0001");
    EXPECT_TRUE(QString::fromUtf8(resource).contains(QStringLiteral("SIM0001")));

    // The computed range of TH1 serves as the strict bound for all its readings in the loop below.
    double th1Minimum = 0, th1Maximum = 0;
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 12, KVHQX_ATTR_MINIMUM, &th1Minimum), VI_SUCCESS);
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 12, KVHQX_ATTR_MAXIMUM, &th1Maximum), VI_SUCCESS);
    double r0, t0, beta;
    ASSERT_EQ(KVHQXB_getThermistorExpParams(session, 12, KVHQX_ATTR_CURRENT, &r0, &t0, &beta), VI_SUCCESS);
    EXPECT_EQ((std::vector<double>{r0, t0, beta}), (std::vector<double>{10000, 25, 3988}));

    // An hour and a half, read once a second.
    double previous[2] = {0, 0};
    double sumInside = 0, sumOutside = 0;
    // 5400 steps of 1000 ms on the manual clock make up the 90 minutes without any real waiting.
    // The clock moves at the end of each pass, so the first reading is taken at the starting time.
    const int seconds = 5400;
    for (int s = 0; s < seconds; ++s) {
        double temperature, humidity, th1, th2;
        ASSERT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &temperature), VI_SUCCESS);
        ASSERT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_CURRENT, &humidity), VI_SUCCESS);
        ASSERT_EQ(KVHQXB_getTemperatureData(session, 12, KVHQX_ATTR_CURRENT, &th1), VI_SUCCESS);
        // The default probe has no sensor at TH2, so this warning is expected in each pass.
        ASSERT_EQ(KVHQXB_getTemperatureData(session, 13, KVHQX_ATTR_CURRENT, &th2), KVHQX_WARN_NO_VALUE);
        // Fatal checks are used inside the loop so that the first bad reading stops the test
        // instead of producing thousands of messages.
        ASSERT_GE(temperature, 20.9);
        ASSERT_LE(temperature, 23.1);
        ASSERT_GE(humidity, 39.7);
        ASSERT_LE(humidity, 50.3);
        ASSERT_GT(th1, th1Minimum);
        ASSERT_LT(th1, th1Maximum);
        // The first pass has no predecessor: the stored values are still 0, and a step from 0 to
        // about 21 would break the limit of 0.2.
        if (s > 0) { // slowly varying
            ASSERT_LT(std::fabs(temperature - previous[0]), 0.2);
            ASSERT_LT(std::fabs(humidity - previous[1]), 0.8);
        }
        previous[0] = temperature;
        previous[1] = humidity;
        sumInside += temperature;
        sumOutside += th1;
        clock.advanceMs(1000);
    }
    // The mean over the whole run has TH1 between 2 and 10 degrees below the probe's own
    // temperature. Single moments may lie outside that band.
    const double cooler = (sumInside - sumOutside) / seconds;
    EXPECT_GT(cooler, 2.0);
    EXPECT_LT(cooler, 10.0);
}

// --- Description file ---------------------------------------------------------------------

TEST(ProbeDriver, BrokenDescriptionFilesFallBackWithAClearWarning)
{
    struct Case {
        const char *name;
        QByteArray text;
        QStringList expectedSerials; // probes on the bus afterwards
        const char *warning;         // part of the warning
    };
    const QStringList defaultProbe{QStringLiteral("SIM0001")};
    // There are three outcomes. A fault in the file as a whole, such as invalid JSON or an unknown
    // top key, brings the default probe. A fault in one entry drops that entry and keeps the
    // others, as with X2. If no entry is left, the bus stays empty and does not fall back. Of two
    // entries with the same resource, the first wins.
    const Case cases[] = {
        {"not JSON", "{ probes: [", defaultProbe, "not valid JSON"},
        {"no probe list", R"({"probes": 3})", defaultProbe, "probes: expected a list of probes"},
        {"not an object", "[]", defaultProbe, "expected an object"},
        {"unknown top key", R"({"probes": [], "seeds": 1})", defaultProbe, "seeds: unknown key"},
        {"bad revision", R"({"probes": [{"revision": "C", "serialNumber": "X1"}, {"serialNumber": "X2"}]})",
         {QStringLiteral("X2")}, "probes[0].revision: expected \"first\" or \"B\""},
        {"typo in channel", R"({"probes": [{"serialNumber": "X1", "channels": {"th1": {"sginal": 3}}}]})", {},
         "probes[0].channels.th1.sginal: unknown key"},
        {"bad status", R"({"probes": [{"serialNumber": "X1", "channels": {"temperature": {"statuses": [{"read": 2, "status": "oops"}]}}}]})",
         {}, "probes[0].channels.temperature.statuses[0].status"},
        {"read zero", R"({"probes": [{"serialNumber": "X1", "channels": {"humidity": {"statuses": [{"read": 0, "status": 1}]}}}]})",
         {}, "statuses[0].read: expected a whole number of at least 1"},
        {"thermistor on humidity", R"({"probes": [{"serialNumber": "X1", "channels": {"humidity": {"thermistor": {}}}}]})",
         {}, "humidity.thermistor: unknown key"},
        {"thermistor out of limits", R"({"probes": [{"serialNumber": "X1", "channels": {"th2": {"thermistor": {"r0": 10}}}}]})",
         {}, "th2.thermistor: allowed are"},
        {"empty values", R"({"probes": [{"serialNumber": "X1", "channels": {"th2": {"signal": []}}}]})", {},
         "th2.signal: expected a list of at least one number"},
        {"duplicate resource", R"({"probes": [{"serialNumber": "X1"}, {"serialNumber": "X1"}]})",
         {QStringLiteral("X1")}, "probes[1]: resource"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before the fixture so that warnings written during its construction are caught as
        // well. The constructor also drops the messages of the previous case.
        WarningCapture warnings;
        SimProbeFixture probes(c.text);
        QStringList serials;
        for (const QString &resource : probes.bus().resources()) {
            // Opening everything as revision B works because the entries that survive name no
            // revision, and B is what applies then.
            const ViSession session = openB(resource);
            serials << identifiedSerial(session);
        }
        EXPECT_EQ(serials, c.expectedSerials);
        // The expected text is only a part of the message, mostly the path to the faulty key. The
        // file's own path must appear too, so that a reader knows which file to look at.
        EXPECT_TRUE(warnings.all().contains(QLatin1String(c.warning))) << qPrintable(warnings.all());
        EXPECT_TRUE(warnings.all().contains(probes.path())) << qPrintable(warnings.all());
    }
}

TEST(ProbeDriver, MissingDescriptionFileFallsBackToTheDefaultProbe)
{
    WarningCapture warnings;
    qputenv(SimulatedProbeBus::kDescriptionVariable, "/nonexistent/probes.json");
    // The reset makes the bus read the variable again; without it, the probes of an earlier setup
    // could still be there.
    SimulatedProbeBus::instance().reset();
    const QStringList resources = SimulatedProbeBus::instance().resources();
    // Variable and bus are put back before the first ASSERT. A failing ASSERT leaves the function
    // at once, and later tests would otherwise inherit the missing path. The resource list is a
    // copy taken beforehand.
    qunsetenv(SimulatedProbeBus::kDescriptionVariable);
    SimulatedProbeBus::instance().reset();
    ASSERT_EQ(resources.size(), 1);
    EXPECT_TRUE(resources[0].contains(QStringLiteral("SIM0001")));
    EXPECT_TRUE(warnings.all().contains(QStringLiteral("cannot read /nonexistent/probes.json")));
}

TEST(ProbeDriver, DescriptionFieldsReachTheDriver)
{
    WarningCapture warnings;
    // A signal may be a bare list of values or an object with a kind. The status is written in
    // decimal because JSON has no hexadecimal numbers: 1073481987 is 0x3FFC0903.
    SimProbeFixture probes(QByteArray(R"({"seed": 5, "probes": [{
        "revision": "first", "resource": "USB0::SIMX::INSTR", "manufacturer": "Test Maker",
        "deviceName": "HQX_01 bench", "serialNumber": "X7", "firmwareRevision": "fw 9", "driverRevision": "drv 3",
        "resistanceSpan": {"minimum": 1000, "maximum": 100000},
        "channels": {
            "temperature": {"signal": {"kind": "constant", "value": 19.5}, "range": {"minimum": -10, "maximum": 60}},
            "humidity": {"signal": [30, 31], "statuses": [{"read": 2, "status": 1073481987}]},
            "th1": {"signal": {"kind": "values", "values": [4, 5], "after": "hold"}, "thermistor": {"r0": 5000, "t0": 20, "beta": 3500}},
            "th2": {"present": false, "signal": {"kind": "drift", "centre": 0, "amplitude": 1, "period": 60, "noise": 0.5}}
        }}]})"));
    // Unknown keys lead to a warning, so silence here means that each key in the text above was
    // recognized.
    EXPECT_TRUE(warnings.all().isEmpty()) << qPrintable(warnings.all());
    ASSERT_EQ(probes.bus().resources(), QStringList{QStringLiteral("USB0::SIMX::INSTR")});
    const ViSession session = openFirst(QStringLiteral("USB0::SIMX::INSTR"));
    ViChar manufacturer[256], name[256], serial[256], firmware[256], driver[256];
    ASSERT_EQ(KVHQX_identificationQuery(session, manufacturer, name, serial, firmware), VI_SUCCESS);
    EXPECT_STREQ(manufacturer, "Test Maker");
    EXPECT_STREQ(name, "HQX_01 bench");
    EXPECT_STREQ(serial, "X7");
    EXPECT_STREQ(firmware, "fw 9");
    ASSERT_EQ(KVHQX_revisionQuery(session, driver, firmware), VI_SUCCESS);
    EXPECT_STREQ(driver, "drv 3");

    double value = 0;
    ASSERT_EQ(KVHQX_getTemperatureData(session, 1, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_EQ(value, 19.5);
    ASSERT_EQ(KVHQX_getTemperatureData(session, 1, KVHQX_ATTR_MAXIMUM, &value), VI_SUCCESS);
    EXPECT_EQ(value, 60.0);
    ASSERT_EQ(KVHQX_getHumidityData(session, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_EQ(value, 30.0);
    EXPECT_EQ(KVHQX_getHumidityData(session, KVHQX_ATTR_CURRENT, &value), KVHQX_WARN_NO_VALUE); // 0x3FFC0903
    // "hold" repeats the last value, so the third read gives 5 again; cycling would have returned
    // to 4.
    for (double expected : {4.0, 5.0, 5.0}) {
        ASSERT_EQ(KVHQX_getTemperatureData(session, 2, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
        EXPECT_EQ(value, expected);
    }
    // No range is described for TH1, so it follows from the described parameters and resistance
    // span. Exact equality is right because the same function with the same inputs is expected
    // behind the driver.
    const ValueRange expected = thermistorRange(ThermistorParams{5000, 20, 3500}, 1000, 100000);
    ASSERT_EQ(KVHQX_getTemperatureData(session, 2, KVHQX_ATTR_MINIMUM, &value), VI_SUCCESS);
    EXPECT_EQ(value, expected.minimum);
    // "present": false outweighs the drift signal given for the same channel.
    EXPECT_EQ(KVHQX_getTemperatureData(session, 3, KVHQX_ATTR_CURRENT, &value), KVHQX_WARN_NO_VALUE);
}

// --- Determinism, texts, threads ---------------------------------------------------------------

namespace {

// Builds its own clock and bus on each call, so two runs start from the same time and the same
// state and differ in the seed alone. The result alternates temperature and humidity, 100 values
// from 50 passes.
QVector<double> driftReadings(quint64 seed)
{
    ManualClockScope clock;
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").seed(seed).drift(1, 20, 2, 600, 0.5).drift(2, 50, 5, 900, 1)});
    const ViSession session = openB(probes.resourceOf("B1"));
    QVector<double> readings;
    for (int i = 0; i < 50; ++i) {
        double t = 0, h = 0;
        EXPECT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &t), VI_SUCCESS);
        EXPECT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_CURRENT, &h), VI_SUCCESS);
        readings << t << h;
        clock.advanceMs(1000);
    }
    return readings;
}

} // namespace

TEST(ProbeDriver, SameSeedGivesSameReadings)
{
    const QVector<double> a = driftReadings(11);
    // Compared without tolerance: the same seed must repeat each value to the last bit.
    EXPECT_EQ(a, driftReadings(11));
    EXPECT_NE(a, driftReadings(12));
    // Noise is there, and within its bound.
    QSet<double> distinct(a.begin(), a.end());
    EXPECT_GT(distinct.size(), 50);
    // Steps by two to pick the temperatures out of the alternating list. Their drift has centre
    // 20, amplitude 2 and noise 0.5, hence at most 2.5 away from 20; the small extra allows for
    // rounding.
    for (int i = 0; i < a.size(); i += 2)
        EXPECT_LE(std::fabs(a[i] - 20.0), 2.5 + 1e-9);
}

TEST(ProbeDriver, ErrorMessageHasATextForEveryStatus)
{
    ViChar generic[256];
    // No session is needed to ask for a text. A code the driver does not know still succeeds and
    // yields a text containing the number in hexadecimal, for errors and warnings alike.
    ASSERT_EQ(KVHQXB_errorMessage(VI_NULL, static_cast<ViStatus>(0xBFFF7777u), generic), VI_SUCCESS);
    EXPECT_TRUE(QString::fromUtf8(generic).contains(QStringLiteral("0xBFFF7777"))) << generic;
    ViChar unknownWarning[256];
    ASSERT_EQ(KVHQX_errorMessage(VI_NULL, 0x3FFC0999, unknownWarning), VI_SUCCESS);
    EXPECT_TRUE(QString::fromUtf8(unknownWarning).contains(QStringLiteral("0x3FFC0999"))) << unknownWarning;

    const ViStatus produced[] = {VI_SUCCESS,
                                 KVHQX_WARN_OVERFLOW,
                                 KVHQX_WARN_NOT_READY,
                                 KVHQX_WARN_NO_VALUE,
                                 KVHQX_ERROR_NOT_VALID,
                                 KVHQX_ERROR_PARAMETER,
                                 KVHQX_ERROR_INVALID_SESSION,
                                 KVHQX_ERROR_RESOURCE_NOT_FOUND,
                                 KVHQX_ERROR_CONNECTION_LOST,
                                 KVHQX_ERROR_TIMEOUT,
                                 KVHQX_ERROR_IO};
    // Equal texts collapse in a set, so its size matches the eleven statuses only if no two of
    // them share a text.
    QSet<QString> texts;
    for (ViStatus status : produced) {
        ViChar first[256], b[256];
        ASSERT_EQ(KVHQX_errorMessage(VI_NULL, status, first), VI_SUCCESS);
        ASSERT_EQ(KVHQXB_errorMessage(VI_NULL, status, b), VI_SUCCESS);
        EXPECT_STREQ(first, b);
        const QString text = QString::fromUtf8(first);
        // A text with "unknown" in it would mean that a status the driver itself returns had ended
        // up in the generic branch.
        EXPECT_FALSE(text.contains(QStringLiteral("unknown"), Qt::CaseInsensitive)) << std::hex << status;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), int(std::size(produced)));
    EXPECT_EQ(KVHQXB_errorMessage(VI_NULL, VI_SUCCESS, nullptr), KVHQX_ERROR_PARAMETER);
}

TEST(ProbeDriver, LongTextsAreCutToTheBuffer)
{
    const QString longName = QStringLiteral("HQX01 ") + QString(400, QLatin1Char('n'));
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1").deviceName(longName)});
    const ViSession session = openB(probes.resourceOf("B1"));
    // The buffer is larger than the 256 characters a caller provides and filled with x, so a write
    // beyond that size would land in memory the test owns and could be seen.
    std::vector<char> name(300, 'x');
    ViChar manufacturer[256], serial[256], firmware[256];
    ASSERT_EQ(KVHQXB_identificationQuery(session, manufacturer, name.data(), serial, firmware), VI_SUCCESS);
    // The name has 406 characters. 255 of them and the terminator fill positions 0 to 255, which
    // leaves position 256 as the first that must still hold its x.
    EXPECT_EQ(std::strlen(name.data()), 255u);
    EXPECT_EQ(name[256], 'x');
}

TEST(ProbeDriver, ConcurrentCallersAreServedConsistently)
{
    SimProbeFixture probes({SimProbeBuilder::revisionB("B1"), SimProbeBuilder::revisionB("B2")});
    const QString resource = probes.resourceOf("B1");
    const int threads = 4, reads = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads start. The other captures may be references, as the test joins all threads
        // before these variables go away.
        workers.emplace_back([&, t] {
            ViSession session = VI_NULL;
            // A thread that cannot open its session just ends. That does not go unnoticed: its 500
            // reads are then missing from the totals below.
            if (KVHQXB_init(resource.toUtf8().constData(), 0, 0, &session) != VI_SUCCESS)
                return;
            for (int i = 0; i < reads; ++i) {
                double value;
                // Threads 1 and 3 read channel 1 through selector 11, threads 0 and 2 read TH1
                // through 12. That makes 2000 reads in all and 1000 on channel 1, and a lost
                // update in the counters would make these numbers too small.
                KVHQXB_getTemperatureData(session, t % 2 ? 11 : 12, KVHQX_ATTR_CURRENT, &value);
                ViUInt32 count;
                KVHQXB_findRsrc(VI_NULL, &count);
            }
            KVHQXB_close(session);
        });
    }
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(probes.bus().readCount(resource), threads * reads);
    EXPECT_EQ(probes.bus().readCount(resource, 1, KVHQX_ATTR_CURRENT), threads * reads / 2);
    EXPECT_EQ(probes.bus().openSessionCount(), 0);
}

TEST(ProbeDriver, FixtureRestoresTheEnvironment)
{
    WarningCapture quiet; // the earlier value names no file
    qputenv(SimulatedProbeBus::kDescriptionVariable, "/earlier/value.json");
    {
        // The inner block ends the fixture's life before the check that follows it, since the old
        // value is put back on destruction.
        SimProbeFixture probes({SimProbeBuilder::revisionB("B1")});
        EXPECT_EQ(qgetenv(SimulatedProbeBus::kDescriptionVariable), probes.path().toLocal8Bit());
        EXPECT_EQ(probes.bus().resources(), QStringList{probes.resourceOf("B1")});
    }
    EXPECT_EQ(qgetenv(SimulatedProbeBus::kDescriptionVariable), QByteArray("/earlier/value.json"));
    {
        // The variable holds the missing path again at this point. The bus is empty all the same,
        // so an empty list is neither replaced by the default probe nor by the earlier setting.
        SimProbeFixture none(QList<SimProbeBuilder>{});
        EXPECT_TRUE(none.bus().resources().isEmpty());
    }
    // Nothing else takes the hand-set value back, and the reset keeps the bus from carrying it
    // into the next test.
    qunsetenv(SimulatedProbeBus::kDescriptionVariable);
    SimulatedProbeBus::instance().reset();
}
