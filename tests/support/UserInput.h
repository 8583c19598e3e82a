#pragma once

// Input as the user gives it. A check box tells its window of clicks only, so a test
// that sets one as the user would clicks it.
#include <QAbstractButton>

namespace UserInput {

// Clicks button when it is not already in the state wanted: the state changes and the
// button says it was clicked. Also a button the window has disabled (or whose box is
// disabled): the test stands for a user who could click it.
inline void clickTo(QAbstractButton *button, bool checked)
{
    if (!button || button->isChecked() == checked)
        return;
    button->setChecked(checked);
    emit button->clicked(checked);
}

} // namespace UserInput
