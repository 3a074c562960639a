#pragma once
// Opening a file named from outside (command line, settings, file dialog) for reading. Only a
// regular file is read: a FIFO, device, socket or directory is refused before anything could wait
// on it (opening a FIFO without a writer blocks, and so does reading a terminal), and what it is
// goes into the message.

#include <string>

namespace tesmira::platform
{

// What a path names, as far as a reader of files cares.
enum class FileType
{
    Regular,
    Directory,
    Fifo,
    Socket,
    CharacterDevice,
    BlockDevice,
    Other
};

// The type of a stat mode (st_mode).
FileType FileTypeOfMode(unsigned mode);
// "is a FIFO", "is a directory", "is a socket", "is a character device", "is a block device",
// "is not a regular file"; empty for a regular file.
const char* FileTypeText(FileType type);

// A file opened for reading: blocking reads, close-on-exec, closed with the object. On failure
// either the open failed (Error() is its errno) or the path names no regular file (Type() says
// what it names, Error() is 0).
class ReadableFile
{
public:
    ReadableFile() = default;
    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Hands the descriptor over; the object is then closed.
    int Release();
    int Error() const { return m_error; }
    FileType Type() const { return m_type; }
    // Why the open failed, to follow the path in a message: "is a FIFO" or the system's text
    // ("No such file or directory"); empty when open.
    std::string Problem() const;

private:
    friend ReadableFile OpenRegularFileForReading(const std::string& path);

    int m_fd = -1;
    int m_error = 0;
    FileType m_type = FileType::Regular;
};

// Opens `path` (links followed) for reading when it names a regular file. The type is looked at
// before the open and again on the open descriptor (the name may change in between), and the open
// itself never waits (O_NONBLOCK, cleared once the file is known to be regular) nor makes a
// terminal ours (O_NOCTTY).
ReadableFile OpenRegularFileForReading(const std::string& path);

// One line for a file that could not be opened for reading: "PATH is a FIFO, not a regular file"
// or "cannot open PATH: No such file or directory".
std::string DescribeUnreadableFile(const std::string& path, const ReadableFile& file);

// For a path about to be replaced by a file we write: whether something other than a regular file
// is there (links followed), and what. A missing path, a dangling link and a regular file give
// false.
[[nodiscard]] bool ExistsAsNonRegularFile(const std::string& path, FileType& type);

} // namespace tesmira::platform
