// The transport through the real window: buttons clicked, menu items triggered, the threads' messages
// arriving as posted events, on virtual devices that record a tone and play into memory.

#include "TransportEndToEnd.h"

#include "FilePermissions.h"
#include "TestSandbox.h"

#include <sys/stat.h>

namespace tesmira::ui
{
namespace
{

// --- Recording, stop and the save question -------------------------------------------------------

TEST_F(TransportEndToEnd, RecordShowsBlocksAndTimeThenStopAndNoSizesTheSliderForTheRecording)
{
    Build();
    // The user turns the microphone up to full; the speaker's level is left as the device has it.
    window->Slider(IDC_MICROPHONE_VOLUME)->triggerAction(QAbstractSlider::SliderToMaximum);
    Click(IDC_RECORD);
    EXPECT_FALSE(Enabled(IDC_RECORD));
    EXPECT_FALSE(Enabled(IDC_PLAY));
    EXPECT_FALSE(Enabled(IDC_SAVE));
    EXPECT_FALSE(Enabled(IDC_OPEN));
    EXPECT_FALSE(window->MenuCommand(ID_FILE_OPEN)->isEnabled());
    EXPECT_FALSE(window->MenuCommand(ID_FILE_SAVE_AS)->isEnabled());
    EXPECT_TRUE(Enabled(IDC_PAUSE));
    EXPECT_TRUE(Enabled(IDC_STOP));
    EXPECT_TRUE(Enabled(IDC_MICROPHONE_VOLUME));
    EXPECT_FALSE(Enabled(IDC_SPEAKER_VOLUME));
    // The level the user chose reaches the record control; the playback controls keep the device's own
    // (this scenario's faders start at 0), which nobody chose.
    const auto volume = [&](int destination, int source)
    {
        return mixers->Values(
            0, mixers->ControlId(0, destination, source, platform::kControlTypeVolume).value());
    };
    EXPECT_EQ(volume(0, -1), std::vector<std::uint32_t>{65535});
    EXPECT_EQ(volume(1, -1), std::vector<std::uint32_t>{0});
    EXPECT_EQ(volume(1, 0), std::vector<std::uint32_t>{0});

    const int presentsBefore = parts->View().PresentCount();
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= 6; }));
    EXPECT_GE(parts->View().PresentCount() - presentsBefore, 6);
    EXPECT_TRUE(std::regex_match(TimeEdit(), std::regex(R"(0:0\d\.\d\d)"))) << TimeEdit();
    EXPECT_NE(TimeEdit(), "0:00.00");

    prompt.QueueAnswer(PromptResult::No);
    ClickStop();

    ASSERT_EQ(prompt.Count(), 1u);
    const platform::PromptRequest question = prompt.Requests()[0];
    EXPECT_EQ(question.text, "Do you want to save this recording ");
    EXPECT_EQ(question.caption, "Tesmira Recording");
    EXPECT_EQ(question.icon, PromptIcon::Question);
    EXPECT_EQ(question.buttons, platform::PromptButtons::YesNo);
    EXPECT_TRUE(question.ownedByWindow);

    EXPECT_EQ(State(), platform::TransportState::Ready);
    EXPECT_TRUE(Enabled(IDC_RECORD));
    EXPECT_TRUE(Enabled(IDC_PLAY));
    EXPECT_FALSE(Enabled(IDC_STOP));
    EXPECT_TRUE(window->MenuCommand(ID_FILE_SAVE_AS)->isEnabled());
    const std::vector<std::uint8_t> data = test::WavData(RecordFile());
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.size() % 2048, 0u);
    EXPECT_EQ(Position()->maximum(), static_cast<int>(data.size() / 2));
    EXPECT_EQ(Position()->value(), 0);
    EXPECT_EQ(TimeEdit(), "0:00.00");
    EXPECT_EQ(config->MicrophoneFile, RecordFile());
}

TEST_F(TransportEndToEnd, StopAndYesSavesTheRecordingAsWavAndLoadsIt)
{
    Build();
    RecordBlocks(4);
    const std::string saved = (folder / "kept.wav").string();
    chooser.answers.push_back(saved);
    prompt.QueueAnswer(PromptResult::Yes);
    ClickStop();

    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].kind, FileChoiceRequest::Kind::Save);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(test::WavData(saved), test::WavData(RecordFile()));
    EXPECT_EQ(window->LoadedFile(), saved);
    EXPECT_EQ(config->PlaybackWavFile, saved);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.Requests()[1].text, "Saved to file  \n" + saved);
    EXPECT_EQ(Position()->maximum(), static_cast<int>(test::WavData(saved).size() / 2));
    EXPECT_EQ(TimeEdit(), "0:00.00");
}

