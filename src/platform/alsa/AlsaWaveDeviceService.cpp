/*
 * Builds the capture and playback lists from the sound cards and ALSA's name hints, and opens
 * devices from them. A device id is just an index into the list last read, so asking for a count
 * can change what an id means. One mutex guards both lists and the remembered cards; it is
 * released before a PCM is probed or opened, which may take long. Card devices know their card
 * from the listing, while hint PCMs are probed each time their card is asked for.
 */
#include "AlsaWaveDeviceService.h"

#include "platform/DebugOutput.h"
#include "platform/alsa/AlsaDeviceNaming.h"
#include "platform/alsa/AlsaPcmDevice.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace tesmira::platform
{
namespace
{
// alsa-lib's own complaints ("Unknown PCM ...") go to the diagnostic channel, not to the user's terminal.
void QuietAlsaErrors(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    // A longer message is cut to 511 characters and still ends in a zero.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string message =
        std::string("ALSA lib ") + file + ":" + std::to_string(line) + " (" + function + ") " + text;
    if (err != 0)
        message += std::string(": ") + snd_strerror(err);
    OutputDebugText(message + "\n");
}

struct CardPcms
{
    std::vector<AlsaCardPcm> capture;
    std::vector<AlsaCardPcm> playback;
};

// Walks the cards, then the PCM devices of each card, and notes each direction a device offers. A
// card that cannot be opened or queried is skipped, so one bad card does not hide the others.
CardPcms ListCardPcms()
{
    CardPcms list;
    // Minus one asks for the first card; snd_card_next sets it to -1 again after the last one,
    // which ends the loop. The device loop below works the same way.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
    {
        snd_ctl_t* ctl = nullptr;
        const std::string ctlName = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, ctlName.c_str(), 0) < 0)
            continue;
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_ctl_card_info_alloca(&cardInfo);
        if (snd_ctl_card_info(ctl, cardInfo) < 0)
        {
            snd_ctl_close(ctl);
            continue;
        }
        // Copied because the returned text belongs to the card info structure, which goes away
        // with this function's stack frame.
        const std::string cardName = snd_ctl_card_info_get_name(cardInfo);
        snd_pcm_info_t* pcmInfo = nullptr;
        snd_pcm_info_alloca(&pcmInfo);
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0)
        {
            for (snd_pcm_stream_t stream : {SND_PCM_STREAM_CAPTURE, SND_PCM_STREAM_PLAYBACK})
            {
                snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
                snd_pcm_info_set_subdevice(pcmInfo, 0);
                snd_pcm_info_set_stream(pcmInfo, stream);
                // An error here means that the device has no such direction, as with a
                // playback-only output.
                if (snd_ctl_pcm_info(ctl, pcmInfo) < 0)
                    continue;
                (stream == SND_PCM_STREAM_CAPTURE ? list.capture : list.playback)
                    .push_back(AlsaCardPcm{card, cardName, device});
            }
        }
        snd_ctl_close(ctl);
    }
    return list;
}

// alsa-lib hands out a hint value as allocated memory that the caller must free. A missing value
// becomes an empty string.
std::string HintValue(void* hint, const char* id)
{
    char* value = snd_device_name_get_hint(hint, id);
    if (value == nullptr)
        return {};
    std::string text(value);
    std::free(value);
    return text;
}
} // namespace

AlsaWaveDeviceService::AlsaWaveDeviceService(PcmCardProbe probe)
    : m_probe(probe ? std::move(probe) : PcmCardProbe(&AlsaWaveDeviceService::CardReachedByPcm))
{
    // The handler applies to the whole process, not just this object. It is set before the first
    // listing so that complaints from that listing are caught too.
    snd_lib_error_set_handler(&QuietAlsaErrors);
    // Names and ids can then be looked up before anyone has asked for a count.
    Refresh();
}

