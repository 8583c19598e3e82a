/*
 * Asks for a unit through a combo box whose index is the answer. askPreferredUnit() blocks in
 * exec(), or hands the dialog to the installed runner, and reads the box afterwards.
 */
#include "dialogs/TempUnitPanel.h"

#include "ui_TempUnitPanel.h"

#include <QComboBox>
#include <QPushButton>

namespace {
TempUnitPanel::Runner &runner()
{
    // One runner serves all panels of the process.
    static TempUnitPanel::Runner r;
    return r;
}
} // namespace

TempUnitPanel::TempUnitPanel(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TempUnitPanelClass>())
{
    ui->setupUi(this);
    connect(ui->temperatureUnitValuePref, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TempUnitPanel::temperatureUnitBoxPref);
    connect(ui->settingsOkButton, &QPushButton::clicked, this, &TempUnitPanel::settingsOkPressed);
}

TempUnitPanel::~TempUnitPanel() = default;

int TempUnitPanel::selectedUnit() const
{
    return ui->temperatureUnitValuePref->currentIndex();
}

int TempUnitPanel::askPreferredUnit()
{
    // An empty std::function tests false; calling it would throw.
    if (runner())
        runner()(*this);
    else
        exec();
    return selectedUnit();
}

void TempUnitPanel::setRunner(Runner r)
{
    runner() = std::move(r);
}

void TempUnitPanel::settingsOkPressed(bool)
{
    // Closing ends exec(), and the box stays readable.
    close();
}
