// No take is lost unasked, through the real window: closing it during a recording asks about the take
// (with a Cancel that keeps the window), Record over a take never answered for asks first, the next
// start offers it, and a recording that could not cut its file makes no take to ask about.

#include "TransportEndToEnd.h"

#include "audio/CAudioThread.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tesmira::ui
{
namespace
{

// However the window is asked to close during a recording, the recording stops, its file is
// finished, and the save question comes with a Cancel. The window closes only once the take is
// answered for (No, or a save); a Cancel, or a save that did not happen, keeps it open in Ready with
// the take kept for the next Record or start to ask about.
enum class CloseBy
{
    CloseBox, // close(): the close box, Alt+F4
    Reject,   // the modal run's own end
    Done,     // done(): the desktop ending the session
};

struct CloseCase
{
    const char* name;
    CloseBy by;
    PromptResult answer;
    std::optional<std::string> chosenName; // the save dialog's answer after Yes
    bool closes;
};

class TransportCloseDuringRecording : public TransportEndToEnd,
                                      public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(TransportCloseDuringRecording, FinishesTheFileAsksWithCancelAndClosesOnceAnswered)
{
    const CloseCase& c = GetParam();
    Build();
    RecordBlocks(3);
    std::vector<std::uint8_t> fileAtQuestion;
    bool recordingAtQuestion = true;
    prompt.SetDefaultAnswer(c.answer);
    if (c.answer == PromptResult::Yes)
        chooser.answers.push_back(c.chosenName ? std::optional((folder / *c.chosenName).string())
                                               : std::nullopt);
    prompt.onShow = [&](const platform::PromptRequest& request)
    {
        if (request.text == "Do you want to save this recording ")
        {
            fileAtQuestion = test::FileBytes(RecordFile());
            recordingAtQuestion = parts->Engine().IsThreadRunning();
        }
    };
    switch (c.by)
    {
    case CloseBy::CloseBox:
        window->close();
        break;
    case CloseBy::Reject:
        window->reject();
        break;
    case CloseBy::Done:
        static_cast<QDialog&>(*window).done(0);
        break;
    }
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; }));
    ASSERT_TRUE(WaitUntil([&] { return window->Ended() == c.closes && !window->isVisible() == c.closes; }));

    const platform::PromptRequest question = prompt.Requests()[0];
    EXPECT_EQ(question.text, "Do you want to save this recording ");
    EXPECT_EQ(question.buttons, platform::PromptButtons::YesNoCancel);
    EXPECT_TRUE(question.ownedByWindow);
    EXPECT_FALSE(recordingAtQuestion) << "the recording has ended when it is asked about";
    // The file is finished before the question: its sizes match what it holds.
    ASSERT_GT(fileAtQuestion.size(), 46u);
    const std::uint32_t riffSize = fileAtQuestion[4] | (fileAtQuestion[5] << 8) | (fileAtQuestion[6] << 16) |
                                   (static_cast<std::uint32_t>(fileAtQuestion[7]) << 24);
    EXPECT_EQ(riffSize, fileAtQuestion.size() - 8);
    EXPECT_EQ(test::FileBytes(RecordFile()), fileAtQuestion);
    if (c.chosenName)
    {
        EXPECT_EQ(test::WavData(folder / *c.chosenName), test::WavData(RecordFile()));
    }
    EXPECT_EQ(parts->Engine().UnansweredTake().has_value(), !c.closes)
        << "only a closing answer lets the take go";
    EXPECT_FALSE(parts->Engine().IsThreadRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransportCloseDuringRecording,
    ::testing::Values(
        CloseCase{"CloseBoxNo", CloseBy::CloseBox, PromptResult::No, std::nullopt, true},
        CloseCase{"CloseBoxCancelKeepsTheWindow", CloseBy::CloseBox, PromptResult::Cancel, std::nullopt,
                  false},
        CloseCase{"CloseBoxYesSavesThenCloses", CloseBy::CloseBox, PromptResult::Yes, "kept.wav", true},
        CloseCase{"CloseBoxYesWithoutASaveKeepsTheWindow", CloseBy::CloseBox, PromptResult::Yes, std::nullopt,
                  false},
        CloseCase{"RejectNo", CloseBy::Reject, PromptResult::No, std::nullopt, true},
        CloseCase{"DoneCancelKeepsTheWindow", CloseBy::Done, PromptResult::Cancel, std::nullopt, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A take kept by a Cancel is not overwritten unasked: the next Record asks (Save as, Discard,
// Cancel) and leaves the file as it is until the answer lets it go; a new window (the next start)
// offers it too.
TEST_F(TransportEndToEnd, RecordOverATakeKeptByCancelAsksFirstAndTheNextStartOffersIt)
{
    Build();
    RecordBlocks(3);
    prompt.QueueAnswer(PromptResult::Cancel);
    window->close();
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; }));
    ASSERT_FALSE(window->Ended());
    const std::vector<std::uint8_t> take = test::FileBytes(RecordFile());
    const auto takeWritten = std::filesystem::last_write_time(RecordFile());

    prompt.QueueAnswer(PromptResult::Cancel);
    Click(IDC_RECORD);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.Requests()[1].yesText, "&Save as ...");
    EXPECT_EQ(prompt.Requests()[1].noText, "&Discard");
    EXPECT_EQ(State(), platform::TransportState::Ready);
    EXPECT_EQ(test::FileBytes(RecordFile()), take) << "Cancel leaves the take as it is";

    // The next start: a window of its own over the same settings offers the take; Later keeps it.
    parts.reset();
    window.reset();
    window = std::make_unique<CRecUtilDlg>(config.get(), &nextStartDeviceSelection, nullptr);
    window->SetFileChooser(&chooser);
    parts = std::make_unique<CMainWindowTransport>(*window, *config, *waves, *mixers);
    window->OnInitDialog();
    window->show();
    prompt.QueueAnswer(PromptResult::Cancel);
    parts->OfferUnansweredTake();
    ASSERT_EQ(prompt.Count(), 3u);
    EXPECT_EQ(prompt.Requests()[2].cancelText, "&Later");
    EXPECT_NE(prompt.Requests()[2].text.find("The last recording was never saved ("), std::string::npos);
    EXPECT_EQ(test::FileBytes(RecordFile()), take);

    // Discard lets the file go: the next recording replaces it.
    prompt.QueueAnswer(PromptResult::No);
    counter = std::make_unique<BlockCounter>(parts->Transport());
    window->installEventFilter(counter.get());
    RecordBlocks(2);
    EXPECT_EQ(prompt.Count(), 4u);
    prompt.QueueAnswer(PromptResult::No);
    ClickStop();
    // The virtual microphone starts its tone anew with every recording, so the same number of blocks
    // can give the same bytes: that the file was written again is what shows it was replaced.
    EXPECT_NE(std::filesystem::last_write_time(RecordFile()), takeWritten);
    EXPECT_FALSE(parts->Engine().UnansweredTake().has_value());
}

