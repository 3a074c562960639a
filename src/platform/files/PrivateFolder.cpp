#include "PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::platform
{
namespace
{
constexpr mode_t kPrivate = 0700;

// Gives a folder made a moment ago exactly the private mode: mkdir's mode loses what the umask
// takes away, and a umask may take the owner's own bits too. Done on the opened folder, never
// through a link put in its place since.
bool MakePrivate(const std::string& path, int& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        return false;
    }
    const bool changed = ::fchmod(fd, kPrivate) == 0;
    if (!changed)
        error = errno;
    ::close(fd);
    return changed;
}
} // namespace

bool CreatePrivateFolders(const std::string& folder, int& error)
{
    error = 0;
    if (folder.empty())
    {
        error = ENOENT;
        return false;
    }
    // Each prefix that ends before a separator, then the whole path; "a//b/" has the parts "a", "b".
    std::size_t end = 0;
    while (end < folder.size())
    {
        end = folder.find('/', end + 1);
        if (end == std::string::npos)
            end = folder.size();
        const std::string prefix = folder.substr(0, end);
        if (prefix.empty() || prefix.back() == '/')
            continue;
        if (::mkdir(prefix.c_str(), kPrivate) == 0)
        {
            if (!MakePrivate(prefix, error))
                return false;
            continue;
        }
        if (errno != EEXIST)
        {
            error = errno;
            return false;
        }
    }
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) != 0)
    {
        error = errno;
        return false;
    }
    if (!S_ISDIR(info.st_mode))
    {
        error = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace tesmira::platform
