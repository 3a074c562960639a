/*
 * Gives access to the sound cards' ALSA simple mixers by mixer index and control id. Rescan lists
 * the control names and their card numbers in two parallel lists; Open attaches a mixer on first
 * use, describes its elements, maps them to a model and caches the result by control name. The
 * getters and setters go through Bind, which turns a control id into the ALSA element, its
 * description and its role. Rescan empties the cache, and MixerCount and the device lookups run
 * it, so pointers from Model must not be kept across those calls.
 */
#include "AlsaMixerService.h"

#include "AlsaMixerMapping.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace tesmira::platform
{

// One attached simple mixer with its elements and their mapping.
struct AlsaMixerService::OpenMixer
{
    // Owned by this object and closed in its destructor. The element pointers below belong to the
    // handle and die with it.
    snd_mixer_t* handle = nullptr;
    // Runs parallel to descriptions: the same index means the same element in both, and it is the
    // index the mapping's bindings hold.
    std::vector<snd_mixer_elem_t*> elements;
    std::vector<AlsaMixerElement> descriptions; // by element, for the ranges writes scale onto
    AlsaMixerMapping mapping;

    ~OpenMixer()
    {
        // Also runs for a mixer that was opened but could not be attached or loaded; the handle is
        // null only if opening itself gave none.
        if (handle != nullptr)
            snd_mixer_close(handle);
    }
};

// A resolved control, used for the length of one call. Its pointers lead into the cached
// OpenMixer, so a Rescan makes them invalid.
struct AlsaMixerService::Binding
{
    snd_mixer_elem_t* element = nullptr;
    const AlsaMixerElement* description = nullptr;
    AlsaControlRole role = AlsaControlRole::PlaybackVolume;
    std::uint32_t items = 0;
};

namespace
{
// Lists the channels one side of an element has, in ascending channel order; SetUnsigned pairs its
// values with them in that order. The list may be empty.
std::vector<snd_mixer_selem_channel_id_t> Channels(snd_mixer_elem_t* element, bool capture)
{
    std::vector<snd_mixer_selem_channel_id_t> channels;
    const bool mono =
        capture ? snd_mixer_selem_is_capture_mono(element) : snd_mixer_selem_is_playback_mono(element);
    if (mono)
        return {SND_MIXER_SCHN_MONO};
    // The simple mixer has no call that lists channels, so each possible id is asked for in turn.
    // The last id is itself valid, hence the <=.
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c)
    {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        const bool has = capture ? snd_mixer_selem_has_capture_channel(element, channel)
                                 : snd_mixer_selem_has_playback_channel(element, channel);
        if (has)
            channels.push_back(channel);
    }
    return channels;
}

AlsaMixerElement Describe(snd_mixer_elem_t* element)
{
    AlsaMixerElement e;
    e.name = snd_mixer_selem_get_name(element);
    e.index = snd_mixer_selem_get_index(element);
    e.active = snd_mixer_selem_is_active(element) != 0;
    e.hasPlaybackVolume = snd_mixer_selem_has_playback_volume(element) != 0;
    e.hasPlaybackSwitch = snd_mixer_selem_has_playback_switch(element) != 0;
    e.hasCaptureVolume = snd_mixer_selem_has_capture_volume(element) != 0;
    e.hasCaptureSwitch = snd_mixer_selem_has_capture_switch(element) != 0;
    // A switch-only element has channels too, so the count does not depend on there being a
    // volume.
    if (e.hasPlaybackVolume || e.hasPlaybackSwitch)
        e.playbackChannels = static_cast<std::uint32_t>(Channels(element, false).size());
    if (e.hasCaptureVolume || e.hasCaptureSwitch)
        e.captureChannels = static_cast<std::uint32_t>(Channels(element, true).size());
    // Without a volume the range stays 0..0, for which AlsaVolumeFromLevel returns the minimum.
    if (e.hasPlaybackVolume)
        snd_mixer_selem_get_playback_volume_range(element, &e.playbackMin, &e.playbackMax);
    if (e.hasCaptureVolume)
        snd_mixer_selem_get_capture_volume_range(element, &e.captureMin, &e.captureMax);
    // Only enumerations on the capture side are recorded; others leave no trace in the
    // description.
    if (snd_mixer_selem_is_enumerated(element) && snd_mixer_selem_is_enum_capture(element))
    {
        e.isCaptureEnum = true;
        const int count = snd_mixer_selem_get_enum_items(element);
        for (int i = 0; i < count; ++i)
        {
            char name[64] = {};
            // One byte less than the buffer is offered, so the last zero always ends the name. On
            // failure an empty name is still added, because skipping it would shift the numbers of
            // the items after it.
            if (snd_mixer_selem_get_enum_item_name(element, static_cast<unsigned>(i), sizeof name - 1, name) <
                0)
                name[0] = '\0';
            e.enumItems.emplace_back(name);
        }
    }
    return e;
}

// The enumeration channels that exist (an enumeration has no channel query of its own).
std::vector<snd_mixer_selem_channel_id_t> EnumChannels(snd_mixer_elem_t* element)
{
    std::vector<snd_mixer_selem_channel_id_t> channels;
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c)
    {
        unsigned item = 0;
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        // The first channel that refuses the query ends the list, so the result is an unbroken run
        // from channel 0.
        if (snd_mixer_selem_get_enum_item(element, channel, &item) < 0)
            break;
        channels.push_back(channel);
    }
    return channels;
}
} // namespace

