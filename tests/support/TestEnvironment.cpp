#include "TestEnvironment.h"

#include "dialogs/TempUnitPanel.h"
#include "files/AppSettingsStore.h"

#include <QSettings>
#include <QStandardPaths>

void isolateTestEnvironment(const QString &dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never read or write the user's real settings.
    qputenv("XDG_CONFIG_HOME", dir.toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
    // The default data folders are created under the private directory, and the
    // first-start unit question answers at once with its preselection (°C).
    AppSettingsStore::setDocumentsFolderOverride(dir + QStringLiteral("/Documents"));
    TempUnitPanel::setRunner([](TempUnitPanel &) {});
    // The machine's own kernel sensors are no test's probes; a test that wants kernel
    // sensors sets the filter itself (on a umockdev test bed).
    qputenv("VELMORA_KERNEL_SENSORS", "none");
}
