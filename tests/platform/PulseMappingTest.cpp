#include "platform/MixerModelService.h"
#include "platform/pulse/PulseDeviceNaming.h"
#include "platform/pulse/PulseMixerMapping.h"

#include <gtest/gtest.h>

namespace tesmira::platform
{
namespace
{

PulseDeviceInfo Device(std::uint32_t index, std::string name, std::string description, std::string cardName,
                       bool monitor = false)
{
    PulseDeviceInfo device;
    device.index = index;
    device.name = std::move(name);
    device.description = std::move(description);
    device.cardName = std::move(cardName);
    device.isMonitor = monitor;
    return device;
}

TEST(PulseDeviceNaming, ProductNameIsTheCardNameElseTheDescriptionCutToWholeCharacters)
{
    struct Case
    {
        PulseDeviceInfo device;
        const char* expected;
    };
    const Case cases[] = {
        // A USB unit: the card's name, as the ALSA backend shows it, not the server's description.
        {Device(3, "alsa_input.usb-Olvek_SPEAK_410-00.mono-fallback", "SPEAK 410 Mono",
                "Olvek SPEAK 410 USB"),
         "Olvek SPEAK 410 USB"},
        // Bluetooth, network and filter devices have no card: their description.
        {Device(9, "bluez_source.00_11_22", "Olvek Speak 750 (headset)", ""), "Olvek Speak 750 (headset)"},
        {Device(12, "echo-cancel-source", "Echo-Cancel Source", ""), "Echo-Cancel Source"},
        // Neither: the server's own name.
        {Device(4, "null", "", ""), "null"},
        // 31 bytes at most; a cut never splits a character (é is two bytes, the cut would fall inside it).
        {Device(5, "x", "A description that goes on for far too long", ""),
         "A description that goes on for "},
        {Device(6, "x", "Mikrofon im Besprechungsraum Süd", ""), "Mikrofon im Besprechungsraum S"},
        {Device(7, "x", "", "Micrófono de la sala de reuniónes"), "Micrófono de la sala de reuni"},
        {Device(8, "x", "Konferenzraum Lautsprecher Büro", ""), "Konferenzraum Lautsprecher Bür"},
    };
    for (const Case& c : cases)
    {
        const std::string name = PulseProductName(c.device);
        EXPECT_EQ(name, c.expected) << c.device.name;
        EXPECT_LE(name.size(), 31u);
    }
}

TEST(PulseDeviceNaming, MonitorsAreLeftOutAndDevicesFollowTheServersIndexOrder)
{
    const std::vector<PulseDeviceInfo> listed = {
        Device(7, "second_unit_mic", "SPEAK 410 Mono", "Olvek SPEAK 410 USB"),
        Device(1, "speaker.monitor", "Monitor of Speaker", "Olvek SPEAK 410 USB", true),
        Device(2, "first_unit_mic", "SPEAK 410 Mono", "Olvek SPEAK 410 USB"),
        Device(5, "echo-cancel-source", "Echo-Cancel Source", ""),
    };
    const std::vector<PulseDeviceInfo> devices = PulseWaveDevices(listed);
    std::vector<std::string> names;
    for (const PulseDeviceInfo& device : devices)
        names.push_back(device.name + "=" + PulseProductName(device));
    // Two units of one product give two devices of one name; a filter source is a device like any other.
    EXPECT_EQ(names, (std::vector<std::string>{"first_unit_mic=Olvek SPEAK 410 USB",
                                               "echo-cancel-source=Echo-Cancel Source",
                                               "second_unit_mic=Olvek SPEAK 410 USB"}));
}

TEST(PulseMixerMapping, LevelsMapLinearlyOntoTheServersHundredPercentAndBack)
{
    struct Case
    {
        std::uint32_t level;
        std::uint32_t volume;
    };
    const Case cases[] = {
        {0, 0},         {1, 1},         {32767, 32767}, {32768, 32769},
        {40000, 40001}, {65534, 65535}, {65535, 65536}, {70000, 65536}, // never above 100 %
    };
    for (const Case& c : cases)
        EXPECT_EQ(PulseVolumeFromLevel(c.level), c.volume) << c.level;

    const std::pair<std::uint32_t, std::uint32_t> readBack[] = {
        {0, 0}, {1, 1}, {32768, 32768}, {65535, 65534}, {65536, 65535}, {98304, 65535}, // 150 % reads as full
    };
    for (const auto& [volume, level] : readBack)
        EXPECT_EQ(LevelFromPulseVolume(volume), level) << volume;

    // Set and read back agree within one step, over the whole range.
    for (std::uint32_t level = 0; level <= 65535; ++level)
    {
        const std::uint32_t back = LevelFromPulseVolume(PulseVolumeFromLevel(level));
        ASSERT_LE(back > level ? back - level : level - back, 1u) << level;
    }
}

TEST(PulseMixerMapping, FaderWritesSetEveryChannelOrEachGivenOne)
{
    struct Case
    {
        std::vector<std::uint32_t> current;
        std::vector<std::uint32_t> levels;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {{100}, {65535, 65535}, {65536}},       // a mono device takes the first of "both channels"
        {{100, 200}, {32768}, {32769, 32769}},  // one level sets every channel
        {{100, 200}, {0, 65535}, {0, 65536}},   // one level per channel
        {{100, 200, 300}, {0, 0}, {0, 0, 300}}, // channels beyond the levels keep their volume
        {{100, 200}, {}, {100, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PulseChannelVolumes(c.current, c.levels), c.expected);
}

// The model as the mixer users search it: a source is a wave-input destination, a sink a speaker
// destination, each with the device's volume and mute on the line itself and no sources.
class ModelOnly : public MixerModelService
{
public:
    explicit ModelOnly(MixerModel model) : m_model(std::move(model)) {}
    int MixerCount() const override { return 1; }
    std::optional<int> MixerOfCaptureDevice(int) const override { return 0; }
    std::optional<int> MixerOfPlaybackDevice(int) const override { return 0; }
    MixerResult GetBooleans(int, std::uint32_t, std::uint32_t, std::vector<std::uint32_t>&) const override
    {
        return MixerResult::InvalidControl;
    }
    MixerResult SetUnsigned(int, std::uint32_t, const std::vector<std::uint32_t>&) override
    {
        return MixerResult::InvalidControl;
    }
    MixerResult SetBooleans(int, std::uint32_t, const std::vector<std::uint32_t>&) override
    {
        return MixerResult::InvalidControl;
    }

protected:
    const MixerModel* Model(int mixer) const override { return mixer == 0 ? &m_model : nullptr; }

private:
    MixerModel m_model;
};

TEST(PulseMixerMapping, SourcesAreRecordLinesAndSinksSpeakerLinesWithVolumeAndMute)
{
    for (const bool capture : {true, false})
    {
        PulseDeviceInfo device = Device(3, "dev", "SPEAK 410", "Olvek SPEAK 410 USB");
        device.channels = capture ? 1 : 2;
        ModelOnly mixers(MapPulseDevice(capture, device));
        std::uint32_t destinations = 0;
        ASSERT_EQ(mixers.GetDestinationCount(0, destinations), MixerResult::NoError);
        ASSERT_EQ(destinations, 1u);
        MixerLineInfo line;
        ASSERT_EQ(mixers.GetDestinationInfo(0, 0, line), MixerResult::NoError);
        EXPECT_EQ(line.componentType, capture ? kComponentDstWaveIn : kComponentDstSpeakers);
        EXPECT_EQ(line.channels, capture ? 1u : 2u);
        EXPECT_EQ(line.connections, 0u);
        MixerControlInfo control;
        ASSERT_EQ(mixers.GetLineControl(0, line.lineId, kControlTypeVolume, control), MixerResult::NoError);
        EXPECT_EQ(control.controlId, kPulseVolumeControlId);
        ASSERT_EQ(mixers.GetLineControl(0, line.lineId, kControlTypeMute, control), MixerResult::NoError);
        EXPECT_EQ(control.controlId, kPulseMuteControlId);
        EXPECT_EQ(mixers.GetLineControl(0, line.lineId, kControlTypeMux, control),
                  MixerResult::InvalidControl);
    }
}

} // namespace
} // namespace tesmira::platform
