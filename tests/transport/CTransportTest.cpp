/*
 * Drives a real CTransport through recording, playback, pause, seeking, stop and window
 * destruction, with a fake window, engine and mixer around it. The fakes write their calls into
 * one shared log, so a test can compare the order across all of them, while elapsed time, control
 * states and view updates are read from the fakes directly. Two tables run action lists against
 * expected states and call sequences; single tests cover starts, waits for the engine's thread and
 * arriving blocks. A start is accepted only in Ready, so tests that loop over several starts stop
 * the transport in each round.
 */
#include "FakeTransportParts.h"

#include "platform/RecordingPrompt.h"
#include "transport/CTransport.h"
#include "transport/TransportState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>

namespace tesmira::transport::test
{
namespace
{

using ::testing::ElementsAre;
using TC = TransportControl;

// Which controls are enabled, in the order Record, Play, SaveAs, Open, MenuOpen, MenuSaveAs, Pause,
// Stop, MicrophoneVolume, SpeakerVolume.
using Arrangement = std::vector<bool>;
// The position in this list ties each control to its flag in the arrangements below, so a control
// added or moved here has to be added or moved in all of them.
const std::vector<TC> kControls = {TC::Record,           TC::Play,         TC::SaveAs, TC::Open,
                                   TC::MenuOpen,         TC::MenuSaveAs,   TC::Pause,  TC::Stop,
                                   TC::MicrophoneVolume, TC::SpeakerVolume};
// Ready enables whatever starts, loads or saves something and switches off Pause and Stop; for
// these first eight controls a running transport has the exact opposite.
const Arrangement kReadyArrangement = {true, true, true, true, true, true, false, false, true, true};
// While recording, the microphone slider stays usable and the speaker slider does not; playback
// has it the other way round. A pause keeps the arrangement of the run it interrupts.
const Arrangement kRecordingArrangement = {false, false, false, false, false, false, true, true, true, false};
const Arrangement kReplayingArrangement = {false, false, false, false, false, false, true, true, false, true};

// Splits each sample into its low byte and then its high byte, the order in which the transport
// reads a block. For example, 300 is 0x012c and gives 2c 01, and -2 is 0xfffe and gives fe ff.
std::vector<std::uint8_t> BlockOf(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes;
    for (std::int16_t s : samples)
    {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xff));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xff));
    }
    return bytes;
}

audio::BlockArrivedNotice Notice(std::vector<std::int16_t> samples)
{
    audio::BlockArrivedNotice notice;
    notice.bytes = BlockOf(samples);
    return notice;
}

class CTransportTest : public ::testing::Test
{
protected:
    CTransportTest()
    {
        config.PlaybackDevice = "Kuvo QL510 Speaker";
        config.PlaybackWavFile = "/play/loaded.wav";
        config.MicrophoneFile = "/old/previous.wav";
        // Levels the user chose, as on the sliders (a test below leaves them to the devices).
        config.MicrophoneVolumeChosen = true;
        config.SpeakersVolumeChosen = true;
        // The window starts in the Ready arrangement.
        for (std::size_t i = 0; i < kControls.size(); ++i)
            window.enabled[kControls[i]] = kReadyArrangement[i];
        // Kept so that the destructor can put it back; its body runs before the prompt member is
        // destroyed, so the current prompt does not point at a dead object.
        m_previousPrompt = platform::SetCurrentPrompt(&prompt);
        // Lets tests stop a recording without queuing an answer; a queued answer goes first.
        prompt.SetDefaultAnswer(platform::PromptResult::No);
    }
    ~CTransportTest() override { platform::SetCurrentPrompt(m_previousPrompt); }

    // Reads the controls in kControls order, which makes the result directly comparable with an
    // arrangement. at() throws for a control the window has no entry for, which is why the
    // constructor fills in every one.
    Arrangement Enabled() const
    {
        Arrangement result;
        for (TC control : kControls)
            result.push_back(window.enabled.at(control));
        return result;
    }
    bool Logged(const std::string& call) const
    {
        return std::find(log.begin(), log.end(), call) != log.end();
    }

    // The log and the settings come before the fakes, and the fakes before the transport, because
    // the later members are built from the earlier ones.
    CallLog log;
    settings::CConfiguration config;
    FakeWindow window{log, config};
    FakeEngine engine{log};
    FakeMixer mixer{log};
    // Only the address counts: a test compares it with what the engine received. There is an int
    // behind it, so nothing may call through the pointer.
    int notifyTag = 0;
    audio::IEngineNotify* notifyTarget = reinterpret_cast<audio::IEngineNotify*>(&notifyTag);
    CTransport transport{window, engine, mixer, config, notifyTarget};
    platform::RecordingPrompt prompt;

private:
    platform::IPrompt* m_previousPrompt = nullptr;
};

