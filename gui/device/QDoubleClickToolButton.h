#pragma once

#include <QToolButton>

// A tool button whose double click emits doubleClicked() instead of the usual handling.
class QDoubleClickToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit QDoubleClickToolButton(QWidget *parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
