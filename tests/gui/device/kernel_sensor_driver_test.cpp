// The kernel sensor driver family through the probe adapter and the probe connection:
// libudev and sysfs on umockdev test beds made from the fixtures in kernel_sensors/,
// under umockdev's preload.
// GLib's headers use "signals" as a name: they come before Qt's.
#include <umockdev.h>

#include "KernelSensorFixtures.h"
#include "SimProbeFixture.h"
#include "UmockdevPreload.h"
#include "device/ProbeAdapter.h"
#include "device/ProbeConnection.h"
#include "device/driver/KernelSensorDriver.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// Inside the namespace, so that nothing of it reaches the sources built together with this one.
namespace KernelSensorDriverTests {

using namespace KernelSensorPaths;
const char *const kBme280 = BME280;
const char *const kHdc1080 = HDC1080;
const char *const kSht3x = SHT3X;
const char *const kDs18b20 = DS18B20;
constexpr int kKernel = DEVICE_TYPE_KERNEL_SENSOR;

class KernelSensorFamily : public KernelSensorBedTest
{
protected:
    ViSession open(const char *resource)
    {
        ViSession session = VI_NULL;
        EXPECT_EQ(ProbeAdapter::init(kKernel, QString::fromLatin1(resource), &session), VI_SUCCESS) << resource;
        return session;
    }
    static double read(ViSession session, SENSOR_CHANNEL channel, ViInt32 attribute = KVHQX_ATTR_CURRENT,
                       ViStatus expected = VI_SUCCESS)
    {
        double value = -999.0;
        EXPECT_EQ(ProbeAdapter::readChannel(kKernel, session, channel, attribute, &value), expected)
            << "channel " << channel << " attribute " << attribute;
        return value;
    }
    // The file behind a sysfs attribute of the test bed.
    QString bedFile(const char *sysPath, const char *attribute) const
    {
        gchar *root = umockdev_testbed_get_root_dir(bed); // a copy, ours to free
        const QString file = QString::fromUtf8(root) + QLatin1String(sysPath) + QLatin1Char('/') + QLatin1String(attribute);
        g_free(root);
        return file;
    }

