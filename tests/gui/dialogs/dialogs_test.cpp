// About box, runtime notice, manual, website and licence agreement: the forms, the
// stored "ShowMessage", the runtime-notice decision, and what the Help menu opens
// with and without a browser.
#include "app/VelmoraGUI.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/Documents.h"
#include "dialogs/FitText.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/VISACheck.h"
#include "dialogs/VisaRuntimeCheck.h"
#include "files/AppSettingsStore.h"
#include "files/SettingsGroup.h"

#include "ScriptedPrompt.h"
#include "ScriptedUrlOpener.h"
#include "VelmoraGUITestAccess.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Goes through the index and not through the item, so a cell that has no item reads as an empty
// text instead of giving a null pointer.
QString cell(const QStandardItemModel *model, int row, int column)
{
    return model->index(row, column).data(Qt::EditRole).toString();
}

void clearNoticeSetting()
{
    SettingsGroup::clear(SettingsGroup::VisaCheck);
}

// Returns an invalid QVariant when the key is absent, which lets the tests tell "never written"
// from a stored false.
QVariant storedNoticeSetting()
{
    return SettingsGroup(SettingsGroup::VisaCheck).value(QStringLiteral("ShowMessage"));
}

// Creates missing parent folders, as for "manual/index.html". The file is flushed and closed when
// the function returns, so a test can use it at once. A failed ASSERT leaves this helper but not
// the test that called it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// ------------------------------------------------------------ About

TEST(AboutDialogForm, NamesTheProgramAndTheQtItRunsOn)
{
    // The version belongs to the whole application. It is set before the dialog is built, so that
    // the version cell has a known text to be compared with.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0.1"));
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("AboutDialog"));
    // Minimum and maximum are equal, which is what fixes the size of the dialog.
    EXPECT_EQ(about.minimumSize(), QSize(500, 300));
    EXPECT_EQ(about.maximumSize(), QSize(500, 300));
    EXPECT_TRUE(about.isModal());
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("label"))->text(),
              QStringLiteral("Temperature Sensor Probe HQX 01"));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("label_2"))->text(), AboutDialog::legalNotice());
    EXPECT_FALSE(about.findChild<QLabel *>(QStringLiteral("label_Company"))->pixmap(Qt::ReturnByValue).isNull());
    auto *view = about.findChild<QTreeView *>(QStringLiteral("treeView_About"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), QRect(80, 140, 340, 130));
    EXPECT_TRUE(view->header()->isHidden());

    const QStandardItemModel *model = about.versionsModel();
    ASSERT_EQ(model->columnCount(), 3);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
    // The group title stands in the first row alone, and the third row is blank but has to exist:
    // the row count above includes it.
    const QString expected[3][3] = {
        {QStringLiteral("Versions:"), QStringLiteral("Application"), QStringLiteral("1.4.0.1")},
        {QString(), QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
        {QString(), QString(), QString()}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(cell(model, row, column), expected[row][column]) << row << "," << column;
    }

    // Shown again: same content, same fixed size.
    about.show();
    about.hide();
    // The second show must not fill the model again by appending: the count below would then
    // exceed 3.
    about.show();
    EXPECT_EQ(about.size(), QSize(500, 300));
    EXPECT_EQ(cell(model, 1, 2), QString::fromLatin1(qVersion()));
    EXPECT_EQ(model->rowCount(), 3);
}

// The application version is shared by the tests of this process, so it is saved first and put
// back at the end.
TEST(AboutDialogForm, EmptyVersionLeavesAnEmptyCell)
{
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    AboutDialog about;
    EXPECT_TRUE(cell(about.versionsModel(), 0, 2).isEmpty());
    EXPECT_EQ(cell(about.versionsModel(), 0, 1), QStringLiteral("Application"));
    QCoreApplication::setApplicationVersion(version);
}

// ------------------------------------------------------------ runtime notice

class RuntimeNotice : public testing::Test
{
protected:
    // The setting outlives the notice that wrote it. Cleared before each test, a stored false
    // cannot make a new notice start unchecked; cleared after it, the test's own choice does not
    // reach the next one.
    void SetUp() override { clearNoticeSetting(); }
    void TearDown() override { clearNoticeSetting(); }
};

