/*
 * Checks how CAEVersionInfo turns a version block into display text and string fields, first for
 * the running program and then for files made here. WriteElfWithVersionBlock wraps a block in just
 * enough ELF for its section to be found by name. The second test reads two such files through one
 * info object, so it also shows that a failed read clears what an earlier one filled.
 */
#include "ui/CAEVersionInfo.h"
#include "TestSandbox.h"
#include "platform/version/VersionBlock.h"

#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace tesmira::ui
{
namespace
{

// Writes a minimal 64-bit ELF file with one section ".tesmira.version" holding `block`.
void WriteElfWithVersionBlock(const std::filesystem::path& file, const std::vector<std::uint8_t>& block)
{
    // The length is given because the text holds null bytes, at the first of which a plain
    // conversion would stop. The names start at offsets 1 and 11, which are the sh_name values
    // below.
    const std::string names = std::string("\0.shstrtab\0.tesmira.version\0", 28);
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    const std::uint64_t namesAt = sizeof(Elf64_Ehdr);
    const std::uint64_t blockAt = namesAt + names.size();
    // The section table comes last, after the 64-byte header, the 28 bytes of names and the block:
    // with an empty block it starts at 92. The writes below must keep this order.
    header.e_shoff = blockAt + block.size();

    // Entry 0 stays all zero, as ELF reserves it; the names are entry 1, which e_shstrndx points
    // to.
    Elf64_Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = blockAt;
    sections[2].sh_size = block.size();

    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(names.data(), static_cast<std::streamsize>(names.size()));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    out.write(reinterpret_cast<const char*>(sections), sizeof sections);
}

TEST(CAEVersionInfoTest, OwnProgramShowsVersionWithTrailingBlank)
{
    CAEVersionInfo info;
    EXPECT_EQ(info.GetVersionText(), " 1.1.1.3 ");
    EXPECT_EQ(info.m_strProductName, "TesmiraRecording");
    EXPECT_EQ(info.m_strInternalName, "Tesmira Recording Utility");
    EXPECT_EQ(info.m_strOriginalFilename, "TesmiraRecordingUtility.EXE");
    EXPECT_EQ(info.m_strFileVersion, "1.1.1.3");
    EXPECT_EQ(info.m_strProductVersion, "1.1.1.3");
    EXPECT_TRUE(info.m_strSpecialBuild.empty());
    // The short form keeps only the first two numbers, but both blanks stay.
    EXPECT_EQ(info.GetVersionText({}, true), " 1.1 ");
}

TEST(CAEVersionInfoTest, SpecialBuildFollowsTheBlankAndMissingBlockGivesEmptyText)
{
    test::TestSandbox sandbox;
    platform::VersionBlockContent content;
    // Each word packs two 16-bit numbers, high half first: 2 and 7, then 0 and 65535, the largest
    // a half can hold, giving 2.7.0.65535.
    content.fixed.fileVersionMS = (2u << 16) | 7u;
    content.fixed.fileVersionLS = (0u << 16) | 65535u;
    content.strings = {{"SpecialBuild", "beta"}, {"CompanyName", "Olvek"}};
    const auto file = sandbox.Root() / "program";
    WriteElfWithVersionBlock(file, platform::BuildVersionBlock(content));

    CAEVersionInfo info;
    EXPECT_EQ(info.GetVersionText(file.string()), " 2.7.0.65535 beta");
    EXPECT_EQ(info.GetVersionText(file.string(), true), " 2.7 beta");
    EXPECT_EQ(info.m_strCompanyName, "Olvek");
    EXPECT_EQ(info.QueryStringValue("CompanyName", 0x0409, 0x04B0), "Olvek");
    // Only the first number differs from the query above, so a string stored under another pair is
    // not used as a fallback.
    EXPECT_FALSE(info.QueryStringValue("CompanyName", 0x0407, 0x04B0));
    EXPECT_FALSE(info.QueryStringValue(std::string(5000, 'x'), 0x0409, 0x04B0)) << "query path too long";

    // Overwrites the same file with a version section of size zero.
    WriteElfWithVersionBlock(file, {});
    EXPECT_EQ(info.GetVersionText(file.string()), "");
    EXPECT_EQ(info.m_nMajor, 0);
    EXPECT_TRUE(info.m_strCompanyName.empty());
    EXPECT_FALSE(info.QueryStringValue("CompanyName", 0x0409, 0x04B0));
}

} // namespace
} // namespace tesmira::ui
