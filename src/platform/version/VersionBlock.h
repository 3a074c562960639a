#pragma once
// The program's version block, in the desktop's version-resource layout: a tree of nodes
// (length, value length, type, UTF-16 key, value, children, each aligned to 4 bytes) whose root
// "VS_VERSION_INFO" carries the fixed file information and whose "StringFileInfo" holds string
// tables named by language and code page ("040904b0"). The build embeds such a block in the
// executable; the About box reads it back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesmira::platform
{

struct FixedFileInfo
{
    std::uint32_t fileVersionMS = 0; // major << 16 | minor
    std::uint32_t fileVersionLS = 0; // build << 16 | revision
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
};

struct VersionBlockContent
{
    FixedFileInfo fixed;
    std::uint16_t language = 0x0409;
    std::uint16_t codePage = 0x04B0;
    std::vector<std::pair<std::string, std::string>> strings; // name, value (UTF-8)
};

// Lays the content out as a version block.
std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content);

// The fixed file information of a block (the root query "\"), or nothing when the block is malformed.
std::optional<FixedFileInfo> QueryFixedFileInfo(const std::vector<std::uint8_t>& block);

// A string value by its query path, e.g. "\StringFileInfo\040904b0\ProductName" (keys compare without
// regard to case). Nothing when the path is not found, the node holds no text or the block is malformed.
std::optional<std::string> QueryStringValue(const std::vector<std::uint8_t>& block, std::string_view path);

} // namespace tesmira::platform
