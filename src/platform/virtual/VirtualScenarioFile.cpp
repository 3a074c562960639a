/*
 * Turns the JSON text of a scenario file into a VirtualScenario of wave devices, or into a message
 * saying what is wrong and where. LoadVirtualScenario reads the file and hands its text and folder
 * to ParseVirtualScenario, which runs a ScenarioParser over the document. The parser works down
 * from the lists to the devices and their parts, passing along a path such as
 * captureDevices[0].source for its messages. The first failure stores its message and returns
 * false through all levels, and the caller's scenario is replaced only after complete success.
 */
#include "VirtualScenarioFile.h"

#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>

namespace tesmira::platform
{
namespace
{
// Parses one part of the scenario; every failure names where it is.
class ScenarioParser
{
public:
    explicit ScenarioParser(QString baseFolder) : m_baseFolder(std::move(baseFolder)) {}

    // Other members of the root are not reported, unlike unknown members further down: the same
    // file can also hold "mixers", which a different parser reads.
    bool Parse(const QJsonObject& root, VirtualScenario& scenario)
    {
        if (!ParseList(root, "captureDevices",
                       [&](const QJsonObject& o, const QString& where)
                       {
                           VirtualCaptureSpec spec;
                           if (!ParseCapture(o, where, spec))
                               return false;
                           scenario.captureDevices.push_back(spec);
                           return true;
                       }))
            return false;
        return ParseList(root, "playbackDevices",
                         [&](const QJsonObject& o, const QString& where)
                         {
                             VirtualPlaybackSpec spec;
                             if (!ParsePlayback(o, where, spec))
                                 return false;
                             scenario.playbackDevices.push_back(spec);
                             return true;
                         });
    }

    std::string error;

private:
    // An absent member counts as an empty list, but one that is present with another type, null
    // included, is an error. The callback must have set the error before it returns false, because
    // the loop then just stops.
    template <typename Each> bool ParseList(const QJsonObject& root, const char* member, Each each)
    {
        if (!root.contains(member))
            return true;
        if (!root.value(member).isArray())
            return Fail(QString("\"%1\" must be an array").arg(member));
        const QJsonArray list = root.value(member).toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
        {
            const QString where = QString("%1[%2]").arg(member).arg(i);
            if (!list.at(i).isObject())
                return Fail(where + " must be an object");
            if (!each(list.at(i).toObject(), where))
                return false;
        }
        return true;
    }

    // Without this check a misspelt member would be ignored and its default used unnoticed. The
    // comparison is exact, so "Pacing" is refused where "pacing" is known.
    bool OnlyKnown(const QJsonObject& o, const QString& where, std::initializer_list<const char*> known)
    {
        for (const QString& key : o.keys())
        {
            bool found = false;
            for (const char* k : known)
                found = found || key == QLatin1String(k);
            if (!found)
                return Fail(where + ": unknown member \"" + key + "\"");
        }
        return true;
    }

    bool Name(const QJsonObject& o, const QString& where, std::string& name)
    {
        // value() of a missing member is not a string either, so a missing, wrongly typed or empty
        // name ends in the same message.
        if (!o.value("name").isString() || o.value("name").toString().isEmpty())
            return Fail(where + ": \"name\" must be a non-empty string");
        name = o.value("name").toString().toStdString();
        return true;
    }

    bool Pacing(const QJsonObject& o, const QString& where, VirtualPacing& pacing)
    {
        if (!o.contains("pacing"))
            return true;
        // toString gives an empty string for a value that is not a string, so a number or null
        // reaches the failure below as well.
        const QString value = o.value("pacing").toString();
        if (value == "realtime")
            pacing = VirtualPacing::RealTime;
        else if (value == "fast")
            pacing = VirtualPacing::AsFastAsQueued;
        else
            return Fail(where + ": \"pacing\" must be \"realtime\" or \"fast\"");
        return true;
    }

