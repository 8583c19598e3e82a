#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TempUnitPanelClass;
}

// The question for the preferred temperature unit at the first start of the program.
// Its selection is the unit index: 0 °C, 1 °F, 2 K. The dialog is built once with the
// main window and keeps its selection while hidden.
class TempUnitPanel : public QDialog
{
    Q_OBJECT

public:
    explicit TempUnitPanel(QWidget *parent = nullptr);
    ~TempUnitPanel() override;

    // Index selected in the unit box.
    int selectedUnit() const;

    // Runs the dialog modally until it is closed (by "OK" or the title bar's close
    // button) and answers the unit selected at that moment.
    int askPreferredUnit();

    // How askPreferredUnit shows the dialog. The default runs exec(); programs that
    // must not wait for a user (tests) install their own. An empty runner restores
    // the default.
    using Runner = std::function<void(TempUnitPanel &)>;
    static void setRunner(Runner runner);

signals:
    // The selection of the unit box changed to index.
    void temperatureUnitBoxPref(int index);

public slots:
    // "OK": closes the dialog.
    void settingsOkPressed(bool checked);

private:
    std::unique_ptr<Ui::TempUnitPanelClass> ui;
};
