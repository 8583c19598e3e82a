/*
 * Lowers a label's font one point at a time until the measured text fits the label's contents
 * rectangle.
 */
#include "dialogs/FitText.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
bool fits(const QLabel &label, const QFont &font)
{
    const QFontMetrics metrics(font);
    const QRect area = label.contentsRect();
    if (!label.wordWrap())
        return metrics.horizontalAdvance(label.text()) <= area.width() && metrics.height() <= area.height();
    // The height of 100000 leaves room for any number of lines, so the result shows the height
    // needed at this width.
    const QRect needed = metrics.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, label.text());
    return needed.width() <= area.width() && needed.height() <= area.height();
}
} // namespace

void shrinkFontToFit(QLabel *label, int minimumPointSize)
{
    if (!label || label->text().isEmpty())
        return;
    QFont font = label->font();
    // A font sized in pixels reports -1 and has no point size to lower.
    if (font.pointSize() <= 0)
        return;
    // From 9 with a minimum of 6 it tries 9, 8 and 7, then stays at 6 even if the text is still
    // too large.
    while (!fits(*label, font) && font.pointSize() > minimumPointSize)
        font.setPointSize(font.pointSize() - 1);
    if (font != label->font())
        label->setFont(font);
}
