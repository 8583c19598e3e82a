// Takes the pictures of the manual and the README: runs the program's main window on
// the simulated probes, lets it read for a few seconds and grabs the window and its
// dialogs into the folder given as argument. Run it through scripts/screenshots.sh
// (under Xvfb, with a private settings folder).
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "device/DeviceInfos.h"
#include "device/driver/ProbeDriverBackend.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/TempUnitPanel.h"
#include "dialogs/UrlOpener.h"
#include "dialogs/VISACheck.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>

namespace {

// The desktop's answer when it cannot start a browser, so that F1 shows the program's
// own viewer.
class NoBrowser : public UrlOpener
{
public:
    bool open(const QUrl &) override { return false; }
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget *widget, const QString &path)
{
    widget->show();
    widget->raise();
    runFor(400);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

template <typename Dialog>
Dialog *visibleChild(QWidget &window)
{
    for (Dialog *dialog : window.findChildren<Dialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // The first-start unit question answers with its preselection (°C).
    TempUnitPanel::setRunner([](TempUnitPanel &) {});
    ProbeDriverBackend::loadAtStart();

    bool ok = true;
    auto *window = new VelmoraGUI;
    window->resize(1000, 680);
    window->show();
    runFor(4500);
    ok &= save(window, out + QStringLiteral("/main-window.png"));

    window->form().actionDevice_Infos->trigger();
    if (DeviceInfos *infos = visibleChild<DeviceInfos>(*window)) {
        ok &= save(infos, out + QStringLiteral("/device-infos.png"));
        infos->hide();
    }
    window->form().actionAbout->trigger();
    if (AboutDialog *about = visibleChild<AboutDialog>(*window)) {
        ok &= save(about, out + QStringLiteral("/about-dialog.png"));
        about->hide();
    }
    window->form().actionSettings_to_Default->trigger();
    if (SetupPanel *settings = visibleChild<SetupPanel>(*window)) {
        ok &= save(settings, out + QStringLiteral("/settings-dialog.png"));
        settings->hide();
    }
    {
        VISACheck notice(window);
        ok &= save(&notice, out + QStringLiteral("/runtime-notice.png"));
    }
    // F1 without a browser: the manual in the program's own viewer.
    NoBrowser noBrowser;
    UrlOpener::setInstance(&noBrowser);
    window->form().actionContent->trigger();
    UrlOpener::setInstance(nullptr);
    if (HelpViewer *viewer = visibleChild<HelpViewer>(*window)) {
        viewer->resize(900, 640);
        ok &= save(viewer, out + QStringLiteral("/help-viewer.png"));
    } else {
        ok = false;
        std::printf("FAILED: F1 showed no manual\n");
    }

    delete window;
    return ok ? 0 : 1;
}