    // An absent member leaves the value alone, which keeps the -1 for "never" from VirtualFaults.
    // As negative numbers are refused, a file can express "never" only by leaving the member out.
    bool Count(const QJsonObject& o, const char* member, const QString& where, int& value,
               const char* unit = "blocks")
    {
        if (!o.contains(member))
            return true;
        const QJsonValue v = o.value(member);
        // toInt gives 0 for a number that is not whole or does not fit an int, so the comparison
        // catches both: 2.5 and 3000000000 are each compared with 0 and refused, while 3 equals 3
        // and passes.
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() != static_cast<double>(v.toInt()))
            return Fail(where +
                        QString(": \"%1\" must be a whole number of %2, 0 or more").arg(member, unit));
        value = v.toInt();
        return true;
    }

    bool Faults(const QJsonObject& device, const QString& deviceWhere, VirtualFaults& faults)
    {
        if (!device.contains("faults"))
            return true;
        const QString where = deviceWhere + ".faults";
        if (!device.value("faults").isObject())
            return Fail(where + " must be an object");
        const QJsonObject o = device.value("faults").toObject();
        if (!OnlyKnown(
                o, where,
                {"openFails", "queueFailsAfter", "stopsDeliveringAfter", "unpluggedAfter", "backAfterMs"}))
            return false;
        if (o.contains("openFails"))
        {
            if (!o.value("openFails").isBool())
                return Fail(where + ": \"openFails\" must be true or false");
            faults.openFails = o.value("openFails").toBool();
        }
        // The chain stops at the first bad count, so the error describes that one and is not
        // overwritten by a later check.
        return Count(o, "queueFailsAfter", where, faults.queueFailsAfter) &&
               Count(o, "stopsDeliveringAfter", where, faults.stopsDeliveringAfter) &&
               Count(o, "unpluggedAfter", where, faults.unpluggedAfter) &&
               Count(o, "backAfterMs", where, faults.backAfterMs, "milliseconds");
    }

    bool FilePath(const QJsonObject& o, const QString& where, std::string& path)
    {
        if (!o.value("file").isString() || o.value("file").toString().isEmpty())
            return Fail(where + ": \"file\" must be a file name");
        // filePath joins a relative name to the base folder and returns an absolute one unchanged:
        // with the folder /data, "a.wav" becomes /data/a.wav and "/tmp/a.wav" stays as it is.
        path = QDir(m_baseFolder).filePath(o.value("file").toString()).toStdString();
        return true;
    }

    bool ParseCapture(const QJsonObject& o, const QString& where, VirtualCaptureSpec& spec)
    {
        if (!OnlyKnown(o, where, {"name", "source", "pacing", "faults"}) || !Name(o, where, spec.name) ||
            !Pacing(o, where, spec.pacing) || !Faults(o, where, spec.faults))
            return false;
        // Without a source the device keeps the default of its spec, which is silence.
        if (!o.contains("source"))
            return true;
        const QString sourceWhere = where + ".source";
        if (!o.value("source").isObject())
            return Fail(sourceWhere + " must be an object");
        const QJsonObject s = o.value("source").toObject();
        const QString type = s.value("type").toString();
        VirtualCaptureSource& source = spec.source;
        // No kind has to be set here, because the spec arrives fresh from Parse with Silence
        // already in place.
        if (type == "silence")
            return OnlyKnown(s, sourceWhere, {"type"});
        if (type == "tone")
        {
            if (!OnlyKnown(s, sourceWhere, {"type", "frequency", "amplitude"}))
                return false;
            source.kind = VirtualCaptureSource::Kind::Tone;
            if (s.contains("frequency") &&
                (!s.value("frequency").isDouble() || s.value("frequency").toDouble() <= 0))
                return Fail(sourceWhere + ": \"frequency\" must be a positive number of hertz");
            // The current value serves as the fallback, so a tone without "frequency" keeps the
            // default of 1000 hertz.
            source.frequency = s.value("frequency").toDouble(source.frequency);
            // The upper limit is the largest signed 16-bit sample value, as the amplitude is a
            // peak in those units; 0 is allowed.
            if (s.contains("amplitude") &&
                (!s.value("amplitude").isDouble() || s.value("amplitude").toDouble() < 0 ||
                 s.value("amplitude").toDouble() > 32767))
                return Fail(sourceWhere + ": \"amplitude\" must be between 0 and 32767");
            source.amplitude = s.value("amplitude").toInt(source.amplitude);
            return true;
        }
        if (type == "wav")
        {
            if (!OnlyKnown(s, sourceWhere, {"type", "file", "loop"}) ||
                !FilePath(s, sourceWhere, source.wavPath))
                return false;
            source.kind = VirtualCaptureSource::Kind::WavFile;
            if (s.contains("loop") && !s.value("loop").isBool())
                return Fail(sourceWhere + ": \"loop\" must be true or false");
            source.loop = s.value("loop").toBool(false);
            return true;
        }
        // A missing type, or one that is not a string, was read as an empty string and ends here
        // too.
        return Fail(sourceWhere + ": \"type\" must be \"silence\", \"tone\" or \"wav\"");
    }

