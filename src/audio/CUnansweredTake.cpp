#include "CUnansweredTake.h"

#include "platform/files/PendingFile.h"
#include "platform/files/RegularFile.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::audio
{
namespace
{
constexpr const char* kFirstLine = "unanswered take 1";
// A marker is a few dozen bytes; anything much longer is not one of ours.
constexpr std::size_t kMarkerLimit = 4096;
constexpr std::uint64_t kHeaderBytes = 46;
constexpr std::uint32_t kRecordingBytesPerSecond = 32000; // 16000 Hz, mono, 16 bits

// The recording file as it was when the take began: the same file unchanged means it was never cut.
struct FileNote
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
};

struct MarkerText
{
    std::time_t startedAt = 0;
    FileNote before;
};

FileNote NoteOf(const struct stat& file)
{
    return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino),
            static_cast<std::int64_t>(file.st_size), static_cast<std::int64_t>(file.st_mtim.tv_sec),
            static_cast<std::int64_t>(file.st_mtim.tv_nsec)};
}

bool operator==(const FileNote& a, const FileNote& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.changedSeconds == b.changedSeconds && a.changedNanoseconds == b.changedNanoseconds;
}

std::string Format(const MarkerText& marker)
{
    std::ostringstream text;
    text << kFirstLine << "\nstarted " << static_cast<std::int64_t>(marker.startedAt) << "\nfile "
         << marker.before.device << ' ' << marker.before.inode << ' ' << marker.before.size << ' '
         << marker.before.changedSeconds << ' ' << marker.before.changedNanoseconds << '\n';
    return text.str();
}

std::optional<MarkerText> Parse(const std::string& content)
{
    std::istringstream text(content);
    std::string line;
    if (!std::getline(text, line) || line != kFirstLine)
        return std::nullopt;
    MarkerText marker;
    std::string word;
    std::int64_t started = 0;
    if (!(text >> word) || word != "started" || !(text >> started))
        return std::nullopt;
    marker.startedAt = static_cast<std::time_t>(started);
    FileNote& before = marker.before;
    if (!(text >> word) || word != "file" ||
        !(text >> before.device >> before.inode >> before.size >> before.changedSeconds >>
          before.changedNanoseconds))
        return std::nullopt;
    return marker;
}

// Reads up to `limit` bytes of a regular file; nullopt when it cannot be read or is longer.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit)
{
    platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    if (!file.IsOpen())
        return std::nullopt;
    std::string content;
    std::array<char, 512> piece{};
    while (content.size() <= limit)
    {
        const ssize_t got = ::read(file.Fd(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return content;
        content.append(piece.data(), static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

std::uint32_t Get32(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The seconds of sound in the recording: what follows its header, in whole frames. After a crash the
// header's sizes may lag behind the file, so the file's length is the measure, not the header.
double SoundSeconds(const std::string& path, std::int64_t fileSize)
{
    if (fileSize <= static_cast<std::int64_t>(kHeaderBytes))
        return 0.0;
    std::uint32_t bytesPerSecond = kRecordingBytesPerSecond;
    std::uint32_t frameBytes = 2;
    platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    std::array<unsigned char, kHeaderBytes> header{};
    if (file.IsOpen() &&
        ::pread(file.Fd(), header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
        Get32(&header[0]) == 0x46464952u /* RIFF */ && Get32(&header[8]) == 0x45564157u /* WAVE */)
    {
        const std::uint32_t rate = Get32(&header[28]);
        const std::uint32_t align = header[32] | (header[33] << 8);
        if (rate != 0)
            bytesPerSecond = rate;
        if (align != 0)
            frameBytes = align;
    }
    const std::uint64_t sound = static_cast<std::uint64_t>(fileSize) - kHeaderBytes;
    return static_cast<double>(sound / frameBytes * frameBytes) / bytesPerSecond;
}

// Makes what was written to `fd` durable; false with the reason otherwise.
bool WriteAllAndSync(int fd, const std::string& text, std::error_code& error)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            error = std::error_code(wrote < 0 ? errno : EIO, std::generic_category());
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    int synced;
    do
        synced = ::fsync(fd);
    while (synced != 0 && errno == EINTR);
    if (synced != 0)
    {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    return true;
}
} // namespace

CUnansweredTake::CUnansweredTake(std::string recordingPath)
    : m_strRecording(std::move(recordingPath)), m_strMarker(MarkerPath(m_strRecording))
{
}

std::string CUnansweredTake::MarkerPath(const std::string& recordingPath)
{
    const std::size_t slash = recordingPath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : recordingPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? recordingPath : recordingPath.substr(slash + 1);
    return folder + "." + name + ".unanswered";
}

bool CUnansweredTake::MarkBegun(std::time_t startedAt, std::error_code& error) const
{
    error.clear();
    struct stat before
    {
    };
    if (::stat(m_strRecording.c_str(), &before) != 0)
    {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    platform::PendingFile pending(m_strMarker);
    if (!pending.Created())
    {
        error = std::error_code(pending.Error(), std::generic_category());
        return false;
    }
    const int fd = ::open(pending.OpenPath().c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    const bool written = WriteAllAndSync(fd, Format({startedAt, NoteOf(before)}), error);
    ::close(fd);
    return written && pending.Commit(error);
}

TakeLook CUnansweredTake::Look() const
{
    TakeLook look;
    struct stat marker
    {
    };
    // Only a file of ours is a marker; whatever else stands under its name is not looked into.
    if (::lstat(m_strMarker.c_str(), &marker) != 0 || !S_ISREG(marker.st_mode))
        return look;
    struct stat recording
    {
    };
    if (::stat(m_strRecording.c_str(), &recording) != 0 || !S_ISREG(recording.st_mode))
    {
        look.status = TakeStatus::FileGone;
        return look;
    }
    // A marker that cannot be read still stands for a take: the file is offered rather than lost.
    const std::optional<std::string> content = ReadSmallFile(m_strMarker, kMarkerLimit);
    const std::optional<MarkerText> text = content ? Parse(*content) : std::nullopt;
    if (text && text->before == NoteOf(recording))
    {
        look.status = TakeStatus::NeverCut;
        return look;
    }
    look.seconds = SoundSeconds(m_strRecording, recording.st_size);
    if (look.seconds <= 0.0)
    {
        look.status = TakeStatus::NoSound;
        return look;
    }
    look.status = TakeStatus::Unanswered;
    look.recordedAt = text ? text->startedAt : recording.st_mtim.tv_sec;
    return look;
}

std::optional<TakeLook> CUnansweredTake::Unanswered() const
{
    const TakeLook look = Look();
    switch (look.status)
    {
    case TakeStatus::Unanswered:
        return look;
    case TakeStatus::NeverCut:
    case TakeStatus::NoSound:
    case TakeStatus::FileGone:
        Answer();
        break;
    case TakeStatus::Answered:
        break;
    }
    return std::nullopt;
}

void CUnansweredTake::Answer() const
{
    // A power cut may bring the marker back: the take is then offered once more, never lost.
    struct stat marker
    {
    };
    if (::lstat(m_strMarker.c_str(), &marker) == 0 && S_ISREG(marker.st_mode))
        ::unlink(m_strMarker.c_str());
}

} // namespace tesmira::audio
