#include "CRecUtilDlg.h"

#include "ResourceIds.h"
#include "SliderMath.h"
#include "audio/BlockSize.h"
#include "audio/CWaveFileReader.h"
#include "audio/PlaybackFormat.h"
#include "transport/TransportState.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>

// The main window's position, display-time and volume sliders and its time text.

namespace tesmira::ui
{

void CRecUtilDlg::SetPositionRange(const std::string& wavFile, std::uint64_t expectedFrames)
{
    std::uint64_t frames = 960000;
    std::uint32_t seconds = 60;
    m_nSampleRate = 16000;

    audio::CWaveFileReader reader;
    // A file without channels sizes the slider like one that cannot be read (no division by 0).
    if (reader.Open(wavFile) && reader.Channels() != 0)
    {
        m_nSampleRate = reader.SamplesPerSec();
        // The frames the playback thread counts: one sample of every channel.
        frames = audio::PositionFrameCount(reader);
        seconds = reader.Duration() / 1000u;
        if (expectedFrames != 0)
        {
            frames = expectedFrames;
            seconds = static_cast<std::uint32_t>(expectedFrames / std::max<std::uint32_t>(m_nSampleRate, 1));
        }
    }
    // The slider is an int: a longer file is counted in units of several frames, as the playback
    // thread counts it.
    m_nPositionUnitFrames = audio::PositionUnitFrames(frames);
    const auto perUnit = [this](std::int64_t value)
    {
        return static_cast<int>(
            std::max<std::int64_t>(1, value / static_cast<std::int64_t>(m_nPositionUnitFrames)));
    };

    {
        const QSignalBlocker quiet(m_sliderPosition);
        m_sliderPosition->setRange(0, audio::PositionUnits(frames));
        SetPositionSliderPos(0);
        m_sliderPosition->setSingleStep(perUnit(m_nSampleRate));
        m_sliderPosition->setPageStep(perUnit(PositionPageSize(m_nSampleRate, seconds)));
    }
    m_strTime = "0:00.00";
    reader.Close();
    m_nBlockSize = audio::BlockSizeForRate(m_nSampleRate);
    UpdateData(false);
}

void CRecUtilDlg::FollowDecodedLength(const std::string& wavFile)
{
    audio::CWaveFileReader reader;
    if (!reader.Open(wavFile) || reader.Channels() == 0)
        return;
    // Counted in the steps the playback thread was started with, so a playback under way keeps its place.
    const std::uint64_t units =
        audio::PositionFrameCount(reader) / std::max<std::uint64_t>(m_nPositionUnitFrames, 1);
    const QSignalBlocker quiet(m_sliderPosition);
    m_sliderPosition->setMaximum(
        static_cast<int>(std::min<std::uint64_t>(units, std::numeric_limits<int>::max())));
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
        if (m_transportState == TransportState::Seeking)
            m_transportState = TransportState::Replaying;
        if (m_pEngine != nullptr)
            m_pEngine->SetTransportStateCopy(m_transportState);
        return;
    }
    if (m_transportState == TransportState::Replaying)
        m_transportState = TransportState::Seeking;
    if (m_pEngine != nullptr)
    {
        m_pEngine->SetTransportStateCopy(m_transportState);
        // The playback thread continues from where the user put the slider.
        m_pEngine->StorePosition(slider->sliderPosition());
    }
    m_strTime = PositionTimeText(slider->sliderPosition(), m_nSampleRate, m_nPositionUnitFrames);
    UpdateData(false);
}

void CRecUtilDlg::OnVolumeScroll(QSlider* slider, bool microphone)
{
    const std::uint32_t level = VolumeLevelFromPosition(slider->sliderPosition());
    // The level goes to the device at once when it is there: the slider is the device's level then.
    DeviceSight& sight = microphone ? m_micSight : m_speakerSight;
    sight.inSync = sight.present;
    if (microphone)
    {
        m_nMicVolume = level;
        if (m_pMixerLevels != nullptr)
            m_pMixerLevels->SetMicrophoneLevel(level);
        m_pConfig->MicrophoneVolume = level;
        m_pConfig->MicrophoneVolumeChosen = true;
    }
    else
    {
        m_nSpeakerVolume = level;
        if (m_pMixerLevels != nullptr)
            m_pMixerLevels->SetSpeakerLevel(level);
        m_pConfig->SpeakersVolume = level;
        m_pConfig->SpeakersVolumeChosen = true;
    }
    m_pConfig->Save();
}

