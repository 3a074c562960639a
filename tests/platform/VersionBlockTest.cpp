#include "platform/version/ElfSection.h"
#include "platform/version/VersionBlock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tesmira::platform
{
namespace
{

VersionBlockContent SampleContent()
{
    VersionBlockContent content;
    content.fixed.fileVersionMS = (1u << 16) | 2u;
    content.fixed.fileVersionLS = (3u << 16) | 4u;
    content.strings = {{"ProductName", "Tesmira"}, {"Comments", "odd length"}, {"Empty", ""}, {"Wide", "Größe ♪"}};
    return content;
}

TEST(VersionBlock, FixedInfoAndStringsReadBack)
{
    const std::vector<std::uint8_t> block = BuildVersionBlock(SampleContent());
    ASSERT_EQ(block.size() % 4, 0u);
    const auto fixed = QueryFixedFileInfo(block);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->fileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->fileVersionLS, 0x00030004u);

    struct Case
    {
        const char* path;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"\\StringFileInfo\\040904b0\\ProductName", "Tesmira"},
        {"\\StringFileInfo\\040904B0\\productname", "Tesmira"}, // keys compare without case
        {"\\StringFileInfo\\040904b0\\Comments", "odd length"},
        {"\\StringFileInfo\\040904b0\\Wide", "Größe ♪"},
        {"\\StringFileInfo\\040904b0\\Empty", std::nullopt}, // nothing but the terminator
        {"\\StringFileInfo\\040904b0\\SpecialBuild", std::nullopt},
        {"\\StringFileInfo\\040704b0\\ProductName", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryStringValue(block, c.path), c.value) << c.path;
}

TEST(VersionBlock, MalformedBlocksAnswerNothing)
{
    std::vector<std::uint8_t> block = BuildVersionBlock(SampleContent());
    std::vector<std::uint8_t> truncated(block.begin(), block.begin() + static_cast<long>(block.size() / 2));
    EXPECT_FALSE(QueryFixedFileInfo(truncated));
    EXPECT_FALSE(QueryStringValue(truncated, "\\StringFileInfo\\040904b0\\ProductName"));
    EXPECT_FALSE(QueryFixedFileInfo({}));
    block[8] ^= 0xFF; // the root's key is no longer VS_VERSION_INFO
    EXPECT_FALSE(QueryFixedFileInfo(block));
}

TEST(ElfSection, FindsTheEmbeddedBlockInThisProgram)
{
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(ReadElfSection(OwnExecutablePath(), ".tesmira.version", block));
    const auto fixed = QueryFixedFileInfo(block);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->fileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->fileVersionLS, 0x00010003u);
    EXPECT_EQ(QueryStringValue(block, "\\StringFileInfo\\040904b0\\OriginalFilename"), "TesmiraRecordingUtility.EXE");
    EXPECT_FALSE(QueryStringValue(block, "\\StringFileInfo\\040904b0\\SpecialBuild"));

    EXPECT_FALSE(ReadElfSection(OwnExecutablePath(), ".no.such.section", block));
    const auto text = std::filesystem::temp_directory_path() / "tesmira-not-elf.txt";
    std::ofstream(text) << "plain text, not a program";
    EXPECT_FALSE(ReadElfSection(text.string(), ".tesmira.version", block));
    EXPECT_FALSE(ReadElfSection("/no/such/file", ".tesmira.version", block));
    std::filesystem::remove(text);
}

} // namespace
} // namespace tesmira::platform
