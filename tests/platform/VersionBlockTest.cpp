/*
 * Checks version blocks by a round trip: BuildVersionBlock turns a VersionBlockContent into bytes,
 * and QueryFixedFileInfo and QueryStringValue read the numbers and texts back out. A block cut
 * short or with a wrong root key must give no answer. The ElfSection tests cover the step before
 * that, ReadElfSection lifting the block out of an executable: first the running test program,
 * then small ELF files written by hand to the temporary directory.
 */
#include "platform/version/VersionBlock.h"
#include "platform/version/ElfSection.h"

#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace tesmira::platform
{
namespace
{

VersionBlockContent SampleContent()
{
    VersionBlockContent content;
    content.fixed.fileVersionMS = (1u << 16) | 2u;
    content.fixed.fileVersionLS = (3u << 16) | 4u;
    // The lengths differ on purpose for alignment: with its terminator "Tesmira" takes 8 UTF-16
    // units (16 bytes), while "odd length" takes 11 (22 bytes) and leaves the next entry to be
    // padded to a multiple of four. "Wide" is 7 units in the block but 11 bytes in UTF-8, so a
    // length counted in the wrong unit shows up.
    content.strings = {
        {"ProductName", "Tesmira"}, {"Comments", "odd length"}, {"Empty", ""}, {"Wide", "Größe ♪"}};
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
    // A path names a table by language and code page, then a key. The last case asks for a table
    // the block does not have: there is no falling back to 040904b0, although that one holds a
    // ProductName.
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
    // The fixed numbers lie near the front and are still whole in the first half, yet they must
    // not be returned: a block cut short is refused altogether.
    std::vector<std::uint8_t> truncated(block.begin(), block.begin() + static_cast<long>(block.size() / 2));
    EXPECT_FALSE(QueryFixedFileInfo(truncated));
    EXPECT_FALSE(QueryStringValue(truncated, "\\StringFileInfo\\040904b0\\ProductName"));
    EXPECT_FALSE(QueryFixedFileInfo({}));
    // Three 16-bit words come before the key, in bytes 0 to 5, so byte 8 is the low half of the
    // key's second character, the S.
    block[8] ^= 0xFF; // the root's key is no longer VS_VERSION_INFO
    EXPECT_FALSE(QueryFixedFileInfo(block));
}

// A damaged block's text may hold UTF-16 surrogates without their partners: each reads as the
// replacement character, and the unit after a lone high surrogate keeps its own character.
TEST(VersionBlock, UnpairedSurrogatesReadAsReplacementCharacters)
{
    // The builder passes a surrogate written in UTF-8 form (ED A0 80 is U+D800) through as one unit.
    const std::string replacement = "\xEF\xBF\xBD";
    // Literals are split before "b" because b is a hex digit and would otherwise be taken into the
    // \x escape. "Pair" is the control: U+1D11E is stored as two surrogates that belong together
    // and must come back unchanged. In "TwoHighs" the first surrogate must not swallow the second,
    // so two replacements are expected.
    const struct
    {
        const char* name;
        std::string stored;
        std::string read;
    } cases[] = {
        {"Pair",
         "a\xF0\x9D\x84\x9E"
         "b",
         "a\xF0\x9D\x84\x9E"
         "b"},
        {"LoneHigh",
         "a\xED\xA0\x80"
         "b",
         "a" + replacement + "b"},
        {"LoneLow",
         "a\xED\xB0\x80"
         "b",
         "a" + replacement + "b"},
        {"HighAtEnd", "ab\xED\xA0\x80", "ab" + replacement},
        {"TwoHighs",
         "\xED\xA0\x80\xED\xA0\x80"
         "z",
         replacement + replacement + "z"},
    };
    VersionBlockContent content;
    // The cases share one block and are looked up by name, so the names must stay distinct even
    // when case is ignored.
    for (const auto& c : cases)
        content.strings.emplace_back(c.name, c.stored);
    const std::vector<std::uint8_t> block = BuildVersionBlock(content);
    for (const auto& c : cases)
        EXPECT_EQ(QueryStringValue(block, std::string("\\StringFileInfo\\040904b0\\") + c.name), c.read)
            << c.name;
}

TEST(ElfSection, FindsTheEmbeddedBlockInThisProgram)
{
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(ReadElfSection(OwnExecutablePath(), ".tesmira.version", block));
    const auto fixed = QueryFixedFileInfo(block);
    ASSERT_TRUE(fixed);
    // These are the numbers embedded in the test program itself, 1.1 and 1.3 in 16-bit halves, not
    // those of SampleContent; they have to change along with the embedded version.
    EXPECT_EQ(fixed->fileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->fileVersionLS, 0x00010003u);
    EXPECT_EQ(QueryStringValue(block, "\\StringFileInfo\\040904b0\\OriginalFilename"),
              "TesmiraRecordingUtility.EXE");
    EXPECT_FALSE(QueryStringValue(block, "\\StringFileInfo\\040904b0\\SpecialBuild"));

    EXPECT_FALSE(ReadElfSection(OwnExecutablePath(), ".no.such.section", block));
    const auto text = std::filesystem::temp_directory_path() / "tesmira-not-elf.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(text) << "plain text, not a program";
    EXPECT_FALSE(ReadElfSection(text.string(), ".tesmira.version", block));
    EXPECT_FALSE(ReadElfSection("/no/such/file", ".tesmira.version", block));
    std::filesystem::remove(text);
}

// A section table whose offsets and sizes add up past the end of the 64-bit range (wrapping round to
// a small number) describes no section: the file is refused rather than a buffer of the section's
// size being made for it (which would throw, and end the program showing the About box).
TEST(ElfSection, SectionsWhoseExtentWrapsAroundAreRefused)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    // The names start at offsets 1 and 11, the values used as sh_name below.
    const std::string names = std::string("\0.shstrtab\0.tesmira.version\0", 28);
    const std::vector<std::uint8_t> block = BuildVersionBlock(SampleContent());
    // Half of the range plus half is 2^64, which wraps to 0. For the block, 96 + (2^64 - 92) wraps
    // to 4, an end that lies well inside the file, so comparing only the sum with the file size
    // would accept it.
    const struct
    {
        const char* name;
        int section; // 1: the section names, 2: the version block
        std::uint64_t offset;
        std::uint64_t size;
        bool found;
    } cases[] = {
        {"intact", 0, 0, 0, true},
        {"names wrap to 0", 1, kHalf, kHalf, false},
        {"block wraps to a small size", 2, 96, kMax - 91, false},
    };
    const auto file = std::filesystem::temp_directory_path() / "tesmira-wrapping-sections.elf";
    for (const auto& c : cases)
    {
        Elf64_Ehdr header{};
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 1;
        // The file is laid out as header, names, block, section table; the offsets below must
        // match the order of the writes.
        header.e_shoff = sizeof header + names.size() + block.size();
        Elf64_Shdr sections[3]{};
        sections[1] = {1, SHT_STRTAB, 0, 0, sizeof header, names.size(), 0, 0, 1, 0};
        sections[2] = {11, SHT_PROGBITS, 0, 0, sizeof header + names.size(), block.size(), 0, 0, 1, 0};
        // Only the table entry is altered, the bytes stay where they are, so a refusal can come
        // from nothing but the changed extent.
        if (c.section != 0)
        {
            sections[c.section].sh_offset = c.offset;
            sections[c.section].sh_size = c.size;
        }
        {
            // The inner scope closes the stream, and so flushes it, before ReadElfSection opens
            // the file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(&header), sizeof header);
            out.write(names.data(), static_cast<std::streamsize>(names.size()));
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size()));
            out.write(reinterpret_cast<const char*>(sections), sizeof sections);
        }
        std::vector<std::uint8_t> read;
        EXPECT_EQ(ReadElfSection(file.string(), ".tesmira.version", read), c.found) << c.name;
        EXPECT_EQ(read, c.found ? block : std::vector<std::uint8_t>()) << c.name;
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace tesmira::platform