TEST_F(RuntimeNotice, FormKeepsItsTexts)
{
    VISACheck notice;
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("VISACheck"));
    EXPECT_EQ(notice.size(), QSize(617, 313));
    EXPECT_FALSE(notice.isModal());
    EXPECT_FALSE(notice.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(notice.windowFlags() & Qt::WindowCloseButtonHint);
    const struct {
        const char *name;
        QString text;
    } labels[] = {
        {"label", QString::fromUtf8("This application supports both revisions of the HQX01 Temperature and Humidity "
                                    "Sensor.\nHowever, sensors without the \u201CrevB\u201D label on the underside "
                                    "also require the HQX01 driver library (libKVHQX.so) to operate.")},
        {"label_6", QStringLiteral("HQX01 (RevB)")},
        {"label_7", QStringLiteral("HQX01")},
        {"label_3", QStringLiteral("This software may be used without additional software packages.")},
        {"label_4", QString::fromUtf8("HQX01 sensors without the \u201CRevB\u201D label on the bottom (purchased "
                                      "before 11/2018) require the HQX01 driver library (libKVHQX.so) to operate.")},
    };
    // The labels are found by object name and compared in full, so a change in letter case, such
    // as "revB" for "RevB", fails too.
    for (const auto &l : labels) {
        auto *label = notice.findChild<QLabel *>(QLatin1String(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), l.text) << l.name;
    }
    EXPECT_FALSE(notice.findChild<QLabel *>(QStringLiteral("label_5"))->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(notice.findChild<QLabel *>(QStringLiteral("label_2"))->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(notice.findChild<QPushButton *>(QStringLiteral("pushButton_openLink"))->text(),
              QStringLiteral("Download HQX01 Driver Library"));
    // Nothing on this platform installs a VISA runtime: no text offers one.
    for (const QWidget *w : notice.findChildren<QWidget *>()) {
        // Reading the property by name covers labels, buttons and check boxes alike. A widget
        // without a "text" property gives an invalid value, which reads as empty and passes. The
        // window title, which does contain the word, is not part of this check.
        const QVariant text = w->property("text");
        EXPECT_FALSE(text.toString().contains(QStringLiteral("VISA"))) << w->objectName().toStdString();
    }
    EXPECT_EQ(notice.findChild<QCheckBox *>(QStringLiteral("checkBox_startup"))->text(),
              QStringLiteral("Show this message with every start of the application."));
}

// Each block stands for one start of the program: the first notice is destroyed before the second
// is built, so the state can pass between them through the stored setting alone.
TEST_F(RuntimeNotice, ShowMessageIsStoredAtOnceAndReadAtTheNextStart)
{
    {
        VISACheck notice;
        // With the setting cleared by SetUp, the box starts checked: a missing value counts as
        // "show".
        EXPECT_TRUE(notice.isShowMessageChecked());
        // Nothing written while the user does not touch the box.
        EXPECT_FALSE(storedNoticeSetting().isValid());
        QCheckBox *box = notice.findChild<QCheckBox *>(QStringLiteral("checkBox_startup"));
        box->click();
        EXPECT_EQ(storedNoticeSetting(), QVariant(false));
    }
    {
        // Starts unchecked because of the false stored above. The click therefore checks the box
        // and must store true, which covers the other direction.
        VISACheck notice;
        EXPECT_FALSE(notice.isShowMessageChecked());
        notice.findChild<QCheckBox *>(QStringLiteral("checkBox_startup"))->click();
        EXPECT_EQ(storedNoticeSetting(), QVariant(true));
    }
}

TEST_F(RuntimeNotice, ButtonOpensTheDownloadPageOrSaysItCannot)
{
    VISACheck notice;
    QPushButton *button = notice.findChild<QPushButton *>(QStringLiteral("pushButton_openLink"));
    {
        // The opener and the prompt live in a block of their own, so the refusing browser below
        // starts with no recorded address and no message from this half.
        ScriptedUrlOpener browser(true);
        ScriptedPrompt prompt;
        button->click();
        ASSERT_EQ(browser.urls().size(), 1);
        EXPECT_EQ(browser.urls().first(), Documents::driverDownloadUrl());
        EXPECT_TRUE(prompt.messages().isEmpty());
    }
    {
        ScriptedUrlOpener noBrowser(false);
        ScriptedPrompt prompt;
        button->click();
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(prompt.messages().first().kind, Prompt::Kind::Warning);
        EXPECT_EQ(prompt.messages().first().title, QStringLiteral("SERVICE NOT FOUND"));
        EXPECT_EQ(prompt.messages().first().text, QStringLiteral("Unable to open the website"));
    }
}

// What the start-up check decides from the probes plugged in and the library in use.
TEST(RuntimeNoticeDecision, OnlyAFirstRevisionProbeWithoutItsLibraryAsksForTheNotice)
{
    // The probe answer has three states; nullopt means the USB list could not be read. A loaded
    // library settles the question even then, so the fourth case is answered. Without the library
    // and without the list there is no answer at all, and no answer must not lead to a notice.
    const struct {
        const char *what;
        std::optional<bool> firstRevisionProbePlugged;
        bool libraryLoaded;
        bool answered;
        bool noticeDue;
    } cases[] = {
        {"first-revision probe, no library", true, false, true, true},
        {"first-revision probe, library loaded", true, true, true, false},
        {"no first-revision probe (revision B or none)", false, false, true, false},
        {"library loaded, USB list unreadable", std::nullopt, true, true, false},
        {"USB list unreadable, no library", std::nullopt, false, false, false},
    };
    for (const auto &c : cases) {
        // Two steps are checked together: whether there is a value, and what visaNoticeNeeded()
        // makes of it. For a first-revision probe without its library there is a value and the
        // notice is due; with the library loaded there is a value too, but no notice.
        const std::optional<QVariant> value = VisaRuntimeCheck::librarySwitch(c.firstRevisionProbePlugged, c.libraryLoaded);
        EXPECT_EQ(value.has_value(), c.answered) << c.what;
        // The check asks for the notice only for an answer the runtime switch calls off.
        const bool due = value && AppSettingsStore::visaNoticeNeeded(*value);
        EXPECT_EQ(due, c.noticeDue) << c.what;
    }
}

// Adds nothing of its own; it takes over the clearing of the stored setting, which the windows
// below read and write.
class RuntimeNoticeWindow : public RuntimeNotice
{
};

TEST_F(RuntimeNoticeWindow, NoticeIsBuiltOnceAndShownOnlyWhileShowMessageIsOn)
{
    {
        VelmoraGUI window;
        VelmoraGUITestAccess access(window);
        // No first-revision probe on the test machine: nobody is nagged at start.
        EXPECT_EQ(window.findChild<VISACheck *>(), nullptr);
        // Asks for the notice directly, past the start-up decision, which made none for this
        // window.
        access.showVisaRuntimeNotice();
        VISACheck *notice = window.findChild<VISACheck *>();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        // The window as parent also owns the notice, so the notice goes when the window does at
        // the end of the block.
        EXPECT_EQ(notice->parentWidget(), &window);
        notice->findChild<QCheckBox *>(QStringLiteral("checkBox_startup"))->click();
        // Unchecking does not hide the open notice.
        EXPECT_TRUE(notice->isVisible());
        access.showVisaRuntimeNotice();
        // Comparing the whole list shows two things: the second request made no further notice,
        // and the one found is the same object as before.
        EXPECT_EQ(window.findChildren<VISACheck *>(), QList<VISACheck *>{notice});
    }
    {
        VelmoraGUI window;
        VelmoraGUITestAccess access(window);
        // The click in the first window stored false. This window still builds its notice but
        // leaves it hidden.
        access.showVisaRuntimeNotice();
        ASSERT_NE(window.findChild<VISACheck *>(), nullptr);
        EXPECT_FALSE(window.findChild<VISACheck *>()->isVisible());
    }
}

// ------------------------------------------------------------ documents

TEST(DocumentFolders, InstalledBesideTheProgramFirstThenPrefixThenSources)
{
    // A local copy, not const, because removeDuplicates() below changes the list it is called on.
    QStringList folders = Documents::folders(QStringLiteral("/opt/velmora/bin"));
    ASSERT_GE(folders.size(), 2);
    EXPECT_EQ(folders.first(), QStringLiteral("/opt/velmora/share/velmora"));
    // removeDuplicates() returns how many entries it removed, so 0 means that no folder is
    // searched twice.
    EXPECT_EQ(folders.removeDuplicates(), 0);

    // The program's own folder, where the documents are delivered beside the program.
    EXPECT_TRUE(folders.contains(QStringLiteral("/opt/velmora/bin")));
    EXPECT_LT(folders.indexOf(QStringLiteral("/opt/velmora/share/velmora")),
              folders.indexOf(QStringLiteral("/opt/velmora/bin")));

    // The first folder stays empty, so the manual is found only if the search goes on to the
    // second.
    QTemporaryDir a, b;
    writeFile(b.filePath(QStringLiteral("manual/index.html")), "<html></html>");
    bool found = false;
    EXPECT_EQ(Documents::locate({a.path(), b.path()}, QStringLiteral("manual/index.html"), &found),
              b.filePath(QStringLiteral("manual/index.html")));
    EXPECT_TRUE(found);
    // When no folder has the file, the result is its path in the first folder, with found set to
    // false. The flag was true from the call before, so this also shows that a miss writes it. A
    // message can then still name a path.
    EXPECT_EQ(Documents::locate({a.path(), b.path()}, QStringLiteral("License Agreement.htm"), &found),
              a.filePath(QStringLiteral("License Agreement.htm")));
    EXPECT_FALSE(found);
}

// The Help menu on a window whose documents lie in a folder of the test's own.
class HelpMenu : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // folder or its window.
        ASSERT_TRUE(m_docs.isValid());
        // Set before the window is made, so that documents installed on the test machine cannot be
        // found in place of the test's own.
        Documents::setFoldersOverride({m_docs.path()});
        m_window = std::make_unique<VelmoraGUI>();
    }
    void TearDown() override
    {
        // The window goes first, while the folder override still holds. The override is not tied
        // to the window and has to be emptied by hand, as the temporary folder is deleted with the
        // fixture.
        m_window.reset();
        Documents::setFoldersOverride({});
    }
    QString doc(const char *name) const { return m_docs.filePath(QLatin1String(name)); }
    // The title in this page matters: the viewer test expects it as the window title.
    void addManual()
    {
        writeFile(doc("manual/index.html"),
                  "<html><head><title>Manual of the probe program</title></head><body><h1>Manual</h1></body></html>");
    }

    QTemporaryDir m_docs;
    std::unique_ptr<VelmoraGUI> m_window;
};

