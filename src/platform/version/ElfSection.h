#pragma once
// Reads one named section of an ELF file (the executable's embedded version block lives in one).

#include <cstdint>
#include <string>
#include <vector>

namespace tesmira::platform
{

// The section's bytes; false when the file is not a readable little-endian ELF file or has no such
// section (or the section is empty).
[[nodiscard]] bool ReadElfSection(const std::string& file, const std::string& sectionName,
                                  std::vector<std::uint8_t>& bytes);

// The path of the running program's own file.
std::string OwnExecutablePath();

} // namespace tesmira::platform
