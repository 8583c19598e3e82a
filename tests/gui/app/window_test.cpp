// Main window: placement on the screen, geometry kept between runs, the quit
// question, fitting the live display, the menus and the status bar.
#include "WindowFixture.h"

#include "app/WindowGeometry.h"
#include "files/SettingsGroup.h"

#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ------------------------------------------------------------ pure rules

TEST(WindowGeometryRules, FirstStartTakesTopLeftCornerAtMost800x600)
{
    EXPECT_EQ(WindowGeometry::firstRunPosition(), QPoint(0, 0));
    // Width and height are limited separately: of 1920 x 500 only the width is cut, which gives
    // 800 x 500.
    EXPECT_EQ(WindowGeometry::firstRunSize(QSize(1024, 768)), QSize(800, 600));
    EXPECT_EQ(WindowGeometry::firstRunSize(QSize(640, 480)), QSize(640, 480));
    EXPECT_EQ(WindowGeometry::firstRunSize(QSize(1920, 500)), QSize(800, 500));
}

// One stored geometry and what restore() must make of it on a 1024 x 768 screen. A window is moved
// only as far as needed to lie on the screen whole: 800 wide at x = 600 would end at 1400, so x
// becomes 1024 - 800 = 224.
struct PlacementCase {
    const char *what;
    QPoint storedPosition;
    QSize storedSize;
    // Qt window state bits: 1 is minimized, 2 maximized, 8 active. Only the bit 2 matters here, so
    // 2 and 10 (2 + 8) give a maximized window, and 0, 1 and 8 do not.
    int storedState;
    QPoint position;
    QSize size;
    bool maximized;
};

// Screen 1024 x 768.
const PlacementCase kPlacementCases[] = {
    {"on screen stays", {100, 50}, {800, 600}, 8, {100, 50}, {800, 600}, false},
    {"beyond the right edge ends at the edge", {600, 100}, {800, 600}, 8, {224, 100}, {800, 600}, false},
    {"beyond the bottom edge ends at the edge", {10, 500}, {800, 600}, 8, {10, 168}, {800, 600}, false},
    {"far off both edges", {5000, 3000}, {640, 480}, 8, {384, 288}, {640, 480}, false},
    {"negative becomes 0", {-40, -10}, {800, 600}, 8, {0, 0}, {800, 600}, false},
    {"larger than the screen", {30, 40}, {1600, 1200}, 8, {0, 0}, {1024, 768}, false},
    {"wider only", {30, 40}, {1600, 500}, 8, {0, 40}, {1024, 500}, false},
    {"maximized", {20, 30}, {700, 500}, 2, {20, 30}, {700, 500}, true},
    {"maximized and active", {20, 30}, {700, 500}, 10, {20, 30}, {700, 500}, true},
    {"minimized is not maximized", {20, 30}, {700, 500}, 1, {20, 30}, {700, 500}, false},
    {"no state", {20, 30}, {700, 500}, 0, {20, 30}, {700, 500}, false},
};

TEST(WindowGeometryRules, StoredGeometryIsPulledBackOntoTheScreen)
{
    for (const PlacementCase &c : kPlacementCases) {
        // Puts the row's name into each failure message; the EXPECT checks go on after a failure,
        // so several rows can report in one run.
        SCOPED_TRACE(c.what);
        // The size is settled first, because the position depends on it. For 1600 x 500 at (30,
        // 40) the width is cut to 1024, which leaves only x = 0, while y = 40 stays because 40 +
        // 500 still fits into 768.
        const WindowGeometry::Placement p =
            WindowGeometry::restore(QSize(1024, 768), c.storedPosition, c.storedSize, c.storedState);
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.maximized, c.maximized);
    }
}

// One call of fittedPointSize() and whether it has to return a new size. The rows sit on both
// sides of each limit, with a 0 for w and for a as the inputs for which no size can be worked out.
struct FitCase {
    const char *what;
    double p;
    int w;
    int a;
    bool changes;
};