    EnvironmentScope filter{"VELMORA_KERNEL_SENSORS", ""};
    // No simulated probe: the connection finds the kernel sensors alone.
    SimProbeFixture noProbes{QList<SimProbeBuilder>{}};
};

TEST(KernelSensorStatus, ErrnoOfAFailedReadBecomesTheProbesStatus)
{
    using KernelSensors::statusOfReadError;
    EXPECT_EQ(statusOfReadError(ENODEV), KVHQX_ERROR_CONNECTION_LOST);
    EXPECT_EQ(statusOfReadError(ENOENT), KVHQX_ERROR_CONNECTION_LOST);
    EXPECT_EQ(statusOfReadError(ENXIO), KVHQX_ERROR_CONNECTION_LOST);
    EXPECT_EQ(statusOfReadError(EIO), KVHQX_ERROR_IO);
    EXPECT_EQ(statusOfReadError(EREMOTEIO), KVHQX_ERROR_IO);
    EXPECT_EQ(statusOfReadError(ETIMEDOUT), KVHQX_ERROR_TIMEOUT);
    EXPECT_EQ(statusOfReadError(EACCES), KVHQX_ERROR_ACCESS);
    EXPECT_EQ(statusOfReadError(EAGAIN), KVHQX_WARN_NOT_READY);
    EXPECT_EQ(statusOfReadError(0), KVHQX_ERROR_NOT_VALID);
    // The connection errors take the probes' error path; the others do not.
    for (int error : {ENODEV, ENOENT, EIO, ETIMEDOUT, EACCES})
        EXPECT_TRUE(kvhqxIsError(statusOfReadError(error))) << error;
    for (int error : {0, EAGAIN, EBUSY})
        EXPECT_FALSE(kvhqxIsError(statusOfReadError(error))) << error;
    EXPECT_FALSE(kvhqxIsError(KVHQX_ERROR_NOT_SUPPORTED));
}

TEST(KernelSensorStatus, ResourcesNameIioOrHwmonNodes)
{
    KernelSensors::Interface interface = KernelSensors::Interface::Hwmon;
    EXPECT_TRUE(KernelSensors::interfaceOfResource(kBme280, &interface));
    EXPECT_EQ(interface, KernelSensors::Interface::Iio);
    EXPECT_TRUE(KernelSensors::interfaceOfResource(kSht3x, &interface));
    EXPECT_EQ(interface, KernelSensors::Interface::Hwmon);
    for (const char *other : {"", "USB::0x7F3C::0x80F8::B0001::RAW", "/sys/devices/platform/coretemp.0",
                              "/sys/devices/iio:device0/trigger0", "iio:device0", "/sys/class/hwmon/hwmonX"})
        EXPECT_FALSE(KernelSensors::interfaceOfResource(QString::fromLatin1(other), &interface)) << other;
    // No session, no crash: a clear status.
    ViSession session = 7;
    EXPECT_EQ(ProbeAdapter::init(kKernel, QStringLiteral("nothing"), &session), KVHQX_ERROR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(session, VI_NULL);
    double value = 0;
    EXPECT_EQ(ProbeAdapter::readChannel(kKernel, 4242, CHANNEL_TEMPERATURE, KVHQX_ATTR_CURRENT, &value),
              KVHQX_ERROR_INVALID_SESSION);
    EXPECT_EQ(ProbeAdapter::close(kKernel, 4242), KVHQX_ERROR_INVALID_SESSION);
}

TEST_F(KernelSensorFamily, DiscoveryThroughTheAdapterAndTheConnection)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    ViUInt32 count = 0;
    ASSERT_EQ(ProbeAdapter::probeCount(kKernel, &count), VI_SUCCESS);
    ASSERT_EQ(count, 4u); // the default filter leaves the processor's sensor out
    QStringList resources;
    for (ViUInt32 i = 0; i < count; ++i) {
        QString resource;
        ASSERT_EQ(ProbeAdapter::probeResource(kKernel, i, &resource), VI_SUCCESS);
        resources << resource;
    }
    EXPECT_EQ(resources, QStringList({kHdc1080, kSht3x, kBme280, kDs18b20}));
    QString none;
    EXPECT_EQ(ProbeAdapter::probeResource(kKernel, count, &none), KVHQX_ERROR_PARAMETER);

    ProbeConnection connection;
    const DeviceList &found = connection.discover();
    ASSERT_EQ(found.size(), 4);
    const DEVICE_SETTINGS &bme = found.at(2);
    EXPECT_EQ(bme.deviceType, DEVICE_TYPE_KERNEL_SENSOR);
    EXPECT_EQ(bme.resourceName, QLatin1String(kBme280));
    EXPECT_EQ(bme.deviceName, QStringLiteral("bme280 on i2c-1"));
    EXPECT_EQ(bme.serialNumber, QStringLiteral("i2c-1/1-0076"));
    EXPECT_EQ(bme.manufacturer, QStringLiteral("Linux kernel"));
    EXPECT_EQ(bme.firmwareRevision, KernelSensors::kernelRelease());
    EXPECT_FALSE(bme.firmwareRevision.isEmpty());
    EXPECT_EQ(found.at(3).deviceName, QStringLiteral("w1_slave_temp on w1_bus_master1"));
    EXPECT_EQ(found.at(3).serialNumber, QStringLiteral("w1_bus_master1/28-0316a279c2ff"));
    // Discovery leaves no session open.
    EXPECT_EQ(KernelSensors::openSessionCount(), 0);

    // Opening it is opening a probe: identification and revisions.
    DEVICE_SETTINGS entry = found.at(2);
    ASSERT_TRUE(connection.open(&entry));
    EXPECT_TRUE(entry.connected);
    EXPECT_EQ(entry.driverRevision, QStringLiteral("bmp280, IIO"));
    EXPECT_EQ(entry.firmwareRevision, KernelSensors::kernelRelease());
    EXPECT_EQ(KernelSensors::openSessionCount(), 1);
    connection.closeHandle(&entry);
    EXPECT_EQ(KernelSensors::openSessionCount(), 0);

    // The filter decides what is offered.
    {
        EnvironmentScope only("VELMORA_KERNEL_SENSORS", "sht3x");
        ASSERT_EQ(connection.discover().size(), 1);
        EXPECT_EQ(connection.devices().at(0).deviceName, QStringLiteral("sht3x on i2c-1"));
    }
    EnvironmentScope off("VELMORA_KERNEL_SENSORS", "none");
    EXPECT_TRUE(connection.discover().isEmpty());
}

TEST_F(KernelSensorFamily, ProcessedReadingsWithTheDefaultRangeAndMissingChannels)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    const ViSession session = open(kBme280);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE), 23.45);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_HUMIDITY), 45.123);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE, KVHQX_ATTR_MINIMUM), -40.0);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE, KVHQX_ATTR_MAXIMUM), 125.0);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_HUMIDITY, KVHQX_ATTR_MINIMUM), 0.0);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_HUMIDITY, KVHQX_ATTR_MAXIMUM), 100.0);
    // No external temperatures: no value, with the default range.
    for (SENSOR_CHANNEL channel : {CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2}) {
        read(session, channel, KVHQX_ATTR_CURRENT, KVHQX_WARN_NO_VALUE);
        EXPECT_DOUBLE_EQ(read(session, channel, KVHQX_ATTR_MINIMUM), -40.0);
        EXPECT_DOUBLE_EQ(read(session, channel, KVHQX_ATTR_MAXIMUM), 125.0);
    }
    // A value that changes is read anew.
    umockdev_testbed_set_attribute(bed, kBme280, "in_temp_input", "-5125\n");
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE), -5.125);
    // A bad attribute or a missing buffer is a parameter error, not a crash.
    double value = 0;
    EXPECT_EQ(ProbeAdapter::readChannel(kKernel, session, CHANNEL_TEMPERATURE, 7, &value), KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(ProbeAdapter::readChannel(kKernel, session, CHANNEL_TEMPERATURE, KVHQX_ATTR_CURRENT, nullptr),
              KVHQX_ERROR_PARAMETER);
    EXPECT_EQ(ProbeAdapter::close(kKernel, session), VI_SUCCESS);
}

