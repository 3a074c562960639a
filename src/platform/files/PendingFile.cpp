#include "PendingFile.h"

#include "PendingFolders.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::platform
{

namespace
{
constexpr int kAttempts = 100;
constexpr std::size_t kRandomLetters = 12;
constexpr char kPartialMark[] = ".partial-";
// A temporary written to within this many seconds may belong to a process that is still at it.
constexpr std::time_t kStaleAfterSeconds = 60;

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// True when no PendingFile anywhere holds the file open (see the constructor's lock).
bool NobodyHolds(int fd)
{
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
}

// The most of the target's name a temporary's name keeps: with the mark and the letters the name
// stays far below the 255 bytes a file system allows, whatever the target's length.
constexpr std::size_t kKeptNameBytes = 64;

// The start of `name`, at most kKeptNameBytes long, cut between two UTF-8 characters.
std::string KeptName(const std::string& name)
{
    if (name.size() <= kKeptNameBytes)
        return name;
    std::size_t end = kKeptNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}
} // namespace

bool IsPendingFileName(const std::string& name)
{
    const std::size_t mark = name.rfind(kPartialMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2)
        return false;
    const std::string letters = name.substr(mark + sizeof kPartialMark - 1);
    if (letters.size() != kRandomLetters)
        return false;
    for (const char c : letters)
        if (!IsLetterOrDigit(c))
            return false;
    return true;
}

namespace
{
std::string RandomLetters()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device; // the system's random source: names nobody can work out beforehand
    std::string letters;
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        letters += kLetters[device() % (sizeof kLetters - 1)];
    return letters;
}
} // namespace

PendingFile::PendingFile(const std::string& target, UniquePart unique) : m_target(target)
{
    if (!unique)
        unique = RandomLetters;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary's short name would always be made; a target name the folder's file system
    // cannot hold is refused now, before a copy or a conversion has done all its work for nothing.
    const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (name.size() > static_cast<std::size_t>(nameMax > 0 ? nameMax : NAME_MAX))
    {
        m_error = ENAMETOOLONG;
        return;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        const std::string path = folder + "." + KeptName(name) + ".partial-" + unique();
        // O_EXCL: a name that exists (a file, or a link planted there) is never opened; O_NOFOLLOW
        // says the same for links in so many words.
        int fd;
        do
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0)
        {
            // Held until the descriptor closes, also when the process ends: the mark of a live one.
            // A lock of the open file description (not flock, which a writer reopening the file by
            // its descriptor's name takes for itself, and not a process lock, which any close of the
            // file in this process would drop).
            struct flock mark
            {
            };
            mark.l_type = F_RDLCK;
            mark.l_whence = SEEK_SET;
            ::fcntl(fd, F_OFD_SETLK, &mark);
            m_fd = fd;
            m_path = path;
            m_error = 0;
            // Wherever it is, the next start finds it should this process die before removing it.
            RecordPendingFolder(folder.empty() ? std::string(".") : folder);
            return;
        }
        m_error = errno;
        if (m_error != EEXIST)
            return;
    }
}

PendingFile::~PendingFile()
{
    if (m_fd < 0)
        return;
    // Only our own file is removed, not whatever may have been put under its name since.
    if (!m_committed && NameStillOurs())
        ::unlink(m_path.c_str());
    ::close(m_fd);
}

std::string PendingFile::OpenPath() const
{
    return m_fd >= 0 ? "/proc/self/fd/" + std::to_string(m_fd) : m_path;
}

bool PendingFile::NameStillOurs() const
{
    struct stat ours
    {
    };
    struct stat named
    {
    };
    return ::fstat(m_fd, &ours) == 0 && ::lstat(m_path.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
           ours.st_ino == named.st_ino;
}

bool PendingFile::Commit(std::error_code& error)
{
    error.clear();
    if (m_fd < 0)
    {
        error = std::error_code(m_error != 0 ? m_error : EBADF, std::generic_category());
        return false;
    }
    if (!NameStillOurs())
    {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (::rename(m_path.c_str(), m_target.c_str()) != 0)
    {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    m_committed = true;
    // The rename lives in the folder: without this a power cut may bring back the old entry (or
    // neither) although the file's data reached the disk.
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash + 1);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
    {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    int synced;
    do
        synced = ::fsync(folderFd);
    while (synced != 0 && errno == EINTR);
    // Some file systems cannot sync a folder and say so; that is no failure of ours.
    if (synced != 0 && errno != EINVAL && errno != EROFS)
        error = std::error_code(errno, std::generic_category());
    ::close(folderFd);
    return !error;
}

int RemoveStalePendingFiles(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    const int folderFd = ::dirfd(listing);
    const uid_t user = ::geteuid();
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        if (!IsPendingFileName(name))
            continue;
        struct stat named
        {
        };
        if (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != user)
            continue;
        const int fd =
            ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened
        {
        };
        // The file opened is the one looked at; nobody holds it; nobody wrote to it lately; and the
        // name still leads to it when it goes.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            now - opened.st_mtime >= kStaleAfterSeconds && NobodyHolds(fd) &&
            ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::unlinkat(folderFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

namespace
{
// What the signal handler needs, set before the handler is installed and cleared after it is gone.
std::atomic<const char*> g_signalPath{nullptr};
std::atomic<int> g_signalFd{-1};
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previousActions[std::size(kCleanupSignals)];

extern "C" void RemovePendingFileAndEnd(int signalNumber)
{
    // Only async-signal-safe calls here.
    const char* path = g_signalPath.exchange(nullptr);
    const int fd = g_signalFd.load();
    struct stat ours
    {
    };
    struct stat named
    {
    };
    if (path != nullptr && fd >= 0 && ::fstat(fd, &ours) == 0 && ::lstat(path, &named) == 0 &&
        ours.st_dev == named.st_dev && ours.st_ino == named.st_ino)
        ::unlink(path);
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    ::raise(signalNumber);
}
} // namespace

PendingFileSignalCleanup::PendingFileSignalCleanup(const PendingFile& pending)
{
    if (!pending.Created() || g_signalPath.load() != nullptr)
        return;
    g_signalFd.store(pending.m_fd);
    g_signalPath.store(pending.m_path.c_str());
    struct sigaction action
    {
    };
    action.sa_handler = RemovePendingFileAndEnd;
    ::sigemptyset(&action.sa_mask);
    for (const int signalNumber : kCleanupSignals)
        ::sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
    {
        struct sigaction previous
        {
        };
        ::sigaction(kCleanupSignals[i], nullptr, &previous);
        g_previousActions[i] = previous;
        // A signal the process was told to ignore (nohup) stays ignored.
        if (previous.sa_handler != SIG_IGN)
            ::sigaction(kCleanupSignals[i], &action, nullptr);
    }
    m_installed = true;
}

PendingFileSignalCleanup::~PendingFileSignalCleanup()
{
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
        ::sigaction(kCleanupSignals[i], &g_previousActions[i], nullptr);
    g_signalPath.store(nullptr);
    g_signalFd.store(-1);
}

} // namespace tesmira::platform
