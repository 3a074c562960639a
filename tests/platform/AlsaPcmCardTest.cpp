// The card an ALSA wave device's levels belong to. A card's own PCMs are on their card; a user-defined
// PCM is on the card it leads to once opened (a plug over "hw:CARD=X" is on card X), and only a PCM
// that reaches no card shares the fallback control. No card exists without hardware, so a PCM that
// leads to one is stood in for by the probe; the PCMs that reach none are opened for real.

#include "platform/alsa/AlsaMixerService.h"
#include "platform/alsa/AlsaWaveDeviceService.h"

#include "AlsaTestConfig.h"
#include "SoundTestSupport.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::platform
{
namespace
{
using test::AlsaTestConfig;
using test::AlsaTestSettings;
using test::TestSandbox;

using test::FindCaptureDevice;
using test::FindPlaybackDevice;

TEST(AlsaMixerOfCard, EachCardItsOwnMixerAndOnlyDevicesOfNoCardTheFallback)
{
    struct Case
    {
        const char* name;
        std::vector<int> mixerCards; // the card of each mixer, -1 for the fallback control
        int card;
        std::optional<int> mixer;
    };
    const std::vector<Case> cases = {
        {"a device of card 1", {0, 1, -1}, 1, 1},
        {"a device of card 0", {0, 1, -1}, 0, 0},
        {"a device that reaches no card", {0, 1, -1}, -1, 2},
        {"card numbers with a gap", {2, 5, -1}, 5, 1},
        {"no fallback control", {0, 1}, -1, std::nullopt},
        {"a card gone since", {0, 1, -1}, 3, std::nullopt},
        {"no cards, only the fallback", {-1}, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlsaMixerOfCard(c.mixerCards, c.card), c.mixer) << c.name;
}

class AlsaHintPcmCards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.captureFile = m_sandbox.Root() / "mic.raw";
        m_settings.playbackFile = m_sandbox.Root() / "speaker.raw";
        std::ofstream(m_settings.captureFile, std::ios::binary) << std::string(3200, '\0');
        m_config.emplace(m_sandbox, m_settings);
    }

    TestSandbox m_sandbox;
    AlsaTestSettings m_settings;
    std::optional<AlsaTestConfig> m_config;
};

TEST_F(AlsaHintPcmCards, AUserPcmIsOnTheCardItLeadsTo)
{
    // What opening each PCM tells, by name and direction; a missing entry cannot be opened (busy).
    std::map<std::pair<std::string, bool>, std::optional<int>> reaches = {
        {{"tesmira_file_mic", true}, 3},
        {{"tesmira_file_speaker", false}, 5},
    };
    AlsaWaveDeviceService service(
        [&](const std::string& pcm, bool capture) -> std::optional<int>
        {
            const auto found = reaches.find({pcm, capture});
            return found != reaches.end() ? found->second : std::nullopt;
        });
    const int mic = FindCaptureDevice(service, test::kFileMicName);
    const int speaker = FindPlaybackDevice(service, test::kFileSpeakerName);
    ASSERT_GE(mic, 0);
    ASSERT_GE(speaker, 0);

    EXPECT_EQ(service.CardOfCaptureDevice(mic), 3);
    EXPECT_EQ(service.CardOfPlaybackDevice(speaker), 5) << "each PCM its own card: they share no mixer";
    EXPECT_EQ(AlsaMixerOfCard({3, 5, -1}, service.CardOfCaptureDevice(mic)), 0);
    EXPECT_EQ(AlsaMixerOfCard({3, 5, -1}, service.CardOfPlaybackDevice(speaker)), 1);

    // While another program holds the card the PCM does not open; it is still that card's.
    reaches.clear();
    EXPECT_EQ(service.CardOfCaptureDevice(mic), 3);
    // Re-plugged onto another card: the card it reaches now.
    reaches[{"tesmira_file_mic", true}] = 1;
    EXPECT_EQ(service.CardOfCaptureDevice(mic), 1);
    // A PCM that never opened and an unknown id are on no card.
    const int pulseMic = FindCaptureDevice(service, m_settings.pulseDescription);
    ASSERT_GE(pulseMic, 0);
    EXPECT_EQ(service.CardOfCaptureDevice(pulseMic), -1);
    EXPECT_EQ(service.CardOfCaptureDevice(service.CaptureDeviceCount()), -1);
}

TEST_F(AlsaHintPcmCards, PcmsThatReachNoCardStayWithTheFallback)
{
    // Opened for real: the file plugin over the null plugin ends in no card.
    EXPECT_EQ(AlsaWaveDeviceService::CardReachedByPcm("tesmira_file_mic", true), -1);
    EXPECT_EQ(AlsaWaveDeviceService::CardReachedByPcm("tesmira_file_speaker", false), -1);
    EXPECT_EQ(AlsaWaveDeviceService::CardReachedByPcm("tesmira_no_such_pcm", true), std::nullopt);

    AlsaWaveDeviceService service;
    const int mic = FindCaptureDevice(service, test::kFileMicName);
    const int speaker = FindPlaybackDevice(service, test::kFileSpeakerName);
    ASSERT_GE(mic, 0);
    ASSERT_GE(speaker, 0);
    EXPECT_EQ(service.CardOfCaptureDevice(mic), -1);
    EXPECT_EQ(service.CardOfPlaybackDevice(speaker), -1);
    EXPECT_EQ(AlsaMixerOfCard({0, -1}, service.CardOfCaptureDevice(mic)), 1) << "the fallback control";
}

} // namespace
} // namespace tesmira::platform
