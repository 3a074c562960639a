/*
 * Copies the bytes of a named section out of an ELF file, and finds the running program's own path
 * through /proc. ReadElfSection checks the identification bytes and picks the 32-bit or 64-bit
 * header types for FindSection. That goes from the file header to the section name table, then
 * along the section headers to the first match.
 */
#include "ElfSection.h"

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tesmira::platform
{
namespace
{
bool ReadAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t size)
{
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// True when the `size` bytes at `offset` lie within a file of `fileSize` bytes. Offset and size come
// from the file, so their sum may wrap around.
bool WithinFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    // Subtracting avoids the wrapping sum: in a file of 100 bytes, offset 90 allows a size up to
    // 10.
    return offset <= fileSize && size <= fileSize - offset;
}

template <typename Ehdr, typename Shdr>
bool FindSection(std::ifstream& in, std::uint64_t fileSize, const std::string& name,
                 std::vector<std::uint8_t>& bytes)
{
    Ehdr header{};
    // The headers are read at a stride of sizeof(Shdr), so a file that states another entry size
    // is refused.
    if (!ReadAt(in, 0, &header, sizeof header) || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx >= header.e_shnum)
        return false;
    auto readSection = [&](std::uint64_t index, Shdr& section)
    { return ReadAt(in, header.e_shoff + index * sizeof(Shdr), &section, sizeof section); };
    Shdr names{};
    if (!readSection(header.e_shstrndx, names) || !WithinFile(names.sh_offset, names.sh_size, fileSize))
        return false;
    // The extra zero byte ends the last name even if the table does not, so strcmp below stays
    // inside the buffer. The size was checked against the file first, which bounds this
    // allocation.
    std::vector<char> nameTable(names.sh_size + 1, '\0');
    if (!ReadAt(in, names.sh_offset, nameTable.data(), names.sh_size))
        return false;
    for (std::uint64_t i = 0; i < header.e_shnum; ++i)
    {
        Shdr section{};
        if (!readSection(i, section) || section.sh_name >= names.sh_size)
            continue;
        if (std::strcmp(&nameTable[section.sh_name], name.c_str()) != 0)
            continue;
        // A SHT_NOBITS section takes up no bytes in the file, so there is nothing to read for it.
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0 ||
            !WithinFile(section.sh_offset, section.sh_size, fileSize))
            return false;
        bytes.resize(section.sh_size);
        return ReadAt(in, section.sh_offset, bytes.data(), bytes.size());
    }
    return false;
}
} // namespace

bool ReadElfSection(const std::string& file, const std::string& sectionName, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::error_code error;
    const std::uint64_t fileSize = std::filesystem::file_size(file, error);
    if (error)
        return false;
    std::ifstream in(file, std::ios::binary);
    unsigned char ident[EI_NIDENT] = {};
    // The headers are copied into structs without swapping bytes, hence the demand for
    // little-endian data.
    if (!in || !ReadAt(in, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return false;
    if (ident[EI_CLASS] == ELFCLASS64)
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(in, fileSize, sectionName, bytes);
    if (ident[EI_CLASS] == ELFCLASS32)
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(in, fileSize, sectionName, bytes);
    return false;
}

std::string OwnExecutablePath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

} // namespace tesmira::platform
