#pragma once
// The input check's view of an MP3 file, over bytes already read: how long a leading ID3v2 tag is,
// what an MPEG audio frame header looks like, and where the first frame of the stream is. Pure
// functions of the bytes, so the rules can be tested and fuzzed without files or the converter.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tesmira::conversion
{

// How far behind the start of the stream (after any ID3v2 tag) its first frame is looked for: encoders
// and editors leave padding or junk there, which the converter skips.
inline constexpr std::size_t kMp3FrameSearchBytes = 64 * 1024;
// A frame found behind padding counts only with this many frames following it in step (or the stream
// ending after one of them): random bytes hold a frame-header look-alike every few kilobytes.
inline constexpr int kMp3ConfirmingFrames = 2;
// The longest frame there is (MPEG-1 layer II at 384 kbit/s and 32 kHz, padded).
inline constexpr std::size_t kMp3LongestFrameBytes = 1729;
// How many bytes of the stream FindMp3Frame needs to confirm a frame at the last place searched.
inline constexpr std::size_t kMp3SearchWindowBytes =
    kMp3FrameSearchBytes + (kMp3ConfirmingFrames + 1) * kMp3LongestFrameBytes + 4;

// The bytes a leading ID3v2 tag takes (10 header bytes, a size in 7-bit groups, and 10 bytes of footer
// when its flags say so); 0 when the file's first `size` bytes at `head` start no tag.
std::uint64_t Id3v2TagBytes(const std::uint8_t* head, std::size_t size);

// An MPEG audio frame header at `b` (4 bytes): 11 sync bits, a valid version, layer, bit rate and
// sample rate.
[[nodiscard]] bool IsMp3FrameHeader(const std::uint8_t* b);
// The bytes of the frame a header at `b` starts; 0 for a free-format frame (whose length no header
// tells) and for bytes that are no frame header.
std::size_t Mp3FrameBytes(const std::uint8_t* b);

// Where the stream's first frame starts: at 0 when a frame header is right there, else the first
// header within kMp3FrameSearchBytes followed in step by kMp3ConfirmingFrames more frames of the
// same stream, or by fewer and then the end of the file or its ID3v1 tag. `bytes` holds the stream
// from its start (after any ID3v2 tag), kMp3SearchWindowBytes of it or all there is; `toEnd` tells
// whether they reach the end of the file. Nothing when there is no frame.
std::optional<std::size_t> FindMp3Frame(const std::vector<std::uint8_t>& bytes, bool toEnd);

// What the stream's first frame says of the sound it decodes to, and how long that is estimated to
// be: from the frame count of a Xing/Info or VBRI header where the first frame holds one, else from
// the stream's bytes at the first frame's bit rate (right for a constant bit rate).
struct Mp3Estimate
{
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint64_t frames = 0; // sample frames (one sample of every channel)
    bool fromFrameCount = false;
};
// `frame` holds the stream from its first frame on (as much of it as was read); `streamBytes` is the
// stream's length from that frame to its end (an ID3v1 tag left out). Nothing for no frame header.
std::optional<Mp3Estimate> EstimateMp3(const std::vector<std::uint8_t>& frame, std::uint64_t streamBytes);

} // namespace tesmira::conversion
