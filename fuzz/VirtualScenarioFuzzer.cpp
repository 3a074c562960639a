// Feeds arbitrary bytes to the two readers of a virtual scenario file: the wave devices
// (ParseVirtualScenario) and the mixers (ParseVirtualMixers), then builds the mixer service from
// what was read and reads every control back. Besides the sanitizers' findings, the harness stops
// when a failed read leaves no reason or touches the caller's scenario, when an accepted scenario
// holds a value its format forbids, or when the mixer service cannot answer for a control the
// scenario gave it.

#include "platform/virtual/VirtualMixerScenarioParser.h"
#include "platform/virtual/VirtualMixerService.h"
#include "platform/virtual/VirtualScenarioFile.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using namespace tesmira::platform;

// Stops the process through abort, which libFuzzer reports as a crash and for which it keeps the
// input. Unlike assert, the check stays in builds that define NDEBUG.
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "virtual_scenario_fuzzer: %s\n", what);
        std::abort();
    }
}

// CheckLine uses this twice: a control of these types without items holds one value per channel of
// its line, and it is left out of the GetBooleans read.
bool IsFader(std::uint32_t type)
{
    return type == kControlTypeVolume || type == kControlTypeBass || type == kControlTypeTreble;
}

void CheckFaults(const VirtualFaults& faults)
{
    // Each count is checked on its own and -1 is the lowest value accepted, so -1 and 0 pass while
    // -2 stops the run.
    Require(faults.queueFailsAfter >= -1 && faults.stopsDeliveringAfter >= -1 && faults.unpluggedAfter >= -1,
            "a fault count below -1");
}

void CheckWaveDevices(const std::string& json)
{
    // A scenario the caller already holds: a failed read must leave it as it was.
    VirtualScenario scenario;
    // The name "kept" is the marker that the failure branch looks for. Without an entry here, a
    // reader that cleared the scenario before failing would go unnoticed.
    scenario.captureDevices.push_back(VirtualCaptureSpec{"kept", {}, VirtualPacing::RealTime, {}});
    std::string error;
    if (!ParseVirtualScenario(json, "/scenario-folder", scenario, error))
    {
        Require(!error.empty(), "a failed read gave no reason");
        Require(scenario.captureDevices.size() == 1 && scenario.captureDevices[0].name == "kept" &&
                    scenario.playbackDevices.empty(),
                "a failed read changed the caller's scenario");
        return;
    }
    for (const VirtualCaptureSpec& capture : scenario.captureDevices)
    {
        Require(!capture.name.empty(), "a capture device without a name");
        CheckFaults(capture.faults);
        const VirtualCaptureSource& source = capture.source;
        // Frequency and amplitude are checked whatever the source's kind, so a WAV source must
        // carry values in range in these fields too.
        Require(source.frequency > 0, "a tone of no positive frequency");
        Require(source.amplitude >= 0 && source.amplitude <= 32767, "a tone amplitude outside 0..32767");
        Require(source.kind != VirtualCaptureSource::Kind::WavFile || !source.wavPath.empty(),
                "a WAV source without a file");
    }
    for (const VirtualPlaybackSpec& playback : scenario.playbackDevices)
    {
        Require(!playback.name.empty(), "a playback device without a name");
        CheckFaults(playback.faults);
        Require(playback.output.kind != VirtualPlaybackOutput::Kind::WavFile ||
                    !playback.output.wavPath.empty(),
                "a WAV output without a file");
    }
}

// Reads every control of `line` back from the service built from the scenario.
void CheckLine(const VirtualMixerService& service, const VirtualMixer& mixer, int index,
               const MixerLineModel& line, const MixerLineModel& destination)
{
    // This comes first because the channel count is the number of values expected of a fader
    // below; with 0 channels an empty answer would pass as correct.
    Require(line.channels >= 1, "a line of no channels");
    for (const MixerControlModel& control : line.controls)
    {
        const std::vector<std::uint32_t> values = service.Values(index, control.controlId);
        // The item count decides before the type does. On a line of 2 channels, a control with 3
        // items must hold 3 values, a volume without items 2, and any other control without items
        // 1.
        const std::size_t expected = control.items > 0       ? control.items
                                     : IsFader(control.type) ? std::size_t{line.channels}
                                                             : 1u;
        Require(values.size() == expected, "a control holds the wrong number of values");

        // This also covers controls without items: with a count of 0 the list must be empty.
        Require(control.listItems.size() == control.items, "a list control's items and their count disagree");
        for (const MixerListItem& item : control.listItems)
        {
            // Items are looked up among the destination's sources even when `line` is itself a
            // source, which is why the destination is passed along.
            Require(std::any_of(destination.sources.begin(), destination.sources.end(),
                                [&](const MixerLineModel& source) { return source.lineId == item.lineId; }),
                    "a list item names no source of its destination");
        }
        // Controls the scenario marks as unreadable are exempt, since a refused read is a
        // legitimate answer for them.
        if (control.items > 0 && !mixer.unreadableLists.count(control.controlId))
        {
            std::vector<MixerListItem> list;
            Require(service.GetListItems(index, control.controlId, control.items, list) ==
                            MixerResult::NoError &&
                        list.size() == control.items,
                    "the items of a readable list cannot be read");
        }
        if (!IsFader(control.type) && !mixer.unreadableControls.count(control.controlId))
        {
            std::vector<std::uint32_t> booleans;
            // A switch has 0 items but still one value, hence the lower bound of 1; a list of 4
            // items must give 4. The explicit template argument is needed because the literal 1 is
            // an int.
            Require(service.GetBooleans(index, control.controlId, control.items, booleans) ==
                            MixerResult::NoError &&
                        booleans.size() == std::max<std::uint32_t>(control.items, 1),
                    "the values of a readable switch or list cannot be read");
        }
    }
}

void CheckMixers(const std::string& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    // Bytes that are not valid JSON give a null document, and a top-level array is no object
    // either. Both end here without a check, because ParseVirtualMixers takes only an object and
    // has not been called yet.
    if (!document.isObject())
        return;
    std::string error;
    const std::optional<VirtualMixerScenario> scenario = ParseVirtualMixers(document.object(), error);
    if (!scenario)
    {
        Require(!error.empty(), "a failed mixer read gave no reason");
        return;
    }
    const VirtualMixerService service(*scenario);
    // The loop below uses a mixer's position in the scenario as its index in the service, so the
    // counts must agree before any control is read.
    Require(service.MixerCount() == static_cast<int>(scenario->mixers.size()), "the service lost a mixer");
    for (std::size_t m = 0; m < scenario->mixers.size(); ++m)
    {
        const VirtualMixer& mixer = scenario->mixers[m];
        for (const MixerLineModel& destination : mixer.model.destinations)
        {
            // A destination is checked against its own sources, so it is passed in both roles.
            CheckLine(service, mixer, static_cast<int>(m), destination, destination);
            for (const MixerLineModel& source : destination.sources)
                CheckLine(service, mixer, static_cast<int>(m), source, destination);
        }
    }
}

} // namespace

// Both readers get the same bytes, and neither result steers the other: input refused as wave
// devices is still tried as mixers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The size is passed explicitly because the input has no terminating zero and may hold zero
    // bytes inside, which must reach the readers too.
    const std::string json(reinterpret_cast<const char*>(data), size);
    CheckWaveDevices(json);
    CheckMixers(json);
    return 0;
}
