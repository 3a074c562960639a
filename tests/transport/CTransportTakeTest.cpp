// A take is kept until the user answers for it: closing the window during a recording asks about it
// (with a Cancel that keeps the window), Record asks before replacing a take never answered for, and
// the start offers one. Only No and a save answer for a take.

#include "FakeTransportParts.h"

#include "platform/RecordingPrompt.h"
#include "transport/CTransport.h"
#include "transport/TakeQuestions.h"
#include "transport/TransportState.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tesmira::transport::test
{
namespace
{

using PR = platform::PromptResult;

// The recording prompt replaces the current one before a test body runs and is taken out again in
// the destructor, while the prompt member still exists. The tests call the transport directly and
// choose their case through flags of the fakes.
class TransportTake : public ::testing::Test
{
protected:
    TransportTake()
    {
        config.PlaybackWavFile = "/play/loaded.wav";
        m_previousPrompt = platform::SetCurrentPrompt(&prompt);
    }
    ~TransportTake() override { platform::SetCurrentPrompt(m_previousPrompt); }

    bool Logged(const std::string& call) const
    {
        return std::find(log.begin(), log.end(), call) != log.end();
    }
    bool Started() const
    {
        // Matches only the prefix, since the logged call carries the state copy, as in
        // Start(copy=1) for a recording.
        return std::any_of(log.begin(), log.end(),
                           [](const std::string& call) { return call.rfind("Start(", 0) == 0; });
    }

    CallLog log;
    settings::CConfiguration config;
    FakeWindow window{log, config};
    FakeEngine engine{log};
    FakeMixer mixer{log};
    CTransport transport{window, engine, mixer, config, nullptr};
    platform::RecordingPrompt prompt;

private:
    platform::IPrompt* m_previousPrompt = nullptr;
};

// A take of 83.2 s recorded at this moment (local time in the text).
audio::TakeLook Take()
{
    return {audio::TakeStatus::Unanswered, 83.2, 1767580560};
}

// --- Closing the window ------------------------------------------------------------------------

struct CloseCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    bool threadFinishing; // the file is still being finished when the window asks to close
    PR answer;
    // Whether a Yes ends with a saved file; false stands for a save that was cancelled or refused.
    bool saveLoadsAFile;
    bool answered; // the take is answered for
    bool closes;
};

class TransportCloseDuringRecording : public TransportTake, public ::testing::WithParamInterface<CloseCase>
{
};

// OnCloseRequest returns false for a recording and itself begins the stop. The question and a
// CloseWindow follow inside that same call or, when the thread is still finishing the file, inside
// OnRunEnded. So false means "not yet", and CloseWindow in the log is the sign that the window
// really goes.
TEST_P(TransportCloseDuringRecording, StopsAsksWithCancelAndClosesOnlyOnceAnswered)
{
    const CloseCase& c = GetParam();
    transport.OnRecord();
    engine.threadFinishing = c.threadFinishing;
    window.saveLoadsAFile = c.saveLoadsAFile;
    // Queued ahead because the prompt is answered within the transport's call, leaving the test no
    // moment to reply.
    prompt.QueueAnswer(c.answer);
    log.clear();

    EXPECT_FALSE(transport.OnCloseRequest()) << "a recording keeps the window until answered";
    EXPECT_TRUE(engine.stopRequested);
    if (c.threadFinishing)
    {
        EXPECT_EQ(prompt.Count(), 0u) << "the question waits for the finished file";
        EXPECT_FALSE(transport.OnCloseRequest()) << "a second close while the file is finished";
        // The thread has to be done before its end is reported; OnRunEnded then carries on with
        // the question that the close left waiting.
        engine.threadFinishing = false;
        transport.OnRunEnded();
    }

    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text, "Do you want to save this recording ");
    EXPECT_EQ(prompt.Requests()[0].buttons, platform::PromptButtons::YesNoCancel);
    EXPECT_EQ(window.state, TransportState::Ready);
    EXPECT_EQ(Logged("AnswerTake"), c.answered);
    EXPECT_EQ(Logged("CloseWindow"), c.closes);
    if (c.closes)
    {
        EXPECT_EQ(log.back(), "CloseWindow") << "the window goes last";
    }
    // Once Ready, a close is let through (the take, if unanswered, is offered at the next start).
    EXPECT_TRUE(transport.OnCloseRequest());
}

