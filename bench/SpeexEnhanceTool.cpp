// The comparison program of the whole-process benchmark (EnhanceWholeProcess.cpp): the job of
// `tesmira enhance --agc` done with speexdsp's preprocessor. Reads a 16-bit mono PCM WAV file,
// runs denoise + AGC on 160-sample frames, writes the result as a WAV file (a samples tail shorter
// than a frame is written back as it came).
//
//   speex_enhance_tool IN.wav OUT.wav
//
// Like the tool it is compared with, it reads only a regular file, writes through a temporary that
// it creates exclusively beside OUT, hands the data to the disk (fdatasync) and renames it onto OUT
// only when everything succeeded.

#include <speex/speex_preprocess.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Samples pass from read to speexdsp to write without a byte swap, so the host must use the file's
// byte order.
static_assert(std::endian::native == std::endian::little, "WAV samples are read in place");

// This is also the frame size given to speex_preprocess_state_init, so each speex_preprocess_run
// call reads and rewrites exactly this many samples.
constexpr int kFrame = 160;
// 400 frames per read and write: big enough that system calls cost nothing next to the work.
constexpr std::size_t kChunkBytes = 400 * kFrame * sizeof(std::int16_t);
// 12 bytes of RIFF/WAVE, 24 of format chunk (8 + 16) and 8 of data chunk header, as MakeHeader
// lays them out.
constexpr std::uint32_t kHeaderBytes = 44;

