#pragma once
// The private folder a converted file plays from: "tesmira-play-XXXXXX" in the temporary folder
// ($TMPDIR, else /tmp). It is removed with what it holds when its run ends; while the run lives it
// holds a lock on the folder, so a folder nobody holds was left by a run that was killed, and the
// next start of the tool removes it. The folder gets its name only once it is locked: a starting
// tool never takes a fresh folder for a stale one. While it lives, SIGINT, SIGTERM and SIGHUP remove
// it (and the converted file in it) and end the process as the signal would have, unless a
// conversion or a playback has handlers of its own then (they end the run cleanly instead).

#include <string>

namespace tesmira::cli
{

// The name of the converted file in a play folder.
inline constexpr const char* kConvertedName = "decoded.wav";

class PlayFolder
{
public:
    PlayFolder() = default;
    ~PlayFolder();
    PlayFolder(const PlayFolder&) = delete;
    PlayFolder& operator=(const PlayFolder&) = delete;

    // Makes and locks the folder; on false `error` says why.
    [[nodiscard]] bool Create(std::string& error);
    // `name` inside the folder.
    std::string FilePath(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
    int m_nLockFd = -1;
};

// Removes, from `tempFolder`, the play folders of this user that no run holds, with the regular
// files in them. Returns how many it removed.
int RemoveStalePlayFolders(const std::string& tempFolder);

// The temporary folder the play folders go in: $TMPDIR, else /tmp.
std::string PlayFoldersParent();

} // namespace tesmira::cli
