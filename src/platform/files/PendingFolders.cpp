#include "PendingFolders.h"

#include "PendingFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::platform
{
namespace
{
// Makes every missing folder of `path` (0700: the record is the user's own).
void MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

std::string Absolute(const std::string& folder)
{
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) != nullptr)
        return resolved;
    return folder;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The record's lines in order, repeats included (every temporary adds its folder once more).
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Distinct(std::vector<std::string> lines)
{
    std::vector<std::string> distinct;
    for (std::string& line : lines)
        if (std::find(distinct.begin(), distinct.end(), line) == distinct.end())
            distinct.push_back(std::move(line));
    return distinct;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The record, open and locked (every reader and writer takes the lock); -1 when it cannot be.
int OpenLockedRecord(bool create)
{
    const std::string path = PendingFolderRecordPath();
    if (path.empty())
        return -1;
    if (create)
        MakeFolders(path.substr(0, path.rfind('/')));
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool HoldsPendingFile(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing))
        if (IsPendingFileName(entry->d_name))
        {
            found = true;
            break;
        }
    ::closedir(listing);
    return found;
}
} // namespace

std::string PendingFolderRecordPath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state != nullptr && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return {};
    return base + "/tesmira-recording/pending-folders";
}

void RecordPendingFolder(const std::string& folder)
{
    const std::string absolute = Absolute(folder);
    if (absolute.empty() || absolute.find('\n') != std::string::npos)
        return;
    // Appended every time, under the record's lock but without reading it: a cleanup running
    // meanwhile tells by the count that the folder got a new temporary after it looked.
    const int fd = OpenLockedRecord(true);
    if (fd < 0)
        return;
    ::lseek(fd, 0, SEEK_END);
    WriteAll(fd, absolute + "\n");
    ::close(fd);
}

std::vector<std::string> RecordedPendingFolders()
{
    const int fd = OpenLockedRecord(false);
    if (fd < 0)
        return {};
    std::vector<std::string> lines = Lines(ReadAll(fd));
    ::close(fd);
    return Distinct(std::move(lines));
}

int RemoveRecordedStalePendingFiles()
{
    // The lock is held only for the record's own reads and writes, never while a folder (perhaps on
    // a slow share) is looked through: a save never waits on the cleanup for long.
    int fd = OpenLockedRecord(false);
    if (fd < 0)
        return 0;
    const std::vector<std::string> before = Lines(ReadAll(fd));
    ::close(fd);

    int removed = 0;
    std::vector<std::string> emptied;
    for (const std::string& folder : Distinct(before))
    {
        removed += RemoveStalePendingFiles(folder);
        if (!HoldsPendingFile(folder))
            emptied.push_back(folder);
    }

    fd = OpenLockedRecord(false);
    if (fd < 0)
        return removed;
    const std::vector<std::string> now = Lines(ReadAll(fd));
    std::string kept;
    for (const std::string& folder : Distinct(now))
    {
        const bool wasEmptied = std::find(emptied.begin(), emptied.end(), folder) != emptied.end();
        const bool newTemporary =
            std::count(now.begin(), now.end(), folder) > std::count(before.begin(), before.end(), folder);
        if (!wasEmptied || newTemporary)
            kept += folder + "\n";
    }
    if (::ftruncate(fd, 0) == 0)
    {
        ::lseek(fd, 0, SEEK_SET);
        WriteAll(fd, kept);
    }
    ::close(fd);
    return removed;
}

} // namespace tesmira::platform