// --- States and control arrangements -------------------------------------------------------------

enum class Action
{
    Record,
    Play,
    Pause,
    Stop,
    StopRequest,
    EnterSeeking, // the window's position slider moved during a playback
};

struct StateCase
{
    const char* name;
    std::vector<Action> actions;
    // False makes the mixer find no record control, which refuses playback as well as recording.
    bool hasRecordControl;
    bool startSucceeds;
    platform::TransportState state;
    // The state the engine was last given. A stop does not write it, so after Record and Stop the
    // window is Ready while the copy still says Recording.
    platform::TransportState stateCopy;
    bool running;
    Arrangement arrangement;
};

class TransportStateTable : public CTransportTest, public ::testing::WithParamInterface<StateCase>
{
};

// Plays the row's actions one after another and checks only the end result, so a row whose last
// action is ignored expects the same values as the row without it. The mixer and engine flags are
// set first because a start depends on them.
TEST_P(TransportStateTable, EndsInStateWithItsControlArrangement)
{
    const StateCase& c = GetParam();
    mixer.hasRecordControl = c.hasRecordControl;
    engine.startSucceeds = c.startSucceeds;
    for (Action action : c.actions)
    {
        switch (action)
        {
        case Action::Record:
            transport.OnRecord();
            break;
        case Action::Play:
            transport.OnPlay();
            break;
        case Action::Pause:
            transport.OnPause();
            break;
        case Action::Stop:
            transport.OnStop();
            break;
        case Action::StopRequest:
            transport.OnStopRequest();
            break;
        case Action::EnterSeeking:
            // Seeking is entered by the window and not by the transport, so this step writes both
            // the window's state and the engine's copy.
            window.state = TransportState::Seeking;
            engine.stateCopy = TransportState::Seeking;
            break;
        }
    }
    EXPECT_EQ(window.state, c.state);
    EXPECT_EQ(engine.stateCopy, c.stateCopy);
    EXPECT_EQ(transport.IsRunning(), c.running);
    EXPECT_EQ(Enabled(), c.arrangement);
}