std::optional<int> AlsaMixerOfCard(const std::vector<int>& mixerCards, int card)
{
    // Any negative card means "no particular card" and is looked up as -1, the number Rescan gives
    // the fallback control. With cards {0, 2, -1}, card 2 gives mixer 1, card -5 gives mixer 2 and
    // card 1 gives nothing.
    const auto found = std::find(mixerCards.begin(), mixerCards.end(), card < 0 ? -1 : card);
    if (found == mixerCards.end())
        return std::nullopt;
    return static_cast<int>(found - mixerCards.begin());
}

AlsaMixerService::AlsaMixerService(CardOfDevice cardOfDevice, std::string fallbackControl)
    : m_cardOfDevice(std::move(cardOfDevice)), m_fallbackControl(std::move(fallbackControl))
{
}

// Defined here rather than in the header because destroying the cached mixers needs the complete
// OpenMixer type.
AlsaMixerService::~AlsaMixerService() = default;

void AlsaMixerService::Rescan() const
{
    // Closes every cached mixer. This has to go with the lists, since after a card comes or goes
    // the same control name may mean another device.
    m_open.clear();
    m_controlNames.clear();
    m_cards.clear();
    // snd_card_next takes the previous card and starts from -1; it sets the card back to -1 after
    // the last one, which ends the loop.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
    {
        // The name and the card number must be added together: a position in either list is the
        // mixer index.
        m_controlNames.push_back("hw:" + std::to_string(card));
        m_cards.push_back(card);
    }
    if (!m_fallbackControl.empty())
    {
        snd_mixer_t* probe = nullptr;
        // The fallback is listed only if it can really be attached. The probe is closed again at
        // once, as Open makes its own handle when the mixer is used.
        if (snd_mixer_open(&probe, 0) == 0)
        {
            if (snd_mixer_attach(probe, m_fallbackControl.c_str()) == 0)
            {
                m_controlNames.push_back(m_fallbackControl);
                // The fallback comes after the real cards, so their mixer indexes are the same
                // with or without it.
                m_cards.push_back(-1);
            }
            snd_mixer_close(probe);
        }
    }
    m_scanned = true;
}

int AlsaMixerService::MixerCount() const
{
    // Each count scans afresh so that cards plugged in or removed show up, which also means that
    // earlier mixer indexes may now stand for other cards.
    Rescan();
    return static_cast<int>(m_controlNames.size());
}

std::optional<int> AlsaMixerService::MixerOfCaptureDevice(int id) const
{
    return MixerOfDevice(true, id);
}

std::optional<int> AlsaMixerService::MixerOfPlaybackDevice(int id) const
{
    return MixerOfDevice(false, id);
}

std::optional<int> AlsaMixerService::MixerOfDevice(bool capture, int id) const
{
    Rescan();
    // The scan comes first so that the card is looked up in the current list. Without a callback
    // the card is -1, which leads to the fallback mixer, or to nothing if there is none.
    return AlsaMixerOfCard(m_cards, m_cardOfDevice ? m_cardOfDevice(capture, id) : -1);
}

std::string AlsaMixerService::ControlName(int mixer) const
{
    if (!m_scanned)
        Rescan();
    // The negative test must precede the cast, which would turn -1 into a huge index. The empty
    // name returned is how Open learns of a bad index.
    if (mixer < 0 || static_cast<std::size_t>(mixer) >= m_controlNames.size())
        return {};
    return m_controlNames[static_cast<std::size_t>(mixer)];
}