// a = 200: the font stays while 140 <= w <= 180. a = 205: 9a/10 = 184 and 7a/10 = 143
// in whole pixels, so 143 stays although it is below 70 % of 205.
const FitCase kFitCases[] = {
    {"inside the band", 50.0, 160, 200, false},
    {"at 90 %", 50.0, 180, 200, false},
    {"above 90 %", 50.0, 181, 200, true},
    {"at 70 %", 50.0, 140, 200, false},
    {"below 70 %", 50.0, 139, 200, true},
    {"whole-pixel upper limit", 50.0, 184, 205, false},
    {"above the whole-pixel upper limit", 50.0, 185, 205, true},
    {"whole-pixel lower limit", 50.0, 143, 205, false},
    {"below the whole-pixel lower limit", 50.0, 142, 205, true},
    {"no label width", 50.0, 160, 0, false},
    {"no text width", 50.0, 0, 200, false},
};

TEST(WindowGeometryRules, FontIsRefittedOutside70To90Percent)
{
    for (const FitCase &c : kFitCases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> size = WindowGeometry::fittedPointSize(c.p, c.w, c.a);
        // Must stop the test on a mismatch, since the check below dereferences the optional. An
        // empty result means that the font stays as it is.
        ASSERT_EQ(size.has_value(), c.changes);
        if (c.changes) {
            EXPECT_DOUBLE_EQ(*size, c.p * 0.8 * c.a / c.w);
        }
    }
    // The new size puts the text at 80 % of the label: growing and shrinking.
    EXPECT_DOUBLE_EQ(*WindowGeometry::fittedPointSize(20.0, 100, 400), 64.0);
    // 50 * 0.8 * 400 / 500 = 32. At 32 points a text that was 500 wide takes about 320, which is
    // 80 % of 400 and so lies inside the band that needs no further change.
    EXPECT_DOUBLE_EQ(*WindowGeometry::fittedPointSize(50.0, 500, 400), 32.0);
}

TEST(WindowGeometryRules, PipeWidthIsAtLeast10)
{
    // The expected widths are a / 20 in whole numbers, but not less than 10: 219 gives 10, 220 to
    // 239 give 11, and 0 is raised to 10.
    const struct {
        int a;
        int pipe;
    } cases[] = {{400, 20}, {0, 10}, {200, 10}, {219, 10}, {220, 11}, {239, 11}, {240, 12}, {1000, 50}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(WindowGeometry::pipeWidth(c.a), c.pipe);
    }
}

// ------------------------------------------------------------ the window

const QString kQuitTitle = QStringLiteral("Temperature Sensor Probe GUI - Quit Warning");
// Compared character by character with the message shown, so the line breaks count too.
const QString kQuitText = QStringLiteral(
    "You may want to save some measurement and/or\nconfiguration data before leaving the program.\n\n"
    "Are you sure you want to quit Temperature Sensor Probe GUI?");

// Base of the window tests. SetUp() fixes the screen size but does not open the window, so that a
// test can put a geometry into the settings first and then call f.start() to see it restored.
class MainWindowTest : public ::testing::Test
{
protected:
    // With a fixed screen size the expected positions do not depend on the display the tests run
    // on.
    void SetUp() override { WindowGeometry::setScreenSizeForTesting(QSize(1024, 768)); }
    void TearDown() override
    {
        // The window goes first, while the test screen size is still in force. The invalid QSize()
        // after it keeps 1024 x 768 from reaching later tests.
        f.quit();
        WindowGeometry::setScreenSizeForTesting(QSize());
    }

    // Writes the three values a window restores itself from, so it has to run before f.start().
    // The keys must be the same as those the tests read back with stored().
    static void storeGeometry(const QPoint &position, const QSize &size, int state)
    {
        SettingsGroup settings(SettingsGroup::MainWindow);
        settings.setValue(QStringLiteral("MainWindow_Position"), position);
        settings.setValue(QStringLiteral("MainWindow_Size"), size);
        settings.setValue(QStringLiteral("MainWindow_State"), state);
    }
    // Opens the settings group anew for each read, so the tests see what the window has stored and
    // not a copy taken earlier.
    static QVariant stored(const char *key)
    {
        return SettingsGroup(SettingsGroup::MainWindow).value(QString::fromLatin1(key));
    }