using A = Action;
// The pairs of window state and engine copy show when the copy is written. A missing record
// control leaves it at Ready, because the start is refused before that point. A failed engine
// start leaves it at Recording or Replaying, because the copy is set before Start is called and
// the return to Ready does not undo it. Pause toggles: one press from Recording gives
// PauseRecording, a second gives Recording again, and in Ready or Seeking it changes nothing. A
// StopRequest after a Stop arrives in Ready and leaves the states as they were.
INSTANTIATE_TEST_SUITE_P(Table, TransportStateTable,
                         ::testing::Values(StateCase{"Record",
                                                     {A::Record},
                                                     true,
                                                     true,
                                                     TransportState::Recording,
                                                     TransportState::Recording,
                                                     true,
                                                     kRecordingArrangement},
                                           StateCase{"Play",
                                                     {A::Play},
                                                     true,
                                                     true,
                                                     TransportState::Replaying,
                                                     TransportState::Replaying,
                                                     true,
                                                     kReplayingArrangement},
                                           StateCase{"PauseRecording",
                                                     {A::Record, A::Pause},
                                                     true,
                                                     true,
                                                     TransportState::PauseRecording,
                                                     TransportState::PauseRecording,
                                                     true,
                                                     kRecordingArrangement},
                                           StateCase{"ResumeRecording",
                                                     {A::Record, A::Pause, A::Pause},
                                                     true,
                                                     true,
                                                     TransportState::Recording,
                                                     TransportState::Recording,
                                                     true,
                                                     kRecordingArrangement},
                                           StateCase{"PauseReplaying",
                                                     {A::Play, A::Pause},
                                                     true,
                                                     true,
                                                     TransportState::PauseReplaying,
                                                     TransportState::PauseReplaying,
                                                     true,
                                                     kReplayingArrangement},
                                           StateCase{"ResumeReplaying",
                                                     {A::Play, A::Pause, A::Pause},
                                                     true,
                                                     true,
                                                     TransportState::Replaying,
                                                     TransportState::Replaying,
                                                     true,
                                                     kReplayingArrangement},
                                           StateCase{"PauseWhileSeekingChangesNothing",
                                                     {A::Play, A::EnterSeeking, A::Pause},
                                                     true,
                                                     true,
                                                     TransportState::Seeking,
                                                     TransportState::Seeking,
                                                     true,
                                                     kReplayingArrangement},
                                           StateCase{"PauseInReady",
                                                     {A::Pause},
                                                     true,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::Ready,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"RecordStop",
                                                     {A::Record, A::Stop},
                                                     true,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::Recording,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"StopDuringPauseRecording",
                                                     {A::Record, A::Pause, A::Stop},
                                                     true,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::PauseRecording,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"PlaybackEnds",
                                                     {A::Play, A::StopRequest},
                                                     true,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::Replaying,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"StopWhileSeeking",
                                                     {A::Play, A::EnterSeeking, A::Stop},
                                                     true,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::Seeking,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"LateStopRequest",
                                                     {A::Play, A::Stop, A::StopRequest},
                                                     true,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::Replaying,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"RecordRefused",
                                                     {A::Record},
                                                     false,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::Ready,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"PlayRefused",
                                                     {A::Play},
                                                     false,
                                                     true,
                                                     TransportState::Ready,
                                                     TransportState::Ready,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"RecordStartFails",
                                                     {A::Record},
                                                     true,
                                                     false,
                                                     TransportState::Ready,
                                                     TransportState::Recording,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"PlayStartFails",
                                                     {A::Play},
                                                     true,
                                                     false,
                                                     TransportState::Ready,
                                                     TransportState::Replaying,
                                                     false,
                                                     kReadyArrangement},
                                           StateCase{"RecordIgnoredWhilePlaying",
                                                     {A::Play, A::Record},
                                                     true,
                                                     true,
                                                     TransportState::Replaying,
                                                     TransportState::Replaying,
                                                     true,
                                                     kReplayingArrangement},
                                           StateCase{"PlayIgnoredWhilePaused",
                                                     {A::Record, A::Pause, A::Play},
                                                     true,
                                                     true,
                                                     TransportState::PauseRecording,
                                                     TransportState::PauseRecording,
                                                     true,
                                                     kRecordingArrangement}),
                         [](const ::testing::TestParamInfo<StateCase>& info)
                         { return std::string(info.param.name); });

// --- Starting a transport ------------------------------------------------------------------------

TEST_F(CTransportTest, RecordNamesTheFileLoadsItSetsTheMixerAndStartsTheEngineInThatOrder)
{
    // Positions are percentages of 65535, rounded to the nearest whole level: 50 gives 32767.5 and
    // so 32768, and 1 gives 655.35 and so 655.
    window.micPosition = 50;
    window.speakerPosition = 1;
    transport.OnRecord();

    // The file is loaded and the view reset before the devices are touched, and Start comes last,
    // when the controls, levels and view are in place. The matcher compares the whole log, so an
    // extra call fails as well. The same number stands in CreatePlaybackControls and in Start: 1
    // here, 2 for playback.
    EXPECT_THAT(log, ElementsAre("MakeRecordFileName", "LoadPlaybackFile(/rec/TesmiraRecorded.wav,convert)",
                                 "ResetView(139264)", "ResolveDevices", "CreateRecordControls",
                                 "CreatePlaybackControls(Kuvo QL510 Speaker,1)", "ApplyLevels(32768,655)",
                                 "ShowView", "Repaint(erase)", "Start(copy=1)"));
    EXPECT_EQ(window.micLevel, 32768u);
    EXPECT_EQ(window.speakerLevel, 655u);
    EXPECT_EQ(engine.notifyTarget, notifyTarget);
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(CTransportTest, LevelsTheUserNeverChoseAreLeftAsTheDevicesHaveThem)
{
    // A dash in the log stands for a level that was not applied. The case with both sliders chosen
    // is the fixture's own setting and is covered by the tests around this one.
    for (const auto& [micChosen, speakerChosen, applied] :
         {std::tuple{false, false, "ApplyLevels(-,-)"}, std::tuple{true, false, "ApplyLevels(32768,-)"},
          std::tuple{false, true, "ApplyLevels(-,655)"}})
    {
        log.clear();
        config.MicrophoneVolumeChosen = micChosen;
        config.SpeakersVolumeChosen = speakerChosen;
        window.micPosition = 50;
        window.speakerPosition = 1;
        transport.OnPlay();
        EXPECT_TRUE(Logged(applied)) << applied;
        // Play is ignored while a transport runs, so each round has to end with a stop for the
        // next one to start.
        transport.OnStop();
    }
}

TEST_F(CTransportTest, PlayLeavesTheFilesAndTheViewSpanAlone)
{
    window.micPosition = 100;
    window.speakerPosition = 0;
    transport.OnPlay();

    // Compared with a recording, the first three calls are gone: no name is made, no file is
    // loaded and the view is not reset. Positions 100 and 0 reach the ends of the level range,
    // 65535 and 0.
    EXPECT_THAT(log, ElementsAre("ResolveDevices", "CreateRecordControls",
                                 "CreatePlaybackControls(Kuvo QL510 Speaker,2)", "ApplyLevels(65535,0)",
                                 "ShowView", "Repaint(erase)", "Start(copy=2)"));
}

// The start breaks off at the missing record control, before playback controls are created. Since
// the engine was not started there is nothing to stop either, so a Stop in the log would mean that
// the refusal took the path of a failed start.
TEST_F(CTransportTest, MissingRecordControlWarnsAndNeverStartsTheEngine)
{
    mixer.hasRecordControl = false;
    transport.OnRecord();

    ASSERT_EQ(prompt.Count(), 1u);
    const platform::PromptRequest box = prompt.Requests()[0];
    EXPECT_EQ(box.text, "Can't identify Tesmira's USB device");
    EXPECT_EQ(box.caption, "Tesmira Recording");
    EXPECT_EQ(box.icon, platform::PromptIcon::Warning);
    EXPECT_EQ(box.buttons, platform::PromptButtons::Ok);
    EXPECT_TRUE(box.ownedByWindow);
    EXPECT_FALSE(Logged("CreatePlaybackControls(Kuvo QL510 Speaker,1)"));
    EXPECT_FALSE(Logged("Start(copy=1)"));
    EXPECT_FALSE(Logged("Stop"));
}

TEST_F(CTransportTest, ASoundServerThatDoesNotAnswerIsSaidInsteadOfAMissingDevice)
{
    mixer.hasRecordControl = false;
    mixer.unavailable = "The sound server does not answer.";
    transport.OnRecord();

    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, "The sound server does not answer.");
    EXPECT_FALSE(Logged("Start(copy=1)"));
}

