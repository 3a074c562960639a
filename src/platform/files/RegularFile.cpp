#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tesmira::platform
{

FileType FileTypeOfMode(unsigned mode)
{
    if (S_ISREG(mode))
        return FileType::Regular;
    if (S_ISDIR(mode))
        return FileType::Directory;
    if (S_ISFIFO(mode))
        return FileType::Fifo;
    if (S_ISSOCK(mode))
        return FileType::Socket;
    if (S_ISCHR(mode))
        return FileType::CharacterDevice;
    if (S_ISBLK(mode))
        return FileType::BlockDevice;
    return FileType::Other;
}

const char* FileTypeText(FileType type)
{
    switch (type)
    {
    case FileType::Regular:
        return "";
    case FileType::Directory:
        return "is a directory";
    case FileType::Fifo:
        return "is a FIFO";
    case FileType::Socket:
        return "is a socket";
    case FileType::CharacterDevice:
        return "is a character device";
    case FileType::BlockDevice:
        return "is a block device";
    case FileType::Other:
        // Leaves the switch for the return below, which also serves a value that is none of the
        // enumerators.
        break;
    }
    return "is not a regular file";
}

ReadableFile::~ReadableFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so only one of the two objects closes the descriptor.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_type(other.m_type)
{
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_type = other.m_type;
    }
    return *this;
}

int ReadableFile::Release()
{
    // The destructor skips -1, so closing the descriptor is now up to the caller.
    return std::exchange(m_fd, -1);
}

std::string ReadableFile::Problem() const
{
    if (m_fd >= 0)
        return {};
    if (m_type != FileType::Regular)
        return FileTypeText(m_type);
    // EIO stands in when no errno was recorded, as after Release, so the text is never that of
    // error 0.
    return std::strerror(m_error != 0 ? m_error : EIO);
}

ReadableFile OpenRegularFileForReading(const std::string& path)
{
    ReadableFile file;
    // Looked at first so that a device is never opened at all (opening some has effects of its
    // own), and a socket, which open() refuses with a bare ENXIO, is named for what it is.
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
    {
        file.m_error = errno;
        return file;
    }
    file.m_type = FileTypeOfMode(info.st_mode);
    if (file.m_type != FileType::Regular)
        return file;

    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        file.m_error = errno;
        return file;
    }
    // The name may have been given to something else since the look above.
    if (::fstat(fd, &info) != 0)
    {
        file.m_error = errno;
        ::close(fd);
        return file;
    }
    file.m_type = FileTypeOfMode(info.st_mode);
    if (file.m_type != FileType::Regular)
    {
        ::close(fd);
        return file;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        file.m_error = errno;
        ::close(fd);
        return file;
    }
    file.m_fd = fd;
    return file;
}

std::string DescribeUnreadableFile(const std::string& path, const ReadableFile& file)
{
    if (file.Type() != FileType::Regular)
        return path + " " + FileTypeText(file.Type()) + ", not a regular file";
    return "cannot open " + path + ": " + file.Problem();
}

bool ExistsAsNonRegularFile(const std::string& path, FileType& type)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return false;
    type = FileTypeOfMode(info.st_mode);
    return type != FileType::Regular;
}

} // namespace tesmira::platform
