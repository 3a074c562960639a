/*
 * Turns the JSON description of virtual mixers into builder calls. LoadVirtualMixers opens and
 * parses a file, and ParseVirtualMixers hands the entries of "mixers" one by one to a Reader,
 * which goes down from mixer to destination to source to control in the order in which the builder
 * expects its calls. The first malformed entry ends the reading with a message that names its
 * place. Mistakes that need the whole mixer, such as a list item naming no source, come out at the
 * end, when Reader::Finish runs Build.
 */
#include "VirtualMixerScenarioParser.h"

#include "VirtualMixerBuilder.h"
#include "platform/files/RegularFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <utility>

namespace tesmira::platform
{
namespace
{
using NamedCode = std::pair<const char*, std::uint32_t>;

// Names are compared exactly, including case; a code missing here can still be given as a number.
constexpr std::array kDestinationTypes{
    NamedCode{"undefined", kComponentDstUndefined},
    NamedCode{"speakers", kComponentDstSpeakers},
    NamedCode{"waveIn", kComponentDstWaveIn},
};

constexpr std::array kSourceTypes{
    NamedCode{"undefined", kComponentSrcUndefined},
    NamedCode{"digital", kComponentSrcDigital},
    NamedCode{"line", kComponentSrcLine},
    NamedCode{"microphone", kComponentSrcMicrophone},
    NamedCode{"synthesizer", kComponentSrcSynthesizer},
    NamedCode{"compactDisc", kComponentSrcCompactDisc},
    NamedCode{"telephone", kComponentSrcTelephone},
    NamedCode{"pcSpeaker", kComponentSrcPcSpeaker},
    NamedCode{"waveOut", kComponentSrcWaveOut},
    NamedCode{"auxiliary", kComponentSrcAuxiliary},
    NamedCode{"analog", kComponentSrcAnalog},
};

constexpr std::array kControlTypes{
    NamedCode{"volume", kControlTypeVolume},
    NamedCode{"bass", kControlTypeBass},
    NamedCode{"treble", kControlTypeTreble},
    NamedCode{"mixer", kControlTypeMixer},
    NamedCode{"mux", kControlTypeMux},
    NamedCode{"mute", kControlTypeMute},
    NamedCode{"singleSelect", kControlTypeSingleSelect},
};

constexpr qint64 kMaxLineChannels = 32;

// A type given by its name from `table` or as a number.
template <std::size_t N>
bool ReadType(const QJsonValue& value, const std::array<NamedCode, N>& table, std::uint32_t& type)
{
    // A number is taken without looking it up in the table, so types without a name can be
    // described as well. The type is written even when a negative number is refused, so it counts
    // only if the result is true.
    if (value.isDouble())
    {
        type = static_cast<std::uint32_t>(value.toInteger());
        return value.toInteger() >= 0;
    }
    const QString name = value.toString();
    for (const NamedCode& entry : table)
    {
        if (name == QLatin1String(entry.first))
        {
            type = entry.second;
            return true;
        }
    }
    return false;
}

bool ReadIntList(const QJsonValue& value, std::vector<int>& out)
{
    // A missing member means no devices; a JSON null is not undefined and is refused as not being
    // a list.
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue& item : value.toArray())
    {
        if (!item.isDouble())
            return false;
        out.push_back(static_cast<int>(item.toInteger()));
    }
    return true;
}

// Feeds one builder and keeps the first error in the JSON itself, next to the builder's own.
// Errors carry the path to the entry, for example "mixer 0, destination 1 source 2 control 0:
// unknown control type".
class Reader
{
public:
    bool Mixer(const QJsonObject& object, int index)
    {
        m_where = "mixer " + std::to_string(index);
        m_builder.Mixer(object.value("name").toString().toStdString());
        std::vector<int> capture;
        std::vector<int> playback;
        if (!ReadIntList(object.value("captureDevices"), capture) ||
            !ReadIntList(object.value("playbackDevices"), playback))
            return Fail("\"captureDevices\" and \"playbackDevices\" must be lists of device ids");
        m_builder.CaptureDevices(std::move(capture)).PlaybackDevices(std::move(playback));
        if (object.contains("capabilitiesError"))
            m_builder.UnreadableCapabilities(
                static_cast<MixerResult>(object.value("capabilitiesError").toInteger()));
        const QJsonArray destinations = object.value("destinations").toArray();
        for (int d = 0; d < destinations.size(); ++d)
        {
            // An entry that is not an object becomes an empty one, and Line then refuses it for
            // its missing type.
            if (!Line(destinations[d].toObject(), true, "destination " + std::to_string(d)))
                return false;
        }
        return true;
    }

    std::optional<VirtualMixerScenario> Finish(std::string& error)
    {
        if (!m_error.empty())
        {
            error = m_error;
            return std::nullopt;
        }
        return m_builder.Build(&error);
    }

