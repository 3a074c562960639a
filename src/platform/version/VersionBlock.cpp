/*
 * Writes a version block as one byte vector and reads values back out of it. BuildVersionBlock
 * nests NodeWriters over the same vector: each reserves its length field, its contents are
 * appended, and Finish fills the length in. The queries start at Root and go down with FindChild,
 * and ReadNode checks each node's bounds before anything in it is used. Numbers are stored low
 * byte first, and padding is counted from the start of the block, so writer and reader must round
 * offsets the same way.
 */
#include "VersionBlock.h"

#include <algorithm>
#include <cctype>

namespace tesmira::platform
{
namespace
{
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructVersion = 0x00010000;
constexpr std::size_t kFixedInfoBytes = 13 * 4;

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Append16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Append16(out, static_cast<std::uint16_t>(v));
    Append16(out, static_cast<std::uint16_t>(v >> 16));
}
void Align4(std::vector<std::uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}
// There is no bounds check here; callers must have made sure that two bytes lie at `at`.
std::uint16_t Get16(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}
std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return static_cast<std::uint32_t>(Get16(in, at)) | (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

// UTF-8 to UTF-16 code units (characters beyond the basic plane become surrogate pairs).
std::u16string ToUtf16(std::string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();)
    {
        // The lead byte tells how many bytes follow and which of its own bits count. F0 9F 98 80
        // has three to follow and gives 0x1F600.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        std::size_t extra = 0;
        if (c >= 0xF0)
            cp = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            cp = c & 0x1F, extra = 1;
        // The second condition keeps a sequence cut off by the end of the text from reading past
        // it.
        for (std::size_t k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += extra + 1;
        if (cp >= 0x10000)
        {
            // Twenty bits remain after the subtraction, ten for each half: 0x1F600 leaves 0xF600,
            // which gives 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        std::uint32_t cp = text[i];
        // A surrogate pair is one character; a surrogate without its partner (a damaged block) is
        // shown as the replacement character, and the unit after a lone high surrogate stays its own.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        // The value's size decides the byte count: 0xE9 takes two bytes (C3 A9), 0x20AC three (E2
        // 82 AC) and 0x1F600 four (F0 9F 98 80).
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
            out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += static_cast<char>(0xE0 | (cp >> 12)), out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (cp & 0x3F));
        else
            out += static_cast<char>(0xF0 | (cp >> 18)), out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// A node under construction: header, key, then value and children appended by the caller; Finish
// writes the total length.
struct NodeWriter
{
    std::vector<std::uint8_t>& out;
    // An index rather than a pointer, because the vector may move its storage as it grows.
    std::size_t start;

    NodeWriter(std::vector<std::uint8_t>& output, std::string_view key, std::uint16_t valueLength,
               std::uint16_t type)
        : out(output), start(output.size())
    {
        // Holds the place of the length, which is known only when Finish runs.
        Append16(out, 0);
        Append16(out, valueLength);
        Append16(out, type);
        for (char16_t unit : ToUtf16(key))
            Append16(out, static_cast<std::uint16_t>(unit));
        Append16(out, 0);
        // The value must begin on a multiple of 4. For "VS_VERSION_INFO" at offset 0, the header,
        // 15 units and terminator take 6 + 30 + 2 = 38 bytes, so the value starts at 40.
        Align4(out);
    }
    // Call this after the node's last content and before anything that follows the node, since all
    // bytes up to the present end are counted. The field has 16 bits, so a node must stay within
    // 65535 bytes.
    void Finish() { Put16(out, start, static_cast<std::uint16_t>(out.size() - start)); }
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The offsets count from the start of the block. `end` is one past the last byte the length
// covers, and a node without children has childrenStart equal to `end` or only padding between
// them.
struct Node
{
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    std::string key;
    std::size_t valueStart = 0;
    std::size_t childrenStart = 0;
};

// Reads the node at `at`, which must lie within [at, limit). Nothing when it does not fit.
std::optional<Node> ReadNode(const std::vector<std::uint8_t>& block, std::size_t at, std::size_t limit)
{
    if (at + 6 > limit)
        return std::nullopt;
    Node node;
    node.start = at;
    const std::uint16_t length = Get16(block, at);
    // A length below the 6 header bytes is refused, which also means that FindChild moves forward
    // with each node it reads.
    if (length < 6 || at + length > limit)
        return std::nullopt;
    node.end = at + length;
    node.valueLength = Get16(block, at + 2);
    node.type = Get16(block, at + 4);
    std::u16string key;
    std::size_t p = at + 6;
    for (;; p += 2)
    {
        // A key whose terminator does not come before the node's end makes the node malformed.
        if (p + 2 > node.end)
            return std::nullopt;
        const std::uint16_t unit = Get16(block, p);
        if (unit == 0)
            break;
        key.push_back(static_cast<char16_t>(unit));
    }
    node.key = ToUtf8(key);
    p += 2;
    // Rounds up to a multiple of 4, as Align4 does when writing: 38 becomes 40, and 40 stays.
    p = (p + 3) & ~std::size_t{3};
    node.valueStart = std::min(p, node.end);
    // Text values count UTF-16 units, binary values count bytes.
    const std::size_t valueBytes = node.type == 1 ? std::size_t{node.valueLength} * 2 : node.valueLength;
    if (node.valueStart + valueBytes > node.end)
        return std::nullopt;
    // A length need not include the padding after the value. A text of two letters takes 6 bytes
    // with its terminator; rounding up would pass the node's end by 2, so the offset is held at
    // the end and no children are seen.
    node.childrenStart = std::min((node.valueStart + valueBytes + 3) & ~std::size_t{3}, node.end);
    return node;
}

// Compares the direct children in order and returns the first match. A child that cannot be read
// ends the search, because its length is needed to find the next one.
std::optional<Node> FindChild(const std::vector<std::uint8_t>& block, const Node& parent,
                              std::string_view key)
{
    const std::string wanted = Lower(key);
    std::size_t at = parent.childrenStart;
    while (at < parent.end)
    {
        const std::optional<Node> child = ReadNode(block, at, parent.end);
        if (!child)
            return std::nullopt;
        if (Lower(child->key) == wanted)
            return child;
        // The padding between siblings lies outside the child's own length, so it is skipped here.
        at = (child->end + 3) & ~std::size_t{3};
    }
    return std::nullopt;
}

std::optional<Node> Root(const std::vector<std::uint8_t>& block)
{
    std::optional<Node> root = ReadNode(block, 0, block.size());
    // This key must match exactly, case included, unlike the keys FindChild compares.
    if (!root || root->key != "VS_VERSION_INFO")
        return std::nullopt;
    return root;
}
} // namespace

std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content)
{
    std::vector<std::uint8_t> out;
    NodeWriter root(out, "VS_VERSION_INFO", static_cast<std::uint16_t>(kFixedInfoBytes), 0);
    Append32(out, kFixedSignature);
    Append32(out, kFixedStructVersion);
    Append32(out, content.fixed.fileVersionMS);
    Append32(out, content.fixed.fileVersionLS);
    Append32(out, content.fixed.productVersionMS);
    Append32(out, content.fixed.productVersionLS);
    // Seven zeros after the six values above make up the 13 that kFixedInfoBytes stands for.
    for (int i = 0; i < 7; ++i) // flags mask, flags, OS, type, subtype, date (2)
        Append32(out, 0);
    Align4(out);

    {
        NodeWriter stringFileInfo(out, "StringFileInfo", 0, 1);
        char tableName[9];
        static const char* digits = "0123456789abcdef";
        // Language 0x0409 and code page 0x04B0 join to 0x040904B0, and the loop takes its hex
        // digits from the top down, giving "040904b0".
        const std::uint32_t id = (static_cast<std::uint32_t>(content.language) << 16) | content.codePage;
        for (int i = 0; i < 8; ++i)
            tableName[i] = digits[(id >> (28 - 4 * i)) & 0xF];
        tableName[8] = '\0';
        NodeWriter table(out, tableName, 0, 1);
        for (const auto& [name, value] : content.strings)
        {
            // A text's value length counts UTF-16 units with the terminator, so "1.0" is stored as
            // 4.
            const std::u16string text = ToUtf16(value);
            // An empty text has no value at all, as the resource compiler writes it.
            NodeWriter entry(out, name, static_cast<std::uint16_t>(text.empty() ? 0 : text.size() + 1), 1);
            if (!text.empty())
            {
                for (char16_t unit : text)
                    Append16(out, static_cast<std::uint16_t>(unit));
                Append16(out, 0);
            }
            // Finishing before the padding keeps the padding out of the entry's length, while the
            // table, finished later, includes it.
            entry.Finish();
            Align4(out);
        }
        table.Finish();
        stringFileInfo.Finish();
        Align4(out);
    }
    {
        NodeWriter varFileInfo(out, "VarFileInfo", 0, 1);
        // The value is binary, so its length is in bytes: two for the language and two for the
        // code page.
        NodeWriter translation(out, "Translation", 4, 0);
        Append16(out, content.language);
        Append16(out, content.codePage);
        translation.Finish();
        varFileInfo.Finish();
    }
    // Comes last, so that the root's length covers the whole block.
    root.Finish();
    return out;
}

std::optional<FixedFileInfo> QueryFixedFileInfo(const std::vector<std::uint8_t>& block)
{
    const std::optional<Node> root = Root(block);
    // ReadNode has already shown that the value lies inside the block, so with at least 52 bytes
    // of it the reads below stay in range.
    if (!root || root->valueLength < kFixedInfoBytes || Get32(block, root->valueStart) != kFixedSignature)
        return std::nullopt;
    FixedFileInfo info;
    info.fileVersionMS = Get32(block, root->valueStart + 8);
    info.fileVersionLS = Get32(block, root->valueStart + 12);
    info.productVersionMS = Get32(block, root->valueStart + 16);
    info.productVersionLS = Get32(block, root->valueStart + 20);
    return info;
}

std::optional<std::string> QueryStringValue(const std::vector<std::uint8_t>& block, std::string_view path)
{
    std::optional<Node> node = Root(block);
    if (!node)
        return std::nullopt;
    std::size_t at = 0;
    while (at < path.size())
    {
        // Skips leading and repeated backslashes, so a path of backslashes alone stays at the
        // root.
        while (at < path.size() && path[at] == '\\')
            ++at;
        if (at >= path.size())
            break;
        const std::size_t next = path.find('\\', at);
        const std::string_view key =
            path.substr(at, next == std::string_view::npos ? path.size() - at : next - at);
        // Each part of the path goes one level down: first "StringFileInfo", then the table, then
        // the name of the string.
        node = FindChild(block, *node, key);
        if (!node)
            return std::nullopt;
        at = next == std::string_view::npos ? path.size() : next;
    }
    if (node->type != 1 || node->valueLength == 0)
        return std::nullopt;
    std::u16string text;
    // Stops at the terminator or at the stated length, whichever comes first, so a value without a
    // terminator is still read within its node.
    for (std::size_t i = 0; i < node->valueLength; ++i)
    {
        const std::uint16_t unit = Get16(block, node->valueStart + 2 * i);
        if (unit == 0)
            break;
        text.push_back(static_cast<char16_t>(unit));
    }
    return ToUtf8(text);
}

} // namespace tesmira::platform