    // Counts by title, so other messages shown in the same test do not disturb the number. The
    // count covers the whole test and is not reset between questions.
    int quitQuestions() const { return f.prompt().titles().count(kQuitTitle); }

    // Has to be declared before m_prompt, which is initialised from it; members are set up in the
    // order of their declaration.
    WindowFixture f;
    ScriptedPrompt &m_prompt = f.prompt();
};

TEST_F(MainWindowTest, FirstStartOn1024x768OpensAtTopLeftWith800x600)
{
    f.start();
    VelmoraGUI &window = f.window();
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_FALSE(window.isMaximized());
    // State, position and size are in the settings as soon as the window has started, before it is
    // closed. The state 8 is Qt's bit for an active window, without the 2 for a maximized one.
    EXPECT_EQ(stored("MainWindow_State").toInt(), 8);
    EXPECT_EQ(stored("MainWindow_Position").toPoint(), QPoint(0, 0));
    EXPECT_EQ(stored("MainWindow_Size").toSize(), QSize(800, 600));
}

TEST_F(MainWindowTest, StoredGeometryOffTheScreenIsPulledBack)
{
    const struct {
        const char *what;
        QPoint stored;
        // 1024 - 800 = 224 is the largest x at which a window 800 wide still ends on the screen.
        QPoint expected;
    } cases[] = {{"beyond the right edge", {700, 20}, {1024 - 800, 20}}, {"negative", {-50, -30}, {0, 0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before start(); it also replaces whatever the window of the case before has
        // left in the settings.
        storeGeometry(c.stored, QSize(800, 600), 8);
        f.start();
        VelmoraGUI &window = f.window();
        EXPECT_EQ(window.pos(), c.expected);
        EXPECT_EQ(window.size(), QSize(800, 600));
        // Ends this window so that the next case opens one that reads its own geometry.
        f.quit();
    }
}

TEST_F(MainWindowTest, WindowClosedMaximizedReopensMaximizedWithItsNormalSize)
{
    QPoint normalPosition;
    QSize normalSize;
    {
        // Fits on the screen as it is (10 + 1000 and 20 + 700 stay within 1024 x 768), so nothing
        // is pulled back, and it is smaller than the screen, so that maximizing changes the size.
        storeGeometry(QPoint(10, 20), QSize(1000, 700), 8);
        f.start();
        VelmoraGUI &window = f.window();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Taken from the exposed window and not from the stored numbers, because the window system
        // may have placed it a little differently.
        normalPosition = window.pos();
        normalSize = window.size();
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // The state can change before the new size arrives. Waiting for both makes sure that the
        // window is closed with its maximized size, the case in which a wrong size could be
        // stored.
        QTRY_VERIFY(window.size() != normalSize);
        f.quit();
    }
    // Tests the one bit, since the active bit may be set beside it, as in 10.
    EXPECT_TRUE(stored("MainWindow_State").toInt() & 2);
    // The normal size has to be stored, not the maximized one, or the window would have nothing to
    // shrink back to after the next start.
    EXPECT_EQ(stored("MainWindow_Size").toSize(), normalSize);
    EXPECT_EQ(stored("MainWindow_Position").toPoint(), normalPosition);

    f.start();
    VelmoraGUI &reopened = f.window();
    EXPECT_TRUE(reopened.isMaximized());
    // normalGeometry() is what the window returns to when it is no longer maximized.
    EXPECT_EQ(reopened.normalGeometry().size(), normalSize);
}

TEST_F(MainWindowTest, QuitQuestionKeepsTheWindowOpenOnCancel)
{
    f.start();
    VelmoraGUI &window = f.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The answer has to be laid ready before close(), because the question is asked and answered
    // inside that call.
    m_prompt.answerMessage(QMessageBox::Cancel);
    // close() returns false when the window refuses the close event, which is how Cancel keeps it
    // open.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    // Stops here if no question came, as last() below needs a list that is not empty.
    ASSERT_EQ(quitQuestions(), 1);
    const ScriptedPrompt::Message &m = m_prompt.messages().last();
    EXPECT_EQ(m.kind, Prompt::Kind::Warning);
    EXPECT_EQ(m.text, kQuitText);
    EXPECT_EQ(m.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(m.defaultButton, QMessageBox::Yes);

    m_prompt.answerMessage(QMessageBox::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quitQuestions(), 2);
}

TEST_F(MainWindowTest, ExitActionAndCtrlQAskTheSameQuestion)
{
    f.start();
    VelmoraGUI &window = f.window();
    Ui::VelmoraGUIClass &ui = window.form();
    window.show();
    window.activateWindow();
    // Qt passes a shortcut on only in the active window, so the key presses below would have no
    // effect without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(ui.actionExit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // Each of the three questions gets its own answer beforehand; the first two are refused so
    // that the window is still there for the next way of quitting.
    m_prompt.answerMessage(QMessageBox::Cancel);
    ui.actionExit->trigger();
    EXPECT_EQ(quitQuestions(), 1);
    EXPECT_TRUE(window.isVisible());

    m_prompt.answerMessage(QMessageBox::Cancel);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitQuestions(), 2);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(m_prompt.messages().last().text, kQuitText);

    m_prompt.answerMessage(QMessageBox::Yes);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitQuestions(), 3);
    EXPECT_FALSE(window.isVisible());
}

// Adds an open, laid out window of 1000 x 700 to the base fixture, because fitting the font needs
// real label widths. TearDown() is inherited and closes the window.
class LiveDisplayTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Fixes the screen size first; the stored 1000 x 700 is measured against it when the
        // window starts.
        MainWindowTest::SetUp();
        storeGeometry(QPoint(0, 0), QSize(1000, 700), 8);
        f.start();
        window = &f.window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Lets pending layout and resize events run, so that the label widths are final before a
        // test reads them.
        QCoreApplication::processEvents();
    }

    // Width of the narrowest value label in use.
    int narrowestLabel()
    {
        // Labels 1 and 2 count in any case, 3 and 4 only while their channel is measured, so the
        // width of an unused label does not hold the font down.
        Ui::VelmoraGUIClass &ui = window->form();
        int a = qMin(ui.lcdNumber_1->width(), ui.lcdNumber_2->width());
        if (window->setupPanel()->isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1))
            a = qMin(a, ui.lcdNumber_3->width());
        if (window->setupPanel()->isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2))
            a = qMin(a, ui.lcdNumber_4->width());
        return a;
    }
    void setLabelPointSize(double size)
    {
        Ui::VelmoraGUIClass &ui = window->form();
        for (QLabel *label : {ui.lcdNumber_1, ui.lcdNumber_2, ui.lcdNumber_3, ui.lcdNumber_4}) {
            // Works on a copy of the label's font and changes only the size, so the family and
            // style stay.
            QFont f = label->font();
            f.setPointSizeF(size);
            label->setFont(f);
        }
    }

    // Points to the window held by f and is valid until f.quit() in TearDown().
    VelmoraGUI *window = nullptr;
};

