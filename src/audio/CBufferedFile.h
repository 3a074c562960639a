#pragma once
// A file with an I/O buffer of our own, for the WAV reader and writer. A file is opened either for
// reading or for writing (never both), works with 64-bit offsets, and keeps the errno of its last
// failure so a caller can tell a full disk from a file size limit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tesmira::audio
{

class CBufferedFile
{
public:
    static constexpr std::size_t kDefaultBufferBytes = 32 * 1024;

    explicit CBufferedFile(std::size_t bufferBytes = kDefaultBufferBytes);
    ~CBufferedFile();

    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    // Takes over a descriptor that is open for reading, such as one OpenRegularFileForReading gave.
    [[nodiscard]] bool AdoptForReading(int fd);
    // Opens a regular file, or creates a new one, for writing without changing what it holds.
    // Anything else (a folder, a device, a pipe, or a link to one) is refused without being opened
    // for writing: TargetNotRegular() then turns true. A symbolic link to a file is refused too and
    // never followed (TargetIsLink(), errno ELOOP). Fails too when another writer holds the file
    // (an exclusive advisory lock is kept while the file is open, so two recordings never share one).
    [[nodiscard]] bool OpenForWriting(const std::string& path);
    // Writing: cuts (or extends) the file to `length` bytes; whatever is still buffered is dropped.
    [[nodiscard]] bool Truncate(std::uint64_t length);
    // Writes out what is buffered, hands the file's data to the disk (fdatasync) and closes; false
    // when any step failed (LastErrno() says why).
    bool Close();
    // Writing: closes without writing out the buffer; a file that OpenForWriting created and that
    // is still empty is removed, so an abandoned recording leaves nothing behind.
    void Discard();
    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    [[nodiscard]] bool TargetNotRegular() const { return m_bNotRegular; }
    [[nodiscard]] bool TargetIsLink() const { return m_bLink; }

    // Reading: copies up to `bytes` into `out`, refilling the buffer as needed; fewer at the end of
    // the file or on an error (then LastErrno() is not 0).
    std::size_t Read(void* out, std::size_t bytes);
    // Moves the read position; positions past the end are allowed (reads there give 0 bytes).
    [[nodiscard]] bool Seek(std::uint64_t offset);
    // Reading: forgets what the buffer holds, so the next read takes the file's bytes as they are now
    // (another writer may have rewritten some since).
    void DropBuffer();
    // Reading: offset of the next byte. Writing: the file's length including the buffered bytes.
    std::uint64_t Tell() const;
    // Reading: the file's length now (0 when the system cannot tell).
    std::uint64_t FileSize() const;
    // Writing: bytes that have reached the file (the file's length without the buffered bytes).
    std::uint64_t FlushedBytes() const { return m_bufferStart; }

    // Writing: appends through the buffer; false when the file refused bytes (nothing more is
    // written after the first failure).
    [[nodiscard]] bool Write(const void* data, std::size_t bytes);
    // Hands the buffered bytes to the system.
    [[nodiscard]] bool Flush();
    // Overwrites bytes already in the file, outside the buffer (header fields). Call Flush first
    // when the range may still sit in the buffer.
    [[nodiscard]] bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes);

    int LastErrno() const { return m_lastErrno; }

private:
    bool Fail(int error);

    int m_fd = -1;
    bool m_writing = false;
    bool m_bNotRegular = false;
    bool m_bLink = false;
    bool m_bCreatedHere = false; // OpenForWriting made the file (Discard may remove it)
    std::string m_path;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_bufferUsed = 0;    // bytes held in the buffer (read: filled; write: pending)
    std::size_t m_bufferOffset = 0;  // read: next byte of the buffer to hand out
    std::uint64_t m_bufferStart = 0; // file offset of the buffer's first byte
    int m_lastErrno = 0;
};

} // namespace tesmira::audio
