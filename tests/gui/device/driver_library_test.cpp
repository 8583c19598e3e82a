// Driver libraries loaded at run time: the simulated probe bus built as a library
// serves discovery, a connection and readouts; a library that lacks functions or
// cannot be loaded leaves the family on the simulated probes with a trace line.

#include "SimProbeFixture.h"

#include "device/driver/ProbeDriver.h"
#include "device/driver/ProbeDriverBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Collects the debug and warning lines written while it lives.
class TraceCapture
{
public:
    TraceCapture() : m_previous(qInstallMessageHandler(&TraceCapture::handle)) { lines().clear(); }
    ~TraceCapture() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg || type == QtWarningMsg)
            lines() << message;
    }
    QtMessageHandler m_previous;
};

// Puts both families back on the simulated probes when a test ends.
class DriverLibrary : public testing::Test
{
protected:
    void TearDown() override
    {
        ProbeDriverBackend::useSimulator(ProbeRevision::First);
        ProbeDriverBackend::useSimulator(ProbeRevision::B);
    }
};

QString text(const ViChar *buffer)
{
    return QString::fromUtf8(buffer);
}

} // namespace

TEST_F(DriverLibrary, SimulatedBusAsLibraryServesDiscoveryConnectionAndReadouts)
{
    // The library reads the same description as the program's own bus; what the
    // program's bus counts shows which one answered.
    SimProbeFixture probes({SimProbeBuilder::revisionB("LIBB0001").constant(1, 21.25).constant(2, 44.5),
                            SimProbeBuilder::firstRevision("LIBA0001").constant(1, 19.75)});
    const QString path = QStringLiteral(VELMORA_SIMPROBES_LIBRARY);

    TraceCapture trace;
    for (ProbeRevision revision : {ProbeRevision::First, ProbeRevision::B}) {
        const ProbeDriverBackend::Choice choice = ProbeDriverBackend::loadLibrary(revision, path);
        EXPECT_TRUE(choice.library) << qPrintable(choice.problem);
        EXPECT_TRUE(ProbeDriverBackend::usesLibrary(revision));
        EXPECT_EQ(ProbeDriverBackend::describe(revision), QStringLiteral("Library ") + path);
    }
    EXPECT_TRUE(trace.lines().contains(QStringLiteral("Probe driver KVHQX: library ") + path)) << qPrintable(trace.lines().join('\n'));
    EXPECT_TRUE(trace.lines().contains(QStringLiteral("Probe driver KVHQXB: library ") + path));

    // Revision B: discovery, connection, identification, readouts.
    ViUInt32 count = 0;
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    ASSERT_EQ(count, 1u);
    ViChar resource[256] = {};
    ASSERT_EQ(KVHQXB_getRsrcName(VI_NULL, 0, resource), VI_SUCCESS);
    EXPECT_EQ(text(resource), probes.resourceOf(QStringLiteral("LIBB0001")));
    ViSession session = VI_NULL;
    ASSERT_EQ(KVHQXB_init(resource, VI_FALSE, VI_FALSE, &session), VI_SUCCESS);
    ViChar manufacturer[256], name[256], serial[256], firmware[256];
    ASSERT_EQ(KVHQXB_identificationQuery(session, manufacturer, name, serial, firmware), VI_SUCCESS);
    EXPECT_EQ(text(serial), QStringLiteral("LIBB0001"));
    ViReal64 value = 0;
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 21.25);
    ASSERT_EQ(KVHQXB_getHumidityData(session, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 44.5);
    EXPECT_EQ(KVHQXB_close(session), VI_SUCCESS);

    // First revision, with its initiate call.
    ASSERT_EQ(KVHQX_getDeviceCount(VI_NULL, &count), VI_SUCCESS);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(KVHQX_getDeviceResourceString(VI_NULL, 0, resource), VI_SUCCESS);
    ASSERT_EQ(KVHQX_init(resource, VI_TRUE, VI_TRUE, &session), VI_SUCCESS);
    EXPECT_EQ(KVHQX_initiate(session), VI_SUCCESS);
    ASSERT_EQ(KVHQX_getTemperatureData(session, 1, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 19.75);
    EXPECT_EQ(KVHQX_close(session), VI_SUCCESS);

    // None of this reached the program's own simulated bus.
    EXPECT_EQ(probes.bus().readCount(probes.resourceOf(QStringLiteral("LIBB0001"))), 0);
    EXPECT_EQ(probes.bus().readCount(probes.resourceOf(QStringLiteral("LIBA0001"))), 0);
    EXPECT_EQ(probes.bus().openSessionCount(), 0);

    // Back on the simulated probes, the program's bus answers again.
    ProbeDriverBackend::useSimulator(ProbeRevision::B);
    EXPECT_EQ(ProbeDriverBackend::describe(ProbeRevision::B), QStringLiteral("Simulated probes"));
    ASSERT_EQ(KVHQXB_init(probes.resourceOf(QStringLiteral("LIBB0001")).toUtf8().constData(), VI_FALSE, VI_FALSE,
                          &session),
              VI_SUCCESS);
    ASSERT_EQ(KVHQXB_getTemperatureData(session, 11, KVHQX_ATTR_CURRENT, &value), VI_SUCCESS);
    EXPECT_EQ(probes.bus().readCount(probes.resourceOf(QStringLiteral("LIBB0001"))), 1);
    KVHQXB_close(session);
}

TEST_F(DriverLibrary, LibraryLackingFunctionsIsNotUsedAndNamesThem)
{
    SimProbeFixture probes({SimProbeBuilder::revisionB("SIMB0009")});
    TraceCapture trace;
    const QString path = QStringLiteral(VELMORA_INCOMPLETE_LIBRARY);
    const ProbeDriverBackend::Choice choice = ProbeDriverBackend::loadLibrary(ProbeRevision::B, path);

    EXPECT_FALSE(choice.library);
    EXPECT_TRUE(choice.missing.contains(QStringLiteral("KVHQXB_findRsrc")));
    EXPECT_TRUE(choice.missing.contains(QStringLiteral("KVHQXB_getTemperatureData")));
    EXPECT_FALSE(choice.missing.contains(QStringLiteral("KVHQXB_init")));
    EXPECT_FALSE(ProbeDriverBackend::usesLibrary(ProbeRevision::B));
    ASSERT_EQ(trace.lines().size(), 1);
    EXPECT_TRUE(trace.lines().first().startsWith(QStringLiteral("Probe driver KVHQXB: library ") + path +
                                                 QStringLiteral(" lacks KVHQXB_")));
    EXPECT_TRUE(trace.lines().first().endsWith(QStringLiteral("; using simulated probes")));

    // The simulated probes answer.
    ViUInt32 count = 0;
    ASSERT_EQ(KVHQXB_findRsrc(VI_NULL, &count), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
}

TEST_F(DriverLibrary, LibraryThatFailsToLoadLeavesTheSimulatedProbes)
{
    SimProbeFixture probes({SimProbeBuilder::firstRevision("SIMA0009")});
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("libKVHQX.so"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared library");
    file.close();
    const QString absent = dir.filePath(QStringLiteral("absent/libKVHQX.so"));

    for (const QString &path : {broken, absent}) {
        TraceCapture trace;
        const ProbeDriverBackend::Choice choice = ProbeDriverBackend::loadLibrary(ProbeRevision::First, path);
        EXPECT_FALSE(choice.library);
        EXPECT_FALSE(choice.problem.isEmpty());
        ASSERT_EQ(trace.lines().size(), 1);
        EXPECT_TRUE(trace.lines().first().startsWith(QStringLiteral("Probe driver KVHQX: cannot load library ") + path))
            << qPrintable(trace.lines().first());
        EXPECT_FALSE(ProbeDriverBackend::usesLibrary(ProbeRevision::First));

        ViUInt32 count = 0;
        ASSERT_EQ(KVHQX_getDeviceCount(VI_NULL, &count), VI_SUCCESS);
        EXPECT_EQ(count, 1u);
    }
}

TEST_F(DriverLibrary, StartChoiceFollowsTheVariableAndReportsEachFamily)
{
    QTemporaryDir dir;
    const QString absent = dir.filePath(QStringLiteral("libKVHQXB.so"));
    qputenv("VELMORA_KVHQXB_LIBRARY", absent.toLocal8Bit());
    qunsetenv("VELMORA_KVHQX_LIBRARY");
    TraceCapture trace;
    ProbeDriverBackend::loadAtStart();
    qunsetenv("VELMORA_KVHQXB_LIBRARY");

    ASSERT_EQ(trace.lines().size(), 2) << qPrintable(trace.lines().join('\n'));
    // Nothing named and (on a test machine) nothing installed: the simulated probes.
    EXPECT_TRUE(trace.lines()[0].startsWith(QStringLiteral("Probe driver KVHQX: simulated probes (no libKVHQX.so in ")))
        << qPrintable(trace.lines()[0]);
    EXPECT_TRUE(trace.lines()[0].endsWith(QStringLiteral("VELMORA_KVHQX_LIBRARY not set)")));
    // The named library is taken as it stands, even when it is missing.
    EXPECT_TRUE(trace.lines()[1].startsWith(QStringLiteral("Probe driver KVHQXB: cannot load library ") + absent));
    EXPECT_FALSE(ProbeDriverBackend::usesLibrary(ProbeRevision::B));
}

TEST(DriverLibraryNames, NamesVariablesAndSearchPath)
{
    EXPECT_EQ(ProbeDriverBackend::libraryFileName(ProbeRevision::First), QStringLiteral("libKVHQX.so"));
    EXPECT_EQ(ProbeDriverBackend::libraryFileName(ProbeRevision::B), QStringLiteral("libKVHQXB.so"));
    EXPECT_EQ(ProbeDriverBackend::libraryVariable(ProbeRevision::First), QStringLiteral("VELMORA_KVHQX_LIBRARY"));
    EXPECT_EQ(ProbeDriverBackend::libraryVariable(ProbeRevision::B), QStringLiteral("VELMORA_KVHQXB_LIBRARY"));
    QStringList path = ProbeDriverBackend::searchPath();
    ASSERT_GE(path.size(), 2);
    EXPECT_EQ(path.first(), QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/../lib/velmora/drivers")));
    EXPECT_TRUE(path.contains(QStringLiteral("/usr/local/lib/velmora/drivers")));
    EXPECT_TRUE(path.contains(QStringLiteral("/usr/lib/velmora/drivers")));
    EXPECT_EQ(path.removeDuplicates(), 0);
}