TEST_F(HelpMenu, F1HandsTheManualToTheBrowser)
{
    addManual();
    ScriptedUrlOpener browser(true);
    ScriptedPrompt prompt;
    EXPECT_EQ(m_window->form().actionContent->shortcut(), QKeySequence(Qt::Key_F1));
    m_window->form().actionContent->trigger();
    // Triggered twice to show that each request reaches the browser; the first one does not block
    // the second.
    m_window->form().actionContent->trigger();
    ASSERT_EQ(browser.urls().size(), 2);
    EXPECT_EQ(browser.urls().first(), QUrl::fromLocalFile(doc("manual/index.html")));
    EXPECT_EQ(m_window->findChild<HelpViewer *>(), nullptr);
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(HelpMenu, WithoutABrowserTheManualOpensInTheProgramsViewer)
{
    addManual();
    ScriptedUrlOpener noBrowser(false);
    ScriptedPrompt prompt;
    // The refused address makes the program fall back to its own viewer. As no message is expected
    // either, the fallback counts as success and not as an error.
    m_window->showHelp();
    HelpViewer *viewer = m_window->findChild<HelpViewer *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->browser()->source(), QUrl::fromLocalFile(doc("manual/index.html")));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Manual of the probe program"));
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("Manual")));
    // Again: the same viewer.
    m_window->showHelp();
    EXPECT_EQ(m_window->findChild<HelpViewer *>(), viewer);
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// A missing manual is passed over in silence, unlike a missing licence, which gives a warning. The
// browser would accept an address, so the empty list shows that none was offered.
TEST_F(HelpMenu, MissingManualShowsNothing)
{
    ScriptedUrlOpener browser(true);
    ScriptedPrompt prompt;
    m_window->showHelp();
    EXPECT_TRUE(browser.urls().isEmpty());
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_EQ(m_window->findChild<HelpViewer *>(), nullptr);
}