// How the save question after a second, longer recording ends without a save that loads a file.
struct UnsavedStopCase
{
    const char* name;
    PromptResult answer;
    std::optional<std::string> chosenName; // what the save dialog returns (none: cancelled)
};

class TransportUnsavedStop : public TransportEndToEnd, public ::testing::WithParamInterface<UnsavedStopCase>
{
};

TEST_P(TransportUnsavedStop, SizesTheSliderForTheNewRecordingNotTheOneLoadedBeforeIt)
{
    const UnsavedStopCase& c = GetParam();
    Build();
    RecordBlocks(2);
    ClickStop(); // No: the first recording is kept as it is
    const std::size_t firstBytes = test::WavData(RecordFile()).size();
    // Record loads the file of the previous recording, which sizes the slider for that one.
    counter->whileRunning = 0;
    RecordBlocks(8);
    chooser.answers.push_back(c.chosenName ? std::optional<std::string>((folder / *c.chosenName).string())
                                           : std::nullopt);
    prompt.QueueAnswer(c.answer);
    ClickStop();

    EXPECT_EQ(State(), platform::TransportState::Ready);
    EXPECT_EQ(config->PlaybackWavFile, RecordFile()) << "no other file was loaded";
    const std::vector<std::uint8_t> data = test::WavData(RecordFile());
    ASSERT_GT(data.size(), firstBytes);
    EXPECT_EQ(Position()->maximum(), static_cast<int>(data.size() / 2));
    EXPECT_EQ(Position()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TransportUnsavedStop,
                         ::testing::Values(UnsavedStopCase{"No", PromptResult::No, std::nullopt},
                                           UnsavedStopCase{"YesThenCancel", PromptResult::Yes, std::nullopt},
                                           UnsavedStopCase{"YesWithANameThatIsNeitherWavNorMp3",
                                                           PromptResult::Yes, "kept.txt"}),
                         [](const ::testing::TestParamInfo<UnsavedStopCase>& info)
                         { return std::string(info.param.name); });

TEST_F(TransportEndToEnd, StopDuringPauseRecordingAsksToo)
{
    Build();
    RecordBlocks(2);
    Click(IDC_PAUSE);
    EXPECT_EQ(State(), platform::TransportState::PauseRecording);
    EXPECT_EQ(parts->Engine().TransportState(), platform::TransportState::PauseRecording);
    ClickStop();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, "Do you want to save this recording ");
    EXPECT_EQ(State(), platform::TransportState::Ready);
}

// Pause pauses the recording itself: while paused no block reaches the view and the time stands
// still, and the file holds the time spent recording (not the pause) within a couple of blocks of
// what the clock says. A device left capturing through the pause would add up to six blocks of it.
TEST_F(TransportEndToEnd, PauseWhileRecordingKeepsThePauseOutOfTheFileTheViewAndTheTime)
{
    using Clock = std::chrono::steady_clock;
    Build();
    RecordBlocks(1);
    const auto firstBlock = Clock::now(); // the device has recorded about one block by now
    WaitUntil([] { return false; }, 600ms);
    Click(IDC_PAUSE);
    const auto paused = Clock::now();
    WaitUntil([] { return false; }, 150ms); // a block posted just before the pause may still arrive
    const int blocksAtPause = counter->total;
    const std::string timeAtPause = TimeEdit();
    WaitUntil([] { return false; }, 1000ms);
    EXPECT_EQ(counter->total, blocksAtPause) << "no block of the pause reaches the window";
    EXPECT_EQ(TimeEdit(), timeAtPause) << "the time does not count the pause";
    Click(IDC_PAUSE);
    const auto resumed = Clock::now();
    WaitUntil([] { return false; }, 600ms);
    ClickStop();
    const auto stopped = Clock::now();

    const double recorded =
        std::chrono::duration<double>((paused - firstBlock) + (stopped - resumed)).count() + 0.064;
    const double inFile = static_cast<double>(test::WavData(RecordFile()).size()) / 32000.0;
    EXPECT_NEAR(inFile, recorded, 0.128);
}

TEST_F(TransportEndToEnd, RecordWithoutARecordControlWarnsAndCreatesNoFile)
{
    Build({.recordControl = false});
    Click(IDC_RECORD);

    ASSERT_EQ(prompt.Count(), 1u);
    const platform::PromptRequest warning = prompt.Requests()[0];
    EXPECT_EQ(warning.text, "Can't identify Tesmira's USB device");
    EXPECT_EQ(warning.caption, "Tesmira Recording");
    EXPECT_EQ(warning.icon, PromptIcon::Warning);
    EXPECT_TRUE(warning.ownedByWindow);
    EXPECT_EQ(State(), platform::TransportState::Ready);
    for (int id : {IDC_RECORD, IDC_PLAY, IDC_SAVE, IDC_OPEN, IDC_MICROPHONE_VOLUME, IDC_SPEAKER_VOLUME})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(IDC_PAUSE));
    EXPECT_FALSE(Enabled(IDC_STOP));
    EXPECT_TRUE(window->MenuCommand(ID_FILE_OPEN)->isEnabled());
    EXPECT_FALSE(parts->Transport().IsRunning());
    EXPECT_FALSE(fs::exists(RecordFile()));
}

