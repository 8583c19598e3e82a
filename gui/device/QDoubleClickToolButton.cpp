#include "device/QDoubleClickToolButton.h"

QDoubleClickToolButton::QDoubleClickToolButton(QWidget *parent) : QToolButton(parent) {}

void QDoubleClickToolButton::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}
