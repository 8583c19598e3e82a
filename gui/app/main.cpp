#include "app/CommandLine.h"
#include "app/VelmoraGUI.h"
#include "device/driver/ProbeDriverBackend.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include <cstdio>

int main(int argc, char *argv[])
{
    // --help and --version answer without a display.
    if (CommandLine::asksForText(argc, argv)) {
        QCoreApplication core(argc, argv);
        const CommandLine::Parsed parsed = CommandLine::parse(QCoreApplication::arguments());
        std::fputs(parsed.output.toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    // The desktop matches the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.korvane.VelmoraGUI"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("example.korvane.VelmoraGUI"),
                                                 QIcon(QStringLiteral(":/VelmoraGUI/Resources/HQX01.png"))));
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    // A probe driver library for each revision when one is installed, else the
    // simulated probes; one trace line each.
    ProbeDriverBackend::loadAtStart();

    auto *window = new VelmoraGUI(nullptr, Qt::WindowFlags());
    window->show();
    const int result = app.exec();

    delete window;
    return result;
}
