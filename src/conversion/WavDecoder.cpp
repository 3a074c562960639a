/*
 * Decodes a sound file through libsndfile into a PCM or float WAV file. Open reads the source's
 * properties and fixes the output format and frame count; DecodeTo then pulls pieces from the same
 * handle and writes them until the source ends, `cancel` is set or a step fails. The handle's read
 * position moves on with each piece, so a decoder opened once is good for one full decoding. GSM
 * 6.10 sources get a frame limit, which both the percentage and the reads respect.
 */
#include "WavDecoder.h"

#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "audio/PlaybackFormat.h"
#include "platform/files/RegularFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tesmira::conversion
{
namespace
{
// Frames decoded per piece: small enough to notice Cancel at once, large enough to cost nothing.
constexpr sf_count_t kPieceFrames = 4096;
constexpr std::uint16_t kGsm610Tag = 0x0031;

// The output's bits for libsndfile's sub-format: what the source holds, no more.
std::uint16_t OutputBits(int subFormat, bool& isFloat)
{
    // 32 bits can mean integer or float samples, so the flag is needed to tell them apart. Doubles
    // are narrowed to 32-bit float, and whatever is not listed, such as A-law, ADPCM or Vorbis,
    // becomes 16-bit.
    isFloat = false;
    switch (subFormat)
    {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        isFloat = true;
        return 32;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 16;
    }
}
std::string FormatNameOf(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    const int sub = format & SF_FORMAT_SUBMASK;
    switch (major)
    {
    case SF_FORMAT_WAV:
    case SF_FORMAT_RF64:
        return "WAV";
    case SF_FORMAT_FLAC:
        return "FLAC";
    case SF_FORMAT_OGG:
        // Ogg is only a container, so the sub-format has to name the codec inside it.
        if (sub == SF_FORMAT_OPUS)
            return "Opus";
        if (sub == SF_FORMAT_FLAC)
            return "FLAC in Ogg";
        return "Ogg Vorbis";
    case SF_FORMAT_MPEG:
        return "MP3";
    default:
        break;
    }
    // For other containers libsndfile's own table supplies the name. The query needs no open file,
    // hence the null handle.
    SF_FORMAT_INFO info{};
    info.format = major;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr)
        return info.name;
    return "unknown";
}

// The frames of the whole blocks of a GSM 6.10 WAV file; -1 for any other file.
std::int64_t WholeGsmBlockFrames(const std::string& path)
{
    audio::CWaveFileReader reader;
    if (!reader.Open(path) || audio::EffectiveFormatTag(reader) != kGsm610Tag || reader.BlockAlign() == 0)
        return -1;
    // The extra format bytes hold the samples per block (320 for the 65-byte blocks of WAV49).
    const auto& extra = reader.ExtraFormatBytes();
    // The two bytes are a little-endian number: 0x40 0x01 gives 320.
    const std::uint32_t perBlock =
        extra.size() >= 2 ? static_cast<std::uint32_t>(extra[0] | (extra[1] << 8)) : 320u;
    // The division comes first and drops a partial block: 660 bytes of 65-byte blocks are 10 whole
    // blocks, 3200 frames, and the last 10 bytes do not count. A stored value of 0 falls back to
    // 320, so a bad header does not make the file look empty.
    return static_cast<std::int64_t>(reader.DataSize() / reader.BlockAlign() *
                                     (perBlock != 0 ? perBlock : 320u));
}

std::string WriteFailure(const audio::CWaveFileWriter& writer)
{
    switch (writer.LastError())
    {
    case audio::WaveWriteError::DiskFull:
        return "cannot write the decoded file: the disk is full";
    case audio::WaveWriteError::FileTooLarge:
        return "the decoded file would pass the 4 GiB a WAV file can hold";
    default:
        // EIO stands in when no errno was recorded, as strerror(0) would describe a failure as
        // success.
        return std::string("cannot write the decoded file: ") +
               std::strerror(writer.LastErrno() != 0 ? writer.LastErrno() : EIO);
    }
}
} // namespace