// A failed start goes through a return to Ready that includes Stop, but skips the question, since
// there is no recording to save.
TEST_F(CTransportTest, FailedEngineStartReturnsToReadyWithoutTheSaveQuestion)
{
    engine.startSucceeds = false;
    transport.OnRecord();

    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_TRUE(Logged("Stop"));
    ASSERT_FALSE(window.viewUpdates.empty());
    // No samples are given at all here, which differs from the empty set passed at a pause.
    EXPECT_FALSE(window.viewUpdates.back().hadSamples);
    EXPECT_EQ(window.viewUpdates.back().status, "Ready");
}

// --- Stopping ------------------------------------------------------------------------------------

struct StopCase
{
    const char* name;
    std::vector<Action> before;
    platform::PromptResult answer;
    // Follows the state at the stop and not the answer: true only for a recording, paused or not,
    // that took sound.
    bool asks;
    std::vector<std::string> afterQuestion; // the calls that follow the return to Ready
    bool saveLoadsAFile = true;
    bool recordingMade = true; // false: the recording took no sound
};

class TransportStopTable : public CTransportTest, public ::testing::WithParamInterface<StopCase>
{
};

// Runs the row up to the moment before the stop, clears the log and checks the complete sequence
// that OnStop produces. The opening and closing calls are the same in each row; only the middle
// comes from the table. For RecordingNoSizesTheSliderForTheRecording the log reads Stop,
// UpdateView(0,Ready), ShowReports, AnswerTake, SetPositionRange for the recorded file,
// SliderPos(0), WriteMembers and Repaint.
TEST_P(TransportStopTable, AsksOnlyAfterARecordingAndResetsTheTime)
{
    const StopCase& c = GetParam();
    for (Action action : c.before)
    {
        // Only these four actions have an effect here; a Stop or StopRequest in a row would be
        // passed over. Seeking sets the window's state alone, since the engine's copy is not
        // checked in this test.
        if (action == Action::Record)
            transport.OnRecord();
        else if (action == Action::Play)
            transport.OnPlay();
        else if (action == Action::Pause)
            transport.OnPause();
        else if (action == Action::EnterSeeking)
            window.state = TransportState::Seeking;
    }
    // Queued even where no question is expected: a question asked by mistake would get its Yes and
    // leave OnFileSaveAs in the log.
    prompt.QueueAnswer(c.answer);
    window.saveLoadsAFile = c.saveLoadsAFile;
    engine.recordingMade = c.recordingMade;
    engine.elapsed = 12.5f;
    window.timeText = "0:12.50";
    log.clear();

    transport.OnStop();

    ASSERT_EQ(prompt.Count(), c.asks ? 1u : 0u);
    if (c.asks)
    {
        const platform::PromptRequest box = prompt.Requests()[0];
        EXPECT_EQ(box.text, "Do you want to save this recording ");
        EXPECT_EQ(box.caption, "Tesmira Recording");
        EXPECT_EQ(box.icon, platform::PromptIcon::Question);
        EXPECT_EQ(box.buttons, platform::PromptButtons::YesNo);
        EXPECT_TRUE(box.ownedByWindow);
    }
    // What the thread reported is shown once the window is Ready, before the question.
    std::vector<std::string> expected = {"Stop", "UpdateView(0,Ready)", "ShowReports"};
    expected.insert(expected.end(), c.afterQuestion.begin(), c.afterQuestion.end());
    expected.insert(expected.end(), {"SliderPos(0)", "WriteMembers", "Repaint"});
    EXPECT_EQ(log, expected);
    EXPECT_EQ(engine.elapsed, 0.0f);
    EXPECT_EQ(window.shownTimeText, "0:00.00");
    EXPECT_EQ(window.state, TransportState::Ready);
}

