/*
 * Derives folder paths from environment variables and the /proc link to the running program, as
 * text only: no folder is created or checked.
 */
#include "DefaultPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tesmira::settings
{
namespace
{
std::string EnvironmentFolder(const char* xdgVariable, const char* homeRelative)
{
    const char* xdg = std::getenv(xdgVariable);
    // An empty or relative value counts as unset: "conf" with HOME=/home/u gives /home/u/.config.
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string base = home != nullptr ? home : "";
    return base + homeRelative;
}

std::string WithTrailingSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}
} // namespace

std::string ComputeWaveFilesFolder()
{
    return WithTrailingSeparator(EnvironmentFolder("XDG_DATA_HOME", "/.local/share") +
                                 "/Olvek/Tesmira Recording Utility/WaveFiles");
}

const std::string& WaveFilesFolder()
{
    // Fixed at the first call, so later changes to XDG_DATA_HOME or HOME do not show here.
    static const std::string folder = ComputeWaveFilesFolder();
    return folder;
}

const std::string& InstallFolder()
{
    static const std::string folder = []
    {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        // A failed read yields an empty path, which WithTrailingSeparator would turn into "/", the
        // root, instead of the working folder.
        if (error)
            return std::string("./");
        return WithTrailingSeparator(program.parent_path().string());
    }();
    return folder;
}

std::string ConfigHome()
{
    return EnvironmentFolder("XDG_CONFIG_HOME", "/.config");
}

} // namespace tesmira::settings