// A microphone that never delivers made no take: its box says so, and no save question follows
// (its Yes would save the recording before it under the new name); the next Record asks nothing.
TEST_F(TransportEndToEnd, ACaptureDeviceThatNeverDeliversEndsTheRecordingWithItsBoxAndNoQuestion)
{
    Build({.captureNeverDelivers = true});
    Click(IDC_RECORD);
    // After the device's patience the window leaves Recording by itself (no frozen Recording state)
    // and says why.
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; },
                          10000ms));
    const platform::PromptRequest box = prompt.Requests()[0];
    EXPECT_EQ(box.text, "Unable to open the microphone");
    EXPECT_EQ(box.caption, "Tesmira Recording");
    EXPECT_EQ(box.icon, PromptIcon::Error);
    EXPECT_TRUE(Enabled(IDC_RECORD));
    EXPECT_FALSE(Enabled(IDC_STOP));
    EXPECT_FALSE(parts->Engine().IsThreadRunning());
    // The question would follow the box on the window's thread.
    WaitUntil([] { return false; }, 300ms);
    EXPECT_EQ(prompt.Count(), 1u) << prompt.Requests().back().text;
    EXPECT_FALSE(parts->Engine().UnansweredTake().has_value()) << "no take to keep";
}

// The speakerphone is unplugged while recording: the window leaves Recording at once, shows why in a
// box that Escape closes and that is centred on the window, then asks the save question at once (the
// engine has no thread left to wait for), and the file keeps everything recorded until the loss.
TEST_F(TransportEndToEnd, AnUnpluggedMicrophoneLeavesRecordingAtOnceSaysWhyAndAsksTheQuestion)
{
    Build({.captureUnpluggedAfter = 8, .desktopPrompt = true});
    struct Shown
    {
        QString text;
        QWidget* parent = nullptr;
        std::optional<platform::TransportState> state;
        std::chrono::steady_clock::time_point at;
        std::chrono::steady_clock::time_point closed;
    };
    std::vector<Shown> shown;
    std::function<void(QMessageBox*)> answer = [&](QMessageBox* box)
    {
        shown.push_back({box->text(), box->parentWidget(), State(), std::chrono::steady_clock::now(), {}});
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        shown.back().closed = std::chrono::steady_clock::now();
        if (shown.size() < 2)
            test::WhenBoxAppears(answer);
    };
    test::WhenBoxAppears(answer);
    Click(IDC_RECORD);

    ASSERT_TRUE(
        WaitUntil([&] { return shown.size() >= 2 && State() == platform::TransportState::Ready; }, 10000ms));
    EXPECT_EQ(shown[0].text.toStdString(),
              "The microphone was disconnected.\n"
              "The recording has been stopped; the file keeps the sound recorded until then.");
    EXPECT_EQ(shown[0].parent, window.get());
    EXPECT_EQ(shown[0].state, platform::TransportState::Ready) << "the window left Recording before the box";
    EXPECT_EQ(shown[1].text.toStdString(), "Do you want to save this recording ");
    EXPECT_LT(shown[1].at - shown[0].closed, 500ms) << "the question waits for no thread";
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(Enabled(IDC_RECORD));
    EXPECT_EQ(test::WavData(RecordFile()).size(), 8u * 2048u);
}

// A disk that cannot keep up during a recording: at Stop the window says how much sound was lost
// (silence stands in for it in the file), then asks the save question.
TEST_F(TransportEndToEnd, SoundLostToASlowDiskIsToldAtStopBeforeTheQuestion)
{
    Build();
    parts->Engine().SetWriteBehindLimit(4 * 2048);
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;
    parts->Engine().SetBeforeDiskWrite(
        [&]
        {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return !held; });
        });
    RecordBlocks(12);
    {
        const std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
    ClickStop();

    ASSERT_EQ(prompt.Count(), 2u);
    const platform::PromptRequest lost = prompt.Requests()[0];
    EXPECT_TRUE(std::regex_match(lost.text,
                                 std::regex("[0-9]+\\.[0-9]{2} seconds of sound could not be written to "
                                            ".*TesmiraRecorded\\.wav in time: the disk did not keep up\\.\n"
                                            "The file has silence of the same length in their place\\.")))
        << lost.text;
    EXPECT_EQ(lost.icon, PromptIcon::Error);
    EXPECT_EQ(prompt.Requests()[1].text, "Do you want to save this recording ");
    EXPECT_EQ(State(), platform::TransportState::Ready);
    // The file's length is the recorded time: every block announced is in it, as sound or as silence.
    WaitUntil([] { return false; }, 100ms); // notices posted before the Stop still arrive
    EXPECT_EQ(test::WavData(RecordFile()).size(), static_cast<std::size_t>(counter->total) * 2048u);
}

