/*
 * Checks the slider and file name helpers against worked values. They are plain functions, so the
 * tests need no window and share no state.
 */
#include "ui/SliderMath.h"
#include "ui/FileNames.h"

#include <gtest/gtest.h>

#include <string>

namespace tesmira::ui
{
namespace
{

TEST(SliderMath, TimeTextOfPositionAndElapsedSeconds)
{
    EXPECT_EQ(PositionTimeText(1000000, 16000), "1:02.50");
    EXPECT_EQ(PositionTimeText(0, 16000), "0:00.00");
    EXPECT_EQ(PositionTimeText(44100 * 61, 44100), "1:01.00");
    EXPECT_EQ(PositionTimeText(2008000, 16000), "2:05.50");
    // 959984 / 16000 is 59.999 s. The minutes are split off before rounding, so the seconds can
    // read 60 and nothing is carried.
    EXPECT_EQ(PositionTimeText(959984, 16000), "0:60.00") << "the seconds round up within their minute";
}

TEST(SliderMath, VolumeMappingBothWays)
{
    struct Case
    {
        int position;
        std::uint32_t level;
    };
    // Both ways round to the nearest: 65535 * 50 / 100 = 32767.5 gives 32768, and back, 655 * 100
    // / 65535 = 0.9995 gives 1, where cutting off would give 0.
    for (const Case c : {Case{50, 32768}, Case{100, 65535}, Case{1, 655}, Case{0, 0}})
    {
        EXPECT_EQ(VolumeLevelFromPosition(c.position), c.level) << c.position;
        EXPECT_EQ(VolumePositionFromLevel(c.level), c.position) << c.level;
    }
}

TEST(SliderMath, PageSizeBySeconds)
{
    struct Case
    {
        std::uint32_t rate;
        std::uint32_t seconds;
        int page;
    };
    // The pages last 10, 30, 60 and 300 seconds: 480000 / 16000 = 30, for example. 119 and 120,
    // like 3599 and 3600, sit on either side of a step.
    for (const Case c : {Case{16000, 10, 160000}, Case{16000, 119, 160000}, Case{16000, 120, 480000},
                         Case{44100, 600, 2646000}, Case{44100, 3599, 2646000}, Case{8000, 3600, 2400000}})
        EXPECT_EQ(PositionPageSize(c.rate, c.seconds), c.page) << c.rate << " Hz, " << c.seconds << " s";
}

TEST(SliderMath, DisplayTimeSpanAndTipAt16000Hz)
{
    struct Case
    {
        int position;
        int span;
        const char* tip;
    };
    // A position is worth 2048 / 2 samples: 136 * 1024 = 139264, which is 8.704 s and reads as 9.
    // The tip changes from milliseconds to seconds between 1984 ms and 2048 ms.
    for (const Case c :
         {Case{136, 139264, "9 Seconds"}, Case{31, 31744, "1984 ms"}, Case{32, 32768, "2 Seconds"},
          Case{1, 1024, "64 ms"}, Case{500, 512000, "32 Seconds"}})
    {
        EXPECT_EQ(DisplaySpanSamples(2048, c.position), c.span) << c.position;
        EXPECT_EQ(DisplayTimeTipText(2048, c.position, 16000), c.tip) << c.position;
    }
}

TEST(FileNames, PiecesOfPaths)
{
    EXPECT_EQ(ExtensionOf("/a/b.c/song.MP3"), "MP3");
    EXPECT_EQ(ExtensionOf("/a/b/noext"), "/a/b/noext") << "no dot: the whole path";
    EXPECT_EQ(FolderOf("/a/b/song.wav"), "/a/b/");
    EXPECT_EQ(FolderOf("song.wav"), "");
    EXPECT_EQ(NamePartOf("/a/b/song.wav"), "song.wav");
    EXPECT_EQ(NamePartOf("song.wav"), "song.wav");
    EXPECT_EQ(RecordFileNameBeside("/x/y/Other.wav"), "/x/y/TesmiraRecorded.wav");
    EXPECT_EQ(RecordFileNameBeside("Other.wav"), "TesmiraRecorded.wav");
}

TEST(FileNames, DefaultSaveNameUsesEnglishMonths)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 11 below is December.
    t.tm_year = 2010 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 3;
    t.tm_sec = 27;
    EXPECT_EQ(DefaultSaveName("/rec/", t), "/rec/Record_Jan 05 2010 14-03-27");
    t.tm_mon = 11;
    EXPECT_EQ(DefaultSaveName("", t), "Record_Dec 05 2010 14-03-27");
}

} // namespace
} // namespace tesmira::ui