TEST_F(KernelSensorFamily, RawReadingsWithScaleAndOffset)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    const ViSession session = open(kHdc1080);
    EXPECT_NEAR(read(session, CHANNEL_TEMPERATURE), 25.460205, 1e-6);
    EXPECT_NEAR(read(session, CHANNEL_HUMIDITY), 50.0, 1e-6);
    umockdev_testbed_set_attribute(bed, kHdc1080, "in_humidityrelative_raw", "0\n");
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_HUMIDITY), 0.0);
    ProbeAdapter::close(kKernel, session);
}

TEST_F(KernelSensorFamily, TheChipsPublishedRangeAndFurtherTemperatures)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    const ViSession sht = open(kSht3x);
    EXPECT_DOUBLE_EQ(read(sht, CHANNEL_TEMPERATURE), 22.85);
    EXPECT_DOUBLE_EQ(read(sht, CHANNEL_TEMPERATURE, KVHQX_ATTR_MINIMUM), -10.0);
    EXPECT_DOUBLE_EQ(read(sht, CHANNEL_TEMPERATURE, KVHQX_ATTR_MAXIMUM), 60.0);
    EXPECT_DOUBLE_EQ(read(sht, CHANNEL_HUMIDITY), 48.2);
    EXPECT_DOUBLE_EQ(read(sht, CHANNEL_HUMIDITY, KVHQX_ATTR_MINIMUM), 20.0);
    EXPECT_DOUBLE_EQ(read(sht, CHANNEL_HUMIDITY, KVHQX_ATTR_MAXIMUM), 80.0);
    ProbeAdapter::close(kKernel, sht);

    // The processor's sensor, opened by its resource although the filter hides it:
    // the second and third temperatures are the external channels.
    const ViSession core = open(CORETEMP);
    const double internal = read(core, CHANNEL_TEMPERATURE);
    const double first = read(core, CHANNEL_EXT_TEMPERATURE_1);
    const double second = read(core, CHANNEL_EXT_TEMPERATURE_2);
    EXPECT_NE(internal, first);
    EXPECT_NE(first, second);
    read(core, CHANNEL_HUMIDITY, KVHQX_ATTR_CURRENT, KVHQX_WARN_NO_VALUE);
    ProbeAdapter::close(kKernel, core);
}

