#include "cli/PlayFolder.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::cli
{
namespace
{
constexpr const char* kPrefix = "tesmira-play-";
// A folder is made under this name, locked, and only then renamed to its kPrefix name.
constexpr const char* kNewPrefix = ".tesmira-play-new-";

// Removes the regular files directly in the open folder `dirFd` (never following a link), then the
// folder `path` itself.
bool RemoveFolderAndFiles(int dirFd, const std::string& path)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr)
    {
        ::close(listFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
    {
        struct stat info
        {
        };
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    return ::rmdir(path.c_str()) == 0;
}
// What the signal handler removes: the folder and the converted file in it (by then the only file:
// a conversion under way has signal handlers of its own, which cancel it and remove its output).
char g_signalFolder[4096];
char g_signalFile[4096];
std::atomic<bool> g_signalArmed{false};
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previousActions[std::size(kCleanupSignals)];

extern "C" void RemovePlayFolderAndEnd(int signalNumber)
{
    // Only async-signal-safe calls here.
    if (g_signalArmed.exchange(false))
    {
        ::unlink(g_signalFile);
        ::rmdir(g_signalFolder);
    }
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    ::raise(signalNumber);
}

void ArmSignalCleanup(const std::string& folder, const std::string& file)
{
    if (folder.size() >= sizeof g_signalFolder || file.size() >= sizeof g_signalFile || g_signalArmed.load())
        return;
    std::memcpy(g_signalFolder, folder.c_str(), folder.size() + 1);
    std::memcpy(g_signalFile, file.c_str(), file.size() + 1);
    struct sigaction action
    {
    };
    action.sa_handler = RemovePlayFolderAndEnd;
    ::sigemptyset(&action.sa_mask);
    for (const int signalNumber : kCleanupSignals)
        ::sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
    {
        ::sigaction(kCleanupSignals[i], nullptr, &g_previousActions[i]);
        // A signal the process was told to ignore (nohup) stays ignored.
        if (g_previousActions[i].sa_handler != SIG_IGN)
            ::sigaction(kCleanupSignals[i], &action, nullptr);
    }
    g_signalArmed.store(true);
}

void DisarmSignalCleanup()
{
    if (!g_signalArmed.exchange(false))
        return;
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
        ::sigaction(kCleanupSignals[i], &g_previousActions[i], nullptr);
}
} // namespace

std::string PlayFoldersParent()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string parent = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    return parent;
}

bool PlayFolder::Create(std::string& error)
{
    const std::string parent = PlayFoldersParent();
    std::string pattern = parent + "/" + kNewPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        error = "cannot make a temporary folder for the converted file in " + parent + ": " +
                std::strerror(errno);
        return false;
    }
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        error = "cannot lock the temporary folder " + pattern + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::rmdir(pattern.c_str());
        return false;
    }
    const std::string path = parent + "/" + kPrefix + pattern.substr(pattern.size() - 6);
    if (::rename(pattern.c_str(), path.c_str()) != 0)
    {
        error = "cannot name the temporary folder " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::rmdir(pattern.c_str());
        return false;
    }
    m_strPath = path;
    m_nLockFd = fd;
    // A stop between the conversion and the playback (while the device opens) removes it too.
    ArmSignalCleanup(m_strPath, FilePath(kConvertedName));
    return true;
}

PlayFolder::~PlayFolder()
{
    if (m_nLockFd < 0)
        return;
    DisarmSignalCleanup();
    RemoveFolderAndFiles(m_nLockFd, m_strPath);
    ::close(m_nLockFd);
}

int RemoveStalePlayFolders(const std::string& tempFolder)
{
    DIR* dir = ::opendir(tempFolder.c_str());
    if (dir == nullptr)
        return 0;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.rfind(kPrefix, 0) == 0 && name.size() == std::strlen(kPrefix) + 6)
            candidates.push_back(name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : candidates)
    {
        const std::string path = tempFolder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        // Only our own folders, and only those whose run is gone (its lock went with it).
        if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            RemoveFolderAndFiles(fd, path))
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace tesmira::cli