using PR = platform::PromptResult;
// The middle calls depend on what the slider has to cover afterwards. After a save the transport
// sets no range itself, a recording that was declined or not saved gets the range of the recorded
// file, and a stop with no new sound gets that of the loaded file. The last row stops a transport
// that was never started: it still passes through the whole return, Stop included.
INSTANTIATE_TEST_SUITE_P(
    Table, TransportStopTable,
    ::testing::Values(
        // Only No and a save answer for the take: Record may then reuse its file.
        StopCase{"RecordingYesSaves", {A::Record}, PR::Yes, true, {"OnFileSaveAs", "AnswerTake"}},
        // A cancelled save dialog or a refused name loads nothing: the slider is sized for the
        // recording, and the take is left unanswered (the next Record asks about it).
        StopCase{"RecordingYesWithoutASaveSizesTheSliderForTheRecording",
                 {A::Record},
                 PR::Yes,
                 true,
                 {"OnFileSaveAs", "SetPositionRange(/rec/TesmiraRecorded.wav)"},
                 false},
        StopCase{"RecordingNoSizesTheSliderForTheRecording",
                 {A::Record},
                 PR::No,
                 true,
                 {"AnswerTake", "SetPositionRange(/rec/TesmiraRecorded.wav)"}},
        StopCase{"PauseRecordingAsksToo",
                 {A::Record, A::Pause},
                 PR::No,
                 true,
                 {"AnswerTake", "SetPositionRange(/rec/TesmiraRecorded.wav)"}},
        // No sound reached the file (its device never opened or never delivered, it could not be
        // cut): a Yes would save the recording before it under a new name; there is no take to keep.
        StopCase{"ARecordingThatTookNoSoundDoesNotAskAndKeepsNoTake",
                 {A::Record},
                 PR::Yes,
                 false,
                 {"AnswerTake", "SetPositionRange(/play/loaded.wav)"},
                 true,
                 false},
        StopCase{"ReplayingDoesNotAsk", {A::Play}, PR::Yes, false, {"SetPositionRange(/play/loaded.wav)"}},
        StopCase{"PauseReplayingDoesNotAsk",
                 {A::Play, A::Pause},
                 PR::Yes,
                 false,
                 {"SetPositionRange(/play/loaded.wav)"}},
        StopCase{"SeekingDoesNotAsk",
                 {A::Play, A::EnterSeeking},
                 PR::Yes,
                 false,
                 {"SetPositionRange(/play/loaded.wav)"}},
        StopCase{"ReadyRepeatsTheReturnWithoutAsking",
                 {},
                 PR::Yes,
                 false,
                 {"SetPositionRange(/play/loaded.wav)"}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A Stop whose thread still finishes the recording's file (a slow disk) leaves the window free: the
// question comes only once the thread says its work is done, and nothing can start meanwhile.
TEST_F(CTransportTest, StopWaitsForTheThreadsEndWithoutWaitingOnIt)
{
    transport.OnRecord();
    // From here the fake engine reports a thread still at work, so OnStop can only request the end
    // and has to leave the rest of the return to OnRunEnded.
    engine.threadFinishing = true;
    prompt.QueueAnswer(platform::PromptResult::No);
    log.clear();

    transport.OnStop();
    EXPECT_TRUE(engine.stopRequested);
    EXPECT_TRUE(transport.IsFinishing());
    EXPECT_EQ(prompt.Count(), 0u);
    // There is no Stop in the log, because that call would wait for the thread; for now only the
    // request is made and the status changed.
    EXPECT_THAT(log, ElementsAre("UpdateView(0,Finishing)"));
    // The one control left on is the microphone volume, the ninth in the order of kControls. With
    // Record and Play off, no new run can be started from the window before this one has ended.
    EXPECT_EQ(Enabled(), (Arrangement{false, false, false, false, false, false, false, false, true, false}));
    transport.OnStopRequest(); // the thread's own request, or a second click
    transport.OnStop();
    EXPECT_EQ(log.size(), 1u);

    engine.threadFinishing = false;
    // Takes up the return where OnStop left it, so the question, the Ready state and the Ready
    // arrangement come from this call.
    transport.OnRunEnded();
    EXPECT_FALSE(transport.IsFinishing());
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, "Do you want to save this recording ");
    EXPECT_EQ(window.state, TransportState::Ready);
    EXPECT_EQ(Enabled(), kReadyArrangement);

    // The end of a run that nobody waits for changes nothing.
    log.clear();
    transport.OnRunEnded();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(prompt.Count(), 1u);
}

// A window that is going cannot wait for a later message, so OnDestroy calls Stop at once and
// completes the return itself. The log is compared after the late OnRunEnded as well, which shows
// that this message adds nothing.
TEST_F(CTransportTest, ClosingTheWindowWhileTheThreadFinishesWaitsForItWithoutTheQuestion)
{
    transport.OnRecord();
    engine.threadFinishing = true;
    transport.OnStop();
    log.clear();

    transport.OnDestroy();
    transport.OnRunEnded(); // posted before the window went
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_THAT(log, ElementsAre("Stop", "UpdateView(0,Ready)", "ReadControls", "Repaint", "ShowReports"));
    EXPECT_EQ(window.state, TransportState::Ready);
}

// The sequence is the same with or without a thread still finishing. ReadControls takes the place
// of the slider and WriteMembers steps of a normal stop, and AnswerTake is absent, so the take
// remains unanswered.
TEST_F(CTransportTest, DestroyDuringRecordingFinishesWithoutTheQuestion)
{
    transport.OnRecord();
    log.clear();

    transport.OnDestroy();

    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_THAT(log, ElementsAre("Stop", "UpdateView(0,Ready)", "ReadControls", "Repaint", "ShowReports"));
    EXPECT_EQ(window.state, TransportState::Ready);
    EXPECT_FALSE(transport.IsRunning());
    EXPECT_EQ(Enabled(), kReadyArrangement);
}

// --- Arriving blocks -----------------------------------------------------------------------------

TEST_F(CTransportTest, EveryBlockOf1024SamplesRedrawsAtDisplayTime136)
{
    transport.OnRecord();
    for (int block = 1; block <= 3; ++block)
    {
        engine.elapsed = 0.064f * static_cast<float>(block);
        // Each block is filled with its own number, so a block shown twice or out of order would
        // be noticed. 1024 samples last 0.064 s here, which makes 16000 samples a second.
        transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, static_cast<std::int16_t>(block))));
        ASSERT_EQ(window.viewUpdates.size(), static_cast<std::size_t>(block));
        EXPECT_EQ(window.viewUpdates.back().samples,
                  std::vector<std::int16_t>(1024, static_cast<std::int16_t>(block)));
        EXPECT_EQ(window.viewUpdates.back().status, "Recording");
        // A hand-over to the view empties the buffer, so the next update holds only its own block.
        EXPECT_EQ(transport.WaveformCount(), 0);
    }
    // The time moves in quarter-second steps: the first block shows, the next two are within the step.
    EXPECT_EQ(window.shownTimeText, "0:00.06");
}

