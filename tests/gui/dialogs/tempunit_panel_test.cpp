// The preferred temperature unit question: its form, its signal, how it is closed,
// and its use at the first start of the main window.
#include "WindowFixture.h"

#include "dialogs/TempUnitPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Exercises the unit question both as a standalone dialog and as part of the main window's first
// start. Both groups find the child widgets by object name, change the selection and end the
// dialog by a click or by close(). They share one piece of process-wide state, the runner set with
// TempUnitPanel::setRunner, which stands in for the modal loop of askPreferredUnit. Code that
// replaces the runner puts the no-op one back afterwards, or a later question in the same process
// would run a stale one or wait for input.
QComboBox *unitBox(TempUnitPanel &p)
{
    return p.findChild<QComboBox *>(QStringLiteral("temperatureUnitValuePref"));
}
QPushButton *okButton(TempUnitPanel &p)
{
    return p.findChild<QPushButton *>(QStringLiteral("settingsOkButton"));
}

// Runs askPreferredUnit with the real modal loop; act runs inside it.
int askWithExec(TempUnitPanel &panel, std::function<void()> act)
{
    TempUnitPanel::setRunner({});
    bool acted = false;
    // Queued before the blocking call below, so it fires once the modal loop handles events. The
    // locals can be captured by reference because this function is still waiting in that loop.
    QTimer::singleShot(0, &panel, [&] {
        acted = true;
        act();
    });
    const int unit = panel.askPreferredUnit();
    TempUnitPanel::setRunner([](TempUnitPanel &) {});
    // Tells an answer given inside the loop from a call that returned without running it.
    EXPECT_TRUE(acted);
    EXPECT_FALSE(panel.isVisible());
    return unit;
}

TEST(TempUnitPanelForm, HasItsObjectsTextsAndSizes)
{
    TempUnitPanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("TempUnitPanelClass"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("HQX01 preferred Temperature setting"));
    EXPECT_EQ(panel.size(), QSize(380, 105));
    EXPECT_EQ(panel.minimumSize(), QSize(380, 20));
    EXPECT_EQ(panel.maximumSize(), QSize(380, 200));
    EXPECT_EQ(panel.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(panel.styleSheet(),
              QStringLiteral("QGroupBox\n{\nborder-radius: 4px;\nborder: 1px solid;\nborder-color: gray;\n"
                             "padding-top:10px;\n}"));

    QComboBox *box = unitBox(panel);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), QRect(320, 18, 40, 20));
    ASSERT_EQ(box->count(), 3);
    // The literal is split because C is a hex digit and would be read as part of the \xB0 escape;
    // the same goes for F.
    EXPECT_EQ(box->itemText(0), QString::fromUtf8("\xC2\xB0" "C"));
    EXPECT_EQ(box->itemText(1), QString::fromUtf8("\xC2\xB0" "F"));
    EXPECT_EQ(box->itemText(2), QStringLiteral("K"));
    EXPECT_EQ(box->currentIndex(), 0);

    auto *label = panel.findChild<QLabel *>(QStringLiteral("temperatureUnitLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(20, 20, 300, 13));
    EXPECT_EQ(label->text(), QStringLiteral("Please select your preferred Temperature Unit for HQX01 GUI:"));
    EXPECT_FALSE(label->font().bold());
    // 50 is QFont::Normal on the weight scale of Qt 5.
    EXPECT_EQ(label->font().weight(), 50);

    QPushButton *ok = okButton(panel);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect(150, 60, 80, 25));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_FALSE(ok->autoDefault());
}

TEST(TempUnitPanelForm, ReportsEverySelectionChange)
{
    TempUnitPanel panel;
    QSignalSpy spy(&panel, &TempUnitPanel::temperatureUnitBoxPref);
    unitBox(panel)->setCurrentIndex(2);
    // Repeats the current index. QComboBox signals only real changes, so the three calls give two
    // signals.
    unitBox(panel)->setCurrentIndex(2);
    unitBox(panel)->setCurrentIndex(1);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    EXPECT_EQ(panel.selectedUnit(), 1);
}

