#include "WrittenFileCut.h"

#include <cerrno>
#include <cstdint>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tesmira::platform
{
namespace
{
// Less room than this is no room: a program's next write asks for at least as much.
constexpr std::uint64_t kNoRoomBytes = 64 * 1024;
} // namespace

int WhyWrittenFileMayBeCut(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<std::uint64_t>(info.st_size) >= limit.rlim_cur)
        return EFBIG;
    struct statvfs disk
    {
    };
    if (::statvfs(path.c_str(), &disk) != 0)
        return 0;
    // Root may write into the blocks kept back for it, others only into those available to all.
    const std::uint64_t blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    return blocks * disk.f_frsize < kNoRoomBytes ? ENOSPC : 0;
}

} // namespace tesmira::platform