// The time text and the playback's slider are written when the time has moved a quarter of a second
// since they last were (not with each 64 ms block: every write repaints a control), always at the
// first block, and at a pause to the time of the pause; the view still gets every block.
TEST_F(CTransportTest, TheTimeAndTheSliderMoveInQuarterSecondStepsAndShowThePauseExactly)
{
    const struct
    {
        void (CTransport::*start)();
        platform::TransportState paused;
        bool slider;
    } cases[] = {{&CTransport::OnRecord, TransportState::PauseRecording, false},
                 {&CTransport::OnPlay, TransportState::PauseReplaying, true}};
    for (const auto& c : cases)
    {
        (transport.*c.start)();
        log.clear();
        window.viewUpdates.clear();
        int writes = 0;
        int follows = 0;
        for (int block = 1; block <= 32; ++block) // 2.048 s of sound
        {
            engine.elapsed = 0.064f * static_cast<float>(block);
            transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, 0)));
            writes = static_cast<int>(std::count(log.begin(), log.end(), "WriteMembers"));
            follows = static_cast<int>(std::count(log.begin(), log.end(), "FollowPlaybackPosition"));
            const float shown = std::stof(window.shownTimeText.substr(window.shownTimeText.find(':') + 1));
            // The extra hundredth allows for the text showing only two decimals, as in 0:00.06 for
            // 0.064 s.
            EXPECT_LT(engine.elapsed - shown, 0.25f + 0.01f)
                << "block " << block << " shows " << window.shownTimeText;
        }
        EXPECT_EQ(window.viewUpdates.size(), 32u);
        // Three blocks are 0.192 s and stay within the step, four are 0.256 s and exceed it.
        // Writes therefore fall on blocks 1, 5, 9 and so on up to 29, which makes 8.
        EXPECT_EQ(writes, 8) << "a write at 0.064 s, then one every fourth block";
        EXPECT_EQ(follows, c.slider ? 8 : 0);

        // The last write was at block 29, or 1.856 s, so 2.1 s is only 0.244 s later and still
        // inside the step. The exact text can come only from the write that the pause makes
        // itself.
        engine.elapsed = 2.1f;
        transport.OnPause();
        EXPECT_EQ(window.state, c.paused);
        EXPECT_EQ(window.shownTimeText, "0:02.10");
        // Back to Ready, without which the second case could not start; after the recording the
        // default No answers the question.
        transport.OnStop();
    }
}

