/*
 * Forwards the transport's calls to one audio engine and keeps no state beyond a reference to it,
 * so the engine must outlive this adapter.
 */
#pragma once
// The transport's view of the real audio engine.

#include "audio/CRecUtilAudio.h"
#include "transport/ITransportEngine.h"

namespace tesmira::transport
{

class CEngineLink final : public ITransportEngine
{
public:
    explicit CEngineLink(audio::CRecUtilAudio& engine) : m_engine(engine) {}

    // The result passes through unchanged; on false CTransport::StartTransport returns the window
    // to Ready.
    bool Start(audio::IEngineNotify* window) override { return m_engine.Start(window); }
    // The interface's Stop has no argument, so the engine's is fixed to false here.
    void Stop() override { m_engine.Stop(false); }
    void RequestStop() override { m_engine.RequestStop(); }
    bool HasStopped() const override { return m_engine.HasStopped(); }
    void ShowReports() override { m_engine.ShowReports(); }
    void SetTransportStateCopy(int state) override { m_engine.SetTransportState(state); }
    float ElapsedSeconds() const override { return m_engine.ElapsedSeconds(); }
    void SetElapsedSeconds(float seconds) override { m_engine.SetElapsedSeconds(seconds); }

private:
    audio::CRecUtilAudio& m_engine;
};

} // namespace tesmira::transport