std::uint32_t Get32(const unsigned char* p)
{
    // Each byte is widened before its shift; as a plain int, p[3] << 24 would overflow from 0x80
    // up. The bytes 80 3E 00 00 give 0x3E80, a rate of 16000.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Reads exactly `bytes` unless the file ends first; returns what it got, or -1 on an error.
long ReadFully(int fd, void* buffer, std::size_t bytes)
{
    std::size_t done = 0;
    while (done < bytes)
    {
        const ssize_t got = ::read(fd, static_cast<char*>(buffer) + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // End of file is not an error here: the short count goes back, and callers that need a
        // full structure compare it with the size they asked for.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

bool WriteFully(int fd, const void* buffer, std::size_t bytes)
{
    std::size_t done = 0;
    while (done < bytes)
    {
        const ssize_t put = ::write(fd, static_cast<const char*>(buffer) + done, bytes - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too, otherwise the loop could spin without progress.
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

struct WaveInput
{
    int fd = -1;
    std::uint32_t rate = 0;
    // The size the data chunk header claims; the file may hold less, which main finds out while
    // reading.
    std::uint32_t dataBytes = 0;
};

// Opens IN (a regular file only), checks that it is 16-bit mono PCM and leaves the descriptor at the
// first sample.
bool OpenInput(const char* path, WaveInput& in)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. The flag is cleared
    // once the descriptor is known to be a regular file.
    in.fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in.fd < 0)
    {
        std::fprintf(stderr, "speex_enhance_tool: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fprintf(stderr, "speex_enhance_tool: %s is not a regular file\n", path);
        return false;
    }
    ::fcntl(in.fd, F_SETFL, 0);
    unsigned char riff[12];
    if (ReadFully(in.fd, riff, sizeof riff) != static_cast<long>(sizeof riff) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    {
        std::fprintf(stderr, "speex_enhance_tool: %s is not a RIFF WAVE file\n", path);
        return false;
    }
    bool haveFormat = false;
    // Leaves only by return. Seeking past the end of a file succeeds, so a chunk size that runs
    // beyond it shows up as a short header read on the next pass.
    for (;;)
    {
        unsigned char chunk[8];
        if (ReadFully(in.fd, chunk, sizeof chunk) != static_cast<long>(sizeof chunk))
        {
            std::fprintf(stderr, "speex_enhance_tool: %s has no data chunk\n", path);
            return false;
        }
        const std::uint32_t size = Get32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0)
        {
            // The rate comes from the format chunk and the samples are not revisited, so the
            // format has to come first.
            if (!haveFormat)
            {
                std::fprintf(stderr, "speex_enhance_tool: %s has no format before its data\n", path);
                return false;
            }
            in.dataBytes = size;
            return true;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            unsigned char format[16];
            if (size < sizeof format ||
                ReadFully(in.fd, format, sizeof format) != static_cast<long>(sizeof format))
            {
                std::fprintf(stderr, "speex_enhance_tool: %s has a short format chunk\n", path);
                return false;
            }
            // Offsets 0, 2 and 14 are the format tag (1 is PCM), the channel count and the bits
            // per sample. An extensible format tag is refused even if its samples are 16-bit PCM.
            if (Get16(format) != 1 || Get16(format + 2) != 1 || Get16(format + 14) != 16)
            {
                std::fprintf(stderr, "speex_enhance_tool: %s is not 16-bit mono PCM\n", path);
                return false;
            }
            in.rate = Get32(format + 4);
            haveFormat = true;
            // Skips what is left of a longer format chunk, plus the pad byte RIFF puts after an
            // odd size: size 18 skips 2 bytes, size 16 none.
            if (::lseek(in.fd, static_cast<off_t>(size - sizeof format + (size & 1u)), SEEK_CUR) < 0)
                return false;
        }
        else if (::lseek(in.fd, static_cast<off_t>(size + (size & 1u)), SEEK_CUR) < 0)
        {
            return false;
        }
    }
}

void MakeHeader(unsigned char* header, std::uint32_t rate, std::uint32_t dataBytes)
{
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 32000 data bytes give 32036.
    Put32(header + 4, kHeaderBytes - 8 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, 1);
    Put32(header + 24, rate);
    Put32(header + 28, rate * 2);
    Put16(header + 32, 2);
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, dataBytes);
}

// Owns the output descriptor and the partial file. Unless Commit succeeded, the destructor removes
// the file, so main can return early at any point without cleaning up.
class Temporary
{
public:
    explicit Temporary(const std::string& target)
        : m_target(target), m_path(target + ".partial-" + std::to_string(::getpid()))
    {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_path.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    bool Commit()
    {
        // The sync comes before the rename so that the target's name does not come to stand for
        // data still unwritten. The close runs even when the sync failed, and m_fd becomes -1 so
        // the destructor does not close it again.
        const bool synced = ::fdatasync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        m_committed = synced && closed && ::rename(m_path.c_str(), m_target.c_str()) == 0;
        return m_committed;
    }

private:
    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    bool m_committed = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: speex_enhance_tool IN.wav OUT.wav\n");
        return 2;
    }
    WaveInput in;
    if (!OpenInput(argv[1], in))
        return 1;
    // Created only after the input passed its checks, so a refused input leaves no partial file.
    Temporary out(argv[2]);
    if (out.Fd() < 0)
    {
        std::fprintf(stderr, "speex_enhance_tool: cannot create %s: %s\n", out.Path().c_str(),
                     std::strerror(errno));
        return 1;
    }

    unsigned char header[kHeaderBytes];
    // Provisional: it trusts the claimed data size and is rewritten below if the file turns out
    // shorter.
    MakeHeader(header, in.rate, in.dataBytes);
    if (!WriteFully(out.Fd(), header, sizeof header))
    {
        std::fprintf(stderr, "speex_enhance_tool: writing %s failed\n", argv[2]);
        return 1;
    }

    SpeexPreprocessState* state = speex_preprocess_state_init(kFrame, static_cast<int>(in.rate));
    int on = 1;
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
    if (speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC, &on) != 0)
        std::fprintf(stderr, "speex_enhance_tool: this speexdsp has no AGC; denoise only\n");

    std::vector<std::int16_t> chunk(kChunkBytes / sizeof(std::int16_t));
    std::uint32_t left = in.dataBytes;
    int status = 0;
    while (left > 0)
    {
        const std::size_t want = left < kChunkBytes ? left : kChunkBytes;
        const long got = ReadFully(in.fd, chunk.data(), want);
        if (got <= 0)
        {
            if (got < 0)
            {
                std::fprintf(stderr, "speex_enhance_tool: reading %s failed\n", argv[1]);
                status = 1;
            }
            break;
        }
        // Rounds down. With 300000 data bytes the reads are 128000, 128000 and 44000; the last
        // holds 137 frames, and its remaining 160 bytes (80 samples) are written unprocessed.
        const std::size_t frames = static_cast<std::size_t>(got) / (kFrame * sizeof(std::int16_t));
        for (std::size_t f = 0; f < frames; ++f)
            speex_preprocess_run(state, chunk.data() + f * kFrame);
        if (!WriteFully(out.Fd(), chunk.data(), static_cast<std::size_t>(got)))
        {
            std::fprintf(stderr, "speex_enhance_tool: writing %s failed\n", argv[2]);
            status = 1;
            break;
        }
        // Cannot wrap, since got is at most want and want at most left.
        left -= static_cast<std::uint32_t>(got);
    }
    speex_preprocess_state_destroy(state);
    ::close(in.fd);
    // If the header claims 300000 bytes and the file holds 200000, left ends at 100000 and the
    // header is rewritten for 200000.
    if (status == 0 && left > 0)
    {
        // A file shorter than its header says: the header is fixed to what was written.
        MakeHeader(header, in.rate, in.dataBytes - left);
        if (::pwrite(out.Fd(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
            status = 1;
    }
    if (status == 0 && !out.Commit())
    {
        std::fprintf(stderr, "speex_enhance_tool: cannot write %s: %s\n", argv[2], std::strerror(errno));
        status = 1;
    }
    return status;
}
