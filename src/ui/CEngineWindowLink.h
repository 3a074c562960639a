#pragma once
// What the main window shares with the audio engine: the processing flags, the transport state copy
// and the position slider's value.

#include "CRecUtilDlg.h"

namespace tesmira::audio
{
class CRecUtilAudio;
}

namespace tesmira::ui
{

class CEngineWindowLink final : public IEngineLink
{
public:
    explicit CEngineWindowLink(audio::CRecUtilAudio& engine) : m_engine(engine) {}

    void SetFlags(bool applyAGC, bool applyNR, bool applyAlgsAtRecordingTime, bool loopPlayback) override;
    void SetTransportStateCopy(int state) override;
    void StorePosition(int frames) override;

private:
    audio::CRecUtilAudio& m_engine;
};

} // namespace tesmira::ui