TEST_F(HelpMenu, WebsiteOpensOrSaysItCannot)
{
    {
        ScriptedUrlOpener browser(true);
        ScriptedPrompt prompt;
        // Goes through the menu action, which also checks its connection to the window; the
        // refusal below calls the function directly.
        m_window->form().actionVisit_Korvane_Website->trigger();
        ASSERT_EQ(browser.urls().size(), 1);
        EXPECT_EQ(browser.urls().first(), Documents::websiteUrl());
        EXPECT_TRUE(prompt.messages().isEmpty());
    }
    {
        ScriptedUrlOpener noBrowser(false);
        ScriptedPrompt prompt;
        m_window->visitKorvaneWebsite();
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(prompt.messages().first().title, QStringLiteral("SERVICE NOT FOUND"));
        EXPECT_EQ(prompt.messages().first().text, QStringLiteral("Unable to open the website"));
    }
}

TEST_F(HelpMenu, LicenceHtmlAloneOpensWithoutMessage)
{
    // The PDF is left out on purpose: its absence alone must not lead to a warning as long as the
    // HTML text is there.
    writeFile(doc("License Agreement.htm"), "<html><head><title>Licence</title></head><body>GPL</body></html>");
    ScriptedUrlOpener browser(true);
    ScriptedPrompt prompt;
    m_window->form().actionView_License_Agreement->trigger();
    ASSERT_EQ(browser.urls().size(), 1);
    EXPECT_EQ(browser.urls().first(), QUrl::fromLocalFile(doc("License Agreement.htm")));
    EXPECT_TRUE(prompt.messages().isEmpty());

    // Without a browser the program's viewer shows it.
    browser.setAccept(false);
    // The same opener now refuses, so the second request for the same file has to end in the
    // viewer, again without a message.
    m_window->viewLicenseClicked();
    ASSERT_NE(m_window->findChild<HelpViewer *>(), nullptr);
    EXPECT_EQ(m_window->findChild<HelpViewer *>()->browser()->source(),
              QUrl::fromLocalFile(doc("License Agreement.htm")));
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(HelpMenu, LicencePdfComesFirst)
{
    // A bare header is enough, since the scripted browser records the address and the test
    // compares nothing but that. With both documents present a single address is expected, so the
    // HTML is not opened as well.
    writeFile(doc("KV_Software_License_2018.pdf"), "%PDF-1.4");
    writeFile(doc("License Agreement.htm"), "<html></html>");
    ScriptedUrlOpener browser(true);
    m_window->viewLicenseClicked();
    ASSERT_EQ(browser.urls().size(), 1);
    EXPECT_EQ(browser.urls().first(), QUrl::fromLocalFile(doc("KV_Software_License_2018.pdf")));
}

TEST_F(HelpMenu, NoLicenceDocumentGivesOneMessageNamingTheHtmlPath)
{
    ScriptedUrlOpener browser(true);
    ScriptedPrompt prompt;
    m_window->viewLicenseClicked();
    EXPECT_TRUE(browser.urls().isEmpty());
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages().first().kind, Prompt::Kind::Warning);
    EXPECT_EQ(prompt.messages().first().title, QStringLiteral("Service Not Found"));
    // Two documents are missing but one message appears, and it names the HTML file in the test's
    // folder. The title differs in letter case from the one used for the website.
    EXPECT_EQ(prompt.messages().first().text,
              QStringLiteral("Unable to Open the Licence File '%1'").arg(doc("License Agreement.htm")));
}