// Stop while the disk holds the recording's last sound: the window goes on answering (its events
// run), shows that the recording is being finished and offers nothing to start or save; the save
// question comes only once the file is whole.
TEST_F(TransportEndToEnd, StopWaitsForTheFileWithoutStoppingTheWindow)
{
    Build();
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    parts->Engine().SetBeforeDiskWrite(
        [&]
        {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return !held; });
        });
    RecordBlocks(4);
    {
        const std::lock_guard lock(mutex);
        held = true;
    }
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= 6; })) << "blocks wait for the disk";
    prompt.QueueAnswer(PromptResult::No);
    Click(IDC_STOP);

    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    ASSERT_TRUE(WaitUntil([&] { return answered; }, 1000ms)) << "the window waits on the thread";
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_NE(State(), platform::TransportState::Ready);
    for (int id : {IDC_RECORD, IDC_PLAY, IDC_PAUSE, IDC_STOP})
        EXPECT_FALSE(Enabled(id)) << id;

    {
        const std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }));
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, "Do you want to save this recording ");
    EXPECT_TRUE(Enabled(IDC_RECORD));
    WaitUntil([] { return false; }, 100ms); // notices posted before the Stop still arrive
    EXPECT_EQ(test::WavData(RecordFile()).size(), static_cast<std::size_t>(counter->total) * 2048u);
}

// --- Playback ------------------------------------------------------------------------------------

TEST_F(TransportEndToEnd, PlaybackThatEndsReturnsToReadyByItself)
{
    Build();
    const fs::path file = RampFile(8 * 1024); // eight blocks, half a second
    window->LoadPlaybackFile(file.string(), true);
    Click(IDC_PLAY);
    EXPECT_EQ(State(), platform::TransportState::Replaying);
    EXPECT_FALSE(Enabled(IDC_MICROPHONE_VOLUME));
    EXPECT_TRUE(Enabled(IDC_SPEAKER_VOLUME));
    ASSERT_TRUE(WaitUntil([&] { return Position()->value() > 0; })) << "the slider follows the playback";

    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }));
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(Position()->value(), 0);
    EXPECT_EQ(Position()->maximum(), 8 * 1024);
    EXPECT_EQ(TimeEdit(), "0:00.00");
    EXPECT_TRUE(Enabled(IDC_PLAY));
    EXPECT_EQ(Played(), test::WavData(file));
}

TEST_F(TransportEndToEnd, PauseAndResumeWhileReplayingContinuesFromWhereItHalted)
{
    Build();
    const fs::path file = RampFile(24 * 1024);
    window->LoadPlaybackFile(file.string(), true);
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return counter->whileRunning >= 3; }));
    Click(IDC_PAUSE);
    EXPECT_EQ(State(), platform::TransportState::PauseReplaying);
    EXPECT_TRUE(Enabled(IDC_STOP));

    // Once the queued blocks have played out, nothing more is played while paused.
    WaitUntil([] { return false; }, 500ms);
    const std::size_t playedWhilePaused = Played().size();
    WaitUntil([] { return false; }, 300ms);
    EXPECT_EQ(Played().size(), playedWhilePaused);
    EXPECT_LT(playedWhilePaused, test::WavData(file).size());

    Click(IDC_PAUSE);
    EXPECT_EQ(State(), platform::TransportState::Replaying);
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }));
    EXPECT_EQ(Played(), test::WavData(file)) << "every sample once, in order";
}

// A microphone that cannot be opened made no recording: its box, Ready again, and no save question
// (its Yes would have saved the recording before it under a new name).
TEST_F(TransportEndToEnd, ACaptureDeviceThatFailsToOpenReturnsToReadyWithoutTheQuestion)
{
    Build({.captureOpenFails = true});
    prompt.SetDefaultAnswer(PromptResult::Yes);
    Click(IDC_RECORD);
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; }));
    EXPECT_EQ(prompt.Requests()[0].text, "Unable to open native record device, DevID_USB=0\n");
    // The question would follow the box on the window's thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(prompt.Count(), 1u) << prompt.Requests().back().text;
    EXPECT_TRUE(Enabled(IDC_RECORD));
}

