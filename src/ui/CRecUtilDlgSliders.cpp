#include "CRecUtilDlg.h"

#include "ResourceIds.h"
#include "SliderMath.h"
#include "audio/BlockSize.h"
#include "audio/CWaveFileReader.h"
#include "audio/PlaybackFormat.h"

#include <QSlider>

#include <algorithm>
#include <cstdint>

// The main window's position, display-time and volume sliders and its time text.

namespace tesmira::ui
{

void CRecUtilDlg::SetPositionRange(const std::string& wavFile)
{
    std::uint32_t frames = 960000;
    std::uint32_t seconds = 60;
    m_nSampleRate = 16000;

    audio::CWaveFileReader reader;
    // A file without channels sizes the slider like one that cannot be read (no division by 0).
    if (reader.Open(wavFile) && reader.Channels() != 0)
    {
        m_nSampleRate = reader.SamplesPerSec();
        // The frames the playback thread counts: two bytes per channel up to 16-bit samples.
        frames = audio::PositionFrameCount(reader);
        seconds = reader.Duration() / 1000u;
    }

    {
        const QSignalBlocker quiet(m_sliderPosition);
        m_sliderPosition->setRange(0, static_cast<int>(std::min<std::uint32_t>(frames, INT32_MAX)));
        SetPositionSliderPos(0);
        m_sliderPosition->setSingleStep(static_cast<int>(m_nSampleRate));
        m_sliderPosition->setPageStep(PositionPageSize(m_nSampleRate, seconds));
    }
    m_strTime = "0:00.00";
    reader.Close();
    m_nBlockSize = audio::BlockSizeForRate(m_nSampleRate);
    UpdateData(false);
}

void CRecUtilDlg::OnHScroll(int scrollCode, QSlider* slider)
{
    if (slider == nullptr)
        return;
    if (slider == m_sliderPosition)
        OnPositionScroll(scrollCode, slider);
    else if (slider == m_sliderMicrophone)
        OnVolumeScroll(slider, true);
    else if (slider == m_sliderSpeaker)
        OnVolumeScroll(slider, false);
    else if (slider == m_sliderDisplayTime)
        OnDisplayTimeScroll(slider);
}

void CRecUtilDlg::OnPositionScroll(int scrollCode, QSlider* slider)
{
    if (scrollCode == SB_ENDSCROLL)
    {
        if (m_nTransportState == kStateSeeking)
            m_nTransportState = kStateReplaying;
        if (m_pEngine != nullptr)
            m_pEngine->SetTransportStateCopy(m_nTransportState);
        return;
    }
    if (m_nTransportState == kStateReplaying)
        m_nTransportState = kStateSeeking;
    if (m_pEngine != nullptr)
    {
        m_pEngine->SetTransportStateCopy(m_nTransportState);
        // The playback thread continues from where the user put the slider.
        m_pEngine->StorePosition(slider->sliderPosition());
    }
    m_strTime = PositionTimeText(slider->sliderPosition(), m_nSampleRate);
    UpdateData(false);
}

void CRecUtilDlg::OnVolumeScroll(QSlider* slider, bool microphone)
{
    const std::uint32_t level = VolumeLevelFromPosition(slider->sliderPosition());
    if (microphone)
    {
        m_nMicVolume = level;
        if (m_pMixerLevels != nullptr)
            m_pMixerLevels->SetMicrophoneLevel(level);
        m_pConfig->MicrophoneVolume = level;
    }
    else
    {
        m_nSpeakerVolume = level;
        if (m_pMixerLevels != nullptr)
            m_pMixerLevels->SetSpeakerLevel(level);
        m_pConfig->SpeakersVolume = level;
    }
    m_pConfig->Save();
}

void CRecUtilDlg::OnDisplayTimeScroll(QSlider* slider)
{
    m_nDisplayTime = slider->sliderPosition();
    ResetViewSpan();
    slider->setToolTip(QString::fromStdString(DisplayTimeTipText(m_nBlockSize, m_nDisplayTime, m_nSampleRate)));
}

void CRecUtilDlg::ResetViewSpan()
{
    if (m_pView != nullptr)
        m_pView->Reset(DisplaySpanSamples(m_nBlockSize, m_nDisplayTime));
}

void CRecUtilDlg::SetPositionSliderPos(int frames)
{
    m_sliderPosition->setValue(frames);
    if (m_pEngine != nullptr)
        m_pEngine->StorePosition(m_sliderPosition->value());
}

} // namespace tesmira::ui