TEST_F(LiveDisplayTest, SmallFontGrowsToFitTheNarrowestLabelThenStays)
{
    Ui::VelmoraGUIClass &ui = window->form();
    setLabelPointSize(8.0);
    const int a = narrowestLabel();
    // The expected size is worked out with this font and sample text, so both have to agree with
    // what fitLiveDisplay() measures with.
    QFont f(QStringLiteral("MS Shell Dlg2"), 8);
    const int w = QFontMetrics(f).horizontalAdvance(QStringLiteral("888.88"));
    // Makes sure that the text starts below the 70 % limit. Inside the band the font would not
    // change, and the check for growth would mean nothing.
    ASSERT_LT(w, 7 * a / 10);

    window->fitLiveDisplay();
    const double grown = ui.lcdNumber_1->font().pointSizeF();
    EXPECT_NEAR(grown, 8.0 * 0.8 * a / w, 1e-6);
    for (QLabel *label : {ui.lcdNumber_2, ui.lcdNumber_3, ui.lcdNumber_4})
        EXPECT_EQ(label->font(), ui.lcdNumber_1->font());
    // The bars follow the same label width as the font: every gauge gets pipeWidth() of the
    // narrowest label, not of its own.
    for (QwtThermo *gauge : {ui.m_thermometer_1, ui.m_hygrometer, ui.m_thermometer_2, ui.m_thermometer_3})
        EXPECT_EQ(gauge->pipeWidth(), WindowGeometry::pipeWidth(a));

    // The text now takes about 80 % of the label: the font keeps its whole points.
    window->fitLiveDisplay();
    EXPECT_DOUBLE_EQ(ui.lcdNumber_1->font().pointSizeF(), std::floor(grown));
}

