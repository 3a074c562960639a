#include "RecordCommand.h"

#include "audio/CEngineShared.h"
#include "audio/CRecUtilAudio.h"
#include "audio/EngineTexts.h"
#include "cli/CCommandTable.h"
#include "cli/CToolWindow.h"
#include "cli/ExitStatus.h"
#include "cli/TransportOptions.h"
#include "cli/TransportRun.h"
#include "platform/backends/AudioBackend.h"
#include "settings/CConfiguration.h"

namespace tesmira::cli
{
namespace
{
// Why the far end of playback device `name` cannot be recorded; empty when it can.
std::string FarEndUnavailable(const platform::IWaveDeviceService& devices, const std::string& name)
{
    const int count = devices.PlaybackDeviceCount();
    for (int id = 0; id < count; ++id)
        if (devices.PlaybackDeviceName(id) == name)
            return devices.FarEndUnavailable(id);
    return "no playback device is named '" + name + "'";
}
} // namespace

int RunRecordCommand(CommandContext& context, const std::vector<std::string>& args)
{
    TransportOptions options;
    // --far-end alone is a switch; --far-end=SPEAKER names the playback device.
    if (!ParseTransportOptions(args, {"--nr", "--agc", "--at-playback", "--far-end"},
                               {"--seconds", "--far-end"}, "record", options, context.err))
        return kExitUsage;
    double seconds = 0.0;
    if (options.values.count("--seconds") != 0 && !ParseSeconds(options.values["--seconds"], seconds))
    {
        context.err << "tesmira record: --seconds needs a positive number, not '"
                    << options.values["--seconds"] << "'\n";
        return kExitUsage;
    }

    std::string error;
    platform::AudioBackendChoice choice;
    if (!platform::ChooseAudioBackend(context.audio, choice, error))
    {
        context.err << "tesmira record: " << error << '\n';
        return kExitUsage;
    }
    const auto backend = platform::AudioBackend::Install(choice, error);
    if (!backend)
    {
        context.err << "tesmira record: " << error << '\n';
        return kExitFailure;
    }

    // The settings as the window would hold them for this recording; they are never saved.
    settings::CConfiguration config;
    config.Loaded = true;
    config.MicrophoneFile = options.file;
    config.RecordingDevice = options.device;
    config.ApplyNR = options.Has("--nr") ? 1 : 0;
    config.ApplyAGC = options.Has("--agc") ? 1 : 0;
    config.ApplyAlgsAtRecordingTime = options.Has("--at-playback") ? 0 : 1;
    const bool farEndNamed = options.values.count("--far-end") != 0;
    if (options.Has("--far-end") || farEndNamed)
    {
        config.RecordFarEnd = 1;
        config.PlaybackDevice = farEndNamed ? options.values["--far-end"] : options.device;
        // Asked for on the command line: a far end that cannot be had ends the command here, where the
        // window would ask whether to record the microphone alone.
        const std::string why = FarEndUnavailable(backend->WaveDevices(), config.PlaybackDevice);
        if (!why.empty())
        {
            context.err << "tesmira record: --far-end: " << why << '\n';
            return kExitFailure;
        }
    }

    audio::CRecUtilAudio engine(&config, &backend->WaveDevices());
    engine.CopyProcessingFlags(config);
    CToolWindow window(engine, seconds);
    const int exitCode = RunTransport(
        engine, window, platform::TransportState::Recording, [&window] { return window.LimitReached(); },
        context.err);
    return exitCode == audio::kCaptureExitNormal ? kExitSuccess : kExitFailure;
}

TESMIRA_CLI_COMMAND(
    record, "OUT.wav --device NAME [--seconds S] [--nr] [--agc] [--at-playback] [--far-end[=SPEAKER]]",
    "record 16 kHz mono from a capture device", RunRecordCommand);

} // namespace tesmira::cli
