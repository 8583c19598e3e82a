// Pictures of the "Graph" and "Table" tabs for the documentation: the program on its
// default simulated probe logs two hours of samples on a clock that is advanced by
// hand, then each tab is grabbed into a PNG file.
//   graph_screenshots <output folder>
#include "app/Clock.h"
#include "app/VelmoraGUI.h"
#include "dialogs/TempUnitPanel.h"
#include "files/AppSettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir settingsDir;
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    qunsetenv("VELMORA_SIM_PROBES");
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    AppSettingsStore::setDocumentsFolderOverride(settingsDir.path() + QStringLiteral("/Documents"));
    TempUnitPanel::setRunner([](TempUnitPanel &) {});
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    ManualClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0)));
    Clock::setInstance(&clock);
    {
        VelmoraGUI window;
        window.resize(1280, 860);
        window.show();
        QCoreApplication::processEvents();
        window.acquisitionTimer()->stop();

        Ui::VelmoraGUIClass &ui = window.form();
        ui.timeScaleChoice->setCurrentIndex(1);
        // A few readings first, so that every sensor has reported before logging starts.
        for (int i = 0; i < 3; ++i) {
            clock.advanceMs(1000);
            window.readDataFromDevice();
        }
        ui.StartStopButton->click();
        for (int i = 0; i < 7200; ++i) {
            clock.advanceMs(1000);
            window.readDataFromDevice();
            if (i % 200 == 0)
                QCoreApplication::processEvents();
        }
        ui.StartStopButton->click();
        window.acquisitionTimer()->stop();

        const struct {
            int tab;
            const char *file;
        } shots[] = {{2, "graph-tab.png"}, {1, "table-tab.png"}};
        for (const auto &shot : shots) {
            ui.DisplayArea->setCurrentIndex(shot.tab);
            for (int k = 0; k < 5; ++k)
                QCoreApplication::processEvents();
            const QString path = QDir(out).filePath(QString::fromLatin1(shot.file));
            if (!window.grab().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
        // No quit question: the window goes without closing.
    }
    Clock::setInstance(nullptr);
    return 0;
}