    bool ParsePlayback(const QJsonObject& o, const QString& where, VirtualPlaybackSpec& spec)
    {
        if (!OnlyKnown(o, where, {"name", "output", "pacing", "faults"}) || !Name(o, where, spec.name) ||
            !Pacing(o, where, spec.pacing) || !Faults(o, where, spec.faults))
            return false;
        if (!o.contains("output"))
            return true;
        const QString outputWhere = where + ".output";
        if (!o.value("output").isObject())
            return Fail(outputWhere + " must be an object");
        const QJsonObject s = o.value("output").toObject();
        const QString type = s.value("type").toString();
        if (type == "memory")
            return OnlyKnown(s, outputWhere, {"type"});
        if (type == "wav")
        {
            // The kind is set before the file name has been checked. If the check fails, Parse
            // drops the whole spec, so a half-filled output does not reach the scenario.
            spec.output.kind = VirtualPlaybackOutput::Kind::WavFile;
            return OnlyKnown(s, outputWhere, {"type", "file"}) &&
                   FilePath(s, outputWhere, spec.output.wavPath);
        }
        return Fail(outputWhere + ": \"type\" must be \"memory\" or \"wav\"");
    }

    // Returns false so that a check can report and leave in a single return statement.
    bool Fail(const QString& text)
    {
        error = text.toStdString();
        return false;
    }

    QString m_baseFolder;
};
} // namespace

bool ParseVirtualScenario(const std::string& json, const std::string& baseFolder, VirtualScenario& scenario,
                          std::string& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
    // fromJson returns a null document when the text cannot be parsed, empty text included; the
    // offset in the message says where parsing stopped.
    if (document.isNull())
    {
        error = "not JSON: " + parseError.errorString().toStdString() + " at offset " +
                std::to_string(parseError.offset);
        return false;
    }
    if (!document.isObject())
    {
        error = "the scenario must be a JSON object";
        return false;
    }
    // Parsing goes into a local scenario, so an error in a later device leaves the caller's object
    // untouched, without the devices already read.
    VirtualScenario parsed;
    ScenarioParser parser(QString::fromStdString(baseFolder));
    if (!parser.Parse(document.object(), parsed))
    {
        error = parser.error;
        return false;
    }
    scenario = std::move(parsed);
    return true;
}

bool LoadVirtualScenario(const std::string& path, VirtualScenario& scenario, std::string& error)
{
    // Only a regular file: a FIFO or a device named as the scenario would hold the program's start.
    ReadableFile source = OpenRegularFileForReading(path);
    // With AutoCloseHandle the QFile closes the descriptor itself, so once the open has succeeded,
    // source has to give it up through Release; otherwise both would own it.
    QFile file;
    if (!source.IsOpen() || !file.open(source.Fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        // Either step may have failed: if source is open, the reason lies with QFile, otherwise
        // with the opening of the path.
        error = "cannot read " + path + ": " +
                (source.IsOpen() ? file.errorString().toStdString() : source.Problem());
        return false;
    }
    source.Release();
    const QByteArray text = file.readAll();
    // The absolute folder of the scenario file becomes the base for WAV names, so they do not
    // depend on the program's working directory.
    const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    if (!ParseVirtualScenario(text.toStdString(), folder, scenario, error))
    {
        // Puts the file in front of the position, as in "/data/s.json: captureDevices[0]: unknown
        // member ...".
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tesmira::platform
