// Feeds arbitrary bytes to CWaveFileReader as a file. The bytes live in an in-memory file (memfd)
// that the reader opens by its /proc path, so no disk is touched. Besides the sanitizers' findings,
// the harness stops on any read that hands out more than the data chunk holds or than the file has.

#include "audio/CWaveFileReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

int MemoryFile()
{
    static const int fd = memfd_create("wav-fuzz", MFD_CLOEXEC);
    return fd;
}

void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "wave_file_reader_fuzzer: %s\n", what);
        std::abort();
    }
}

// Reads from the current position to the end in pieces of `piece` bytes; returns the total.
std::uint64_t ReadToEnd(tesmira::audio::CWaveFileReader& reader, std::uint32_t piece, std::uint64_t fileBytes)
{
    std::vector<std::uint8_t> buffer(piece);
    const std::uint64_t start = reader.Position();
    std::uint64_t total = 0;
    while (const std::uint32_t got = reader.Read(buffer.data(), piece))
    {
        Require(got <= piece, "read more than asked");
        total += got;
        Require(reader.Position() == start + total, "position does not follow the reads");
        Require(total <= fileBytes, "read more bytes than the file has");
    }
    // The data size is what the file holds (whole frames of a truncated file): every piece size
    // hands out exactly that much.
    Require(start >= reader.DataSize() ? total == 0 : total == reader.DataSize() - start,
            "read other than the data the reader promised");
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return 0;
    for (std::size_t done = 0; done < size;)
    {
        const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (wrote <= 0)
            return 0;
        done += static_cast<std::size_t>(wrote);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    tesmira::audio::CWaveFileReader reader;
    if (!reader.Open(path))
    {
        Require(!reader.IsOpen() && reader.DataSize() == 0, "a failed open left state behind");
        return 0;
    }
    Require(reader.ExtraFormatBytes().size() == reader.Format().cbSize,
            "extra size and extra bytes disagree");
    Require(reader.Position() == 0, "open did not start at data offset 0");

    // Whole data in small and large pieces, then from a few offsets derived from the input.
    ReadToEnd(reader, 7, size);
    Require(reader.SeekData(0) || reader.DataSize() == 0, "seek to 0 failed on a file with data");
    ReadToEnd(reader, 8192, size);
    const std::uint64_t dataSize = reader.DataSize();
    const std::uint64_t offsets[] = {
        dataSize / 2, dataSize, dataSize + 1u,
        size >= 4 ? static_cast<std::uint64_t>(data[size - 1] | (data[size - 2] << 8)) : 1u};
    for (const std::uint64_t offset : offsets)
    {
        if (reader.SeekData(offset))
        {
            Require(reader.Position() == offset, "seek did not set the position");
            ReadToEnd(reader, 1024, size);
        }
    }
    reader.Close();
    Require(!reader.IsOpen(), "close left the file open");
    return 0;
}