// The window closes exactly when the take is answered for, so the last two values agree in each
// row. A Yes with no file saved counts as no answer: AnswerTake is not logged and the window
// stays. The last row takes the long way, with two refused closes and no question until
// OnRunEnded, then ends like the plain No.
INSTANTIATE_TEST_SUITE_P(
    Table, TransportCloseDuringRecording,
    ::testing::Values(CloseCase{"No", false, PR::No, true, true, true},
                      CloseCase{"YesSaves", false, PR::Yes, true, true, true},
                      CloseCase{"YesWithoutASaveKeepsTheWindow", false, PR::Yes, false, false, false},
                      CloseCase{"CancelKeepsTheWindow", false, PR::Cancel, true, false, false},
                      CloseCase{"WhileTheFileIsFinished", true, PR::No, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTake, ClosingWithoutARecordingIsLetThroughAtOnce)
{
    EXPECT_TRUE(transport.OnCloseRequest());
    transport.OnPlay();
    EXPECT_TRUE(transport.OnCloseRequest()) << "a playback ends with the window";
    EXPECT_EQ(prompt.Count(), 0u);
}

// With no sound in the file there is nothing to save, so the transport answers for the take itself
// and asks for the close inside the same OnCloseRequest, which still returns false.
TEST_F(TransportTake, ARecordingThatTookNoSoundClosesWithoutAQuestion)
{
    transport.OnRecord();
    engine.recordingMade = false;
    log.clear();
    EXPECT_FALSE(transport.OnCloseRequest());
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_TRUE(Logged("AnswerTake"));
    EXPECT_EQ(log.back(), "CloseWindow");
}

// --- Record over a take never answered for ---------------------------------------------------------

struct ReplaceCase
{
    const char* name;
    PR answer;
    bool saveLoadsAFile;
    // Also decides whether AnswerTake is expected, since a new recording may reuse the file only
    // after that.
    bool records;
};

class TransportRecordOverAnUnansweredTake : public TransportTake,
                                            public ::testing::WithParamInterface<ReplaceCase>
{
};

// The question comes before any step of the start. On a Cancel or an unsaved Yes the record file
// is not even loaded, the engine is not started and the window remains Ready, so the old take is
// still there to be asked about.
TEST_P(TransportRecordOverAnUnansweredTake, AsksFirstAndRecordsOnlyOnceAnswered)
{
    const ReplaceCase& c = GetParam();
    engine.unansweredTake = Take();
    window.saveLoadsAFile = c.saveLoadsAFile;
    prompt.QueueAnswer(c.answer);

    transport.OnRecord();

    ASSERT_EQ(prompt.Count(), 1u);
    const platform::PromptRequest question = prompt.Requests()[0];
    EXPECT_EQ(question.text, ReplaceTakeText(Take()));
    EXPECT_EQ(question.buttons, platform::PromptButtons::YesNoCancel);
    EXPECT_EQ(question.yesText, "&Save as ...");
    EXPECT_EQ(question.noText, "&Discard");
    EXPECT_TRUE(question.cancelText.empty());
    EXPECT_EQ(Started(), c.records);
    EXPECT_EQ(Logged("AnswerTake"), c.records);
    EXPECT_EQ(window.state, c.records ? TransportState::Recording : TransportState::Ready);
    EXPECT_EQ(Logged("LoadPlaybackFile(/rec/TesmiraRecorded.wav,convert)"), c.records)
        << "nothing is touched before the answer";
}

// Both Yes rows differ only in the outcome of the save: with a file the recording starts, without
// one the result equals Cancel.
INSTANTIATE_TEST_SUITE_P(Table, TransportRecordOverAnUnansweredTake,
                         ::testing::Values(ReplaceCase{"SaveAs", PR::Yes, true, true},
                                           ReplaceCase{"SaveAsCancelled", PR::Yes, false, false},
                                           ReplaceCase{"Discard", PR::No, true, true},
                                           ReplaceCase{"Cancel", PR::Cancel, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTake, RecordWithEveryTakeAnsweredAsksNothing)
{
    transport.OnRecord();
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_TRUE(Started());
}

// --- The offer at start ------------------------------------------------------------------------

struct OfferCase
{
    const char* name;
    PR answer;
    bool saveLoadsAFile;
    bool answered;
};

class TransportOfferAtStart : public TransportTake, public ::testing::WithParamInterface<OfferCase>
{
};

// The expected time goes through TakeTimeText because it is local time, and a fixed text would
// hold in some time zones only. The offer ends with the answer and does not go on to record.
TEST_P(TransportOfferAtStart, OffersTheTakeByItsLengthAndTime)
{
    const OfferCase& c = GetParam();
    engine.unansweredTake = Take();
    window.saveLoadsAFile = c.saveLoadsAFile;
    prompt.QueueAnswer(c.answer);

    transport.OfferUnansweredTake();

    ASSERT_EQ(prompt.Count(), 1u);
    const platform::PromptRequest offer = prompt.Requests()[0];
    EXPECT_EQ(offer.text, TakeOfferText(Take()));
    EXPECT_NE(offer.text.find("1:24 long, recorded " + TakeTimeText(1767580560)), std::string::npos)
        << offer.text;
    EXPECT_EQ(offer.caption, "Tesmira Recording");
    EXPECT_EQ(offer.buttons, platform::PromptButtons::YesNoCancel);
    EXPECT_EQ(offer.yesText, "&Save as ...");
    EXPECT_EQ(offer.noText, "&Discard");
    EXPECT_EQ(offer.cancelText, "&Later");
    EXPECT_EQ(Logged("OnFileSaveAs"), c.answer == PR::Yes);
    EXPECT_EQ(Logged("AnswerTake"), c.answered);
    EXPECT_FALSE(Started());
}

INSTANTIATE_TEST_SUITE_P(Table, TransportOfferAtStart,
                         ::testing::Values(OfferCase{"SaveAs", PR::Yes, true, true},
                                           OfferCase{"SaveAsCancelled", PR::Yes, false, false},
                                           OfferCase{"Discard", PR::No, true, true},
                                           OfferCase{"Later", PR::Cancel, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportTake, NothingIsOfferedWithoutAnUnansweredTake)
{
    transport.OfferUnansweredTake();
    EXPECT_EQ(prompt.Count(), 0u);
}

// A save made from the window while Ready concerns the last finished take. During a recording it
// says nothing about the take in progress, which therefore stays unanswered.
TEST_F(TransportTake, TheWindowsOwnSaveAnswersForTheTakeOnlyWhenReady)
{
    engine.unansweredTake = Take();
    transport.OnRecordingSaved();
    EXPECT_TRUE(Logged("AnswerTake"));
    log.clear();
    transport.OnRecord();
    log.clear();
    transport.OnRecordingSaved();
    EXPECT_FALSE(Logged("AnswerTake")) << "the take being recorded is not the one saved";
}

// --- Texts -------------------------------------------------------------------------------------

struct LengthCase
{
    double seconds;
    const char* text;
};

class TakeLength : public ::testing::TestWithParam<LengthCase>
{
};

// Lengths are rounded up to whole seconds before the form is chosen: 83.2 becomes 84 and so 1:24,
// while 3599.5 becomes 3600 and so takes the hour form 1:00:00 instead of 60:00. In that form 5025
// splits into 1 hour, 23 minutes and 45 seconds.
TEST_P(TakeLength, MinutesAndSecondsOrHours)
{
    EXPECT_EQ(TakeLengthText(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, TakeLength,
                         ::testing::Values(LengthCase{0.0, "0:00"}, LengthCase{0.064, "0:01"},
                                           LengthCase{59.0, "0:59"}, LengthCase{83.2, "1:24"},
                                           LengthCase{3599.5, "1:00:00"}, LengthCase{3600.0, "1:00:00"},
                                           LengthCase{5025.0, "1:23:45"}));

} // namespace
} // namespace tesmira::transport::test
