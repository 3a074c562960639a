// Feeds arbitrary bytes, taken as the start of a file, to the MP3 input check's rules: the length of
// a leading ID3v2 tag, then the search for the stream's first frame behind it, as IsMp3Stream reads
// them. Besides the sanitizers' findings, the harness stops when a frame is reported where no frame
// header is, or beyond the search window, or when knowing that the bytes reach the file's end
// loses a frame found without knowing it.

#include "conversion/Mp3FrameSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace tesmira::conversion;

void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "mp3_frame_search_fuzzer: %s\n", what);
        std::abort();
    }
}

void CheckFound(const std::vector<std::uint8_t>& stream, const std::optional<std::size_t>& found)
{
    if (!found)
        return;
    Require(*found <= kMp3FrameSearchBytes, "a frame found beyond the search window");
    Require(*found + 4 <= stream.size(), "a frame found whose header does not fit");
    Require(IsMp3FrameHeader(&stream[*found]), "a frame found where no frame header is");
    Require(*found == 0 || Mp3FrameBytes(&stream[*found]) > 0,
            "a frame confirmed by frames of unknown length");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint64_t tag = Id3v2TagBytes(data, size);
    Require(tag == 0 || (tag >= 10 && tag <= 10 + 0x0FFFFFFFu + 10), "an ID3v2 tag of impossible length");
    if (size == 0)
        return 0;
    if (tag >= size)
        return 0; // the check reads nothing behind a tag that runs past the end

    // The stream as the check reads it: behind the tag, at most the search window of it.
    const std::size_t start = static_cast<std::size_t>(tag);
    const std::size_t length = std::min(size - start, kMp3SearchWindowBytes);
    const std::vector<std::uint8_t> stream(data + start, data + start + length);
    const bool toEnd = start + length == size;

    const std::optional<std::size_t> found = FindMp3Frame(stream, toEnd);
    CheckFound(stream, found);
    if (stream.size() >= 4 && IsMp3FrameHeader(stream.data()))
        Require(found == std::optional<std::size_t>(0),
                "a stream starting with a frame header was not found at 0");

    // Knowing the file ends right after the bytes only adds ways to confirm a frame.
    if (!toEnd)
        return 0;
    const std::optional<std::size_t> notKnowingTheEnd = FindMp3Frame(stream, false);
    CheckFound(stream, notKnowingTheEnd);
    if (notKnowingTheEnd)
        Require(found && *found <= *notKnowingTheEnd, "knowing where the file ends lost a frame");
    return 0;
}
