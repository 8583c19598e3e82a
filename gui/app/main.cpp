#include "app/VelmoraGUI.h"
#include "device/driver/ProbeDriverBackend.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