TEST_F(CTransportTest, AtDisplayTime500SamplesGatherUntilAThousandArrived)
{
    window.displayTime = 500;
    transport.OnPlay();
    engine.elapsed = 1.0f;
    transport.OnBlockArrived(Notice({1, -2, 3}));
    // 3 and 509 samples make 512, too few at this display time, so they wait in the buffer and
    // nothing is drawn.
    transport.OnBlockArrived(Notice(std::vector<std::int16_t>(509, 7)));

    EXPECT_TRUE(window.viewUpdates.empty());
    EXPECT_EQ(transport.WaveformCount(), 512);
    EXPECT_EQ(window.shownTimeText, ""); // no time refresh without a hand-over

    // With 512 more the buffer holds 1024. All of them are handed over at once, not just the first
    // thousand, and -32768 checks that the lowest sample value survives the trip through bytes.
    transport.OnBlockArrived(Notice(std::vector<std::int16_t>(512, -32768)));
    ASSERT_EQ(window.viewUpdates.size(), 1u);
    const ViewUpdate& update = window.viewUpdates[0];
    ASSERT_EQ(update.samples.size(), 1024u);
    EXPECT_EQ(update.samples[0], 1);
    EXPECT_EQ(update.samples[1], -2);
    EXPECT_EQ(update.samples[3], 7);
    EXPECT_EQ(update.samples[1023], -32768);
    EXPECT_EQ(update.status, "Replaying");
    EXPECT_EQ(window.shownTimeText, "0:01.00");
}

// A paused transport gets no blocks (the devices are stopped), so Pause and resume show their status
// themselves, adding nothing to the trace.
TEST_F(CTransportTest, PauseAndResumeShowTheirStatusTextAtOnce)
{
    for (const auto& [start, paused, running] :
         {std::tuple{&CTransport::OnRecord, "Pause Recording", "Recording"},
          std::tuple{&CTransport::OnPlay, "Pause Replaying", "Replaying"}})
    {
        (transport.*start)();
        window.viewUpdates.clear();
        transport.OnPause();
        ASSERT_EQ(window.viewUpdates.size(), 1u);
        EXPECT_EQ(window.viewUpdates[0].status, paused);
        EXPECT_TRUE(window.viewUpdates[0].hadSamples) << "the trace stays";
        EXPECT_TRUE(window.viewUpdates[0].samples.empty());
        transport.OnPause();
        ASSERT_EQ(window.viewUpdates.size(), 2u);
        EXPECT_EQ(window.viewUpdates[1].status, running);
        transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, 0)));
        transport.OnStop();
    }
}