AlsaMixerService::OpenMixer* AlsaMixerService::Open(int mixer) const
{
    const std::string name = ControlName(mixer);
    if (name.empty())
        return nullptr;
    // The cache is keyed by control name, not by index; a hit returns the mixer with its elements
    // already described, without asking ALSA again.
    auto found = m_open.find(name);
    if (found != m_open.end())
        return found->second.get();

    auto open = std::make_unique<OpenMixer>();
    bool attached = snd_mixer_open(&open->handle, 0) == 0;
    // The steps depend on each other and stop at the first failure: the control is attached, the
    // simple element class registered, and only then can load create the elements read below.
    attached = attached && snd_mixer_attach(open->handle, name.c_str()) == 0 &&
               snd_mixer_selem_register(open->handle, nullptr, nullptr) == 0 &&
               snd_mixer_load(open->handle) == 0;
    if (attached)
    {
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(open->handle); e != nullptr;
             e = snd_mixer_elem_next(e))
        {
            open->elements.push_back(e);
            open->descriptions.push_back(Describe(e));
        }
    }
    // Runs even when attaching failed: the empty element list then gives a model with a name and
    // no destinations, so callers still get a model that can carry the error.
    open->mapping = MapAlsaElements(name, open->descriptions);
    if (!attached)
        open->mapping.model.capabilitiesError = MixerResult::NoDriver;
    // Taken before the move empties the unique_ptr. The object itself stays where it is on the
    // heap, so the pointer remains good while the map holds it.
    OpenMixer* result = open.get();
    m_open[name] = std::move(open);
    return result;
}

const MixerModel* AlsaMixerService::Model(int mixer) const
{
    OpenMixer* open = Open(mixer);
    // Null means a bad mixer index only; a mixer that could not be opened still yields a model,
    // marked with NoDriver.
    return open != nullptr ? &open->mapping.model : nullptr;
}

std::optional<AlsaMixerService::Binding> AlsaMixerService::Bind(int mixer, std::uint32_t controlId) const
{
    OpenMixer* open = Open(mixer);
    if (open == nullptr)
        return std::nullopt;
    auto found = open->mapping.bindings.find(controlId);
    // An unknown control id and an element index outside the list are both answered with no
    // binding.
    if (found == open->mapping.bindings.end() || found->second.element >= open->elements.size())
        return std::nullopt;
    Binding binding;
    binding.element = open->elements[found->second.element];
    // The address is stable because descriptions is filled once in Open and does not grow
    // afterwards.
    binding.description = &open->descriptions[found->second.element];
    binding.role = found->second.role;
    binding.items = static_cast<std::uint32_t>(binding.description->enumItems.size());
    return binding;
}

MixerResult AlsaMixerService::GetBooleans(int mixer, std::uint32_t controlId, std::uint32_t items,
                                          std::vector<std::uint32_t>& values) const
{
    std::optional<Binding> binding = Bind(mixer, controlId);
    // Bind fails for two reasons, and asking for the model tells them apart: no model means the
    // mixer index is bad, otherwise the control id is unknown.
    if (!binding)
        return Model(mixer) == nullptr ? MixerResult::BadDeviceId : MixerResult::InvalidControl;
    switch (binding->role)
    {
    case AlsaControlRole::PlaybackMute:
    case AlsaControlRole::CaptureMute:
    {
        // A mute is a single value and not a list, so the caller must pass an item count of 0.
        if (items != 0)
            return MixerResult::InvalidParam;
        const bool capture = binding->role == AlsaControlRole::CaptureMute;
        const std::vector<snd_mixer_selem_channel_id_t> channels = Channels(binding->element, capture);
        int on = 0;
        // The first channel stands for the whole element, so a stereo switch with only its left
        // side on reads as not muted. An element without channels takes the error path.
        const int result = channels.empty() ? -1
                           : capture
                               ? snd_mixer_selem_get_capture_switch(binding->element, channels[0], &on)
                               : snd_mixer_selem_get_playback_switch(binding->element, channels[0], &on);
        if (result < 0)
            return MixerResult::InvalidHandle;
        values.assign(1, on ? 0 : 1); // a mute is the switch's opposite
        return MixerResult::NoError;
    }
    case AlsaControlRole::CaptureSource:
    {
        // The caller must ask for exactly as many items as the selector has; a partial table is
        // refused.
        if (items != binding->items)
            return MixerResult::InvalidParam;
        unsigned current = 0;
        if (snd_mixer_selem_get_enum_item(binding->element, SND_MIXER_SCHN_MONO, &current) < 0)
            return MixerResult::InvalidHandle;
        values.assign(items, 0);
        // The result has a 1 at the chosen item and 0 elsewhere: item 2 of four gives {0, 0, 1,
        // 0}. A number outside the table leaves all zeros instead of writing past the end.
        if (current < items)
            values[current] = 1;
        return MixerResult::NoError;
    }
    // Volumes end up here, as they have no boolean form.
    default:
        return MixerResult::InvalidParam;
    }
}