// A settings folder that cannot be written (~/.config/Olvek read-only, as an ordinary user meets
// it): the window says once which file and why, asks for no first-run configuration, and records and
// plays with the settings it has; a level moved meanwhile is kept in memory and told no second time.
TEST_F(TransportEndToEnd, AReadOnlySettingsFolderIsToldOnceAndRecordAndPlayStillWork)
{
    const fs::path settingsFolder = sandbox.ConfigHome() / "Olvek";
    fs::create_directories(settingsFolder);
    ::chmod(settingsFolder.c_str(), 0555);
    test::FilePermissionsApply permissions;
    ASSERT_TRUE(permissions.Holding());
    bool dialogOpened = false;
    test::WhenModalAppears(
        [&](QWidget* dialog)
        {
            dialogOpened = true;
            QMetaObject::invokeMethod(dialog, "reject");
        });
    Build();
    ASSERT_FALSE(window->Ended());
    EXPECT_FALSE(dialogOpened) << "the settings dialog could store nothing either";
    // Told over the window once it is shown, not before it.
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1; }));
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(
        prompt.Requests()[0].text,
        "The settings cannot be saved to " + (settingsFolder / "TesmiraRecording.conf").string() +
            " (permission denied).\nRecording and playing go on with the settings as they are now; changes "
            "made while the program runs are lost when it closes.");
    EXPECT_EQ(prompt.Requests()[0].caption, "Tesmira Recording Utility");
    EXPECT_EQ(prompt.Requests()[0].icon, PromptIcon::Warning);

    RecordBlocks(3);
    ClickStop();
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready && prompt.Count() >= 2; }));
    EXPECT_EQ(prompt.Requests()[1].text, "Do you want to save this recording ");
    EXPECT_GE(test::WavData(RecordFile()).size(), 3u * 2048u);
    Click(IDC_PLAY);
    ASSERT_EQ(State(), platform::TransportState::Replaying);
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }));
    EXPECT_FALSE(Played().empty());

    window->Slider(IDC_MICROPHONE_VOLUME)->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCoreApplication::processEvents();
    EXPECT_TRUE(config->MicrophoneVolumeChosen);
    EXPECT_EQ(prompt.Count(), 2u) << prompt.Requests().back().text;
    EXPECT_FALSE(fs::exists(settingsFolder / "TesmiraRecording.conf"));
    ::chmod(settingsFolder.c_str(), 0755);
}

// A symbolic link where the recording goes is refused with its box, never followed: the file it leads
// to keeps its bytes, and no question follows for a recording that never started.
TEST_F(TransportEndToEnd, ALinkInTheRecordingsPlaceIsRefusedAndTheFileItLeadsToIsUntouched)
{
    Build();
    prompt.SetDefaultAnswer(PromptResult::Yes);
    const fs::path other = sandbox.Root() / "shared notes.txt";
    std::ofstream(other) << "someone else's notes";
    fs::create_symlink(other, RecordFile());
    Click(IDC_RECORD);
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; }));
    const platform::PromptRequest box = prompt.Requests()[0];
    EXPECT_EQ(box.text,
              "Unable to open file: " + RecordFile() +
                  " (it is a symbolic link)\nA recording is never written through a link, which could "
                  "lead to any other file.\nRemove the link, or record into another folder.");
    EXPECT_EQ(box.caption, "RecUtilAudio");
    EXPECT_EQ(box.icon, PromptIcon::Error);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(prompt.Count(), 1u) << prompt.Requests().back().text;
    EXPECT_TRUE(fs::is_symlink(RecordFile()));
    std::ifstream kept(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's notes");
    EXPECT_TRUE(Enabled(IDC_RECORD));
}

TEST_F(TransportEndToEnd, APlaybackDeviceThatFailsToOpenReturnsToReady)
{
    Build({.playbackOpenFails = true});
    window->LoadPlaybackFile(RampFile(4096).string(), true);
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; }));
    const platform::PromptRequest box = prompt.Requests()[0];
    EXPECT_EQ(box.text, "Unable to open USB device for playing\nStopping test");
    EXPECT_EQ(box.caption, "SpeakerThread");
    EXPECT_EQ(box.icon, PromptIcon::Error);
    EXPECT_TRUE(Enabled(IDC_PLAY));
    EXPECT_FALSE(Enabled(IDC_STOP));
    EXPECT_EQ(prompt.Count(), 1u);
}

