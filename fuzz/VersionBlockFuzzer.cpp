// Feeds arbitrary bytes to the About box's version reading twice: as a program file (the ELF section
// reader, then the version block in the section, through CAEVersionInfo) and as a version block
// itself (its queries). The file lives in an in-memory file (memfd) opened by its /proc path. Besides
// the sanitizers' findings, the harness stops when a section is larger than the file, when a failed
// read leaves values behind, when the version text is not " major.minor.build.revision SpecialBuild"
// as read, or when a text read from the block is not valid UTF-8.

#include "platform/version/ElfSection.h"
#include "platform/version/VersionBlock.h"
#include "ui/CAEVersionInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
using namespace tesmira;

constexpr const char* kVersionSection = ".tesmira.version";

int MemoryFile()
{
    static const int fd = memfd_create("version-fuzz", MFD_CLOEXEC);
    return fd;
}

void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "version_block_fuzzer: %s\n", what);
        std::abort();
    }
}

bool IsUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80)
            extra = 0, cp = c;
        else if (c >= 0xC2 && c < 0xE0)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c < 0xF0)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c < 0xF5)
            extra = 3, cp = c & 0x07;
        else
            return false;
        if (i + extra >= text.size() && extra > 0)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += extra + 1;
    }
    return true;
}

const char* const kNames[] = {"Comments",     "CompanyName",    "FileDescription", "FileVersion",
                              "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                              "ProductName",  "ProductVersion", "PrivateBuild",    "SpecialBuild"};

void CheckBlock(const std::vector<std::uint8_t>& block)
{
    platform::QueryFixedFileInfo(block);
    for (const char* name : kNames)
    {
        const std::optional<std::string> value =
            platform::QueryStringValue(block, std::string("\\StringFileInfo\\040904b0\\") + name);
        Require(!value || IsUtf8(*value), "a string value that is not UTF-8");
    }
    // Paths of every depth, the root itself and a binary node included.
    for (const char* path : {"\\", "\\StringFileInfo", "\\StringFileInfo\\040904b0",
                             "\\VarFileInfo\\Translation", "StringFileInfo\\\\040904B0\\productname\\"})
    {
        const std::optional<std::string> value = platform::QueryStringValue(block, path);
        Require(!value || IsUtf8(*value), "a value that is not UTF-8");
    }
}

void CheckProgramFile(const std::string& path, std::size_t fileBytes)
{
    std::vector<std::uint8_t> section = {1, 2, 3};
    const bool found = platform::ReadElfSection(path, kVersionSection, section);
    Require(found ? !section.empty() && section.size() <= fileBytes : section.empty(),
            "a section larger than the file, or one left behind by a failed read");

    ui::CAEVersionInfo info;
    const std::string text = info.GetVersionText(path);
    if (!found)
    {
        Require(text.empty() && info.m_strProductName.empty() && info.m_strSpecialBuild.empty(),
                "values from a file without a version block");
        return;
    }
    Require(info.m_strFileName == path, "the file name is not the one read");
    CheckBlock(section);
    std::string expected;
    if (const auto fixed = platform::QueryFixedFileInfo(section))
    {
        expected = " " + std::to_string(fixed->fileVersionMS >> 16) + "." +
                   std::to_string(fixed->fileVersionMS & 0xFFFF) + "." +
                   std::to_string(fixed->fileVersionLS >> 16) + "." +
                   std::to_string(fixed->fileVersionLS & 0xFFFF);
    }
    expected += " " + info.m_strSpecialBuild;
    Require(text == expected, "the version text is not the version and special build read");
    for (const std::string* value :
         {&info.m_strComments, &info.m_strCompanyName, &info.m_strFileDescription, &info.m_strFileVersion,
          &info.m_strInternalName, &info.m_strLegalCopyright, &info.m_strLegalTrademarks,
          &info.m_strOriginalFilename, &info.m_strProductName, &info.m_strProductVersion,
          &info.m_strPrivateBuild, &info.m_strSpecialBuild})
        Require(IsUtf8(*value), "a version value that is not UTF-8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckBlock(std::vector<std::uint8_t>(data, data + size));

    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return 0;
    for (std::size_t done = 0; done < size;)
    {
        const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (wrote <= 0)
            return 0;
        done += static_cast<std::size_t>(wrote);
    }
    CheckProgramFile("/proc/self/fd/" + std::to_string(fd), size);
    return 0;
}