TEST_F(LiveDisplayTest, ResizingOnTheTableOrGraphTabChangesNothing)
{
    Ui::VelmoraGUIClass &ui = window->form();
    for (QWidget *tab : {ui.tab_table, ui.tab_graph}) {
        SCOPED_TRACE(tab->objectName().toStdString());
        ui.DisplayArea->setCurrentWidget(tab);
        // Small enough to be refitted on the live display, as the end of this test shows; together
        // with the pipe width 33 it makes an unwanted refit visible.
        setLabelPointSize(8.0);
        for (QwtThermo *gauge : {ui.m_thermometer_1, ui.m_hygrometer, ui.m_thermometer_2, ui.m_thermometer_3})
            gauge->setPipeWidth(33);
        const QFont before = ui.lcdNumber_1->font();

        // Switches between 1000 and 900, since a resize to the current size would send no resize
        // event: the first tab takes the window to 900, the second back to 1000.
        window->resize(window->width() == 1000 ? 900 : 1000, 700);
        QCoreApplication::processEvents();
        // Called directly as well, so the test covers the function's own check of the tab and not
        // just the reaction to a resize.
        window->fitLiveDisplay();

        EXPECT_EQ(ui.lcdNumber_1->font(), before);
        for (QwtThermo *gauge : {ui.m_thermometer_1, ui.m_hygrometer, ui.m_thermometer_2, ui.m_thermometer_3})
            EXPECT_EQ(gauge->pipeWidth(), 33);
    }

    // Back on the live display a resize refits.
    ui.DisplayArea->setCurrentWidget(ui.tab_measurement);
    // Differs from the 1000 the loop ends with, so that a resize event really comes.
    window->resize(950, 700);
    QCoreApplication::processEvents();
    EXPECT_NE(ui.lcdNumber_1->font().pointSizeF(), 8.0);
    EXPECT_NE(ui.m_thermometer_1->pipeWidth(), 33);
}

TEST_F(MainWindowTest, LanguageChangeSetsTheFormTextsAgain)
{
    f.start();
    VelmoraGUI &window = f.window();
    Ui::VelmoraGUIClass &ui = window.form();
    // Wrong texts are put in first; only a window that sets its texts again can show the right
    // ones afterwards.
    ui.settingsBox->setTitle(QStringLiteral("changed"));
    ui.actionExit->setText(QStringLiteral("changed"));
    QEvent languageChange(QEvent::LanguageChange);
    // sendEvent() delivers at once, so the texts can be checked without running the event loop.
    QCoreApplication::sendEvent(&window, &languageChange);
    EXPECT_EQ(ui.settingsBox->title(), QStringLiteral("Logging"));
    EXPECT_EQ(ui.actionExit->text(), QStringLiteral("Exit"));
}

