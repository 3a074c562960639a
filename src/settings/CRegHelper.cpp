#include "CRegHelper.h"

#include "DefaultPaths.h"
#include "platform/DebugOutput.h"
#include "platform/ThreadSafety.h"

#include <QSettings>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmira::settings
{
namespace
{
using platform::OutputDebugText;

// A stored string of this many bytes or more does not fit the reader's buffer with its terminating zero.
constexpr std::size_t kStringBufferBytes = 4096;

std::vector<std::string> SplitKey(const std::string& subKey)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : subKey)
    {
        if (c == '\\' || c == '/')
        {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        }
        else
        {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// How many "<file>.damaged[.N]" names are tried before giving up on keeping a copy.
constexpr int kDamagedCopyNames = 1000;

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Gives the finished file `from` the name `to` only when nothing (not even a dangling link) has that
// name, so no earlier copy is replaced and no link is written through.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, int& error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return false;
    // A file system without the no-replace rename: a hard link is never made over an existing name either.
    if (::link(from.c_str(), to.c_str()) != 0)
    {
        error = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// Copies `file` byte for byte to the first free name "<file>.damaged", "<file>.damaged.2", ... beside
// it. The bytes go to a temporary created exclusively and take their name only once written whole.
// Returns the copy's path, empty when no copy could be made.
std::string KeepDamagedCopy(const std::string& file)
{
    std::ifstream original(file, std::ios::binary);
    if (!original)
        return {};
    const std::string bytes{std::istreambuf_iterator<char>(original), std::istreambuf_iterator<char>()};
    if (original.bad())
        return {};

    const std::filesystem::path path(file);
    std::string temporary =
        (path.parent_path() / ("." + path.filename().string() + ".damaged-XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written)
    {
        ::unlink(temporary.c_str());
        return {};
    }
    for (int n = 1; n <= kDamagedCopyNames; ++n)
    {
        const std::string copy = file + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
        int error = 0;
        if (RenameWithoutReplacing(temporary, copy, error))
            return copy;
        if (error != EEXIST)
            break;
    }
    ::unlink(temporary.c_str());
    return {};
}

// One version of a file on disk: another version (rewritten, replaced, grown) has another identity.
struct FileVersion
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;

    bool operator==(const FileVersion&) const = default;
};

std::optional<FileVersion> VersionOf(const std::string& file)
{
    struct stat info = {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return FileVersion{info.st_dev, info.st_ino, info.st_size,
                       static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// The settings files found damaged and not yet copied aside, with the version found damaged. The INI
// reader parses a file once and serves later readers from its cache while the file is unchanged,
// reporting the parse error only to the first, so a damage seen once is remembered here until the
// file changes or its copy is kept.
platform::Mutex g_damagedMutex;
std::map<std::string, FileVersion> g_damaged GUARDED_BY(g_damagedMutex);

// Parses every group of `key` (the reader reports a damaged line only once it parsed it) and notes
// the file when the parse failed. True when the file is known to be damaged in its present version.
bool NoteDamage(const std::string& file, QSettings& key)
{
    key.allKeys();
    const std::optional<FileVersion> version = VersionOf(file);
    platform::MutexLock lock(g_damagedMutex);
    if (key.status() == QSettings::FormatError && version)
        g_damaged[file] = *version;
    auto found = g_damaged.find(file);
    if (found == g_damaged.end())
        return false;
    if (version && found->second == *version)
        return true;
    g_damaged.erase(found);
    return false;
}

void ForgetDamage(const std::string& file)
{
    platform::MutexLock lock(g_damagedMutex);
    g_damaged.erase(file);
}

// Why `file` cannot be written as the INI writer writes it: the file is opened for reading and
// writing, and its new content goes into a temporary beside it that then takes its name. The errno of
// the first of these that fails; EIO when both can be done now (the failure was the disk's).
int WhyNotWritable(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno != ENOENT)
        return errno;
    if (fd >= 0)
        ::close(fd);
    std::string probe = (std::filesystem::path(file).parent_path() / ".settings-probe-XXXXXX").string();
    const int probeFd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (probeFd < 0)
        return errno;
    ::close(probeFd);
    ::unlink(probe.c_str());
    return EIO;
}

QString StoredText(const QVariant& value)
{
    // The INI reader turns an unquoted text with commas into a list; the stored text is the joined list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
} // namespace

CRegHelper::CRegHelper() = default;

CRegHelper::CRegHelper(const std::string& subKey, RegRoot root) : m_root(root)
{
    // IsOpen() tells the caller whether the key was there.
    (void)OpenExisting(subKey);
}

CRegHelper::~CRegHelper()
{
    Close();
}

std::string CRegHelper::FileForSubKey(const std::string& subKey, std::string* group)
{
    const std::vector<std::string> parts = SplitKey(subKey);
    if (parts.size() < 3 || parts[0] != "Software")
        return {};
    if (group != nullptr)
    {
        group->clear();
        for (std::size_t i = 3; i < parts.size(); ++i)
        {
            if (!group->empty())
                *group += '/';
            *group += parts[i];
        }
    }
    return ConfigHome() + "/" + parts[1] + "/" + parts[2] + ".conf";
}

bool CRegHelper::OpenExisting(const std::string& subKey)
{
    Close();
    std::string group;
    const std::string file = FileForSubKey(subKey, &group);
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        return false;
    auto key = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
    // A file with lines the reader cannot parse still yields the values it can: a missing or
    // unreadable value keeps its field, the others are the user's and are read.
    if (key->status() != QSettings::NoError && key->status() != QSettings::FormatError)
        return false;
    NoteDamage(file, *key);
    if (!group.empty())
    {
        key->beginGroup(QString::fromStdString(group));
        if (key->allKeys().isEmpty())
            return false;
    }
    m_key = std::move(key);
    return true;
}

void CRegHelper::SetRoot(RegRoot root)
{
    m_root = root;
}

namespace
{
std::atomic<bool> g_readOnlyStore{false};
} // namespace

void CRegHelper::SetReadOnlyStore(bool readOnly)
{
    g_readOnlyStore.store(readOnly);
}

bool CRegHelper::Create(const std::string& subKey)
{
    Close();
    m_createError = 0;
    if (g_readOnlyStore.load())
        return false;
    std::string group;
    const std::string file = FileForSubKey(subKey, &group);
    if (file.empty())
    {
        m_createError = EINVAL;
        return false;
    }
    std::error_code error;
    const std::filesystem::path path(file);
    std::filesystem::create_directories(path.parent_path(), error);
    const int folderError = error.value();
    if (!std::filesystem::is_directory(path.parent_path(), error))
    {
        m_createError = folderError != 0 ? folderError : ENOTDIR;
        return false;
    }
    if (!std::filesystem::exists(path, error))
    {
        // A new name only: a dangling link in its place is not followed to make a file elsewhere.
        const int created =
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (created < 0 && errno != EEXIST)
        {
            m_createError = errno;
            return false;
        }
        if (created >= 0)
            ::close(created);
    }
    if (!std::filesystem::is_regular_file(path, error))
    {
        m_createError = std::filesystem::is_directory(path, error) ? EISDIR : EINVAL;
        return false;
    }
    auto key = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
    if (NoteDamage(file, *key))
    {
        // Writing rewrites the whole file from what could be parsed: whatever the damaged lines held
        // would be gone, so the file as it was is kept beside it first, and nothing is written without it.
        const std::string copy = KeepDamagedCopy(file);
        if (copy.empty())
        {
            OutputDebugText("Settings file " + file +
                            " could not be read whole and no copy of it could be "
                            "kept; it is left as it is\n");
            m_createError = WhyNotWritable(file);
            return false;
        }
        ForgetDamage(file);
        OutputDebugText("Settings file " + file + " could not be read whole; it was copied to " + copy +
                        " before being written\n");
    }
    m_key = std::move(key);
    if (!group.empty())
        m_key->beginGroup(QString::fromStdString(group));
    return true;
}

bool CRegHelper::IsOpen() const
{
    return m_key != nullptr;
}

bool CRegHelper::ReadNumber(const std::string& name, std::uint32_t& value)
{
    const QString key = QString::fromStdString(name);
    if (!m_key->contains(key))
        return false;
    bool ok = false;
    // Numbers are 32-bit: a wider stored number keeps its low 32 bits, as a 4-byte read would.
    const qlonglong number = StoredText(m_key->value(key)).trimmed().toLongLong(&ok, 10);
    if (!ok)
        return false;
    value = static_cast<std::uint32_t>(static_cast<unsigned long long>(number));
    return true;
}

bool CRegHelper::QueryDword(const std::string& name, std::uint32_t& value)
{
    if (!IsOpen())
        return false;
    std::uint32_t read = 0;
    if (!ReadNumber(name, read))
    {
        OutputDebugText("Unable to query registry\n");
        return false;
    }
    value = read;
    return true;
}

bool CRegHelper::ReadDword(const std::string& name, std::uint32_t& value)
{
    if (!IsOpen())
        return false;
    std::uint32_t read = 0;
    if (!ReadNumber(name, read))
    {
        OutputDebugText("Unable to read from registry");
        return false;
    }
    value = read;
    return true;
}

bool CRegHelper::QueryString(const std::string& name, std::string& value)
{
    if (!IsOpen())
        return false;
    const QString key = QString::fromStdString(name);
    if (m_key->contains(key))
    {
        const std::string stored = StoredText(m_key->value(key)).toStdString();
        if (stored.size() < kStringBufferBytes)
        {
            // The text runs up to its first zero byte, as it would in a zero-filled buffer.
            value = stored.substr(0, stored.find('\0'));
            return true;
        }
    }
    OutputDebugText("Unable to query registry\n");
    return false;
}

void CRegHelper::WriteDword(const std::string& name, std::uint32_t value)
{
    if (!IsOpen())
        return;
    m_key->setValue(QString::fromStdString(name), static_cast<qulonglong>(value));
    if (m_key->status() != QSettings::NoError)
    {
        OutputDebugText("Unable to save to registry\n");
        m_writeFailed = true;
    }
}

void CRegHelper::WriteString(const std::string& name, const std::string& value)
{
    if (!IsOpen())
        return;
    m_key->setValue(QString::fromStdString(name), QString::fromStdString(value));
    if (m_key->status() != QSettings::NoError)
    {
        OutputDebugText("Unable to save to registry\n");
        m_writeFailed = true;
    }
}

bool CRegHelper::Flush(int& error)
{
    error = 0;
    if (!m_key)
        return true;
    m_key->sync();
    if (m_key->status() == QSettings::NoError)
        return true;
    error = WhyNotWritable(m_key->fileName().toStdString());
    // Reported here; Close does not say it again.
    m_writeFailed = true;
    OutputDebugText("Unable to save to registry\n");
    return false;
}

void CRegHelper::Close()
{
    if (!m_key)
        return;
    m_key->sync();
    // Writes reach the file here; a file that cannot be written loses them all, which is reported once.
    if (m_key->status() != QSettings::NoError && !m_writeFailed)
        OutputDebugText("Unable to save to registry\n");
    m_key.reset();
    m_writeFailed = false;
}

} // namespace tesmira::settings