TEST(TempUnitPanelQuestion, OkWithoutTouchingTheBoxAnswersCelsius)
{
    TempUnitPanel panel;
    EXPECT_EQ(askWithExec(panel, [&] { okButton(panel)->click(); }), 0);
}

TEST(TempUnitPanelQuestion, OkAnswersTheSelectedUnit)
{
    TempUnitPanel panel;
    EXPECT_EQ(askWithExec(panel,
                          [&] {
                              unitBox(panel)->setCurrentIndex(1);
                              okButton(panel)->click();
                          }),
              1);
}

// Leaving without "OK" does not cancel: the result is the index the box has at that moment.
TEST(TempUnitPanelQuestion, ClosingByTheTitleBarTakesTheUnitSelectedThen)
{
    TempUnitPanel panel;
    EXPECT_EQ(askWithExec(panel,
                          [&] {
                              unitBox(panel)->setCurrentIndex(2);
                              panel.close();
                          }),
              2);
    // The dialog keeps its selection afterwards.
    EXPECT_EQ(panel.selectedUnit(), 2);
}

// ------------------------------------------------------------ on the main window

// The question records whether the busy cursor is off while it is open and whether the
// window is its parent, then selects answer and closes the dialog by "OK" or by its
// close button.
struct UnitQuestion {
    // Keeps counting over restarts of the window, which is how a second question would show.
    int asked = 0;
    bool cursorOffWhileAsked = false;
    bool parentIsWindow = false;

    // The installed runner captures this, so it must not outlive the object.
    ~UnitQuestion() { TempUnitPanel::setRunner([](TempUnitPanel &) {}); }
    void answerWith(int answer, bool byOk)
    {
        TempUnitPanel::setRunner([this, answer, byOk](TempUnitPanel &panel) {
            ++asked;
            cursorOffWhileAsked = QApplication::overrideCursor() == nullptr;
            parentIsWindow = qobject_cast<VelmoraGUI *>(panel.parentWidget()) != nullptr;
            // On a box still at its initial index 0, answer 0 changes nothing and sends no signal.
            unitBox(panel)->setCurrentIndex(answer);
            if (byOk)
                okButton(panel)->click();
            else
                panel.close();
        });
    }
};

TEST(TempUnitWindowTest, FirstStartAsksOnceAndTheAnswerIsUsedAndStored)
{
    struct Case {
        int answer;
        bool byOk;
    };
    // Covers each unit index once and both ways of closing.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{0, true}}) {
        SCOPED_TRACE(::testing::Message() << "answer " << c.answer << (c.byOk ? " by OK" : " by close"));
        WindowFixture f;
        f.clearStore();
        UnitQuestion question;
        // Has to come before start(), which is where the question is asked.
        question.answerWith(c.answer, c.byOk);
        f.start();

        EXPECT_EQ(question.asked, 1);
        EXPECT_TRUE(question.parentIsWindow);
        EXPECT_TRUE(question.cursorOffWhileAsked);
        // No override cursor may be left on the stack once the start is over.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(f.window().temperatureUnit(), c.answer);
        EXPECT_EQ(f.panel().getTemperatureUnitIndex(), c.answer);
        // The closed dialog stays a child of the window, so its selection can still be read.
        ASSERT_NE(f.window().findChild<TempUnitPanel *>(), nullptr);
        EXPECT_EQ(f.window().findChild<TempUnitPanel *>()->selectedUnit(), c.answer);

        f.quit();
        EXPECT_EQ(f.stored().temperatureUnit, c.answer);

        // From then on the question is not asked again.
        f.start();
        EXPECT_EQ(question.asked, 1);
    }
}

TEST(TempUnitWindowTest, AStoredUnitIsNotAskedFor)
{
    // Unit 0 matters here: a stored 0 must not be mistaken for a missing setting.
    for (int unit : {0, 2}) {
        WindowFixture f;
        GuiSettings stored;
        stored.temperatureUnit = unit;
        f.store(stored);
        UnitQuestion question;
        // Answers 1, which is neither stored unit, so a question asked by mistake would also
        // change the window's unit.
        question.answerWith(1, true);
        f.start();
        EXPECT_EQ(question.asked, 0);
        EXPECT_EQ(f.window().temperatureUnit(), unit);
    }
}

} // namespace