// Makes a file append-only (or not): the file system then refuses to empty it, even through a
// descriptor opened before. False where that cannot be done (not root, a file system without it).
bool SetAppendOnly(const fs::path& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// The recording before cannot be cut (the file system refuses to empty it once the recording has
// opened it): the user is told the file could not be written, and no question follows, since a Yes
// would save the recording before under the new name. The file keeps that recording.
TEST_F(TransportEndToEnd, ARecordingFileThatCannotBeEmptiedMakesNoTakeAndAsksNothing)
{
    Build();
    test::WriteWav(RecordFile(), 1, 16000, 32000, test::ToneBytes(1.0));
    if (!SetAppendOnly(RecordFile(), true) || !SetAppendOnly(RecordFile(), false))
        GTEST_SKIP() << "files cannot be made append-only here (needs root on a file system that has it)";
    const std::vector<std::uint8_t> earlier = test::FileBytes(RecordFile());
    // Between the recording's opening of its file and the cut: the capture thread's first act.
    parts->Engine().SetThreadCreator(
        [this](std::function<int()> procedure)
        {
            return audio::CAudioThread::CreateSuspended(
                [this, procedure]
                {
                    SetAppendOnly(RecordFile(), true);
                    return procedure();
                },
                audio::CAudioThread::Priority::Normal);
        });
    Click(IDC_RECORD);
    const bool ended =
        WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; });
    WaitUntil([] { return false; }, 300ms); // the question would follow the box on the window's thread
    SetAppendOnly(RecordFile(), false);
    ASSERT_TRUE(ended);

    ASSERT_EQ(prompt.Count(), 1u) << prompt.Requests().back().text;
    EXPECT_EQ(prompt.Requests()[0].text.rfind("Unable to write to file: " + RecordFile(), 0), 0u)
        << prompt.Requests()[0].text;
    EXPECT_EQ(test::FileBytes(RecordFile()), earlier);
    EXPECT_FALSE(parts->Engine().UnansweredTake().has_value()) << "no take to keep";
    EXPECT_TRUE(Enabled(IDC_RECORD));
}

} // namespace
} // namespace tesmira::ui
