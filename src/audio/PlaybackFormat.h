#pragma once
// How a WAV file's samples are played: the format the playback device is opened in, the kind of
// sample the file holds, and the frames that positions (the slider, the elapsed time) count.

#include "audio/CWaveFileReader.h"
#include "audio/PcmFormat.h"

#include <cstdint>

namespace tesmira::audio
{

enum class SampleKind
{
    Unsigned8,
    Signed16,
    Signed24, // three little-endian bytes
    Signed32,
    Float32,
    Other, // a width no device takes
};

// The format tag that says how the samples are stored: an extensible file's sub-format (the first two
// bytes of its GUID), else the tag itself.
std::uint16_t EffectiveFormatTag(const CWaveFileReader& reader);

// Whether the file's samples go to the device as they are stored: integer PCM of 8, 16, 24 or 32
// bits, or 32-bit IEEE float. Anything else (A-law, ADPCM, GSM, 64-bit float, an unknown tag) must be
// decoded first; played as it is stored it would be noise.
[[nodiscard]] bool PlaysAsStored(const CWaveFileReader& reader);

// The kind of sample an open file holds, by its bits per sample; 32-bit samples are floats when the
// format tag is 3 or the format is extensible with the IEEE float sub-format. Meant for files that
// play as they are stored (PlaysAsStored).
SampleKind SampleKindOf(const CWaveFileReader& reader);

// The PCM format record the device plays the file in: the file's channels, rate and bits, with
// format tag 3 for float samples and 1 for every other file, whatever tag it declares.
PcmFormat PlaybackDeviceFormat(const CWaveFileReader& reader);

// Bytes of one position frame: one sample of every channel, in whole bytes, so that the slider and
// the time follow the file's real frames whatever its sample width (8-bit samples are one byte).
std::uint32_t PositionFrameBytes(std::uint16_t channels, std::uint16_t bitsPerSample);
// The open file's data in position frames (0 without channels).
std::uint64_t PositionFrameCount(const CWaveFileReader& reader);

// Positions go between the window and the playback thread as the slider's value, an int: a file of
// more frames than an int holds is counted in units of several frames, as few as make it fit.
std::uint64_t PositionUnitFrames(std::uint64_t frames);
// The slider's range for a file of `frames` frames: its frames in position units.
int PositionUnits(std::uint64_t frames);

// The largest number of bytes up to `blockSize` that holds whole frames of `frameBytes`: a device
// plays whole frames only, so a block that ended inside a frame would shift every later one.
int WholeFrameBytes(int blockSize, std::uint32_t frameBytes);

} // namespace tesmira::audio
