#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class VISACheck;
}

// The notice for users of first-revision probes: what those probes need besides this
// program, a button that opens the download page, and a box to stop the notice at
// later starts. Its state lives in "ShowMessage" of the "VisaCheck" settings group.
class VISACheck : public QDialog
{
    Q_OBJECT

public:
    explicit VISACheck(QWidget *parent = nullptr);
    ~VISACheck() override;

    // Whether the notice may be shown (the check box).
    bool isShowMessageChecked() const;

    // The stored "ShowMessage" (true when nothing is stored).
    static bool storedShowMessage();

private slots:
    void openLinkClicked();
    void showMessageStateChanged(bool show);

private:
    std::unique_ptr<Ui::VISACheck> ui;
};