// A loudspeaker unplugged mid-file ends the playback: the rest does not "play" in no time, and the
// window returns to Ready with a box that says why (not silently, as after a playback that ended).
// The box of a playback device that cannot be opened is shown over a window that is Ready again:
// Play and Record are enabled while the box is up, the box on top of the window.
TEST_F(TransportEndToEnd, APlaybackDeviceThatFailsToOpenIsReadyAgainWhileItsBoxIsUp)
{
    Build({.playbackOpenFails = true, .desktopPrompt = true});
    window->LoadPlaybackFile(RampFile(4096).string(), true);
    QMessageBox* shown = nullptr;
    std::optional<platform::TransportState> stateWhileShown;
    bool playWhileShown = false;
    bool recordWhileShown = false;
    bool stopWhileShown = true;
    test::WhenBoxAppears(
        [&](QMessageBox* box)
        {
            shown = box;
            stateWhileShown = State();
            playWhileShown = Enabled(IDC_PLAY);
            recordWhileShown = Enabled(IDC_RECORD);
            stopWhileShown = Enabled(IDC_STOP);
        });
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return shown != nullptr; }));
    EXPECT_EQ(shown->text().toStdString(), "Unable to open USB device for playing\nStopping test");
    EXPECT_EQ(stateWhileShown, platform::TransportState::Ready);
    EXPECT_TRUE(playWhileShown);
    EXPECT_TRUE(recordWhileShown);
    EXPECT_FALSE(stopWhileShown);
    EXPECT_EQ(shown->parentWidget(), window.get()) << "the box stays over the window";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "and blocks nothing";
    EXPECT_TRUE(shown->isVisible());
    shown->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(WaitUntil([&] { return !parts->Engine().IsThreadRunning(); }));
    EXPECT_EQ(State(), platform::TransportState::Ready);
}

TEST_F(TransportEndToEnd, AnUnpluggedLoudspeakerEndsThePlaybackWithItsBox)
{
    Build({.playbackUnpluggedAfter = 4});
    const fs::path file = RampFile(32 * 1024);
    window->LoadPlaybackFile(file.string(), true);
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1 && State() == platform::TransportState::Ready; }));
    ASSERT_EQ(prompt.Count(), 1u);
    const platform::PromptRequest box = prompt.Requests()[0];
    EXPECT_EQ(box.text,
              "The loudspeaker was disconnected.\nThe playback has been stopped before the end of the file.");
    EXPECT_EQ(box.caption, "Tesmira Recording");
    EXPECT_EQ(box.icon, PromptIcon::Error);
    EXPECT_TRUE(Enabled(IDC_PLAY));
    EXPECT_FALSE(Enabled(IDC_STOP));
    EXPECT_EQ(Played().size(), 4u * 2048u);
}

TEST_F(TransportEndToEnd, AThreadsBoxIsShownOnTheWindowThreadWhileItsStopWaitsForThatThread)
{
    // The playback thread posts its stop request, then asks for its box and waits for it. The window
    // handles the stop first: the Stop waits for the thread's end without waiting on it, so the window
    // shows the box; once it is answered the thread ends and the Stop finishes.
    Build({.playbackOpenFails = true, .desktopPrompt = true});
    window->LoadPlaybackFile(RampFile(4096).string(), true);
    QString shownText;
    QString shownCaption;
    QWidget* modalWhileShown = window.get();
    test::WhenBoxAppears(
        [&](QMessageBox* box)
        {
            shownText = box->text();
            shownCaption = box->windowTitle();
            modalWhileShown = QApplication::activeModalWidget();
            box->button(QMessageBox::Ok)->click();
        });
    Click(IDC_PLAY);

    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return !shownText.isEmpty() && !parts->Engine().IsThreadRunning() &&
                   State() == platform::TransportState::Ready;
        }));
    EXPECT_EQ(shownText.toStdString(), "Unable to open USB device for playing\nStopping test");
    EXPECT_EQ(shownCaption.toStdString(), "SpeakerThread");
    EXPECT_EQ(modalWhileShown, nullptr) << "a thread's box blocks no window";
    EXPECT_EQ(State(), platform::TransportState::Ready);
    EXPECT_EQ(parts->Engine().ThreadExitCode(), 102);
    EXPECT_TRUE(Enabled(IDC_PLAY));
}

// --- Time text, view feed and settings -----------------------------------------------------------

struct LateTimeCase
{
    float seconds;
    const char* text;
};

class TransportTimeText : public TransportEndToEnd, public ::testing::WithParamInterface<LateTimeCase>
{
};

TEST_P(TransportTimeText, ABlockNoticeShowsTheEnginesElapsedTime)
{
    Build();
    parts->Engine().SetElapsedSeconds(GetParam().seconds);
    audio::BlockArrivedNotice notice;
    notice.bytes.assign(2048, 0);
    static_cast<audio::IEngineNotify&>(*window->findChild<transport::CTransportEventBridge*>())
        .PostBlockArrived(std::move(notice));
    ASSERT_TRUE(WaitUntil([&] { return TimeEdit() == GetParam().text; })) << TimeEdit();
}

INSTANTIATE_TEST_SUITE_P(Table, TransportTimeText,
                         ::testing::Values(LateTimeCase{59.999f, "0:60.00"}, LateTimeCase{125.5f, "2:05.50"},
                                           LateTimeCase{65.25f, "1:05.25"}));

