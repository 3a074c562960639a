#pragma once
// Reads the version block of a program file (by default the running program) and forms the version
// text the About box shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesmira::ui
{

class CAEVersionInfo
{
public:
    CAEVersionInfo();
    virtual ~CAEVersionInfo();

    // Reads `file` (the running program when empty) afresh and returns " major.minor" (short form) or
    // " major.minor.build.revision", then a blank and the "SpecialBuild" value. Empty when the file has
    // no version block.
    std::string GetVersionText(const std::string& file = {}, bool shortForm = false);
    // A string value of the block held, or nothing.
    std::optional<std::string> QueryStringValue(const std::string& name, std::uint16_t language,
                                                std::uint16_t codePage) const;
    void Reset();

    std::uint16_t m_nMajor = 0;
    std::uint16_t m_nMinor = 0;
    std::uint16_t m_nBuild = 0;
    std::uint16_t m_nRevision = 0;
    std::string m_strVersion;
    std::string m_strFileName;
    std::string m_strComments;
    std::string m_strCompanyName;
    std::string m_strFileDescription;
    std::string m_strFileVersion;
    std::string m_strInternalName;
    std::string m_strLegalCopyright;
    std::string m_strLegalTrademarks;
    std::string m_strOriginalFilename;
    std::string m_strProductName;
    std::string m_strProductVersion;
    std::string m_strPrivateBuild;
    std::string m_strSpecialBuild;

private:
    std::vector<std::uint8_t> m_block;
};

} // namespace tesmira::ui
