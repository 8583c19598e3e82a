#pragma once

// The sysfs trees of kernel_sensors/ put on a umockdev test bed.
// GLib's headers use "signals" as a name: they come before Qt's.
#include <umockdev.h>

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

inline void addKernelSensorFixture(UMockdevTestbed *bed, const char *fixture)
{
    GError *error = nullptr;
    const QByteArray path =
        QFile::encodeName(QStringLiteral(VELMORA_KERNEL_SENSOR_FIXTURES "/") + QLatin1String(fixture));
    ASSERT_TRUE(umockdev_testbed_add_from_file(bed, path.constData(), &error)) << (error ? error->message : "");
}
