/*
 * Runs QtPrompt::Show on the GUI thread and on worker threads, and checks what its boxes show,
 * which window they belong to and which answer comes back. Show blocks its caller, so a test
 * arranges the answer first, as a callback that runs once the box is up. When a worker asks, the
 * GUI thread must keep handling events until the worker sets its atomic flag, and only then join
 * it: joining earlier would stop the very thread that has to show the box. The callbacks write to
 * locals of the test by reference, and the checks read them after Show has returned or the worker
 * is joined.
 */
#include "UiTestSupport.h"

#include "ui/QtPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tesmira::ui
{
namespace
{
using platform::PromptButtons;
using platform::PromptIcon;
using platform::PromptRequest;
using platform::PromptResult;

// Answers the next message box with `button` and remembers what it showed.
struct BoxAnswer
{
    QString caption;
    QString text;
    // Stays NoIcon when no box was ever answered, so the icon checks fail then instead of passing
    // by chance.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
};

// Has to be called before Show, since on the GUI thread Show does not return until the box is
// answered. `seen` is held by reference and must live until the box has been clicked.
void AnswerNextBox(QMessageBox::StandardButton button, BoxAnswer& seen)
{
    test::WhenBoxAppears(
        [button, &seen](QMessageBox* box)
        {
            // Everything is copied out before the click, because the click ends the box and lets
            // Show return.
            seen = {box->windowTitle(), box->text(), box->icon(), box->parentWidget()};
            box->button(button)->click();
        });
}

TEST(QtPrompt, ShowsOnTheGuiThreadWithOwnerCaptionAndIcon)
{
    test::EnsureApplication();
    QtPrompt prompt;
    QWidget owner;
    // The owner is never shown; it only has to turn up as the parent of the box.
    prompt.SetOwnerWindow(&owner);
    BoxAnswer seen;
    AnswerNextBox(QMessageBox::No, seen);
    const PromptResult result =
        prompt.Show(PromptRequest{"Do you want to save this recording ", "Tesmira Recording",
                                  PromptIcon::Question, PromptButtons::YesNo, true});
    EXPECT_EQ(result, PromptResult::No);
    EXPECT_EQ(seen.caption, "Tesmira Recording");
    // The space at the end of the text must survive: the box shows the request's text unchanged.
    EXPECT_EQ(seen.text, "Do you want to save this recording ");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.parent, &owner);
}

// A short text makes a narrow box, and the window manager cuts a caption longer than its box
// ("Tesmi...Saving" over "Saved to file"): the box is as wide as its caption needs, with room for the
// frame's icon and buttons, on the window's thread and for another thread's box alike.
TEST(QtPrompt, AShortTextsBoxIsWideEnoughForItsCaption)
{
    test::EnsureApplication();
    QtPrompt prompt;
    QWidget owner;
    prompt.SetOwnerWindow(&owner);
    // One request goes both ways, first from this thread, then from a worker. The callback serves
    // one box, so it is set up again in each pass.
    for (const bool otherThread : {false, true})
    {
        SCOPED_TRACE(otherThread ? "another thread's box" : "the window's box");
        int boxWidth = 0;
        int captionWidth = 0;
        int lineHeight = 0;
        test::WhenBoxAppears(
            [&](QMessageBox* box)
            {
                // The window manager draws the caption in a font the box does not know, so the
                // width is estimated with the box's own font in bold.
                QFont title = box->font();
                title.setBold(true);
                captionWidth = QFontMetrics(title).horizontalAdvance(box->windowTitle());
                lineHeight = QFontMetrics(title).height();
                boxWidth = box->width();
                box->button(QMessageBox::Ok)->click();
            });
        const PromptRequest request{"Saved to file  \n/tmp/t.MP3", "Tesmira Audio Saving",
                                    PromptIcon::Information, PromptButtons::Ok, true};
        if (otherThread)
        {
            std::atomic<bool> answered{false};
            std::thread asker(
                [&]
                {
                    prompt.Show(request);
                    answered = true;
                });
            // The wait comes before the join: this thread must handle events for the box to open
            // and be clicked, and join() handles none.
            test::WaitUntil([&] { return answered.load(); });
            asker.join();
        }
        else
        {
            prompt.Show(request);
        }
        // Proves that the callback ran. Without it all three measures would still be 0, and the
        // width check below would pass as 0 >= 0.
        ASSERT_GT(captionWidth, 0);
        // The room for icon and buttons is counted in line heights, so it grows with the font. A
        // caption of 150 px with lines of 17 px asks for a box of at least 150 + 6 * 17 = 252 px.
        EXPECT_GE(boxWidth, captionWidth + 6 * lineHeight)
            << "the box is " << boxWidth << " px wide for a caption of " << captionWidth << " px";
    }
}

// Buttons may carry the words of the question ("Save as ...", "Discard", "Later"); the answer is
// still the button's own, and Escape still answers Cancel.
TEST(QtPrompt, ButtonsSayTheWordsTheyAreGivenAndAnswerAsTheirOwn)
{
    test::EnsureApplication();
    QtPrompt prompt;
    PromptRequest request{"The last recording was never saved", "Tesmira Recording", PromptIcon::Question,
                          PromptButtons::YesNoCancel, true};
    // The ampersand marks the shortcut letter. Qt keeps it in the button's text(), so the expected
    // list below has it too.
    request.yesText = "&Save as ...";
    request.noText = "&Discard";
    request.cancelText = "&Later";
    // Yes and No are clicked in turn on the same request, which shows that the answer follows the
    // button's role and not its words. Cancel is left to the Escape check after the loop.
    for (const auto& [button, expected] :
         {std::pair{QMessageBox::No, PromptResult::No}, std::pair{QMessageBox::Yes, PromptResult::Yes}})
    {
        QStringList texts;
        test::WhenBoxAppears(
            [&texts, button](QMessageBox* box)
            {
                for (const QMessageBox::StandardButton which :
                     {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                    texts << box->button(which)->text();
                box->button(button)->click();
            });
        EXPECT_EQ(prompt.Show(request), expected);
        EXPECT_EQ(texts, (QStringList{"&Save as ...", "&Discard", "&Later"}));
    }
    // With a Cancel button present, Qt gives Escape to it, whatever words the button carries.
    test::WhenBoxAppears([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(prompt.Show(request), PromptResult::Cancel) << "Escape is Later, never Discard";
}

TEST(QtPrompt, AnotherThreadWaitsWhileTheGuiThreadShowsTheBox)
{
    test::EnsureApplication();
    QtPrompt prompt;
    BoxAnswer seen;
    AnswerNextBox(QMessageBox::Ok, seen);
    // Set after `result` is written, and atomic because the GUI thread polls it while the worker
    // runs. `result` itself is a plain variable and is read only after the join.
    std::atomic<bool> done{false};
    // Starts as an answer that is not expected, so Ok can only have come from Show.
    PromptResult result = PromptResult::Cancel;
    std::thread worker(
        [&]
        {
            result = prompt.Show(PromptRequest{"No Tesmira audio device is found", "RecUtilAudio",
                                               PromptIcon::Error, PromptButtons::Ok, false});
            done = true;
        });
    // Handles events in slices of at most 20 ms until the worker has its answer. The box lives on
    // this thread, so a plain join here would wait for ever.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(result, PromptResult::Ok);
    EXPECT_EQ(seen.caption, "RecUtilAudio");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // This prompt was given no owner window, hence no parent. Where one is set, a worker's box
    // does take it as parent, as the tests with a modal window below check.
    EXPECT_EQ(seen.parent, nullptr) << "boxes of the audio threads have no owner";
}

TEST(QtPrompt, TheMainWindowTakesClicksWhileABoxOfAnotherThreadIsOpen)
{
    test::EnsureApplication();
    QtPrompt prompt;
    QWidget window;
    window.resize(200, 100);
    auto* stop = new QPushButton(QStringLiteral("Stop"), &window);
    stop->setGeometry(10, 10, 80, 30);
    int clicks = 0;
    QObject::connect(stop, &QPushButton::clicked, [&clicks] { ++clicks; });
    prompt.SetOwnerWindow(&window);
    window.show();
    // The click below goes to the native window, which has to be on the screen before it can take
    // input.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Both start with values that fail the checks below, so a callback that never runs cannot pass
    // for a good result.
    int clicksWhileOpen = -1;
    bool answeredWhileOpen = true;
    std::atomic<bool> done{false};
    test::WhenBoxAppears(
        [&](QMessageBox* box)
        {
            // A click through the window system, which drops clicks on windows that a modal box blocks.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, stop->geometry().center());
            // Lets the click reach the button before the count is read.
            QCoreApplication::processEvents();
            clicksWhileOpen = clicks;
            // Read while the box is still open: true here would mean that Show had returned to the
            // worker without an answer.
            answeredWhileOpen = done;
            box->button(QMessageBox::Ok)->click();
        });
    PromptResult result = PromptResult::Cancel;
    std::thread worker(
        [&]
        {
            result = prompt.Show(PromptRequest{"Unable to open the microphone", "Tesmira Recording",
                                               PromptIcon::Error, PromptButtons::Ok, false});
            done = true;
        });
    const bool answered = test::WaitUntil([&] { return done.load(); });
    // Without an answer the worker is still inside Show and the join would hang. Closing the open
    // message boxes releases it, so the test ends with a failed check instead of standing still.
    if (!answered)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                box->close();
        test::WaitUntil([&] { return done.load(); });
    }
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(clicksWhileOpen, 1) << "the main window stays usable while the box is open";
    EXPECT_FALSE(answeredWhileOpen) << "the thread waits for its answer";
    EXPECT_EQ(result, PromptResult::Ok);
}

// The main window runs modally (exec). A box an audio thread raises meanwhile must take input all
// the same: Escape through the window system closes it (a box a modal window blocks would drop the
// key and leave its thread waiting), and it sits centred on the main window.
TEST(QtPrompt, AThreadsBoxOverTheModallyRunningMainWindowClosesWithEscapeAndIsCentredOnIt)
{
    test::EnsureApplication();
    QtPrompt prompt;
    QDialog window;
    window.setGeometry(200, 150, 600, 400);
    prompt.SetOwnerWindow(&window);

    std::atomic<bool> done{false};
    PromptResult result = PromptResult::Cancel;
    std::thread worker;
    QWidget* parent = nullptr;
    QPoint boxCentre;
    bool closedByEscape = false;
    // A timer of 0 ms fires only once exec() handles events, so the worker asks when the window is
    // already modal.
    QTimer::singleShot(0, &window,
                       [&]
                       {
                           worker = std::thread(
                               [&]
                               {
                                   result = prompt.Show(PromptRequest{"The microphone was disconnected.",
                                                                      "Tesmira Recording", PromptIcon::Error,
                                                                      PromptButtons::Ok, false});
                                   done = true;
                               });
                           // It does no harm that the worker is started first: widgets are made on
                           // the GUI thread, which is still busy in this handler.
                           test::WhenBoxAppears(
                               [&](QMessageBox* box)
                               {
                                   // Parent and position are taken before the key is sent, because
                                   // the box may be gone afterwards.
                                   parent = box->parentWidget();
                                   boxCentre = box->frameGeometry().center();
                                   QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
                                   closedByEscape = test::WaitUntil([&] { return done.load(); },
                                                                    std::chrono::milliseconds(2000));
                                   if (!closedByEscape)
                                       box->done(QMessageBox::Ok); // let the thread go, so the test ends
                                   test::WaitUntil([&] { return done.load(); });
                                   // Ends window.exec() below. It comes after the wait for the
                                   // worker, so the window stays modal for as long as the box
                                   // needs an answer.
                                   window.accept();
                               });
                       });
    window.exec();
    worker.join();

    EXPECT_TRUE(closedByEscape) << "Escape reaches the box while the main window runs modally";
    // Escape gives Ok because that is the only button. The forced close above passes Ok as well,
    // so it is closedByEscape that tells the two apart.
    EXPECT_EQ(result, PromptResult::Ok);
    EXPECT_EQ(parent, &window);
    const QPoint windowCentre = window.frameGeometry().center();
    // manhattanLength() adds the horizontal and vertical offsets: 25 px across and 15 px down make
    // 40, which still passes.
    EXPECT_LE((boxCentre - windowCentre).manhattanLength(), 40) << "centred on the main window";
}

// A thread's box that comes up while a dialog runs modally over the main window belongs to that
// dialog (so it takes input); when the dialog is closed first, the box stays, over the main window.
TEST(QtPrompt, AThreadsBoxOverADialogStaysOverTheMainWindowWhenTheDialogCloses)
{
    test::EnsureApplication();
    QtPrompt prompt;
    QDialog window;
    window.setGeometry(200, 150, 600, 400);
    prompt.SetOwnerWindow(&window);

    std::atomic<bool> done{false};
    PromptResult result = PromptResult::Cancel;
    std::thread worker;
    QWidget* firstParent = nullptr;
    QWidget* laterParent = nullptr;
    bool visibleAfterTheDialog = false;
    bool closedByEscape = false;
    // Two modal loops are nested here: the window's exec() runs this handler, which runs the
    // exec() of the dialog, whose own timer starts the worker. The box therefore appears while the
    // dialog is the topmost modal window.
    QTimer::singleShot(0, &window,
                       [&]
                       {
                           QDialog settings(&window);
                           QTimer::singleShot(0, &settings,
                                              [&]
                                              {
                                                  worker = std::thread(
                                                      [&]
                                                      {
                                                          result = prompt.Show(PromptRequest{
                                                              "Unable to write to file", "MicrophoneThread",
                                                              PromptIcon::Error, PromptButtons::Ok, false});
                                                          done = true;
                                                      });
                                                  test::WhenBoxAppears(
                                                      [&](QMessageBox* box)
                                                      {
                                                          firstParent = box->parentWidget();
                                                          // Closes the dialog and leaves the box unanswered.
                                                          // settings.exec() returns, and the handler goes on
                                                          // to look for the box.
                                                          settings.reject();
                                                      });
                                              });
                           settings.exec();
                           // The box is searched for afresh among the visible top-level windows,
                           // so the test does not depend on the prompt keeping the same box object
                           // when the parent changes.
                           QMessageBox* box = nullptr;
                           test::WaitUntil(
                               [&]
                               {
                                   for (QWidget* widget : QApplication::topLevelWidgets())
                                       if (auto* found = qobject_cast<QMessageBox*>(widget);
                                           found != nullptr && found->isVisible())
                                           box = found;
                                   return box != nullptr;
                               },
                               std::chrono::milliseconds(1000));
                           // Both halves count: a box must be on the screen, and the worker must
                           // still be waiting, so closing the dialog has not answered for the
                           // user.
                           visibleAfterTheDialog = box != nullptr && !done;
                           if (box != nullptr)
                           {
                               laterParent = box->parentWidget();
                               QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
                               closedByEscape = test::WaitUntil([&] { return done.load(); },
                                                                std::chrono::milliseconds(2000));
                               if (!closedByEscape)
                                   box->done(QMessageBox::Ok);
                           }
                           test::WaitUntil([&] { return done.load(); });
                           window.accept();
                       });
    window.exec();
    worker.join();

    // The dialog is destroyed by now; firstParent is only compared as an address and must not be
    // dereferenced.
    EXPECT_NE(firstParent, &window) << "shown over the dialog that ran modally then";
    EXPECT_TRUE(visibleAfterTheDialog) << "the box outlives the dialog it was shown over";
    EXPECT_EQ(laterParent, &window);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(result, PromptResult::Ok);
}

TEST(QtPrompt, ABoxStillOpenWhenThePromptGoesAnswersItsThreadWithTheEscapeAnswer)
{
    test::EnsureApplication();
    // Held by pointer so that the prompt can be destroyed in the middle of the test, while the
    // worker is still inside Show.
    auto prompt = std::make_unique<QtPrompt>();
    std::atomic<bool> done{false};
    // Starts as Yes, so that No can only be the answer Show returned.
    PromptResult result = PromptResult::Yes;
    std::thread worker(
        [&]
        {
            result = prompt->Show(PromptRequest{"Save?", "Tesmira Recording", PromptIcon::Question,
                                                PromptButtons::YesNo, false});
            done = true;
        });
    // The prompt may go only once its box is visible; otherwise the worker might not have reached
    // Show yet and the case would not be tested.
    ASSERT_TRUE(test::WaitUntil(
        []
        {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible())
                    return true;
            return false;
        }));
    prompt.reset();
    const bool answered = test::WaitUntil([&] { return done.load(); }, std::chrono::milliseconds(3000));
    if (!answered)
    {
        // Destroying a std::thread that is still joinable ends the whole program, so it is
        // detached before FAIL() leaves the test.
        worker.detach(); // it would wait for ever: nothing else can answer it now
        FAIL() << "the thread was left waiting";
    }
    worker.join();
    // A box with Yes and No has no Cancel; there Escape stands for No, and the closing prompt must
    // give the same answer.
    EXPECT_EQ(result, PromptResult::No);
}

} // namespace
} // namespace tesmira::ui