// ------------------------------------------------------------ fitting texts

TEST(FitText, WiderFontShrinksUntilTheTextFitsAndFittingTextKeepsItsFont)
{
    QLabel small(QStringLiteral("Temperature Sensor Probe HQX 01"));
    QFont font = small.font();
    font.setPointSize(40);
    small.setFont(font);
    small.setGeometry(0, 0, 200, 60);
    // The label is 200 pixels wide and its text far too long for 40 points. The result is measured
    // with the label's new font against the contents rectangle, the space the text really has.
    shrinkFontToFit(&small);
    EXPECT_LT(small.font().pointSize(), 40);
    EXPECT_LE(QFontMetrics(small.font()).horizontalAdvance(small.text()), small.contentsRect().width());

    QLabel wide(QStringLiteral("HQX01"));
    font.setPointSize(10);
    wide.setFont(font);
    wide.setGeometry(0, 0, 400, 60);
    // The text fits with room to spare, and the size must stay at 10: the function shrinks but
    // does not enlarge.
    shrinkFontToFit(&wide);
    EXPECT_EQ(wide.font().pointSize(), 10);

    QLabel wrapped(QStringLiteral("This software may be used without additional software packages."));
    wrapped.setWordWrap(true);
    font.setPointSize(30);
    wrapped.setFont(font);
    wrapped.setGeometry(0, 0, 251, 41);
    // With word wrap the height decides, not the width of one line. The check below wraps the text
    // at 251 pixels in a rectangle 100000 high, so the height it returns is what the text needs
    // and not a clipped value, and that must be within 41.
    shrinkFontToFit(&wrapped);
    EXPECT_LT(wrapped.font().pointSize(), 30);
    EXPECT_LE(QFontMetrics(wrapped.font())
                  .boundingRect(QRect(0, 0, 251, 100000), Qt::TextWordWrap, wrapped.text())
                  .height(),
              41);
}
