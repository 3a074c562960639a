// The state that says a take still waits for the user's answer: a marker beside the recording, put
// on the disk before the file is cut, read back at the next start whatever happened in between.

#include "audio/CUnansweredTake.h"
#include "TestSandbox.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace tesmira::audio
{
namespace
{

namespace fs = std::filesystem;
using test::Bytes;

// A recording as the writer leaves it: our 46-byte header (sizes as given: 0 while a crashed
// recording had not fixed them yet) and `seconds` of 16000 Hz mono 16-bit sound.
Bytes Recording(double seconds, bool sizesFixed = true)
{
    const auto dataBytes = static_cast<std::uint32_t>(seconds * 32000.0);
    Bytes format = test::FormatBody(1, 1, 16000, 32000, 2, 16, {0, 0});
    Bytes file =
        test::RiffWave({test::ChunkWithSize("fmt ", 18, format),
                        test::ChunkWithSize("data", sizesFixed ? dataBytes : 0, test::Pattern(dataBytes))});
    if (!sizesFixed)
        file[4] = file[5] = file[6] = file[7] = 0;
    return file;
}

// What happens to the recording between the marker and the next look.
enum class Then
{
    NothingMore,   // killed before the file was cut
    Recorded,      // cut and recorded into: 2.5 s, sizes fixed
    KilledMidTake, // cut and recorded into, killed before the sizes were fixed: 1.5 s
    CutToHeader,   // cut, header written, no sound
    CutToNothing,  // killed right after the cut: not even the header reached the disk
    Removed,       // the recording file is gone
};

enum class Marker
{
    None,    // never marked (or answered)
    Written, // MarkBegun
    Damaged, // a marker whose text is not ours
    AFolder, // something else under the marker's name
};

struct TakeCase
{
    const char* name;
    Marker marker;
    Then then;
    TakeStatus status;
    double seconds;
    bool timeFromMarker; // else the recording's last change
};

class UnansweredTakeTable : public ::testing::TestWithParam<TakeCase>
{
protected:
    test::TestSandbox sandbox;
    fs::path folder = sandbox.DataHome() / "waves";
    fs::path recording = folder / "TesmiraRecorded.wav";
    fs::path marker = folder / ".TesmiraRecorded.wav.unanswered";
};

constexpr std::time_t kStartedAt = 1767580560; // the take's start, as the capture thread gives it

TEST_P(UnansweredTakeTable, LooksOffersAndAnswers)
{
    const TakeCase& c = GetParam();
    fs::create_directories(folder);
    test::WriteBytes(recording, Recording(1.0)); // the take before, answered for long ago
    const CUnansweredTake take(recording.string());
    ASSERT_EQ(CUnansweredTake::MarkerPath(recording.string()), marker.string());

    std::error_code error;
    switch (c.marker)
    {
    case Marker::None:
        break;
    case Marker::Written:
        ASSERT_TRUE(take.MarkBegun(kStartedAt, error)) << error.message();
        break;
    case Marker::Damaged:
        std::ofstream(marker) << "a marker of some other program\n";
        break;
    case Marker::AFolder:
        fs::create_directory(marker);
        break;
    }
    switch (c.then)
    {
    case Then::NothingMore:
        break;
    case Then::Recorded:
        test::WriteBytes(recording, Recording(2.5));
        break;
    case Then::KilledMidTake:
        test::WriteBytes(recording, Recording(1.5, false));
        break;
    case Then::CutToHeader:
        test::WriteBytes(recording, Recording(0.0));
        break;
    case Then::CutToNothing:
        test::WriteBytes(recording, {});
        break;
    case Then::Removed:
        fs::remove(recording);
        break;
    }
    const Bytes recordingBefore = c.then == Then::Removed ? Bytes{} : test::ReadBytes(recording);

    const TakeLook look = take.Look();
    EXPECT_EQ(look.status, c.status);
    EXPECT_DOUBLE_EQ(look.seconds, c.seconds);
    if (c.status == TakeStatus::Unanswered)
    {
        struct stat file
        {
        };
        ASSERT_EQ(::stat(recording.c_str(), &file), 0);
        EXPECT_EQ(look.recordedAt, c.timeFromMarker ? kStartedAt : file.st_mtim.tv_sec);
    }

    // Only a take is offered; a marker that stands for none is tidied away on the way.
    const std::optional<TakeLook> offered = take.Unanswered();
    EXPECT_EQ(offered.has_value(), c.status == TakeStatus::Unanswered);
    EXPECT_EQ(fs::exists(marker), c.status == TakeStatus::Unanswered || c.marker == Marker::AFolder);

    // An answer lets the file go; the recording itself is never touched.
    take.Answer();
    EXPECT_EQ(take.Look().status, TakeStatus::Answered);
    EXPECT_EQ(fs::exists(marker), c.marker == Marker::AFolder) << "only a marker of ours is removed";
    if (c.then != Then::Removed)
    {
        EXPECT_EQ(test::ReadBytes(recording), recordingBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnansweredTakeTable,
    ::testing::Values(
        TakeCase{"NoMarkerIsAnswered", Marker::None, Then::Recorded, TakeStatus::Answered, 0.0, false},
        TakeCase{"ARecordedTakeIsUnanswered", Marker::Written, Then::Recorded, TakeStatus::Unanswered, 2.5,
                 true},
        // The header's sizes lag behind after a kill: the file's length is the measure.
        TakeCase{"AKilledTakeCountsWhatReachedTheFile", Marker::Written, Then::KilledMidTake,
                 TakeStatus::Unanswered, 1.5, true},
        // Killed between the marker and the cut: the file still holds the take before, answered for.
        TakeCase{"AFileNeverCutHoldsNoNewTake", Marker::Written, Then::NothingMore, TakeStatus::NeverCut, 0.0,
                 false},
        TakeCase{"AHeaderWithoutSoundIsNoTake", Marker::Written, Then::CutToHeader, TakeStatus::NoSound, 0.0,
                 false},
        TakeCase{"AFileCutToNothingIsNoTake", Marker::Written, Then::CutToNothing, TakeStatus::NoSound, 0.0,
                 false},
        TakeCase{"ARemovedRecordingIsNoTake", Marker::Written, Then::Removed, TakeStatus::FileGone, 0.0,
                 false},
        // A marker that cannot be read still stands for a take: offered, with the file's time.
        TakeCase{"ADamagedMarkerStillOffersTheTake", Marker::Damaged, Then::Recorded, TakeStatus::Unanswered,
                 2.5, false},
        TakeCase{"AFolderUnderTheMarkersNameIsNoMarker", Marker::AFolder, Then::Recorded,
                 TakeStatus::Answered, 0.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker is written whole or not at all (through an exclusive temporary renamed over it), and
// only for a recording that exists: the writer has opened it before the take begins.
TEST(UnansweredTake, MarkBegunLeavesOnlyTheMarkerAndNeedsTheRecording)
{
    test::TestSandbox sandbox;
    const fs::path folder = sandbox.DataHome() / "waves";
    fs::create_directories(folder);
    const CUnansweredTake missing((folder / "TesmiraRecorded.wav").string());
    std::error_code error;
    EXPECT_FALSE(missing.MarkBegun(kStartedAt, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::is_empty(folder));

    test::WriteBytes(folder / "TesmiraRecorded.wav", Recording(1.0));
    ASSERT_TRUE(missing.MarkBegun(kStartedAt, error)) << error.message();
    ASSERT_TRUE(missing.MarkBegun(kStartedAt + 60, error)) << "a marker left behind is replaced";
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".TesmiraRecorded.wav.unanswered", "TesmiraRecorded.wav"}));
    EXPECT_TRUE(fs::is_regular_file(folder / ".TesmiraRecorded.wav.unanswered"));
}

} // namespace
} // namespace tesmira::audio
