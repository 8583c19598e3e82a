#include "WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace WindowGeometry {

namespace {
QSize g_pinnedScreenSize;

// Coordinate of a window of the given extent on a screen of the given extent.
int pullBack(int stored, int screenExtent, int windowExtent)
{
    const int coordinate = std::min(stored, screenExtent - windowExtent);
    return coordinate > 0 ? coordinate : 0;
}
} // namespace

QPoint firstRunPosition()
{
    return QPoint(0, 0);
}

QSize firstRunSize(const QSize &screen)
{
    return QSize(std::min(screen.width(), 800), std::min(screen.height(), 600));
}

Placement restore(const QSize &screen, const QPoint &storedPosition, const QSize &storedSize, int storedState)
{
    Placement placement;
    placement.size = QSize(std::min(storedSize.width(), screen.width()),
                           std::min(storedSize.height(), screen.height()));
    placement.position = QPoint(pullBack(storedPosition.x(), screen.width(), placement.size.width()),
                                pullBack(storedPosition.y(), screen.height(), placement.size.height()));
    placement.maximized = (storedState & kMaximizedBit) != 0;
    return placement;
}

std::optional<double> fittedPointSize(double p, int w, int a)
{
    if (w <= 0 || a <= 0)
        return std::nullopt;
    if (w > 9 * a / 10 || w < 7 * a / 10)
        return p * 0.8 * a / w;
    return std::nullopt;
}

int pipeWidth(int a)
{
    const int pipe = a / 20;
    return pipe > 10 ? pipe : 10;
}

QSize primaryScreenSize()
{
    if (g_pinnedScreenSize.isValid())
        return g_pinnedScreenSize;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

void setScreenSizeForTesting(const QSize &size)
{
    g_pinnedScreenSize = size;
}

} // namespace WindowGeometry