TEST_F(CTransportTest, WhileSeekingSamplesWaitAndTheTimeIsLeftToTheSlider)
{
    transport.OnPlay();
    window.state = TransportState::Seeking;
    // Stands for a text set by the slider. A refresh from the engine's 3.0 s would turn it into
    // 0:03.00, so an unchanged text shows that the transport left it alone.
    window.timeText = "1:02.50";
    window.shownTimeText = "1:02.50";
    engine.elapsed = 3.0f;
    transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, 5)));

    EXPECT_TRUE(window.viewUpdates.empty());
    EXPECT_EQ(transport.WaveformCount(), 1024);
    EXPECT_EQ(window.shownTimeText, "1:02.50");

    window.state = TransportState::Replaying;
    transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, 6)));
    ASSERT_EQ(window.viewUpdates.size(), 1u);
    // The waiting 1024 samples and the new 1024 arrive in one update, and the time is refreshed
    // along with it.
    EXPECT_EQ(window.viewUpdates[0].samples.size(), 2048u);
    EXPECT_EQ(window.shownTimeText, "0:03.00");
}

TEST_F(CTransportTest, TheWaveformBufferKeepsTheNewestSamplesAndNeverOverflows)
{
    transport.OnPlay();
    window.state = TransportState::Seeking;
    for (int block = 0; block < 30; ++block) // 30 × 1024 samples, more than the 24000 it holds
        transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, static_cast<std::int16_t>(block))));
    // 30 blocks are 30720 samples, so the oldest 6720 have been pushed out by now.
    EXPECT_EQ(transport.WaveformCount(), display::CWaveformBuffer::kCapacity);

    window.state = TransportState::Replaying;
    transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, 99)));
    ASSERT_EQ(window.viewUpdates.size(), 1u);
    const std::vector<std::int16_t>& shown = window.viewUpdates[0].samples;
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(display::CWaveformBuffer::kCapacity));
    EXPECT_EQ(shown.back(), 99);
    // The final 1024 values belong to the last block, so the one before them, at size - 1025, must
    // be the newest sample gathered while seeking, which is 29.
    EXPECT_EQ(shown[shown.size() - 1025], 29);
}

TEST_F(CTransportTest, TheSliderFollowsThePlaybackOnlyWhileReplaying)
{
    auto follows = [this]
    {
        // Cleared first so that only this block's calls count. The elapsed time does not move in
        // this test, so the one true result depends on the first block after a start always being
        // written.
        log.clear();
        transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, 0)));
        return Logged("FollowPlaybackPosition");
    };
    transport.OnPlay();
    EXPECT_TRUE(follows());
    window.state = TransportState::Seeking; // the user holds the slider
    EXPECT_FALSE(follows());
    window.state = TransportState::PauseReplaying;
    EXPECT_FALSE(follows());
    transport.OnStop();
    EXPECT_FALSE(follows());
    transport.OnRecord();
    EXPECT_FALSE(follows());
}

// Samples that come in Ready are neither drawn nor gathered, so WaveformCount stays 0. The time
// text still follows the engine, from the 0:00.00 of the stop to 0:04.50.
TEST_F(CTransportTest, BlocksAfterTheStopOnlyRefreshTheTime)
{
    transport.OnRecord();
    transport.OnStop();
    window.viewUpdates.clear();
    engine.elapsed = 4.5f;

    transport.OnBlockArrived(Notice(std::vector<std::int16_t>(1024, 1)));

    EXPECT_TRUE(window.viewUpdates.empty());
    EXPECT_EQ(transport.WaveformCount(), 0);
    EXPECT_EQ(window.shownTimeText, "0:04.50");
}

TEST_F(CTransportTest, AnOddByteCountFeedsWholeSamplesOnly)
{
    transport.OnRecord();
    // At this setting two samples are enough for a hand-over; at the display time of 500 above,
    // 512 were not.
    window.displayTime = 1;
    audio::BlockArrivedNotice notice = Notice({300, 400});
    // Makes 5 bytes, or two samples and a half: the transport feeds the 2 whole samples and leaves
    // out the odd last byte.
    notice.bytes.push_back(0x7f);
    transport.OnBlockArrived(notice);
    ASSERT_EQ(window.viewUpdates.size(), 1u);
    EXPECT_EQ(window.viewUpdates[0].samples, (std::vector<std::int16_t>{300, 400}));
}

} // namespace
} // namespace tesmira::transport::test
