/*
 * Chooses which manual path to use and words the messages that show it to the user.
 */
#include "HelpManual.h"

#include <filesystem>
#include <system_error>

namespace tesmira::ui
{

std::string HelpManualPath(const std::string& installDirectory)
{
    const std::string compiled = installDirectory + kHelpFileName;
    // Dropping 4 characters removes ".chm".
    const std::string html = compiled.substr(0, compiled.size() - 4) + ".html";
    std::error_code error;
    // With the error_code overload a failed lookup counts as absent instead of throwing. The
    // fallback path is returned unchecked.
    return std::filesystem::is_regular_file(html, error) ? html : compiled;
}

std::string ManualMissingText(const std::string& path)
{
    return "The User's Manual was not found. It belongs here:\n" + path;
}

std::string ManualNotOpenedText(const std::string& path)
{
    return "The User's Manual could not be opened: no program on this computer shows it.\n"
           "You can open it yourself from here:\n" +
           path;
}

} // namespace tesmira::ui
