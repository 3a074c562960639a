#include "AudioStartup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tesmira::app
{

std::string DemoScenarioPath(const std::string& programFolder)
{
    return programFolder + "demo/demo.json";
}

std::string ExpandAudioOption(const std::string& option, const std::string& programFolder)
{
    if (option == "virtual:demo")
        return "virtual:" + DemoScenarioPath(programFolder);
    return option;
}

bool ShouldOfferDemo(const std::string& option, int captureDevices, int playbackDevices,
                     const std::string& programFolder)
{
    const char* environment = std::getenv("TESMIRA_AUDIO");
    if (!option.empty() || (environment != nullptr && *environment != '\0'))
        return false;
    if (captureDevices > 0 || playbackDevices > 0)
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(DemoScenarioPath(programFolder), error);
}

} // namespace tesmira::app
