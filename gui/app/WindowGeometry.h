#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

// Rules for placing the main window on the screen and for fitting the live display
// to the window. Plain arithmetic: no widgets involved.
namespace WindowGeometry {

// Window-state value stored at the first start (Qt::WindowActive).
constexpr int kFirstRunState = 8;
// Bit of the stored window state that means "maximized" (Qt::WindowMaximized).
constexpr int kMaximizedBit = 2;

// Where the window goes at the first start: top-left corner, at most 800 x 600.
QPoint firstRunPosition();
QSize firstRunSize(const QSize &screen);

struct Placement {
    QPoint position;
    QSize size;
    bool maximized = false;
};

// Places a window whose stored geometry is storedPosition / storedSize / storedState
// on a screen of the given size: the size is limited to the screen, the position is
// pulled back so that the window ends at the screen's right and bottom edges, and a
// coordinate that is not above 0 becomes 0.
Placement restore(const QSize &screen, const QPoint &storedPosition, const QSize &storedSize, int storedState);

// Point size of the value labels after a resize. p is their current point size, w the
// width of "888.88" in that font (integer part of p) and a the width of the narrowest
// value label in use. While w lies between 70 % and 90 % of a the font stays (nullopt);
// otherwise the new size makes the text take about 80 % of a.
// Without a measurable text or label (w or a not above 0) the font stays as well.
std::optional<double> fittedPointSize(double p, int w, int a);

// Pipe width of the gauges beside value labels a pixels wide: a / 20, at least 10.
int pipeWidth(int a);

// Size of the primary screen; tests may pin it with setScreenSizeForTesting.
QSize primaryScreenSize();
// Pins the size primaryScreenSize() answers; an invalid size returns to the real screen.
void setScreenSizeForTesting(const QSize &size);

} // namespace WindowGeometry
