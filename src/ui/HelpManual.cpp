#include "HelpManual.h"

#include <filesystem>
#include <system_error>

namespace tesmira::ui
{

std::string HelpManualPath(const std::string& installDirectory)
{
    const std::string compiled = installDirectory + kHelpFileName;
    const std::string html = compiled.substr(0, compiled.size() - 4) + ".html";
    std::error_code error;
    return std::filesystem::is_regular_file(html, error) ? html : compiled;
}

} // namespace tesmira::ui
