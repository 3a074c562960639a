/*
 * Builds the demo's path by plain joining, so the program folder must end in a slash: "/opt/x/"
 * gives "/opt/x/demo/demo.json".
 */
#include "DemoOption.h"

namespace tesmira::app
{

std::string DemoScenarioPath(const std::string& programFolder)
{
    return programFolder + "demo/demo.json";
}

std::string ExpandAudioOption(const std::string& option, const std::string& programFolder)
{
    if (IsDemoOption(option))
        return "virtual:" + DemoScenarioPath(programFolder);
    return option;
}

bool IsDemoOption(const std::string& option)
{
    return option == "virtual:demo";
}

} // namespace tesmira::app
