/*
 * Opens a command's WAV file and then judges its sample data, with both steps reporting to the
 * caller's stream.
 */
#include "cli/InputWave.h"

namespace tesmira::cli
{

bool OpenInputWave(audio::CWaveFileReader& reader, const std::string& path, const std::string& prefix,
                   std::ostream& err)
{
    if (reader.Open(path))
        return true;
    err << prefix << reader.DescribeOpenError(path) << '\n';
    return false;
}

bool CheckInputWaveData(const audio::CWaveFileReader& reader, const std::string& path,
                        const std::string& prefix, std::ostream& err)
{
    // A block align of 0 counts as 1; otherwise an empty file would pass the size test below. With
    // 4-byte frames, 3 bytes are unusable and 4 are enough.
    const std::uint32_t frameBytes = reader.BlockAlign() != 0 ? reader.BlockAlign() : 1u;
    const bool usable = reader.DataSize() >= frameBytes;
    if (reader.IsTruncated())
    {
        err << prefix << path << " is truncated: its header says " << reader.HeaderDataSize()
            << " bytes of sample data, the file holds ";
        if (usable)
            err << reader.DataSize() << " bytes in whole frames\n";
        else
            err << "no whole frame\n";
    }
    else if (!usable)
    {
        // Reached only without truncation, so a file gets at most one message.
        err << prefix << path << " holds no sample data\n";
    }
    return usable;
}

} // namespace tesmira::cli
