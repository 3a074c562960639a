/*
 * Decides by content how a file gets played. ExaminePlayableFile reads the first bytes and has
 * them classified, ExamineByKind picks the route from that kind, and the result carries either an
 * open decoder, a refusal text or just the route. NeedsConversion runs the same examination and
 * keeps nothing but the answer.
 */
#include "PlayableFile.h"

#include "Mp3Converter.h"
#include "WavPlayback.h"
#include "platform/files/RegularFile.h"

#include <array>
#include <unistd.h>

namespace tesmira::conversion
{
namespace
{
PlayableFile Refused(std::string refusal)
{
    // The route stays at its default, CannotPlay.
    PlayableFile file;
    file.refusal = std::move(refusal);
    return file;
}

PlayableFile ExamineWav(const std::string& path)
{
    WavPlayback wav = ExamineWavForPlayback(path);
    PlayableFile file;
    switch (wav.route)
    {
    case WavRoute::AsStored:
        file.route = PlayRoute::AsStored;
        break;
    case WavRoute::Decode:
        file.route = PlayRoute::Decode;
        // The decoder is handed on already open, so the caller need not open the file again.
        file.decoder = std::move(wav.decoder);
        break;
    case WavRoute::CannotPlay:
    case WavRoute::NotWav:
        file.refusal = std::move(wav.refusal);
        break;
    }
    return file;
}

PlayableFile ExamineByKind(const std::string& path, SoundFileKind kind)
{
    // Kinds known to be unplayable are refused by name before the frame search or the decoder
    // looks at the file.
    if (const std::string unplayable = UnplayableKindText(kind); !unplayable.empty())
        return Refused(path + " is " + unplayable + ", which this program cannot play");
    if (kind == SoundFileKind::RiffWave)
        return ExamineWav(path);
    // An MP3 is looked for by its frames only where no other kind's mark is: the frame search could
    // find a look-alike in the compressed bytes of a FLAC or Ogg file.
    if (kind == SoundFileKind::Other && Mp3Converter::IsMp3Stream(path))
    {
        PlayableFile file;
        file.route = PlayRoute::Mp3;
        return file;
    }
    // Reached for FLAC and Ogg, and for unknown content without an MP3 frame, where the decoder
    // has the last word.
    auto decoder = std::make_unique<WavDecoder>();
    if (decoder->Open(path))
    {
        PlayableFile file;
        file.route = PlayRoute::Decode;
        file.decoder = std::move(decoder);
        return file;
    }
    if (kind == SoundFileKind::Flac)
        return Refused(path + " is a FLAC file that cannot be decoded: " + decoder->Error());
    if (kind == SoundFileKind::Ogg)
        return Refused(path + " is an Ogg file that cannot be decoded: " + decoder->Error());
    return Refused(path + " is not a sound file this program can play");
}
} // namespace

PlayableFile ExaminePlayableFile(const std::string& path)
{
    std::array<std::uint8_t, 16> head{};
    std::size_t got = 0;
    {
        platform::ReadableFile file = platform::OpenRegularFileForReading(path);
        if (!file.IsOpen())
            return Refused(platform::DescribeUnreadableFile(path, file));
        // One read may return less than was asked for. A file shorter than 16 bytes ends the loop
        // early, and `got` tells the classifier how many bytes count.
        while (got < head.size())
        {
            const ssize_t n = ::read(file.Fd(), head.data() + got, head.size() - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
    }
    const SoundFileKind kind = KindOfContent(head.data(), got);
    PlayableFile file = ExamineByKind(path, kind);
    // Set here for every route, refusals included, because the helpers above leave it at Other.
    file.kind = kind;
    return file;
}

bool NeedsConversion(const std::string& path)
{
    // A decoder opened by the examination is dropped with the temporary result. False covers
    // refused files too, so it does not mean that the file plays.
    const PlayRoute route = ExaminePlayableFile(path).route;
    return route == PlayRoute::Decode || route == PlayRoute::Mp3;
}

} // namespace tesmira::conversion
