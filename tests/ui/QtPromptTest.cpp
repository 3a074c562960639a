#include "UiTestSupport.h"

#include "ui/QtPrompt.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <atomic>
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
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
};

void AnswerNextBox(QMessageBox::StandardButton button, BoxAnswer& seen)
{
    test::WhenModalAppears([button, &seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->parentWidget()};
        box->button(button)->click();
    });
}

TEST(QtPrompt, ShowsOnTheGuiThreadWithOwnerCaptionAndIcon)
{
    test::EnsureApplication();
    QtPrompt prompt;
    QWidget owner;
    prompt.SetOwnerWindow(&owner);
    BoxAnswer seen;
    AnswerNextBox(QMessageBox::No, seen);
    const PromptResult result = prompt.Show(
        PromptRequest{"Do you want to save this recording ", "Tesmira Recording", PromptIcon::Question,
                      PromptButtons::YesNo, true});
    EXPECT_EQ(result, PromptResult::No);
    EXPECT_EQ(seen.caption, "Tesmira Recording");
    EXPECT_EQ(seen.text, "Do you want to save this recording ");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.parent, &owner);
}

TEST(QtPrompt, AnotherThreadWaitsWhileTheGuiThreadShowsTheBox)
{
    test::EnsureApplication();
    QtPrompt prompt;
    BoxAnswer seen;
    AnswerNextBox(QMessageBox::Ok, seen);
    std::atomic<bool> done{false};
    PromptResult result = PromptResult::Cancel;
    std::thread worker([&] {
        result = prompt.Show(PromptRequest{"No Tesmira audio device is found", "RecUtilAudio", PromptIcon::Error,
                                           PromptButtons::Ok, false});
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(result, PromptResult::Ok);
    EXPECT_EQ(seen.caption, "RecUtilAudio");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.parent, nullptr) << "boxes of the audio threads have no owner";
}

} // namespace
} // namespace tesmira::ui
