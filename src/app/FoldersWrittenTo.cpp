/*
 * Gathers the folders from the configuration into one list without repeats, dropping the empty
 * ones.
 */
#include "FoldersWrittenTo.h"

#include "settings/DefaultPaths.h"

#include <algorithm>
#include <utility>

namespace tesmira::app
{
namespace
{
std::string FolderOf(const std::string& path)
{
    // "/a/b.wav" gives "/a/"; a bare "b.wav" gives an empty string, which AddFolder skips.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void AddFolder(std::vector<std::string>& folders, std::string folder)
{
    if (folder.empty())
        return;
    // The closing slash makes "/a" and "/a/" compare equal. The comparison is of text only, so two
    // spellings through a link stay separate entries.
    if (folder.back() != '/')
        folder += '/';
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(std::move(folder));
}
} // namespace

std::vector<std::string> FoldersWrittenTo(const settings::CConfiguration& configuration)
{
    std::vector<std::string> folders;
    AddFolder(folders, settings::WaveFilesFolder());
    AddFolder(folders, configuration.RecordedDir);
    AddFolder(folders, configuration.PlaybackDir);
    for (const std::string* file :
         {&configuration.MicrophoneFile, &configuration.SpeakerFile, &configuration.PlaybackWavFile})
        AddFolder(folders, FolderOf(*file));
    return folders;
}

} // namespace tesmira::app