    const std::string& Error() const { return m_error; }

private:
    // Handles both kinds of line and calls itself for the sources of a destination; a source's own
    // "sources" member is ignored, so the nesting ends there.
    bool Line(const QJsonObject& object, bool destination, const std::string& what)
    {
        std::uint32_t type = 0;
        bool known = destination ? ReadType(object.value("type"), kDestinationTypes, type)
                                 : ReadType(object.value("type"), kSourceTypes, type);
        if (!known)
            return Fail(what + ": unknown line type");
        const std::string name = object.value("name").toString().toStdString();
        // The service keeps a value per channel of every fader: a count from the file is bounded
        // before anything is sized by it (ALSA names at most 32 channels of a mixer element).
        const qint64 channelCount = object.value("channels").toInteger(1);
        // Tested before the narrowing below: 4294967297 would become 1 as a 32-bit number. A
        // missing count is 1, 32 passes, 0 and 33 are refused.
        if (channelCount < 1 || channelCount > kMaxLineChannels)
            return Fail(what + ": \"channels\" must be at least 1 and at most " +
                        std::to_string(kMaxLineChannels));
        const auto channels = static_cast<std::uint32_t>(channelCount);
        if (destination)
            m_builder.Destination(type, name, channels);
        else
            m_builder.Source(type, name, channels);
        // Must come before the sources are read, because the builder applies it to its current
        // line, which would by then be a source.
        if (object.contains("lineInfoError"))
            m_builder.UnreadableLine(static_cast<MixerResult>(object.value("lineInfoError").toInteger()));

        // A destination's own controls come first; its lists may name sources declared after them.
        const QJsonArray controls = object.value("controls").toArray();
        for (int c = 0; c < controls.size(); ++c)
        {
            if (!Control(controls[c].toObject(), what + " control " + std::to_string(c)))
                return false;
        }
        // Comes after the controls because Source() makes the new source the current line, and a
        // control of the destination added later would land there.
        if (destination)
        {
            const QJsonArray sources = object.value("sources").toArray();
            for (int s = 0; s < sources.size(); ++s)
            {
                if (!Line(sources[s].toObject(), false, what + " source " + std::to_string(s)))
                    return false;
            }
        }
        return true;
    }

    bool Control(const QJsonObject& object, const std::string& what)
    {
        std::uint32_t type = 0;
        if (!ReadType(object.value("type"), kControlTypes, type))
            return Fail(what + ": unknown control type");
        // The presence of "items" decides, not the type: a "mux" without it becomes a control with
        // no list.
        if (object.contains("items"))
        {
            std::vector<VirtualMixerBuilder::ItemRef> items;
            for (const QJsonValue& item : object.value("items").toArray())
            {
                // The number 1 means the second source of the destination, the string "1" a source
                // with that name. Whether it exists is checked in Build, once the sources are
                // known.
                if (item.isDouble())
                    items.emplace_back(static_cast<int>(item.toInteger()));
                else if (item.isString())
                    items.emplace_back(item.toString().toStdString());
                else
                    return Fail(what + ": list items are source names or source indexes");
            }
            m_builder.List(type, std::move(items));
        }
        else
        {
            m_builder.Control(type);
        }
        // These calls change the control added last, so they must come after List or Control
        // above. A flag that is missing or not a boolean counts as false.
        if (object.value("disabled").toBool(false))
            m_builder.Disabled();
        if (object.value("unreadable").toBool(false))
            m_builder.UnreadableValues();
        if (object.value("unreadableList").toBool(false))
            m_builder.UnreadableList();
        if (object.contains("values"))
        {
            std::vector<std::uint32_t> values;
            for (const QJsonValue& value : object.value("values").toArray())
                values.push_back(static_cast<std::uint32_t>(value.toInteger()));
            m_builder.Values(std::move(values));
        }
        return true;
    }

    // Returns false so that callers can record and give up in one statement; false from Mixer,
    // Line or Control therefore implies a stored reason.
    bool Fail(const std::string& reason)
    {
        if (m_error.empty())
            m_error = m_where + ", " + reason;
        return false;
    }

    VirtualMixerBuilder m_builder;
    std::string m_where;
    std::string m_error;
};
} // namespace

std::optional<VirtualMixerScenario> ParseVirtualMixers(const QJsonObject& root, std::string& error)
{
    Reader reader;
    const QJsonValue mixers = root.value("mixers");
    if (!mixers.isUndefined() && !mixers.isArray())
    {
        error = "\"mixers\" must be a list";
        return std::nullopt;
    }
    const QJsonArray list = mixers.toArray();
    for (int m = 0; m < list.size(); ++m)
    {
        if (!list[m].isObject() || !reader.Mixer(list[m].toObject(), m))
        {
            // The reader has no error yet if the entry was not an object, since Mixer is then not
            // called; that is how the two cases are told apart.
            error =
                reader.Error().empty() ? "mixer " + std::to_string(m) + " must be an object" : reader.Error();
            return std::nullopt;
        }
    }
    return reader.Finish(error);
}

std::optional<VirtualMixerScenario> LoadVirtualMixers(const std::string& path, std::string& error)
{
    // Only a regular file: a FIFO or a device named here would hold the program's start.
    ReadableFile source = OpenRegularFileForReading(path);
    QFile file;
    if (!source.IsOpen() || !file.open(source.Fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        error = "cannot open " + path + ": " +
                (source.IsOpen() ? file.errorString().toStdString() : source.Problem());
        return std::nullopt;
    }
    // With AutoCloseHandle the QFile now closes the descriptor, so the first holder must give it
    // up, or it would be closed twice.
    source.Release();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (document.isNull() || !document.isObject())
    {
        error = path + ": " + parseError.errorString().toStdString();
        return std::nullopt;
    }
    return ParseVirtualMixers(document.object(), error);
}

} // namespace tesmira::platform
