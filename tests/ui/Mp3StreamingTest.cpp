// Opening an MP3 plays it from its first decoded second while the converter goes on. The converter
// is a stand-in that writes what the real one decoded, holds after the first two seconds until the
// test lets it go on, and so decides when the decoding ends whatever the machine's load.

#include "TransportEndToEnd.h"

#include "audio/GrowingWave.h"

#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

namespace tesmira::ui
{
namespace
{

bool RunQuietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

class Mp3Streaming : public TransportEndToEnd
{
protected:
    // The converter holds after the header and two seconds of 16 kHz mono sound.
    static constexpr std::size_t kHeldBytes = 44 + 2 * 32000;
    static constexpr int kSecondFrames = 16000;

    void SetUp() override
    {
        const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
        if (lame.isEmpty())
            GTEST_SKIP() << "lame is not installed";
        Build();
        const fs::path music = sandbox.Root() / "music";
        const fs::path install = sandbox.Root() / "install";
        fs::create_directories(music);
        fs::create_directories(install);
        // A sweep: every block of it differs from every other, so where a seek landed shows.
        const fs::path source = sandbox.Root() / "sweep.wav";
        ASSERT_TRUE(RunQuietly("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16",
                                       QString::fromStdString(source.string()), "synth", "5", "sine",
                                       "200:4000", "vol", "0.5"}));
        mp3 = music / "talk.mp3";
        ASSERT_TRUE(RunQuietly(lame, {"--quiet", QString::fromStdString(source.string()),
                                      QString::fromStdString(mp3.string())}));
        const fs::path reference = sandbox.Root() / "reference.wav";
        ASSERT_TRUE(
            RunQuietly(lame, {"--silent", "--mp3input", "--decode", QString::fromStdString(mp3.string()),
                              QString::fromStdString(reference.string())}));
        decoded = test::WavData(reference);
        ASSERT_GT(decoded.size(), 4u * 32000u);

        release = sandbox.Root() / "release";
        {
            std::ofstream script(install / "lame", std::ios::trunc);
            script << "#!/bin/sh\n"
                      "trap 'exit 143' TERM\n"
                      "for out; do :; done\n"
                   << "head -c " << kHeldBytes << " '" << reference.string()
                   << "' > \"$out\"\n"
                   // A minute at most: a player that waits for the whole decoding fails the test rather than
                   // hangs it.
                   << "n=0; while [ ! -e '" << release.string()
                   << "' ] && [ $n -lt 3000 ]; do sleep 0.02; n=$((n+1)); done\n"
                   // Let go with "fail", it fails as a converter does on a broken stream.
                   << "if grep -q fail '" << release.string()
                   << "'; then echo 'hip: error in the bitstream' >&2; exit 1; fi\n"
                   << "tail -c +" << kHeldBytes + 1 << " '" << reference.string() << "' >> \"$out\"\n";
        }
        fs::permissions(install / "lame", fs::perms::owner_all);
        config->InstallDirectory = install.string() + "/";

        // What was loaded before the MP3: it comes back when the decoding is cancelled.
        before = RampFile(kSecondFrames);
        window->LoadPlaybackFile(before.string(), true);
    }

    void Open()
    {
        chooser.answers = {mp3.string()};
        window->OnFileOpen();
    }
    void Release(const char* how = "go") const { std::ofstream(release) << how; }
    void Seek(int frame)
    {
        Position()->setSliderPosition(frame);
        window->OnHScroll(SB_THUMBTRACK, Position());
        window->OnHScroll(SB_ENDSCROLL, Position());
    }
    // Where, after the first `from` bytes played, the block the player reads from `frame` on was
    // heard; nothing when it was not.
    std::optional<std::size_t> HeardAt(int frame, std::size_t from) const
    {
        const std::vector<std::uint8_t> played = Played();
        const auto block = decoded.begin() + static_cast<std::ptrdiff_t>(frame) * 2;
        if (from > played.size())
            return std::nullopt;
        const auto found = std::search(played.begin() + static_cast<std::ptrdiff_t>(from), played.end(),
                                       block, block + 2048);
        if (found == played.end())
            return std::nullopt;
        return static_cast<std::size_t>(found - played.begin());
    }
    bool ProgressShown() const
    {
        return window->StreamingProgressDialog() != nullptr && window->StreamingProgressDialog()->isVisible();
    }
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().front() == '.')
                names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path mp3;
    fs::path before;
    fs::path release;
    std::vector<std::uint8_t> decoded;
};