// Keeps "could not open" (nothing) apart from "opened, but no card" (-1), because CardOfDevice
// remembers the second and falls back on an older answer for the first.
std::optional<int> AlsaWaveDeviceService::CardReachedByPcm(const std::string& pcmName, bool capture)
{
    snd_pcm_t* pcm = nullptr;
    // Non-blocking: a card another program holds answers "busy" at once instead of waiting for it.
    if (snd_pcm_open(&pcm, pcmName.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return std::nullopt;
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    // The plug, route, rate, dmix and dsnoop layers answer with their slave's card; a PCM that ends
    // in no card (a sound server's, the null plugin) says -1.
    const int card = snd_pcm_info(pcm, info) < 0 ? -1 : snd_pcm_info_get_card(info);
    // The card number is already a plain value here, so the PCM can be closed, which frees it for
    // a real open.
    snd_pcm_close(pcm);
    return card < 0 ? -1 : card;
}

void AlsaWaveDeviceService::Refresh() const
{
    platform::MutexLock lock(m_mutex);
    RefreshLocked();
}

void AlsaWaveDeviceService::RefreshLocked() const
{
    // Both lists are built aside and swapped in at the end, so the old ones stay whole until the
    // new ones are complete.
    std::vector<Entry> capture;
    std::vector<Entry> playback;
    const CardPcms cards = ListCardPcms();
    auto addCards = [](const std::vector<AlsaCardPcm>& pcms, std::vector<Entry>& entries)
    {
        // Names come back in the order of the PCMs and are matched by index. Card 1, device 0
        // becomes "plughw:1,0".
        const std::vector<std::string> names = NameCardDevices(pcms);
        for (std::size_t i = 0; i < pcms.size(); ++i)
            entries.push_back(
                {names[i], "plughw:" + std::to_string(pcms[i].card) + "," + std::to_string(pcms[i].device),
                 pcms[i].card});
    };
    // Cards go first, so the hint PCMs found below get the higher ids.
    addCards(cards.capture, capture);
    addCards(cards.playback, playback);

    // Re-reads the configuration files if they changed, so the hints are current.
    snd_config_update();
    // The array ends with a null entry and is freed as a whole after the loop; card -1 asks for
    // the hints of all cards.
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) == 0)
    {
        for (void** hint = hints; *hint != nullptr; ++hint)
        {
            const std::string name = HintValue(*hint, "NAME");
            const std::string description = HintValue(*hint, "DESC");
            const std::string direction = HintValue(*hint, "IOID");
            // Card PCMs are listed through their cards above.
            if (name.empty() || description.empty() || name.find("CARD=") != std::string::npos)
                continue;
            // ALSA gives no direction for a PCM that works both ways, so such a PCM lands in
            // neither list.
            if (direction == "Input")
                capture.push_back({NameFromHintDescription(description), name, -1});
            else if (direction == "Output")
                playback.push_back({NameFromHintDescription(description), name, -1});
        }
        snd_device_name_free_hint(hints);
    }
    m_capture = std::move(capture);
    m_playback = std::move(playback);
}

const AlsaWaveDeviceService::Entry* AlsaWaveDeviceService::Find(const std::vector<Entry>& entries,
                                                                int id) const
{
    // Ids run from 0 to size - 1; others give null, which callers turn into an empty name or card
    // -1.
    if (id < 0 || static_cast<std::size_t>(id) >= entries.size())
        return nullptr;
    // Points into the vector, so it may be used only while the lock is held: a refresh replaces
    // the elements.
    return &entries[static_cast<std::size_t>(id)];
}

int AlsaWaveDeviceService::CaptureDeviceCount() const
{
    platform::MutexLock lock(m_mutex);
    RefreshLocked();
    return static_cast<int>(m_capture.size());
}

std::string AlsaWaveDeviceService::CaptureDeviceName(int id) const
{
    platform::MutexLock lock(m_mutex);
    const Entry* entry = Find(m_capture, id);
    return entry ? entry->name : std::string();
}

