/*
 * Lists the devices of one audio backend. The command turns the --audio text into a choice,
 * installs that backend and hands its device service to PrintDevices, which only reads from it.
 */
#include "DevicesCommand.h"

#include "cli/CCommandTable.h"
#include "cli/CommandWords.h"
#include "cli/ExitStatus.h"
#include "platform/backends/AudioBackend.h"

namespace tesmira::cli
{

void PrintDevices(const platform::IWaveDeviceService& service, std::ostream& out)
{
    // Device ids run from 0 to count - 1, and the count is read once, before the loop.
    for (int id = 0, count = service.CaptureDeviceCount(); id < count; ++id)
        out << "capture " << id << ": " << service.CaptureDeviceName(id) << '\n';
    for (int id = 0, count = service.PlaybackDeviceCount(); id < count; ++id)
        out << "playback " << id << ": " << service.PlaybackDeviceName(id) << '\n';
}

int RunDevicesCommand(CommandContext& context, const std::vector<std::string>& args)
{
    if (!ReadCommandWords(args).empty())
    {
        context.err << "tesmira devices: takes no arguments\n";
        return kExitUsage;
    }
    std::string error;
    platform::AudioBackendChoice choice;
    if (!platform::ChooseAudioBackend(context.audio, choice, error))
    {
        context.err << "tesmira devices: " << error << '\n';
        // A choice that cannot be made is a command line error; a valid choice that fails to
        // install is a failure.
        return kExitUsage;
    }
    const auto backend = platform::AudioBackend::Install(choice, error);
    if (!backend)
    {
        context.err << "tesmira devices: " << error << '\n';
        return kExitFailure;
    }
    // Where the devices come from goes to the diagnostics stream, so the list itself stays plain.
    context.err << "audio: " << backend->Description() << '\n';
    // The service belongs to the backend, which stays alive until the function returns.
    PrintDevices(backend->WaveDevices(), context.out);
    return kExitSuccess;
}

TESMIRA_CLI_COMMAND(devices, "", "list the capture and playback devices", RunDevicesCommand);

} // namespace tesmira::cli