TEST_F(KernelSensorFamily, ThermistorCallsAreNotSupportedAndSayWhy)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    const ViSession session = open(kDs18b20);
    double r0 = 1;
    double t0 = 2;
    double beta = 3;
    for (SENSOR_CHANNEL channel : {CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2}) {
        for (ViInt32 attribute : {KVHQX_ATTR_CURRENT, KVHQX_ATTR_MINIMUM, KVHQX_ATTR_MAXIMUM})
            EXPECT_EQ(ProbeAdapter::thermistorParams(kKernel, session, channel, attribute, &r0, &t0, &beta),
                      KVHQX_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(ProbeAdapter::setThermistorParams(kKernel, session, channel, 10000, 25, 3950),
                  KVHQX_ERROR_NOT_SUPPORTED);
    }
    // Null buffers are never written.
    EXPECT_EQ(ProbeAdapter::thermistorParams(kKernel, session, CHANNEL_EXT_TEMPERATURE_1, 0, nullptr, nullptr,
                                             nullptr),
              KVHQX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(ProbeAdapter::thermistorParams(kKernel, session, CHANNEL_TEMPERATURE, 0, &r0, &t0, &beta),
              KVHQX_ERROR_PARAMETER);
    EXPECT_TRUE(ProbeAdapter::errorText(kKernel, session, KVHQX_ERROR_NOT_SUPPORTED).startsWith("Not supported"));
    EXPECT_EQ(ProbeAdapter::startMeasurement(kKernel, session), VI_SUCCESS);
    // Only a temperature: the humidity has no value.
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE), 21.375);
    read(session, CHANNEL_HUMIDITY, KVHQX_ATTR_CURRENT, KVHQX_WARN_NO_VALUE);
    ProbeAdapter::close(kKernel, session);
}

TEST_F(KernelSensorFamily, AReadThatFailsWithEioIsAnIoError)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    const ViSession session = open(kBme280);
    // Reading the start of a process's own memory fails with EIO, as a sensor on a
    // failing bus does: the attribute becomes a link to it.
    const QString file = bedFile(kBme280, "in_temp_input");
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), file));
    const ViStatus status = [&] {
        double value = 0;
        return ProbeAdapter::readChannel(kKernel, session, CHANNEL_TEMPERATURE, KVHQX_ATTR_CURRENT, &value);
    }();
    EXPECT_EQ(status, KVHQX_ERROR_IO);
    EXPECT_TRUE(kvhqxIsError(status));
    EXPECT_EQ(ProbeAdapter::errorText(kKernel, session, status),
              QStringLiteral("Error: communication on the probe bus failed."));
    // The humidity still reads.
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_HUMIDITY), 45.123);
    // Text that is no number is a value that is not valid, not a lost connection.
    ASSERT_TRUE(QFile::remove(file));
    umockdev_testbed_set_attribute(bed, kBme280, "in_temp_input", "busy\n");
    read(session, CHANNEL_TEMPERATURE, KVHQX_ATTR_CURRENT, KVHQX_ERROR_NOT_VALID);
    ProbeAdapter::close(kKernel, session);
}

TEST_F(KernelSensorFamily, ADeviceThatDisappearsLosesTheConnection)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    const ViSession session = open(kSht3x);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE), 22.85);
    umockdev_testbed_remove_device(bed, kSht3x);
    for (SENSOR_CHANNEL channel : {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY})
        read(session, channel, KVHQX_ATTR_CURRENT, KVHQX_ERROR_CONNECTION_LOST);
    // It cannot be opened again, and discovery no longer finds it.
    ViSession again = 5;
    EXPECT_EQ(ProbeAdapter::init(kKernel, QLatin1String(kSht3x), &again), KVHQX_ERROR_RESOURCE_NOT_FOUND);
    ViUInt32 count = 0;
    ASSERT_EQ(ProbeAdapter::probeCount(kKernel, &count), VI_SUCCESS);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ProbeAdapter::close(kKernel, session), VI_SUCCESS);
}

