/*
 * Chooses the message by asking the writer what went wrong, so each function must be called while
 * the writer still holds the state of that failure.
 */
#include "RecordingFailureText.h"

#include "audio/EngineTexts.h"
#include "audio/TextFormat.h"

namespace tesmira::audio
{

std::string RecordingOpenFailureText(const std::string& file, const CWaveFileWriter& writer)
{
    std::string message = FormatWithText(text::kUnableToOpenFile, file);
    if (writer.TargetNotRegular())
        message += text::kNotARegularFile;
    return message;
}

std::string RecordingWriteFailureText(const std::string& file, const CWaveFileWriter& writer)
{
    return FormatWithText(writer.ReachedSizeLimit() ? text::kRecordingSizeLimit : text::kUnableToWriteRecording,
                          file);
}

} // namespace tesmira::audio
