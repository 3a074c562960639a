#include "CRegHelper.h"

#include "DefaultPaths.h"
#include "platform/DebugOutput.h"

#include <QSettings>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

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
    OpenExisting(subKey);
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
    if (key->status() != QSettings::NoError)
        return false;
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

bool CRegHelper::Create(const std::string& subKey)
{
    Close();
    std::string group;
    const std::string file = FileForSubKey(subKey, &group);
    if (file.empty())
        return false;
    std::error_code error;
    const std::filesystem::path path(file);
    std::filesystem::create_directories(path.parent_path(), error);
    if (!std::filesystem::is_directory(path.parent_path(), error))
        return false;
    if (!std::filesystem::exists(path, error))
    {
        std::ofstream created(path, std::ios::app);
        if (!created)
            return false;
    }
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    m_key = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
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