MixerResult AlsaMixerService::SetUnsigned(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& channelValues)
{
    std::optional<Binding> binding = Bind(mixer, controlId);
    if (!binding)
        return Model(mixer) == nullptr ? MixerResult::BadDeviceId : MixerResult::InvalidControl;
    const bool capture = binding->role == AlsaControlRole::CaptureVolume;
    // The first test leaves only the two volume roles, so capture alone tells the sides apart from
    // here on.
    if ((!capture && binding->role != AlsaControlRole::PlaybackVolume) || channelValues.empty())
        return MixerResult::InvalidParam;
    // The range was read when the mixer was opened, so a write needs no further query for it.
    const long min = capture ? binding->description->captureMin : binding->description->playbackMin;
    const long max = capture ? binding->description->captureMax : binding->description->playbackMax;
    const std::vector<snd_mixer_selem_channel_id_t> channels = Channels(binding->element, capture);
    bool failed = false;
    for (std::size_t c = 0; c < channels.size(); ++c)
    {
        if (channelValues.size() > 1 && c >= channelValues.size())
            break; // channels beyond the values given keep their level
        // A single value goes to every channel, several are matched by position. On a stereo
        // element with range 0..31, {32768} sets both channels to 16, while {65535, 0} sets the
        // first to 31 and the second to 0.
        const long value =
            AlsaVolumeFromLevel(channelValues.size() == 1 ? channelValues[0] : channelValues[c], min, max);
        const int result = capture
                               ? snd_mixer_selem_set_capture_volume(binding->element, channels[c], value)
                               : snd_mixer_selem_set_playback_volume(binding->element, channels[c], value);
        // A failure does not stop the loop, so the other channels are still written; an error
        // result therefore does not mean that nothing changed.
        failed = failed || result < 0;
    }
    return failed ? MixerResult::InvalidHandle : MixerResult::NoError;
}

MixerResult AlsaMixerService::SetBooleans(int mixer, std::uint32_t controlId,
                                          const std::vector<std::uint32_t>& itemValues)
{
    std::optional<Binding> binding = Bind(mixer, controlId);
    if (!binding)
        return Model(mixer) == nullptr ? MixerResult::BadDeviceId : MixerResult::InvalidControl;
    switch (binding->role)
    {
    case AlsaControlRole::PlaybackMute:
    case AlsaControlRole::CaptureMute:
    {
        if (itemValues.size() != 1)
            return MixerResult::InvalidParam;
        // The switch is on when sound passes, so mute 1 writes 0 and mute 0 writes 1, the reverse
        // of the conversion in GetBooleans.
        const int on = itemValues[0] != 0 ? 0 : 1;
        const int result = binding->role == AlsaControlRole::CaptureMute
                               ? snd_mixer_selem_set_capture_switch_all(binding->element, on)
                               : snd_mixer_selem_set_playback_switch_all(binding->element, on);
        return result < 0 ? MixerResult::InvalidHandle : MixerResult::NoError;
    }
    case AlsaControlRole::CaptureSource:
    {
        if (itemValues.size() != binding->items)
            return MixerResult::InvalidParam;
        // A selector always has one item chosen: a table that chooses none is refused, not guessed.
        auto chosen =
            std::find_if(itemValues.begin(), itemValues.end(), [](std::uint32_t v) { return v != 0; });
        // If several entries are set, the first one wins: {0, 1, 1} selects item 1.
        if (chosen == itemValues.end())
            return MixerResult::InvalidParam;
        // The position can serve as the ALSA item number because the mapping lists the selector's
        // items in enumeration order.
        const auto item = static_cast<unsigned>(chosen - itemValues.begin());
        bool failed = false;
        for (snd_mixer_selem_channel_id_t channel : EnumChannels(binding->element))
            failed = snd_mixer_selem_set_enum_item(binding->element, channel, item) < 0 || failed;
        return failed ? MixerResult::InvalidHandle : MixerResult::NoError;
    }
    default:
        return MixerResult::InvalidParam;
    }
}

} // namespace tesmira::platform
