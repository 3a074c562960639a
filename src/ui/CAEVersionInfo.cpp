/*
 * Reads a program file's version section into memory and fills the public members from it.
 * GetVersionText does the whole run: it loads the block, takes the four numbers from the fixed
 * part, then looks up each named string through QueryStringValue, which works on the block held.
 * Later queries therefore answer for the file read last, and find nothing after a failed read or a
 * Reset.
 */
#include "CAEVersionInfo.h"

#include "platform/version/ElfSection.h"
#include "platform/version/VersionBlock.h"

#include <cstdio>

namespace tesmira::ui
{
namespace
{
// The section the build places the version block in.
constexpr const char* kVersionSection = ".tesmira.version";
constexpr std::size_t kMaxQueryPath = 4096;
} // namespace

CAEVersionInfo::CAEVersionInfo()
{
    Reset();
}

CAEVersionInfo::~CAEVersionInfo() = default;

// Leaves the four version numbers as they are; the failure path in GetVersionText zeroes them
// itself.
void CAEVersionInfo::Reset()
{
    m_strVersion.clear();
    m_strFileName.clear();
    for (std::string* value :
         {&m_strComments, &m_strCompanyName, &m_strFileDescription, &m_strFileVersion, &m_strInternalName,
          &m_strLegalCopyright, &m_strLegalTrademarks, &m_strOriginalFilename, &m_strProductName,
          &m_strProductVersion, &m_strPrivateBuild, &m_strSpecialBuild})
        value->clear();
    m_block.clear();
}

std::string CAEVersionInfo::GetVersionText(const std::string& file, bool shortForm)
{
    const std::string path = file.empty() ? platform::OwnExecutablePath() : file;
    m_strFileName = path;

    // Read into a local first; m_block is replaced only once the section has been read.
    std::vector<std::uint8_t> block;
    if (!platform::ReadElfSection(path, kVersionSection, block))
    {
        m_nMajor = m_nMinor = m_nBuild = m_nRevision = 0;
        Reset();
        return m_strVersion;
    }
    m_block = std::move(block);
    m_strVersion.clear();
    // Each 32-bit half packs two numbers, the higher one first: fileVersionMS 0x00020005 is major
    // 2, minor 5, shown as " 2.5" in the short form.
    if (const auto fixed = platform::QueryFixedFileInfo(m_block))
    {
        m_nMajor = static_cast<std::uint16_t>(fixed->fileVersionMS >> 16);
        m_nMinor = static_cast<std::uint16_t>(fixed->fileVersionMS & 0xFFFF);
        m_nBuild = static_cast<std::uint16_t>(fixed->fileVersionLS >> 16);
        m_nRevision = static_cast<std::uint16_t>(fixed->fileVersionLS & 0xFFFF);
        char text[64];
        if (shortForm)
            std::snprintf(text, sizeof text, " %d.%d", m_nMajor, m_nMinor);
        else
            std::snprintf(text, sizeof text, " %d.%d.%d.%d", m_nMajor, m_nMinor, m_nBuild, m_nRevision);
        m_strVersion = text;
    }

    constexpr std::uint16_t kEnglishUs = 1033;
    constexpr std::uint16_t kUnicode = 1200;
    const std::pair<const char*, std::string*> values[] = {
        {"Comments", &m_strComments},
        {"CompanyName", &m_strCompanyName},
        {"FileDescription", &m_strFileDescription},
        {"FileVersion", &m_strFileVersion},
        {"InternalName", &m_strInternalName},
        {"LegalCopyright", &m_strLegalCopyright},
        {"LegalTrademarks", &m_strLegalTrademarks},
        {"OriginalFilename", &m_strOriginalFilename},
        {"ProductName", &m_strProductName},
        {"ProductVersion", &m_strProductVersion},
        {"PrivateBuild", &m_strPrivateBuild},
        {"SpecialBuild", &m_strSpecialBuild},
    };
    // A missing value becomes an empty string, so nothing from a file read earlier stays behind.
    for (const auto& [name, target] : values)
        *target = QueryStringValue(name, kEnglishUs, kUnicode).value_or(std::string());

    // The blank is added even when there is no special build, so the text then ends in a blank.
    m_strVersion += " " + m_strSpecialBuild;
    return m_strVersion;
}

std::optional<std::string> CAEVersionInfo::QueryStringValue(const std::string& name, std::uint16_t language,
                                                            std::uint16_t codePage) const
{
    if (m_block.empty())
        return std::nullopt;
    // Used only for its length, to bound the query path before it is built.
    const std::string pattern = "\\StringFileInfo\\%04x%04x\\%s";
    if (name.size() + pattern.size() > kMaxQueryPath)
        return std::nullopt;
    char table[16];
    // Language and code page are four hex digits each: 1033 and 1200 give "040904b0".
    std::snprintf(table, sizeof table, "%04x%04x", language, codePage);
    const std::string path = std::string("\\StringFileInfo\\") + table + "\\" + name;
    return platform::QueryStringValue(m_block, path);
}

} // namespace tesmira::ui