TEST_F(TransportEndToEnd, AtDisplayTime136EveryBlockOf1024SamplesRedrawsTheView)
{
    Build();
    ASSERT_EQ(window->DisplayTime(), 136);
    const int presentsBefore = parts->View().PresentCount();
    RecordBlocks(5);
    ClickStop();
    EXPECT_EQ(parts->View().PresentCount() - presentsBefore, counter->whileRunning);
}

TEST_F(TransportEndToEnd, SettingsOkChangesTheEnginesFlagsAtOnce)
{
    Build();
    ASSERT_FALSE(parts->Engine().ApplyAGC());
    test::WhenModalAppears(
        [](QWidget* dialog)
        {
            auto* agc =
                qobject_cast<QCheckBox*>(settings::GetDlgItem(dialog, settings::COptionsDlg::IDC_APPLY_AGC));
            auto* loop = qobject_cast<QCheckBox*>(
                settings::GetDlgItem(dialog, settings::COptionsDlg::IDC_LOOP_PLAYBACK));
            agc->click();
            loop->click();
            qobject_cast<QAbstractButton*>(settings::GetDlgItem(dialog, settings::COptionsDlg::IDC_OK))
                ->click();
        },
        window.get());
    window->MenuCommand(ID_OPTIONS_SETTINGS)->trigger();

    EXPECT_TRUE(parts->Engine().ApplyAGC());
    EXPECT_TRUE(parts->Engine().ApplyNR()) << "gain control brings noise reduction with it";
    EXPECT_TRUE(parts->Engine().LoopPlayback());
}

// --- WAV files from other programs ----------------------------------------------------------------

bool Sox(const QStringList& arguments)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), arguments);
    return sox.waitForFinished(60000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

void WriteFileBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::int16_t> AsSamples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// A WAV file whose format tag nothing here decodes: MPEG Layer 3 in WAV, 1000 bytes per second.
void WriteUndecodableWav(const fs::path& path)
{
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const auto tag = [&](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    tag("RIFF");
    put(4 + 26 + 8 + 400, 4);
    tag("WAVE");
    tag("fmt ");
    put(18, 4);
    for (std::uint32_t field : {0x0055u, 1u})
        put(field, 2);
    put(8000, 4);
    put(1000, 4);
    put(1, 2);
    put(0, 2);
    put(0, 2);
    tag("data");
    put(400, 4);
    bytes.resize(bytes.size() + 400, 0x5A);
    WriteFileBytes(path, bytes);
}

TEST_F(TransportEndToEnd, AnALawCallRecordingOpensDecodedAndPlaysAsSoxDecodesIt)
{
    Build();
    const fs::path call = folder / "voicemail.wav";
    const fs::path reference = folder / "reference.wav";
    ASSERT_TRUE(Sox({"-n", "-r", "16000", "-c", "1", "-e", "a-law", "-b", "8",
                     QString::fromStdString(call.string()), "synth", "0.5", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(Sox({"-D", QString::fromStdString(call.string()), "-e", "signed-integer", "-b", "16",
                     QString::fromStdString(reference.string())}));
    chooser.answers = {call.string()};
    window->OnFileOpen();

    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(config->PlaybackWavFile, (folder / "PlayWavTmp.wav").string());
    EXPECT_EQ(config->SpeakerFile, call.string());
    EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - voicemail.wav");
    EXPECT_EQ(Position()->maximum(), 8000) << "the slider counts the decoded frames";

    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }));
    EXPECT_EQ(prompt.Count(), 0u);
    const std::vector<std::int16_t> played = AsSamples(Played());
    const std::vector<std::int16_t> expected = AsSamples(test::WavData(reference));
    ASSERT_EQ(played.size(), expected.size());
    for (std::size_t i = 0; i < played.size(); ++i)
        ASSERT_LE(std::abs(played[i] - expected[i]), 1) << "sample " << i;

    // The next start loads the call again from the decoded file, as it does an MP3 (the call's own
    // bytes would give the slider half the frames).
    parts.reset();
    window.reset();
    bool deviceSelection = false;
    settings::CConfiguration reloaded;
    CRecUtilDlg next(&reloaded, &deviceSelection, nullptr);
    next.OnInitDialog();
    EXPECT_EQ(reloaded.PlaybackWavFile, (folder / "PlayWavTmp.wav").string());
    EXPECT_EQ(next.windowTitle(), "Tesmira Recording Utility - voicemail.wav");
    EXPECT_EQ(next.Slider(IDC_POSITION_SLIDER)->maximum(), 8000);
}

TEST_F(TransportEndToEnd, AFileNothingDecodesIsRefusedByItsFormatAtOpenAndAtPlayBeforeTheDeviceOpens)
{
    // A device that fails its opening would say so: the refusals come before it.
    Build({.playbackOpenFails = true});
    const fs::path file = folder / "mp3 in a wav.wav";
    WriteUndecodableWav(file);
    const std::string refusal = file.string() + ": format 0x0055 (MPEG Layer 3 in WAV) cannot be played";
    const QString titleBefore = window->windowTitle();

    chooser.answers = {file.string()};
    window->OnFileOpen();
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, refusal);
    EXPECT_EQ(prompt.Requests()[0].caption, "Tesmira Recording Utility");
    EXPECT_EQ(prompt.Requests()[0].icon, PromptIcon::Error);
    EXPECT_EQ(config->PlaybackWavFile, "") << "nothing was loaded";
    EXPECT_EQ(window->windowTitle(), titleBefore);

    // Settings that name such a file (written by hand, or by an older version) reach the engine,
    // which refuses it too: its samples would be noise on the speaker.
    config->PlaybackWavFile = file.string();
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 2 && State() == platform::TransportState::Ready; }));
    EXPECT_EQ(prompt.Requests()[1].text, refusal);
    EXPECT_EQ(prompt.Requests()[1].caption, "RecUtilAudio");
    EXPECT_EQ(prompt.Count(), 2u);
    EXPECT_TRUE(Played().empty());
}

