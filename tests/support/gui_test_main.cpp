// Entry point of every GUI test program: a QApplication on the offscreen platform
// (unless the caller chose another one) and a private settings store.
#include "app/Clock.h"
#include "device/InstanceCheck.h"
#include "dialogs/TempUnitPanel.h"
#include "files/AppSettingsStore.h"
#include "ScriptedUrlOpener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never read or write the user's real settings.
    QTemporaryDir settingsDir;
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    // The default data folders are created under the private directory, and the
    // first-start unit question answers at once with its preselection (°C).
    AppSettingsStore::setDocumentsFolderOverride(settingsDir.path() + QStringLiteral("/Documents"));
    TempUnitPanel::setRunner([](TempUnitPanel &) {});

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