TEST_F(Mp3Streaming, PlaysBeforeTheConverterEndsAndToItsLastSample)
{
    Open();
    ASSERT_TRUE(window->IsDecodingBehindPlayback()) << "Open waited for the whole decoding";
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - talk.mp3");
    // The slider by the length the MP3's frames promise, within a frame of what they decode to.
    EXPECT_NEAR(Position()->maximum(), static_cast<int>(decoded.size() / 2), 1152);
    EXPECT_EQ(config->PlaybackWavFile, before.string()) << "the settings name the MP3 only once it is whole";

    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return Played().size() >= 32000; }, 20s));
    EXPECT_TRUE(window->IsDecodingBehindPlayback()) << "the sound came before the converter ended";

    Release();
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }, 30s));
    EXPECT_FALSE(window->IsDecodingBehindPlayback());
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_TRUE(Played() == decoded) << Played().size() << " bytes played of " << decoded.size();
    EXPECT_EQ(config->PlaybackWavFile, (folder / "PlayWavTmp.wav").string());
    EXPECT_EQ(config->SpeakerFile, mp3.string());
    EXPECT_EQ(Position()->maximum(), static_cast<int>(decoded.size() / 2))
        << "the slider takes the true length";
    EXPECT_TRUE(test::WavData(folder / "PlayWavTmp.wav") == decoded);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Mp3Streaming, SeekWithinTheDecodedPartPlaysAtOnceAndPastItOnceDecoded)
{
    Open();
    ASSERT_TRUE(window->IsDecodingBehindPlayback());
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return Played().size() >= 8192; }, 20s));

    // Within the two decoded seconds: heard while the converter still holds.
    const std::size_t beforeInside = Played().size();
    Seek(kSecondFrames * 3 / 2);
    ASSERT_TRUE(WaitUntil([&] { return HeardAt(kSecondFrames * 3 / 2, beforeInside).has_value(); }, 20s));
    EXPECT_TRUE(window->IsDecodingBehindPlayback());

    // Past them: the player waits, with the progress showing, until the converter gets there; then
    // the sound there comes next, after only what was queued before the seek.
    const std::size_t beforePast = Played().size();
    Seek(kSecondFrames * 4);
    ASSERT_TRUE(WaitUntil([&] { return ProgressShown(); }, 20s)) << "the progress shows while the seek waits";
    EXPECT_FALSE(HeardAt(kSecondFrames * 4, beforePast).has_value());
    EXPECT_EQ(State(), platform::TransportState::Replaying);
    Release();
    ASSERT_TRUE(WaitUntil([&] { return HeardAt(kSecondFrames * 4, beforePast).has_value(); }, 20s));
    EXPECT_LE(*HeardAt(kSecondFrames * 4, beforePast), beforePast + 5u * 2048u);
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }, 30s));
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST_F(Mp3Streaming, CancelStopsThePlaybackAndTheConverterAndBringsBackTheFileBefore)
{
    const QString title = window->windowTitle();
    Open();
    ASSERT_TRUE(window->IsDecodingBehindPlayback());
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return !Played().empty() && ProgressShown(); }, 20s));

    for (QPushButton* button : window->StreamingProgressDialog()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    ASSERT_TRUE(WaitUntil(
        [&] { return State() == platform::TransportState::Ready && !window->IsDecodingBehindPlayback(); },
        20s));
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(window->LoadedFile(), before.string());
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(config->PlaybackWavFile, before.string());
    EXPECT_EQ(Position()->maximum(), kSecondFrames);
    EXPECT_FALSE(fs::exists(folder / "PlayWavTmp.wav"));
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    // The next Play plays the file before.
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }, 20s));
}

// A converter that fails behind the playback: the playback stops, the file before comes back, and
// the failure is told as it always was.
TEST_F(Mp3Streaming, AConverterThatFailsBehindThePlaybackStopsItAndSaysWhy)
{
    const QString title = window->windowTitle();
    Open();
    ASSERT_TRUE(window->IsDecodingBehindPlayback());
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return !Played().empty(); }, 20s));

    Release("fail");
    ASSERT_TRUE(WaitUntil(
        [&] { return State() == platform::TransportState::Ready && !window->IsDecodingBehindPlayback(); },
        20s));
    ASSERT_TRUE(WaitUntil([&] { return prompt.Count() >= 1; }, 20s));
    EXPECT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Requests()[0].text,
              "Could not convert the mp3 file\n" + mp3.string() +
                  "\ninto a wav file for playback.\n\nThe converter ended with exit code 1.\n"
                  "hip: error in the bitstream");
    EXPECT_EQ(prompt.Requests()[0].caption, "Tesmira Recording Utility");
    EXPECT_EQ(window->LoadedFile(), before.string());
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(config->PlaybackWavFile, before.string());
    EXPECT_FALSE(fs::exists(folder / "PlayWavTmp.wav"));
    EXPECT_TRUE(Leftovers().empty());
}

// Another file opened while the MP3 is still being decoded: that decoding is given up (its converter
// stopped, its temporary gone) and the new file is what plays.
TEST_F(Mp3Streaming, OpeningAnotherFileGivesUpTheDecodingUnderWay)
{
    Open();
    ASSERT_TRUE(window->IsDecodingBehindPlayback());
    const fs::path other = folder / "other.wav";
    fs::rename(RampFile(kSecondFrames / 2), other);
    chooser.answers = {other.string()};
    window->OnFileOpen();
    EXPECT_FALSE(window->IsDecodingBehindPlayback());
    EXPECT_EQ(window->LoadedFile(), other.string());
    EXPECT_EQ(config->PlaybackWavFile, other.string());
    EXPECT_EQ(Position()->maximum(), kSecondFrames / 2);
    ASSERT_TRUE(WaitUntil([&] { return Leftovers().empty(); }, 20s)) << "the converter's temporary stayed";
    EXPECT_FALSE(fs::exists(folder / "PlayWavTmp.wav"));
    EXPECT_EQ(prompt.Count(), 0u);
    Click(IDC_PLAY);
    ASSERT_TRUE(WaitUntil([&] { return State() == platform::TransportState::Ready; }, 20s));
    EXPECT_TRUE(Played() == test::WavData(other));
}

} // namespace
} // namespace tesmira::ui
