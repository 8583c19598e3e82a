#include "dialogs/VISACheck.h"

#include "app/Prompt.h"
#include "dialogs/Documents.h"
#include "dialogs/FitText.h"
#include "dialogs/UrlOpener.h"
#include "ui_VISACheck.h"

#include <QSettings>

namespace {
const char *const kOrganizationName = "Korvane GmbH";
const char *const kApplicationName = "Temperature Sensor Probe HQX 01";
const char *const kGroup = "VisaCheck";
const char *const kShowMessageKey = "ShowMessage";

// The settings group of the notice, opened for one use and dropped.
class NoticeSettings : public QSettings
{
public:
    NoticeSettings() : QSettings(QString::fromLatin1(kOrganizationName), QString::fromLatin1(kApplicationName))
    {
        beginGroup(QString::fromLatin1(kGroup));
    }
};
} // namespace

VISACheck::VISACheck(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(new Ui::VISACheck)
{
    ui->setupUi(this);
    setModal(false);
    for (QLabel *label : {ui->label, ui->label_3, ui->label_4, ui->label_6, ui->label_7})
        shrinkFontToFit(label);
    ui->checkBox_startup->setChecked(storedShowMessage());
    connect(ui->checkBox_startup, &QCheckBox::clicked, this, &VISACheck::showMessageStateChanged);
    connect(ui->pushButton_openLink, &QPushButton::clicked, this, &VISACheck::openLinkClicked);
}

VISACheck::~VISACheck() = default;

bool VISACheck::isShowMessageChecked() const
{
    return ui->checkBox_startup->isChecked();
}

bool VISACheck::storedShowMessage()
{
    NoticeSettings settings;
    return settings.value(QString::fromLatin1(kShowMessageKey), true).toBool();
}

void VISACheck::openLinkClicked()
{
    if (!UrlOpener::instance().open(Documents::driverDownloadUrl()))
        Prompt::warning(this, tr("SERVICE NOT FOUND"), tr("Unable to open the website"));
}

void VISACheck::showMessageStateChanged(bool show)
{
    NoticeSettings settings;
    settings.setValue(QString::fromLatin1(kShowMessageKey), show);
}
