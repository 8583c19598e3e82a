/*
 * Shows a notice with a link button and a check box that is saved as soon as the user clicks it.
 * The constructor loads the stored choice into the box, and the two slots handle the box and the
 * button.
 */
#include "dialogs/VISACheck.h"

#include "app/Prompt.h"
#include "dialogs/Documents.h"
#include "dialogs/FitText.h"
#include "dialogs/UrlOpener.h"
#include "ui_VISACheck.h"

#include "files/SettingsGroup.h"

namespace {
const char *const kShowMessageKey = "ShowMessage";
} // namespace

VISACheck::VISACheck(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(new Ui::VISACheck)
{
    ui->setupUi(this);
    // Non-modal, so the main window stays usable while the notice is open.
    setModal(false);
    for (QLabel *label : {ui->label, ui->label_3, ui->label_4, ui->label_6, ui->label_7})
        shrinkFontToFit(label);
    ui->checkBox_startup->setChecked(storedShowMessage());
    // clicked comes from the user and not from setChecked(), so loading the stored state does not
    // write it back.
    connect(ui->checkBox_startup, &QCheckBox::clicked, this, &VISACheck::showMessageStateChanged);
    connect(ui->pushButton_openLink, &QPushButton::clicked, this, &VISACheck::openLinkClicked);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
VISACheck::~VISACheck() = default;

bool VISACheck::isShowMessageChecked() const
{
    return ui->checkBox_startup->isChecked();
}

bool VISACheck::storedShowMessage()
{
    SettingsGroup settings(SettingsGroup::VisaCheck);
    return settings.value(QString::fromLatin1(kShowMessageKey), true).toBool();
}

void VISACheck::openLinkClicked()
{
    if (!UrlOpener::instance().open(Documents::driverDownloadUrl()))
        Prompt::warning(this, tr("SERVICE NOT FOUND"), tr("Unable to open the website"));
}

void VISACheck::showMessageStateChanged(bool show)
{
    SettingsGroup settings(SettingsGroup::VisaCheck);
    settings.setValue(QString::fromLatin1(kShowMessageKey), show);
}