int AlsaWaveDeviceService::PlaybackDeviceCount() const
{
    platform::MutexLock lock(m_mutex);
    RefreshLocked();
    return static_cast<int>(m_playback.size());
}

std::string AlsaWaveDeviceService::PlaybackDeviceName(int id) const
{
    platform::MutexLock lock(m_mutex);
    const Entry* entry = Find(m_playback, id);
    return entry ? entry->name : std::string();
}

int AlsaWaveDeviceService::CardOfCaptureDevice(int id) const
{
    return CardOfDevice(true, id);
}

int AlsaWaveDeviceService::CardOfPlaybackDevice(int id) const
{
    return CardOfDevice(false, id);
}

// Answers at once for a card device. For a hint PCM it probes without the lock, then takes the
// lock again to store or look up the result.
int AlsaWaveDeviceService::CardOfDevice(bool capture, int id) const
{
    std::string pcmName;
    {
        platform::MutexLock lock(m_mutex);
        const Entry* entry = Find(capture ? m_capture : m_playback, id);
        if (entry == nullptr)
            return -1;
        if (entry->card >= 0)
            return entry->card;
        // The name is copied because the entry may be gone once the lock is released.
        pcmName = entry->pcmName;
    }
    // Opening a PCM may take a while (a sound server answers), so the list is not held meanwhile.
    const std::optional<int> reached = m_probe(pcmName, capture);
    platform::MutexLock lock(m_mutex);
    // Keyed by name and direction, not by id, since a refresh during the probe may have renumbered
    // the devices.
    const auto key = std::make_pair(pcmName, capture);
    // A result of -1 is a real answer and is stored as well. If a PCM reached card 1 earlier and
    // is busy now, the probe gives nothing and 1 is returned; if it was never reached, the answer
    // is -1.
    if (reached)
    {
        m_reachedCards[key] = *reached;
        return *reached;
    }
    const auto known = m_reachedCards.find(key);
    return known != m_reachedCards.end() ? known->second : -1;
}

std::string AlsaWaveDeviceService::PcmNameOfCaptureDevice(int id) const
{
    platform::MutexLock lock(m_mutex);
    const Entry* entry = Find(m_capture, id);
    return entry ? entry->pcmName : std::string();
}

std::string AlsaWaveDeviceService::PcmNameOfPlaybackDevice(int id) const
{
    platform::MutexLock lock(m_mutex);
    const Entry* entry = Find(m_playback, id);
    return entry ? entry->pcmName : std::string();
}

std::unique_ptr<IWaveDeviceHandle>
AlsaWaveDeviceService::OpenCaptureDevice(int id, const WaveDeviceFormat& format, AutoResetEvent& completion)
{
    // The name is a copy taken under the lock, so the open below runs without it. An unknown id
    // gives an empty name and is refused together with unsupported formats.
    const std::string pcmName = PcmNameOfCaptureDevice(id);
    if (pcmName.empty() || !format.IsSupported())
        return nullptr;
    std::string error;
    auto device =
        AlsaPcmDevice::Open(pcmName, BlockQueueDevice::Direction::Capture, format, completion, error);
    if (!device)
        OutputDebugText("ALSA capture device: " + error + "\n");
    return device;
}

std::unique_ptr<IWaveDeviceHandle>
AlsaWaveDeviceService::OpenPlaybackDevice(int id, const WaveDeviceFormat& format, AutoResetEvent& completion)
{
    // Same steps as for capture, on the playback list; the reason for a failure goes only to the
    // diagnostic output, and the caller just sees null.
    const std::string pcmName = PcmNameOfPlaybackDevice(id);
    if (pcmName.empty() || !format.IsSupported())
        return nullptr;
    std::string error;
    auto device =
        AlsaPcmDevice::Open(pcmName, BlockQueueDevice::Direction::Playback, format, completion, error);
    if (!device)
        OutputDebugText("ALSA playback device: " + error + "\n");
    return device;
}

} // namespace tesmira::platform
