#pragma once

// libudev sees a umockdev test bed only under umockdev's preload. A test that needs it
// calls ranUnderPreload first: outside the preload it starts the test program again,
// under umockdev-wrapper and filtered to the current test, passes when that run
// passes, and answers true (the test's body is then done); inside the preload it
// answers false and the test runs here.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

inline bool underUmockdevPreload()
{
    return qgetenv("LD_PRELOAD").contains("libumockdev-preload");
}

inline bool ranUnderPreload(const char *umockdevWrapper)
{
    static const char kChildMarker[] = "VELMORA_UMOCKDEV_CHILD";
    if (underUmockdevPreload())
        return false;
    // A child that finds no preload fails rather than starting yet another child.
    if (qEnvironmentVariableIsSet(kChildMarker)) {
        ADD_FAILURE() << "umockdev-wrapper did not preload the umockdev library";
        return true;
    }
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kChildMarker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromLocal8Bit(umockdevWrapper), {QCoreApplication::applicationFilePath(), filter});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    return true;
}
