#include "PlayCommand.h"

#include "audio/CEngineShared.h"
#include "audio/CRecUtilAudio.h"
#include "audio/EngineTexts.h"
#include "cli/CCommandTable.h"
#include "cli/CToolWindow.h"
#include "cli/ExitStatus.h"
#include "cli/PlayableInput.h"
#include "cli/TransportOptions.h"
#include "cli/TransportRun.h"
#include "platform/backends/AudioBackend.h"
#include "settings/CConfiguration.h"

namespace tesmira::cli
{

int RunPlayCommand(CommandContext& context, const std::vector<std::string>& args)
{
    TransportOptions options;
    if (!ParseTransportOptions(args, {"--loop", "--nr", "--agc"}, {}, "play", options, context.err))
        return kExitUsage;

    // The settings as the window would hold them for this playback; they are never saved.
    settings::CConfiguration config;

    // The file is looked at, and converted when it must be, before any device is.
    PlayableInput input;
    if (!input.Prepare(options.file, "tesmira play: ", context.err))
        return kExitFailure;

    std::string error;
    platform::AudioBackendChoice choice;
    if (!platform::ChooseAudioBackend(context.audio, choice, error))
    {
        context.err << "tesmira play: " << error << '\n';
        return kExitUsage;
    }
    const auto backend = platform::AudioBackend::Install(choice, error);
    if (!backend)
    {
        context.err << "tesmira play: " << error << '\n';
        return kExitFailure;
    }

    config.Loaded = true;
    config.PlaybackWavFile = input.PlayPath();
    config.PlaybackDevice = options.device;
    config.LoopPlayback = options.Has("--loop") ? 1 : 0;
    config.ApplyNR = options.Has("--nr") ? 1 : 0;
    config.ApplyAGC = options.Has("--agc") ? 1 : 0;
    config.ApplyAlgsAtRecordingTime = 0;

    audio::CRecUtilAudio engine(&config, &backend->WaveDevices());
    engine.CopyProcessingFlags(config);
    // An MP3 still being decoded plays as it grows.
    engine.SetGrowingPlayback(input.Growing());
    CToolWindow window(engine, 0.0);
    // The playback thread asks to stop at the end of the file (after playing it out), or when its
    // device fails; the thread's exit code tells the two apart. A decoding that fails behind the
    // playback ends it too.
    bool decodingFailed = false;
    const int exitCode = RunTransport(
        engine, window, platform::TransportState::Replaying,
        [&input, &context, &decodingFailed] { return decodingFailed = input.DecodingFailed(context.err); },
        context.err);
    if (decodingFailed)
        return kExitFailure;
    return exitCode == audio::kPlaybackExitNormal ? kExitSuccess : kExitFailure;
}

TESMIRA_CLI_COMMAND(play, "IN.wav|IN.mp3 --device NAME [--loop] [--nr] [--agc]",
                    "play a WAV or MP3 file on a playback device", RunPlayCommand);

} // namespace tesmira::cli
