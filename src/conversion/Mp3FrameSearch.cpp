/*
 * Finds where an MPEG audio stream starts in bytes already read and estimates how much sound it
 * holds. The caller skips the length given by Id3v2TagBytes, hands the bytes behind it to
 * FindMp3Frame, then passes the bytes from the found frame on to EstimateMp3. The search and the
 * estimate both rest on IsMp3FrameHeader and Mp3FrameBytes, which take a bare pointer and check no
 * length, so four readable bytes must be ensured before they are called. No state is kept between
 * calls.
 */
#include "Mp3FrameSearch.h"

#include <algorithm>

namespace tesmira::conversion
{
namespace
{
// Version, layer and sample rate: what every frame of one stream shares.
bool SameStream(const std::uint8_t* a, const std::uint8_t* b)
{
    // The masks leave out the protection bit, bit rate and padding, which may change from frame to
    // frame: FF FB 90 and FF FB 92 count as one stream.
    return (a[1] & 0x1E) == (b[1] & 0x1E) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

// True when the frame header at `at` is followed in step by kMp3ConfirmingFrames more frames of the
// same stream, or by fewer and then the end of the file or its ID3v1 tag.
bool FramesFollow(const std::vector<std::uint8_t>& bytes, std::size_t at, bool toEnd)
{
    std::size_t frame = at;
    for (int confirmed = 0; confirmed < kMp3ConfirmingFrames; ++confirmed)
    {
        const std::size_t length = Mp3FrameBytes(&bytes[frame]);
        // A free-format frame has no known length, so there is nowhere to step to and it cannot be
        // confirmed here.
        if (length == 0)
            return false;
        const std::size_t next = frame + length;
        const bool ended =
            toEnd && (next == bytes.size() ||
                      (next + 128 == bytes.size() &&
                       std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(next),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(next) + 3, "TAG")));
        // At least one follower is needed even at the end of the file; a lone look-alike whose
        // length happens to end there is refused.
        if (ended)
            return confirmed > 0;
        // Tested after the end-of-file case, since at the very end no four bytes are left to read.
        // The bounds test comes first because the two calls behind it read through the pointer.
        if (next + 4 > bytes.size() || !IsMp3FrameHeader(&bytes[next]) ||
            !SameStream(&bytes[at], &bytes[next]))
            return false;
        frame = next;
    }
    return true;
}
} // namespace

std::uint64_t Id3v2TagBytes(const std::uint8_t* head, std::size_t size)
{
    if (size < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;
    // The top bit of each size byte is dropped: 00 00 02 01 gives 2 * 128 + 1 = 257, so the tag
    // takes 267 bytes, or 277 with a footer.
    return 10 +
           ((std::uint64_t{head[6] & 0x7Fu} << 21) | (std::uint64_t{head[7] & 0x7Fu} << 14) |
            (std::uint64_t{head[8] & 0x7Fu} << 7) | std::uint64_t{head[9] & 0x7Fu}) +
           ((head[5] & 0x10) != 0 ? 10 : 0);
}

bool IsMp3FrameHeader(const std::uint8_t* b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    const int version = (b[1] >> 3) & 0x03;
    const int layer = (b[1] >> 1) & 0x03;
    const int bitrate = (b[2] >> 4) & 0x0F;
    const int rate = (b[2] >> 2) & 0x03;
    // Refusing these reserved values also keeps the table lookups in Mp3FrameBytes and EstimateMp3
    // in range. Bit rate index 0 (free format) passes.
    return version != 1 && layer != 0 && bitrate != 0x0F && rate != 0x03;
}

std::size_t Mp3FrameBytes(const std::uint8_t* b)
{
    if (!IsMp3FrameHeader(b))
        return 0;
    static constexpr int kBitrates[2][3][15] = {
        // MPEG-1: layer I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG-2 and 2.5: layer I, II, III
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const int version = (b[1] >> 3) & 0x03; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    // The layer field counts backwards: 3 is layer I, 1 is layer III.
    const int layer = 4 - ((b[1] >> 1) & 0x03);
    const int kbits = kBitrates[version == 3 ? 0 : 1][layer - 1][(b[2] >> 4) & 0x0F];
    const int rate = kRates[(b[2] >> 2) & 0x03] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int padding = (b[2] >> 1) & 0x01;
    if (kbits == 0)
        return 0;
    if (layer == 1)
        return static_cast<std::size_t>((12 * kbits * 1000 / rate + padding) * 4);
    const int perSlot = layer == 3 && version != 3 ? 72 : 144;
    // FF FB 90 is MPEG-1 layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 gives 417
    // bytes, 418 when padded.
    return static_cast<std::size_t>(perSlot * kbits * 1000 / rate + padding);
}

std::optional<std::size_t> FindMp3Frame(const std::vector<std::uint8_t>& bytes, bool toEnd)
{
    // Also keeps the subtraction of 4 below from wrapping around.
    if (bytes.size() < 4)
        return std::nullopt;
    // An encoder writes a frame header right at the start of the stream.
    if (IsMp3FrameHeader(bytes.data()))
        return 0;
    const std::size_t last = std::min(kMp3FrameSearchBytes, bytes.size() - 4);
    for (std::size_t at = 1; at <= last; ++at)
    {
        // Behind the start a bare header is not enough, unlike at offset 0, where it is accepted
        // without followers.
        if (IsMp3FrameHeader(&bytes[at]) && FramesFollow(bytes, at, toEnd))
            return at;
    }
    return std::nullopt;
}

std::optional<Mp3Estimate> EstimateMp3(const std::vector<std::uint8_t>& frame, std::uint64_t streamBytes)
{
    if (frame.size() < 4 || !IsMp3FrameHeader(frame.data()))
        return std::nullopt;
    const std::uint8_t* b = frame.data();
    static constexpr std::uint32_t kRates[3] = {44100, 48000, 32000};
    const int version = (b[1] >> 3) & 0x03; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((b[1] >> 1) & 0x03);
    const bool mono = ((b[3] >> 6) & 0x03) == 3;
    Mp3Estimate estimate;
    estimate.sampleRate = kRates[(b[2] >> 2) & 0x03] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    estimate.channels = mono ? 1 : 2;
    const std::uint64_t samplesPerFrame = layer == 1 ? 384 : layer == 3 && version != 3 ? 576 : 1152;

    // Reads past the buffer as 0, which the checks below take for a missing count, so a short
    // buffer falls through to the next way of estimating.
    const auto be32 = [&frame](std::size_t at)
    {
        return at + 4 <= frame.size()
                   ? (std::uint32_t{frame[at]} << 24) | (std::uint32_t{frame[at + 1]} << 16) |
                         (std::uint32_t{frame[at + 2]} << 8) | std::uint32_t{frame[at + 3]}
                   : 0u;
    };
    const auto tagAt = [&frame](std::size_t at, const char* tag)
    {
        return at + 4 <= frame.size() &&
               std::equal(tag, tag + 4, frame.begin() + static_cast<std::ptrdiff_t>(at));
    };
    // The Xing/Info header follows the side information, whose length the version and mode give.
    const std::size_t xing = 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    // The low flag bit says that a frame count is present. For MPEG-1 stereo the tag is at 36, the
    // flags at 40 and the count at 44; a count of 1000 gives 1,152,000 sample frames.
    if (layer == 3 && (tagAt(xing, "Xing") || tagAt(xing, "Info")) && (be32(xing + 4) & 1u) != 0 &&
        be32(xing + 8) != 0)
    {
        estimate.frames = std::uint64_t{be32(xing + 8)} * samplesPerFrame;
        estimate.fromFrameCount = true;
        return estimate;
    }
    // This tag sits at offset 36 whatever the version and mode, with its count 14 bytes further
    // on.
    if (tagAt(4 + 32, "VBRI") && be32(4 + 32 + 14) != 0)
    {
        estimate.frames = std::uint64_t{be32(4 + 32 + 14)} * samplesPerFrame;
        estimate.fromFrameCount = true;
        return estimate;
    }
    // Padding slots come and go; without them every frame of a constant bit rate has the same length.
    std::vector<std::uint8_t> unpadded(b, b + 4);
    unpadded[2] &= static_cast<std::uint8_t>(~0x02u);
    const std::size_t frameBytes = Mp3FrameBytes(unpadded.data());
    // A free-format frame leaves the length at 0, with sample rate and channels still set.
    // Dividing first drops a partial last frame: 4,170,100 bytes at 417 each are 10,000 frames.
    if (frameBytes != 0)
        estimate.frames = streamBytes / frameBytes * samplesPerFrame;
    return estimate;
}

} // namespace tesmira::conversion
