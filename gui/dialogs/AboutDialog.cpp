/*
 * Shows a tree view backed by a model of three rows and three columns. The constructor creates the
 * empty cells and fillVersions() writes the texts into them, so the cells must exist before its
 * first call. A language change runs fillVersions() again, because the cells hold text that is
 * already translated.
 */
#include "dialogs/AboutDialog.h"

#include "dialogs/FitText.h"
#include "ui_AboutDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent), ui(new Ui::AboutDialogClass)
{
    ui->setupUi(this);
    // The text goes in before the fonts are fitted, since shrinkFontToFit() measures what the
    // label holds at that moment.
    ui->label_2->setText(legalNotice());
    shrinkFontToFit(ui->label);
    shrinkFontToFit(ui->label_2);
    ui->treeView_About->setFocusPolicy(Qt::NoFocus);
    ui->label_Company->setPixmap(QPixmap(QStringLiteral(":/VelmoraGUI/Resources/KorvaneGmbH.png")));
    ui->treeView_About->header()->hide();

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({tr("Category"), tr("Parameter"), tr("Value")});
    ui->treeView_About->setModel(m_model);
    // The model starts with 0 rows, so 3 - 0 = 3 are inserted. setData() does nothing on an index
    // outside the model.
    if (m_model->rowCount() < 3)
        m_model->insertRows(0, 3 - m_model->rowCount());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (int column = 0; column < 3; ++column)
            m_model->setData(m_model->index(row, column), QString(), Qt::EditRole);
    }
    fillVersions();
}

AboutDialog::~AboutDialog()
{
    // The dialog is also the model's QObject parent; deleting the model here removes it from the
    // dialog's children, so it is not deleted twice.
    delete m_model;
    m_model = nullptr;
}

QString AboutDialog::legalNotice()
{
    return QStringLiteral("\u00A9 2026 Korvane GmbH \u00B7 GPLv3+");
}

void AboutDialog::fillVersions()
{
    if (!m_model || !ui->treeView_About)
        return;
    auto set = [this](int row, int column, const QString &text) {
        m_model->setData(m_model->index(row, column), text, Qt::EditRole);
    };
    set(0, 0, tr("Versions:"));
    set(0, 1, tr("Application"));
    set(0, 2, QCoreApplication::applicationVersion());
    set(1, 1, tr("Qt"));
    // The Qt library the program runs on, which may be newer than the one it was built with.
    set(1, 2, QString::fromLatin1(qVersion()));
    // Widths are computed after the texts are set, so they suit the current language.
    for (int column = 0; column < 3; ++column)
        ui->treeView_About->resizeColumnToContents(column);
}

void AboutDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        fillVersions();
    } else {
        QDialog::changeEvent(event);
    }
}
