#include "RecordingFailureText.h"

#include "audio/EngineTexts.h"
#include "audio/TextFormat.h"
#include "platform/files/PlainReason.h"

#include <cerrno>

namespace tesmira::audio
{

std::string RecordingOpenFailureText(const std::string& file, const CWaveFileWriter& writer)
{
    const std::string message = FormatWithText(text::kUnableToOpenFile, file);
    if (writer.TargetNotRegular())
        return message + text::kNotARegularFile;
    if (writer.TargetIsLink())
        return platform::WithReason(message, ELOOP) + text::kLinkNotFollowed;
    return platform::WithReason(message, writer.LastErrno());
}

std::string RecordingWriteFailureText(const std::string& file, const CWaveFileWriter& writer)
{
    if (writer.ReachedSizeLimit())
        return FormatWithText(text::kRecordingSizeLimit, file);
    return FormatWithText(text::kUnableToWriteRecording, platform::WithReason(file, writer.LastErrno()));
}

} // namespace tesmira::audio
