#pragma once
// Everything one run of an audio thread works with, fixed by the engine before the thread is
// released. Each run has its own run flag, so a thread that outlived its stop never mistakes the
// flag of the next run for its own; the file objects are shared, so the engine can let go of them
// (or replace them) while such a thread still finishes with them.

#include "audio/CEngineShared.h"
#include "audio/CWaveFileReader.h"
#include "audio/CWaveFileWriter.h"
#include "platform/IWaveDeviceService.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tesmira::audio
{

struct CAudioThreadContext
{
    // Set by the engine before the thread is released and cleared by the engine's Stop; the thread
    // itself clears it only when its device fails for good (the engine's threads are then stopped).
    std::atomic<bool> m_bRun{false};
    std::shared_ptr<CEngineShared> m_pShared;
    platform::IWaveDeviceService* m_pDevices = nullptr;
    int m_iDeviceId = -1;
    std::uint32_t m_nSampleRate = 16000;
    std::uint16_t m_nChannels = 1;
    // The recording's path (capture) or the played file's path (playback), for messages.
    std::string m_strFile;
    // The recording's writer (capture) or the opened playback file (playback).
    std::shared_ptr<CWaveFileWriter> m_pWriter;
    std::shared_ptr<CWaveFileReader> m_pReader;

    bool Running() const { return m_bRun.load(); }
};

} // namespace tesmira::audio