// Owns the libsndfile handle, so every early return in Open closes it. Being defined here, it
// keeps sndfile.h out of the header.
struct WavDecoder::Source
{
    SNDFILE* file = nullptr;
    SF_INFO info{};
    ~Source()
    {
        if (file != nullptr)
            sf_close(file);
    }
};

// Defaulted here, where Source is complete; unique_ptr could not delete the incomplete type the
// header declares.
WavDecoder::WavDecoder() = default;
WavDecoder::~WavDecoder() = default;

// m_pSource is cleared at the start and set only at the very end, so after a failed Open DecodeTo
// reports that no file is open instead of decoding an earlier one.
bool WavDecoder::Open(const std::string& path)
{
    m_pSource.reset();
    m_error.clear();
    m_nFrameLimit = -1;
    platform::ReadableFile file = platform::OpenRegularFileForReading(path);
    if (!file.IsOpen())
    {
        m_error = platform::DescribeUnreadableFile(path, file);
        return false;
    }
    auto source = std::make_unique<Source>();
    // libsndfile takes over the descriptor and closes it with the file.
    source->file = sf_open_fd(file.Release(), SFM_READ, &source->info, SF_TRUE);
    if (source->file == nullptr)
    {
        // There is no handle to ask after a failed open; a null one makes libsndfile give the
        // error of the last open.
        m_error = sf_strerror(nullptr);
        return false;
    }
    // The WAV format stores the channel count in 16 bits, so a larger one would be cut by the cast
    // below.
    if (source->info.channels <= 0 || source->info.channels > 0xFFFF || source->info.samplerate <= 0)
    {
        m_error = "it has no channels or no sample rate";
        return false;
    }
    bool isFloat = false;
    const std::uint16_t bits = OutputBits(source->info.format & SF_FORMAT_SUBMASK, isFloat);
    m_outputFormat = audio::PcmFormat(static_cast<std::uint16_t>(source->info.channels),
                                      static_cast<std::uint32_t>(source->info.samplerate), bits);
    if (isFloat)
        m_outputFormat.wFormatTag = audio::kWaveFormatIeeeFloat;
    m_nFrames = source->info.frames;
    // GSM 6.10 comes in whole blocks: libsndfile decodes a last block the file holds only a piece of
    // as if it were whole, and that block is noise. The frames of the whole blocks are all there is.
    m_nFrameLimit = WholeGsmBlockFrames(path);
    // The limit can only lower the count, and -1 means there is none.
    if (m_nFrameLimit >= 0 && m_nFrameLimit < m_nFrames)
        m_nFrames = m_nFrameLimit;
    m_sourceFormatName = FormatNameOf(source->info.format);
    m_pSource = std::move(source);
    return true;
}

