#pragma once

#include <QDialog>

#include <memory>

class QStandardItemModel;

namespace Ui {
class AboutDialogClass;
}

// The About box: product name, the maker's logo and legal notice, and the versions of
// this program and of the Qt library it runs on.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    QStandardItemModel *versionsModel() const { return m_model; }

    // The legal notice line under the product name.
    static QString legalNotice();

public slots:
    // Writes the version cells: this program's version and the running Qt version.
    void fillVersions();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::AboutDialogClass> ui;
    QStandardItemModel *m_model = nullptr;
};
