#pragma once
// The arithmetic of the main window's sliders and of the elapsed-time text, kept apart from the
// widgets so it can be checked with tables.

#include <cstdint>
#include <string>

namespace tesmira::ui
{

// The time text of a position-slider value p at a sample rate, the slider counting units of
// `unitFrames` frames (more than one only for a file of more frames than an int holds):
// t = p * unitFrames / rate.
std::string PositionTimeText(int position, std::uint32_t sampleRate, std::uint64_t unitFrames = 1);

// A volume slider position (0..100) as a mixer level: floor(p * 65535 / 100 + 0.5).
std::uint32_t VolumeLevelFromPosition(int position);
// A mixer level (0..65535) as a volume slider position: floor(v * 100 / 65535 + 0.5).
int VolumePositionFromLevel(std::uint32_t level);

// Page size of the position slider: 10, 30, 60 or 300 seconds of frames by the file's length.
int PositionPageSize(std::uint32_t sampleRate, std::uint32_t seconds);

// Samples the view spans for a display-time position: blockSize * position / 2.
int DisplaySpanSamples(int blockSize, int displayTime);

// The display-time slider's tip: "%d ms" below two seconds, else "%d Seconds".
std::string DisplayTimeTipText(int blockSize, int displayTime, std::uint32_t sampleRate);

} // namespace tesmira::ui