void CRecUtilDlg::SetMixerLevels(IMixerLevels* levels)
{
    if (m_pMixerLevels != nullptr)
        m_pMixerLevels->SetLevelsChangedCallback({});
    m_pMixerLevels = levels;
    if (m_pMixerLevels == nullptr)
        return;
    // The mixer's thread only hands the news to the window's thread. The callback is taken back (in
    // this function, before the window goes) before this window can be gone.
    m_pMixerLevels->SetLevelsChangedCallback(
        [this]
        {
            QMetaObject::invokeMethod(
                this, [this] { OnLevelsChangedElsewhere(); }, Qt::QueuedConnection);
        });
}

void CRecUtilDlg::OnLevelsChangedElsewhere()
{
    // A change comes as several events (volume, then mute, then the device's state): one look
    // at the devices a little later answers them all.
    if (m_bLevelsRefreshPending || m_pMixerLevels == nullptr)
        return;
    m_bLevelsRefreshPending = true;
    QTimer::singleShot(100, this,
                       [this]
                       {
                           m_bLevelsRefreshPending = false;
                           TakeDeviceLevels(DeviceLevelNews::ChangedElsewhere);
                           ShowSoundServerState();
                       });
}

void CRecUtilDlg::ShowSoundServerState()
{
    const bool gone = m_pMixerLevels != nullptr && m_pMixerLevels->SoundServerGone();
    if (gone == m_bSoundServerGone)
        return;
    m_bSoundServerGone = gone;
    // A running transport shows its own status; it leaves the view with this one when it ends.
    if (m_transportState == TransportState::Ready && m_pView != nullptr)
        m_pView->Update(nullptr, 0, transport::ReadyStatusText(gone));
}

void CRecUtilDlg::TakeDeviceLevels(DeviceLevelNews news)
{
    if (m_pMixerLevels == nullptr)
        return;
    TakeDeviceLevel(m_sliderMicrophone, m_pMixerLevels->MicrophoneLevel(), true, news);
    TakeDeviceLevel(m_sliderSpeaker, m_pMixerLevels->SpeakerLevel(), false, news);
}

void CRecUtilDlg::TakeDeviceLevel(QSlider* slider, std::optional<std::uint32_t> level, bool microphone,
                                  DeviceLevelNews news)
{
    // A slider in the user's hand is theirs; the level it sets comes back as news that changes nothing.
    if (slider == nullptr || slider->isSliderDown())
        return;
    DeviceSight& sight = microphone ? m_micSight : m_speakerSight;
    const std::string& device = microphone ? m_pConfig->RecordingDevice : m_pConfig->PlaybackDevice;
    if (!level)
    {
        // Gone (unplugged, or the sound server with it): what it had when it went is remembered.
        sight.present = false;
        sight.blind = sight.blind || m_pMixerLevels->SoundServerGone();
        return;
    }
    bool& chosen = microphone ? m_pConfig->MicrophoneVolumeChosen : m_pConfig->SpeakersVolumeChosen;
    const int position = VolumePositionFromLevel(*level);
    const LevelTaking taking = TakeDeviceLevelAs(sight, device, news == DeviceLevelNews::AtStart, chosen);
    const bool changed = position != slider->value();
    if (taking != LevelTaking::Leave && changed)
    {
        (microphone ? m_nMicVolume : m_nSpeakerVolume) = *level;
        // Shown, not set: the device has the level already.
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
    sight = DeviceSight{device, true, position == slider->value()};
    if (taking == LevelTaking::Keep && changed)
    {
        (microphone ? m_pConfig->MicrophoneVolume : m_pConfig->SpeakersVolume) = *level;
        chosen = true;
        m_pConfig->Save();
    }
}

void CRecUtilDlg::OnDisplayTimeScroll(QSlider* slider)
{
    m_nDisplayTime = slider->sliderPosition();
    ResetViewSpan();
    slider->setToolTip(
        QString::fromStdString(DisplayTimeTipText(m_nBlockSize, m_nDisplayTime, m_nSampleRate)));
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