// A long decoding, off the window's thread: the progress dialog over the window, Cancel, and nothing
// changed afterwards. With TESMIRA_SCREENSHOT_DIR set the picture is written there.
TEST_F(TransportEndToEnd, ALongDecodingShowsItsProgressAndCancelChangesNothing)
{
    Build();
    // An hour of GSM 6.10: ten minutes from sox, its data chunk repeated.
    const fs::path tenMinutes = folder / "ten.wav";
    ASSERT_TRUE(
        Sox({"-n", "-r", "8000", "-c", "1", "-e", "gsm-full-rate",
             QString::fromStdString(tenMinutes.string()), "synth", "600", "sine", "440", "vol", "0.5"}));
    const std::vector<std::uint8_t> data = test::WavData(tenMinutes);
    const std::vector<std::uint8_t> whole = test::FileBytes(tenMinutes);
    const std::size_t dataOffset = whole.size() - data.size();
    std::vector<std::uint8_t> hour(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(dataOffset));
    for (int i = 0; i < 6; ++i)
        hour.insert(hour.end(), data.begin(), data.end());
    const auto setSize = [&](std::size_t at, std::size_t value)
    {
        for (int i = 0; i < 4; ++i)
            hour[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    setSize(4, hour.size() - 8);
    setSize(dataOffset - 4, data.size() * 6);
    const fs::path meeting = folder / "Board meeting.wav";
    WriteFileBytes(meeting, hour);
    fs::remove(tenMinutes);
    const std::string playingBefore = config->PlaybackWavFile;

    QImage shot;
    bool cancelled = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         // The decoding's first second opens the file; the rest goes on behind it,
                         // with its progress beside the window, which takes Play meanwhile.
                         ConversionProgress* progress = window->CurrentConversionProgress();
                         QProgressDialog* dialog =
                             progress != nullptr ? progress->Dialog() : window->StreamingProgressDialog();
                         if (cancelled || dialog == nullptr || !dialog->isVisible() || dialog->value() < 5)
                             return;
                         cancelled = true;
                         EXPECT_EQ(dialog->labelText(), QStringLiteral("Decoding WAV\u2026"));
                         EXPECT_EQ(window->GetDlgItem(IDC_PLAY)->isEnabled(),
                                   window->IsDecodingBehindPlayback());
                         QCoreApplication::processEvents();
                         shot = window->grab().toImage();
                         const QRect rect = dialog->geometry().translated(-window->geometry().topLeft());
                         QPainter painter(&shot);
                         painter.drawPixmap(rect.topLeft(), dialog->grab());
                         painter.end();
                         for (QPushButton* button : dialog->findChildren<QPushButton*>())
                         {
                             if (button->text() == QStringLiteral("Cancel"))
                                 button->click();
                         }
                     });
    watch.start();
    chooser.answers = {meeting.string()};
    window->OnFileOpen();
    WaitUntil([&] { return cancelled && !window->IsDecodingBehindPlayback(); }, 30s);
    watch.stop();

    ASSERT_TRUE(cancelled) << "the progress dialog showed while the hour was decoded";
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(config->PlaybackWavFile, playingBefore);
    EXPECT_TRUE(window->GetDlgItem(IDC_PLAY)->isEnabled());
    for (const auto& entry : fs::directory_iterator(folder))
    {
        EXPECT_EQ(entry.path().filename().string().find("PlayWavTmp"), std::string::npos) << entry.path();
    }
    if (const char* dir = std::getenv("TESMIRA_SCREENSHOT_DIR"))
    {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/wav-decoding-progress.png")));
    }
}

} // namespace
} // namespace tesmira::ui