// May run on a worker thread: it uses the members without a lock, so the owner must leave the
// decoder alone until it returns. Failures put their reason in m_error.
WavDecoder::Outcome WavDecoder::DecodeTo(const std::string& outputPath, const std::atomic<bool>& cancel,
                                         const std::function<void(int percent)>& progress)
{
    if (m_pSource == nullptr)
    {
        m_error = "no file is open for decoding";
        return Outcome::Failed;
    }
    audio::CWaveFileWriter writer;
    if (!writer.Create(outputPath, m_outputFormat))
    {
        m_error = std::string("cannot create the decoded file: ") +
                  std::strerror(writer.LastErrno() != 0 ? writer.LastErrno() : EIO);
        return Outcome::Failed;
    }
    SNDFILE* file = m_pSource->file;
    const auto channels = static_cast<std::size_t>(m_pSource->info.channels);
    const std::uint16_t bits = m_outputFormat.wBitsPerSample;
    const bool isFloat = m_outputFormat.wFormatTag == audio::kWaveFormatIeeeFloat;
    const std::size_t samplesPerPiece = static_cast<std::size_t>(kPieceFrames) * channels;
    // Only the buffer for the chosen sample type gets any size. 24-bit output needs two:
    // libsndfile fills `ints`, and `packed` takes the three bytes per sample that are written.
    std::vector<std::int16_t> shorts(bits == 16 ? samplesPerPiece : 0);
    std::vector<std::int32_t> ints(bits != 16 && !isFloat ? samplesPerPiece : 0);
    std::vector<float> floats(isFloat ? samplesPerPiece : 0);
    std::vector<std::uint8_t> packed(bits == 24 ? samplesPerPiece * 3 : 0);

    std::int64_t done = 0;
    int lastPercent = -1;
    for (;;)
    {
        if (cancel.load())
        {
            writer.Abandon();
            return Outcome::Cancelled;
        }
        // Never past the frames the file holds, where libsndfile would decode more.
        const sf_count_t piece =
            m_nFrameLimit >= 0
                ? std::min<sf_count_t>(kPieceFrames, std::max<std::int64_t>(m_nFrameLimit - done, 0))
                : kPieceFrames;
        sf_count_t got = 0;
        const void* bytes = nullptr;
        std::size_t byteCount = 0;
        if (isFloat)
        {
            got = sf_readf_float(file, floats.data(), piece);
            bytes = floats.data();
            byteCount = static_cast<std::size_t>(got) * channels * sizeof(float);
        }
        else if (bits == 16)
        {
            got = sf_readf_short(file, shorts.data(), piece);
            bytes = shorts.data();
            byteCount = static_cast<std::size_t>(got) * channels * sizeof(std::int16_t);
        }
        else
        {
            got = sf_readf_int(file, ints.data(), piece);
            bytes = ints.data();
            byteCount = static_cast<std::size_t>(got) * channels * sizeof(std::int32_t);
            if (bits == 24)
            {
                // libsndfile hands out 24-bit samples in the top three bytes of an int.
                const std::size_t count = static_cast<std::size_t>(got) * channels;
                for (std::size_t i = 0; i < count; ++i)
                {
                    // WAV samples are little-endian, so the lowest used byte goes first:
                    // 0x12345600 is stored as 56 34 12. The unsigned type keeps the shifts free of
                    // the sign.
                    const auto value = static_cast<std::uint32_t>(ints[i]);
                    packed[3 * i] = static_cast<std::uint8_t>(value >> 8);
                    packed[3 * i + 1] = static_cast<std::uint8_t>(value >> 16);
                    packed[3 * i + 2] = static_cast<std::uint8_t>(value >> 24);
                }
                bytes = packed.data();
                byteCount = count * 3;
            }
        }
        // The error state is checked along with the count, because a read that fails may return
        // few or no frames and would otherwise pass for the end of the file.
        if (got < 0 || sf_error(file) != SF_ERR_NO_ERROR)
        {
            m_error = std::string("decoding failed: ") + sf_strerror(file);
            writer.Abandon();
            return Outcome::Failed;
        }
        if (got == 0)
            break;
        if (writer.Write(bytes, byteCount) < 0)
        {
            m_error = WriteFailure(writer);
            writer.Abandon();
            return Outcome::Failed;
        }
        done += got;
        if (m_nFrames > 0 && progress)
        {
            // Of 10000 frames, the first piece gives 40 and the second 81. The cap at 100 covers a
            // source that yields more frames than it announced.
            const int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / m_nFrames));
            if (percent != lastPercent)
            {
                lastPercent = percent;
                progress(percent);
            }
        }
    }
    // Closing can still fail after every write succeeded, so Decoded is reported only once it has
    // worked.
    if (!writer.Close())
    {
        m_error = WriteFailure(writer);
        return Outcome::Failed;
    }
    return Outcome::Decoded;
}

} // namespace tesmira::conversion