// What one reading costs on the test bed: the sysfs files there are ordinary files, so
// this is the program's own share of a read (open, read, parse); a real driver adds the
// time its chip takes to answer.
TEST_F(KernelSensorFamily, ReadTime)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    for (const char *resource : {kBme280, kHdc1080}) {
        const ViSession session = open(resource);
        constexpr int kReads = 2000;
        QElapsedTimer timer;
        timer.start();
        double sum = 0;
        for (int i = 0; i < kReads; ++i)
            sum += read(session, i % 2 ? CHANNEL_HUMIDITY : CHANNEL_TEMPERATURE);
        const double microseconds = static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kReads;
        std::printf("Kernel sensor read time, %s: %.1f us a reading (%d readings)\n", resource, microseconds, kReads);
        EXPECT_GT(sum, 0);
        // Far below the few milliseconds a tick of the window may take.
        EXPECT_LT(microseconds, 1000.0);
        ProbeAdapter::close(kKernel, session);
    }
}

// A sensor whose reading takes long: its attribute is a pipe that a writer fills after
// a delay, as a chip that converts on every read answers late.
class SlowAttributeWriter
{
public:
    SlowAttributeWriter(const QString &path, const QList<QByteArray> &values, int delayMs)
        : m_path(QFile::encodeName(path)), m_values(values), m_delayMs(delayMs)
    {
        m_thread = std::thread([this] { run(); });
    }
    // After the values: a reader that still waits for the pipe (the read-ahead asks for
    // the next reading as soon as it hands one out) gets an empty answer, so that no
    // thread stays blocked in umockdev's preload.
    ~SlowAttributeWriter()
    {
        m_thread.join();
        for (int attempt = 0; attempt < 30; ++attempt) {
            const int fd = static_cast<int>(
                ::syscall(SYS_openat, AT_FDCWD, m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    void run()
    {
        for (const QByteArray &value : m_values) {
            // Opening for writing waits for the reader. Straight to the kernel: umockdev's
            // preload holds a lock through every open(), which the reader's holds.
            const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, m_path.constData(), O_WRONLY | O_CLOEXEC));
            if (fd < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
            const ssize_t written = ::write(fd, value.constData(), static_cast<size_t>(value.size()));
            (void)written;
            ::close(fd);
        }
    }

    QByteArray m_path;
    QList<QByteArray> m_values;
    int m_delayMs;
    std::thread m_thread;
};

qint64 msSince(const QElapsedTimer &timer)
{
    return timer.elapsed();
}

TEST_F(KernelSensorFamily, ASlowSensorIsReadAheadOffTheCallersThread)
{
    if (ranUnderPreload(VELMORA_UMOCKDEV_WRAPPER))
        return;
    KernelSensors::setSlowReadingMs(KernelSensors::SLOW_READING_MS);
    const ViSession session = open(kBme280);
    const QString file = bedFile(kBme280, "in_temp_input");
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    constexpr int kDelayMs = 300;
    SlowAttributeWriter writer(file, {"30000\n", "31000\n", "32000\n"}, kDelayMs);

    // The first reading waits for the chip, and shows the slot to be slow.
    QElapsedTimer timer;
    timer.start();
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE), 30.0);
    EXPECT_GE(msSince(timer), kDelayMs - 50);
    // From now on a call answers at once: the last reading while the next is under way,
    timer.restart();
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE), 30.0);
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_TEMPERATURE), 30.0);
    EXPECT_LT(msSince(timer), kDelayMs / 2);
    // then the reading taken in the background.
    QElapsedTimer waited;
    waited.start();
    double value = 30.0;
    while (value == 30.0 && waited.elapsed() < 5000) {
        QThread::msleep(20);
        timer.restart();
        value = read(session, CHANNEL_TEMPERATURE);
        EXPECT_LT(msSince(timer), kDelayMs / 2);
    }
    EXPECT_DOUBLE_EQ(value, 31.0);
    // The humidity, a quick file, is still read at once.
    EXPECT_DOUBLE_EQ(read(session, CHANNEL_HUMIDITY), 45.123);
    // The reading asked for last is under way; closing drops it.
    waited.restart();
    while (waited.elapsed() < 5000 && read(session, CHANNEL_TEMPERATURE) != 32.0)
        QThread::msleep(20);
    EXPECT_EQ(ProbeAdapter::close(kKernel, session), VI_SUCCESS);
}

} // namespace KernelSensorDriverTests