// Texts of a menu or tool bar, "-" for a separator.
QStringList entries(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST_F(MainWindowTest, MenusAndToolBarListTheActionsInOrder)
{
    f.start();
    VelmoraGUI &window = f.window();
    Ui::VelmoraGUIClass &ui = window.form();
    // The lists are compared whole, so a missing, added or moved action or separator fails the
    // test.
    EXPECT_EQ(entries(ui.menuBar->actions()), QStringList({"File", "Device", "Option", "Help"}));
    EXPECT_EQ(entries(ui.menuFile->actions()),
              QStringList({"Load Data", "Save Data", "-", "Import Settings", "Export Settings", "-", "Exit"}));
    EXPECT_EQ(entries(ui.menuDevice->actions()),
              QStringList({"Connect Device", "Disconnect Device", "-", "Prepare Firmware Update", "-",
                           "Device Information", "-"}));
    EXPECT_EQ(entries(ui.menuOption->actions()),
              QStringList({"Zoom Panel", "Zoom Home", "Hide Grid", "Clear Measurement Data", "Settings"}));
    EXPECT_EQ(entries(ui.menuHelp->actions()),
              QStringList({"Content", "-", "Visit Korvane Website", "View License Agreement", "-", "About"}));
    EXPECT_EQ(entries(ui.mainToolBar->actions()),
              QStringList({"Load Data", "Save Data", "-", "Import Settings", "Export Settings", "-", "Zoom Panel",
                           "Zoom Home", "Hide Grid", "Clear Measurement Data", "Settings", "-", "-",
                           "Connect Device", "Disconnect Device", "-", "Exit", "Content"}));
    EXPECT_EQ(ui.mainToolBar->windowTitle(), QStringLiteral("Symbol Bar"));
    EXPECT_EQ(ui.actionContent->shortcut(), QKeySequence(Qt::Key_F1));
    // actions() also returns hidden actions, which is why this one is in the expected Device list
    // although the user does not see it.
    EXPECT_FALSE(ui.actionPrepare_Firmware_Update->isVisible());
    for (QAction *action : ui.mainToolBar->actions()) {
        // Separators are actions too but carry no icon, so they are left out.
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        }
    }
}

TEST_F(MainWindowTest, StatusBarFieldsInOrderAndLogoInTheMenuBarCorner)
{
    f.start();
    VelmoraGUI &window = f.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The expected order from left to right: both external channels stand before humidity, so it
    // does not follow the channel numbers.
    QWidget *const fields[] = {f.fileStatusField(), f.statusField(CHANNEL_TEMPERATURE),
                               f.statusField(CHANNEL_EXT_TEMPERATURE_1), f.statusField(CHANNEL_EXT_TEMPERATURE_2),
                               f.statusField(CHANNEL_HUMIDITY), f.deviceField()};
    // Checked before use, because the loops below call the fields without a further test.
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(fields[i], nullptr) << i;
    f.fileStatusField()->setText(QStringLiteral("file"));
    // Gives the fields some text, and so a width, before their positions are compared; the layout
    // then runs in processEvents().
    for (QPushButton *b : {f.statusField(CHANNEL_TEMPERATURE), f.statusField(CHANNEL_HUMIDITY),
                           f.statusField(CHANNEL_EXT_TEMPERATURE_1), f.statusField(CHANNEL_EXT_TEMPERATURE_2),
                           f.deviceField()})
        b->setText(QStringLiteral("text"));
    QCoreApplication::processEvents();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fields[i]->parentWidget(), window.statusBar()) << i;
        if (i > 0) {
            EXPECT_LT(fields[i - 1]->x(), fields[i]->x()) << i;
        }
    }
    EXPECT_EQ(f.deviceField()->font().family(), QStringLiteral("MS Shell Dlg2"));
    EXPECT_EQ(f.deviceField()->font().pointSize(), 10);
    // The channel 2 field keeps the font it inherits.
    EXPECT_FALSE(f.statusField(CHANNEL_HUMIDITY)->testAttribute(Qt::WA_SetFont));

    QWidget *logo = window.form().menuBar->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(logo, nullptr);
    // The cast is not checked at run time, so the corner widget has to remain a QPushButton.
    EXPECT_FALSE(static_cast<QPushButton *>(logo)->icon().isNull());
}

} // namespace
