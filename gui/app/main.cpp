#include "app/VelmoraGUI.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    auto *window = new VelmoraGUI(nullptr, Qt::WindowFlags());
    window->show();
    const int result = app.exec();

    delete window;
    return result;
}
