// Entry point of every GUI test program: a QApplication on the offscreen platform
// (unless the caller chose another one) and a private settings store.
#include "app/Clock.h"
#include "device/InstanceCheck.h"
#include "dialogs/TempUnitPanel.h"
#include "files/AppSettingsStore.h"
#include "ScriptedUrlOpener.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    isolateTestEnvironment(settingsDir.path());

    QApplication app(argc, argv);
    // Test programs run side by side; none of them is a second instance of the program.
    InstanceCheck::setProcessLister(InstanceCheck::listOnlyThisProcess);
    // No test waits for real: time moves only when a test moves it.
    ManualClock clock;
    Clock::setInstance(&clock);
    // No test opens a real browser: the desktop answers that it cannot.
    ScriptedUrlOpener noBrowser;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Clock::setInstance(nullptr);
    return result;
}
