/*
 * Checks the main window's layout, start-up state, sliders and time text against a fake view,
 * engine and mixer. Tests save a configuration or write a WAV file, open the window, move a slider
 * and call OnHScroll or send real input events, and then compare the controls with what the fakes
 * recorded. The configuration has to be saved before the window opens, because start-up works from
 * the stored record. Positions are counted in frames of the loaded file, or in groups of frames
 * when the file is too long for an int, and this unit links the slider, the time text and the
 * position handed to the engine.
 */
#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "WavBytes.h"

#include "TestSandbox.h"
#include "audio/CWaveFileWriter.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "settings/CDialogUnits.h"
#include "settings/DefaultPaths.h"
#include "ui/CRecUtilDlg.h"
#include "ui/MainWindowTemplate.h"
#include "ui/ResourceIds.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <thread>

#include <filesystem>
#include <fstream>
#include <memory>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;
using platform::PromptIcon;

class MainWindowTest : public ::testing::Test, public test::WindowOnFakes
{
protected:
    // The folder member is already set when this body runs, since member initialisers come first,
    // and it can use the sandbox because the base class is built before both.
    MainWindowTest() : WindowOnFakes(false) { fs::create_directories(m_dir); }

    // A file of silence that holds `dataBytes` of samples: a sparse file, the data is never written.
    static void WriteSilence(const fs::path& wav, std::uint16_t channels, std::uint32_t rate,
                             std::uint32_t dataBytes)
    {
        // The header announces the full size although no samples are passed; the resize then makes
        // the file long enough to agree with it. Ten seconds of 16000 Hz mono give 320000 data
        // bytes and a file of 320044. The sum is done in 64 bits so that sizes near 4 GiB do not
        // wrap.
        test::WriteWav(wav, channels, rate, dataBytes, {});
        fs::resize_file(wav, 44 + std::uint64_t{dataBytes});
    }

    // A window over a loaded 16000 Hz mono file of `seconds`.
    std::unique_ptr<CRecUtilDlg> WindowWithFile(std::uint32_t seconds, std::uint16_t channels = 1,
                                                std::uint32_t rate = 16000)
    {
        const fs::path wav = m_dir / "loaded.wav";
        // Two bytes a sample, so this fits 16-bit files. The product is 32 bits wide and has to
        // stay below 4 GiB: three hours of 8000 Hz mono come to 172800000.
        WriteSilence(wav, channels, rate, seconds * rate * 2u * channels);
        auto window = OpenWindow(m_config);
        window->LoadPlaybackFile(wav.string(), false);
        return window;
    }

    // The cast is unchecked, so the widget passed in must be a line edit.
    static QString Text(QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }

    fs::path m_dir = m_sandbox.Root() / "files";
};

// ---------------------------------------------------------------- layout and start-up

TEST_F(MainWindowTest, EveryTemplateControlSitsWhereTheTemplateSays)
{
    auto window = OpenWindow(m_config);
    // Base units of the template's font, as the dialog framework measures them.
    const settings::CDialogUnits units(window->font());
    // Guards the comparison below: with base units near zero the expected rectangles would
    // collapse and prove nothing.
    ASSERT_GT(units.BaseWidth(), 3);
    ASSERT_GT(units.BaseHeight(), 10);
    for (const TemplateControl& c : MainWindowTemplate::kControls)
    {
        // Entries without a positive id cannot be looked up through GetDlgItem, so their place is
        // not checked.
        if (c.id <= 0)
            continue;
        QWidget* control = window->GetDlgItem(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        // Asks whether the control would show if the window did, so it holds for a window that is
        // still hidden.
        EXPECT_TRUE(control->isVisibleTo(window.get())) << c.id;
        EXPECT_EQ(control->geometry(), units.ToPixels(c.x, c.y, c.width, c.height)) << c.id;
    }
    const QSize client(units.ToPixelsX(299), units.ToPixelsY(171));
    EXPECT_EQ(window->width(), client.width());
    EXPECT_GE(window->height(), client.height()) << "the menu bar comes on top of the client area";
    EXPECT_EQ(window->windowTitle().isEmpty(), false);
}

TEST_F(MainWindowTest, StartUpLeavesTheReadyArrangement)
{
    auto window = OpenWindow(m_config);
    EXPECT_TRUE(m_prompt.Requests().empty()) << "the settings key exists: no first-run warning";

    for (int id : {IDC_RECORD, IDC_PLAY, IDC_SAVE, IDC_OPEN, IDC_MICROPHONE_VOLUME, IDC_SPEAKER_VOLUME,
                   IDC_POSITION_SLIDER, IDC_DISPLAY_TIME_SLIDER, IDC_TIME_EDIT})
        EXPECT_TRUE(window->GetDlgItem(id)->isEnabled()) << id;
    for (int id : {IDC_PAUSE, IDC_STOP})
        EXPECT_FALSE(window->GetDlgItem(id)->isEnabled()) << id;
    for (int command : {ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_OPTIONS_SETTINGS, ID_HELP_MANUAL, ID_HELP_ABOUT})
    {
        ASSERT_NE(window->MenuCommand(command), nullptr) << command;
        EXPECT_TRUE(window->MenuCommand(command)->isEnabled()) << command;
    }
    // The captions as they stand, with a mnemonic's marker (KeyboardAccessTest checks the letters).
    EXPECT_EQ(window->MenuCommand(ID_FILE_SAVE_AS)->text().remove(QLatin1Char('&')), "Save as ...");
    EXPECT_EQ(window->MenuCommand(ID_HELP_ABOUT)->text().remove(QLatin1Char('&')),
              "About TesmiraRecording ...");

    // These are the bare texts. The key, as in "(Ctrl+R)", is added by ShownToolTip(), which
    // KeyboardAccessTest checks.
    EXPECT_EQ(window->GetDlgItem(IDC_RECORD)->toolTip(), "Record to TesmiraRecorded.wav");
    EXPECT_EQ(window->GetDlgItem(IDC_PLAY)->toolTip(), "Play TesmiraRecorded.wav");
    EXPECT_EQ(window->GetDlgItem(IDC_PAUSE)->toolTip(), "Pause");
    EXPECT_EQ(window->GetDlgItem(IDC_STOP)->toolTip(), "Stop");
    EXPECT_EQ(window->GetDlgItem(IDC_OPEN)->toolTip(), "Open a file for playback");
    EXPECT_EQ(window->GetDlgItem(IDC_SAVE)->toolTip(), "Save currently loaded file as ...");
    // A fixed start-up text. Once the slider is moved the tip is worked out from the position, and
    // the same 136 then reads "9 Seconds".
    EXPECT_EQ(window->GetDlgItem(IDC_DISPLAY_TIME_SLIDER)->toolTip(), "10 sec");
    EXPECT_EQ(window->windowTitle(), "Tesmira Recording Utility - TesmiraRecorded.wav");

    EXPECT_EQ(Text(window->GetDlgItem(IDC_TIME_EDIT)), "") << "emptied after the start-up load wrote 0:00.00";
    QSlider* display = window->Slider(IDC_DISPLAY_TIME_SLIDER);
    EXPECT_EQ(display->minimum(), 1);
    EXPECT_EQ(display->maximum(), 500);
    EXPECT_EQ(display->value(), 136);
    QSlider* position = window->Slider(IDC_POSITION_SLIDER);
    EXPECT_EQ(position->singleStep(), 16000);
    // Thirty seconds at 16000 Hz, the start-up page. A later SetPositionRange on a missing file
    // gives 160000 instead, as PositionRangeOfLoadedFiles shows.
    EXPECT_EQ(position->pageStep(), 480000);
    EXPECT_EQ(position->maximum(), 960000) << "no recording yet: the defaults of an unreadable file";
    EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->tickInterval(), 10);
    ASSERT_FALSE(m_view.updates.empty());
    EXPECT_EQ(m_view.updates.front(), std::make_pair(0, std::string("Ready")));
    // A block of 2048 bytes holds 1024 samples of two bytes, so position 136 spans 139264 samples,
    // about 8.7 seconds at 16000 Hz.
    EXPECT_EQ(m_view.spans.back(), 2048 * 136 / 2);
    EXPECT_EQ(m_engine.flags, (std::vector<bool>{false, false, true, false}));
}

TEST_F(MainWindowTest, StoredVolumesPlaceTheVolumeSliders)
{
    struct Case
    {
        std::uint32_t stored;
        int position;
    };
    // Levels run from 0 to 65535 and the slider from 0 to 100, so 32768 lands on 50.
    for (const Case c : {Case{65535, 100}, Case{32768, 50}, Case{0, 0}})
    {
        m_config.MicrophoneVolume = c.stored;
        m_config.SpeakersVolume = c.stored;
        // Without these marks the sliders would start at the devices' levels and the stored ones
        // would not show.
        m_config.MicrophoneVolumeChosen = true;
        m_config.SpeakersVolumeChosen = true;
        m_config.Save();
        auto window = OpenWindow(m_config);
        EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->value(), c.position) << c.stored;
        EXPECT_EQ(window->Slider(IDC_SPEAKER_VOLUME)->value(), c.position) << c.stored;
    }
}

// Levels the user never chose are the devices' own: the sliders start where the devices stand, and
// follow a change made elsewhere (the desktop's sound settings), which becomes the user's level.
TEST_F(MainWindowTest, SlidersShowTheDevicesLevelsAndFollowChangesMadeElsewhere)
{
    m_mixer.micNow = 39322;     // 60 %
    // The inner block destroys the first window, which is what lets the test see that its handler
    // is gone and then start a second window on the same configuration.
    m_mixer.speakerNow = 26214; // 40 %
    {
        auto window = OpenWindow(m_config);
        EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->value(), 60);
        EXPECT_EQ(window->Slider(IDC_SPEAKER_VOLUME)->value(), 40);
        // The fake lists the levels it was told to set. Empty lists show that placing a slider at
        // start-up does not write the level back to the device.
        EXPECT_TRUE(m_mixer.mic.empty() && m_mixer.speaker.empty()) << "a level shown is not set again";
        EXPECT_FALSE(m_config.MicrophoneVolumeChosen);

        // The news comes from the mixer's own thread.
        ASSERT_TRUE(m_mixer.changed);
        m_mixer.speakerNow = 52428; // 80 %
        std::thread([&] { m_mixer.changed(); }).join();
        // The join only shows that the handler has returned. The slider belongs to the window's
        // thread and may move later, so the test waits up to two seconds for it.
        EXPECT_TRUE(test::WaitUntil([&] { return window->Slider(IDC_SPEAKER_VOLUME)->value() == 80; },
                                    std::chrono::seconds(2)));
        EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->value(), 60);
        EXPECT_TRUE(m_mixer.speaker.empty());
        EXPECT_TRUE(m_config.SpeakersVolumeChosen);
        EXPECT_EQ(m_config.SpeakersVolume, 52428u);
        EXPECT_FALSE(m_config.MicrophoneVolumeChosen) << "the microphone did not change";
    }
    EXPECT_FALSE(m_mixer.changed) << "the window took its handler back when it went";

    // A level the user stored stays the user's at the next start, whatever the device has.
    m_mixer.speakerNow = 0;
    auto window = OpenWindow(m_config);
    EXPECT_EQ(window->Slider(IDC_SPEAKER_VOLUME)->value(), 80);
    EXPECT_EQ(window->Slider(IDC_MICROPHONE_VOLUME)->value(), 60) << "never chosen: still the device's";
}

TEST_F(MainWindowTest, RecordTooltipKeepsTheStartUpTitle)
{
    m_config.MicrophoneFile = (m_dir / "Custom take.wav").string();
    m_config.Save();
    auto window = OpenWindow(m_config);
    window->MakeRecordFileName();
    // The new name keeps the folder of the configured file and replaces its file name. The tip
    // checked last still carries the name from start-up, so the two differ on purpose here.
    EXPECT_EQ(window->RecordFile(), (m_dir / "TesmiraRecorded.wav").string());
    EXPECT_EQ(m_config.MicrophoneFile, window->RecordFile());
    EXPECT_EQ(window->GetDlgItem(IDC_RECORD)->toolTip(), "Record to Custom take.wav");
}

// With no settings store when the window starts (here it went away after the start-up saved it), the
// user is warned and the settings dialog opens before the window is placed; Cancel closes the window
// after start-up. (A store that cannot be written is told otherwise: the settings dialog could store
// nothing either.)
TEST_F(MainWindowTest, FirstRunWarningThenSettingsDialog)
{
    for (const bool ok : {true, false})
    {
        // A new sandbox and configuration for both passes, so that what the accepted dialog stores
        // cannot reach the cancelled one.
        test::TestSandbox sandbox;
        settings::CConfiguration config;
        config.Loaded = false;
        // Done after the configuration is constructed and before the window opens, so the window
        // finds no store.
        fs::remove_all(sandbox.ConfigHome() / "Olvek");
        // The recorder is shared by both passes, and the count below expects one box per pass.
        m_prompt.Clear();

        // A count that cannot come up here, so a dialog that never opened is not mistaken for one
        // that opened after the warning.
        std::size_t boxesWhenDialogOpened = 99;
        // Arranged before OpenWindow, which does not return until the modal settings dialog has
        // been answered. The answer goes by slot name because the callback receives a plain
        // QWidget.
        test::WhenModalAppears(
            [&](QWidget* dialog)
            {
                boxesWhenDialogOpened = m_prompt.Count();
                if (ok)
                    QMetaObject::invokeMethod(dialog, "accept");
                else
                    QMetaObject::invokeMethod(dialog, "reject");
            });
        auto window = OpenWindow(config);

        ASSERT_EQ(m_prompt.Count(), 1u);
        const platform::PromptRequest box = m_prompt.Requests().front();
        EXPECT_EQ(box.text, "You must specify a valid configuration");
        EXPECT_EQ(box.caption, " ");
        EXPECT_EQ(box.icon, PromptIcon::Warning);
        EXPECT_TRUE(box.ownedByWindow);
        EXPECT_EQ(boxesWhenDialogOpened, 1u) << "the warning comes before the settings dialog";
        EXPECT_EQ(window->Ended(), !ok);
        if (!ok)
        {
            EXPECT_EQ(window->EndResult(), 0);
        }
        EXPECT_EQ(window->GetDlgItem(IDC_DISPLAY_TIME_SLIDER)->toolTip(), "10 sec")
            << "the later steps still ran";
        if (!ok)
        {
            EXPECT_EQ(window->exec(), 0) << "a cancelled start never shows the window";
        }
    }
}

// ---------------------------------------------------------------- sliders

TEST_F(MainWindowTest, PositionRangeOfLoadedFiles)
{
    // Maximum, line and page are in frames. The maximum is the data size divided by the bytes of a
    // frame: 105840000 bytes of 16-bit stereo, four bytes a frame, make 26460000. The line is one
    // second. The page grows with the length: 10 seconds for the short files, 60 for ten minutes,
    // 300 for an hour.
    struct Case
    {
        const char* name;
        std::uint16_t channels;
        std::uint32_t rate;
        std::uint32_t dataBytes;
        bool writeFile;
        int maximum;
        int line;
        int page;
        int blockSize;
        // Last and with a default, so the 16-bit rows can leave it out.
        std::uint16_t bits = 16;
    };
    // A missing file and a header with no channels both give the same defaults, 960000 frames or
    // 60 seconds at 16000 Hz, and not the previous file's range.
    const Case cases[] = {
        {"ten seconds", 1, 16000, 320000, true, 160000, 16000, 160000, 2048},
        {"600000 ms stereo", 2, 44100, 105840000, true, 26460000, 44100, 60 * 44100, 8192},
        {"eight kHz hour", 1, 8000, 3600u * 16000u, true, 3600 * 8000, 8000, 300 * 8000, 1024},
        {"missing file", 1, 16000, 0, false, 960000, 16000, 160000, 2048},
        {"no channels", 0, 22050, 44100, true, 960000, 16000, 160000, 2048},
        // Wider samples count their own width: one second is 48000 frames of six bytes.
        {"one second of 24-bit stereo", 2, 48000, 288000, true, 48000, 48000, 480000, 8192, 24},
        // 8-bit samples are one byte: 20.08 s of 8000 Hz mono is 160640 frames.
        {"20.08 s of 8-bit mono", 1, 8000, 160640, true, 160640, 8000, 80000, 1024, 8},
        {"one second of 8-bit stereo", 2, 22050, 44100, true, 22050, 22050, 220500, 4096, 8},
    };
    auto window = OpenWindow(m_config);
    for (const Case& c : cases)
    {
        const fs::path wav = m_dir / (std::string(c.name) + ".wav");
        // WriteSilence makes 16-bit files, so the other widths go through the program's own
        // writer, with real data.
        if (c.writeFile && c.bits != 16)
        {
            audio::CWaveFileWriter writer;
            ASSERT_TRUE(writer.Create(wav.string(), audio::PcmFormat(c.channels, c.rate, c.bits)));
            writer.Write(std::vector<std::uint8_t>(c.dataBytes).data(), c.dataBytes);
            EXPECT_TRUE(writer.Close());
        }
        else if (c.writeFile)
            WriteSilence(wav, c.channels, c.rate, c.dataBytes);
        // Planted so that the "0:00.00" checked below must have been written by SetPositionRange
        // and is not left over from the file before.
        window->SetTimeText("junk");
        window->SetPositionRange(wav.string());
        QSlider* slider = window->Slider(IDC_POSITION_SLIDER);
        EXPECT_EQ(slider->maximum(), c.maximum) << c.name;
        EXPECT_EQ(slider->value(), 0) << c.name;
        EXPECT_EQ(slider->singleStep(), c.line) << c.name;
        EXPECT_EQ(slider->pageStep(), c.page) << c.name;
        EXPECT_EQ(window->BlockSize(), c.blockSize) << c.name;
        EXPECT_EQ(Text(window->GetDlgItem(IDC_TIME_EDIT)), "0:00.00") << c.name;
    }
}

TEST_F(MainWindowTest, DisplayTimeSliderSetsSpanAndTip)
{
    auto window = WindowWithFile(10);
    QSlider* slider = window->Slider(IDC_DISPLAY_TIME_SLIDER);
    struct Case
    {
        int position;
        const char* tip;
    };
    // One step is 1024 frames, or 64 ms at 16000 Hz. Position 31 gives 1984 ms and is shown in
    // milliseconds; 32 gives 2048 ms and turns to seconds; 136 gives 8704 ms, rounded to 9.
    for (const Case c :
         {Case{136, "9 Seconds"}, Case{31, "1984 ms"}, Case{32, "2 Seconds"}, Case{1, "64 ms"}})
    {
        slider->setSliderPosition(c.position);
        // Called by hand in place of the framework's scroll message. The handler reads the
        // position from the slider, so that has to be set first.
        window->OnHScroll(SB_THUMBTRACK, slider);
        EXPECT_EQ(window->DisplayTime(), c.position);
        EXPECT_EQ(m_view.spans.back(), 2048 * c.position / 2) << c.position;
        EXPECT_EQ(slider->toolTip(), c.tip) << c.position;
    }
    EXPECT_EQ(m_view.spans.back(), 1024);
}

TEST_F(MainWindowTest, PositionSliderTimeTextAndSeeking)
{
    auto window = WindowWithFile(125);
    QSlider* slider = window->Slider(IDC_POSITION_SLIDER);
    // 1000000 / 16000 is 62.5 seconds, shown as 1:02.50.
    slider->setSliderPosition(1000000);
    window->OnHScroll(SB_THUMBTRACK, slider);
    EXPECT_EQ(Text(window->GetDlgItem(IDC_TIME_EDIT)), "1:02.50");
    EXPECT_EQ(window->TransportState(), TransportState::Ready);

    // Dragging while paused only moves the time text; the new position goes to the playback thread.
    window->SetTransportState(TransportState::PauseReplaying);
    slider->setSliderPosition(16000 * 3);
    window->OnHScroll(SB_THUMBTRACK, slider);
    EXPECT_EQ(window->TransportState(), TransportState::PauseReplaying);
    EXPECT_EQ(m_engine.positions.back(), 48000);
    // The end of tracking leads back to Replaying from Seeking alone; a paused transport must not
    // start to play because the user let go of the slider.
    window->OnHScroll(SB_ENDSCROLL, slider);
    EXPECT_EQ(window->TransportState(), TransportState::PauseReplaying)
        << "end of tracking while not Seeking";
}

TEST_F(MainWindowTest, PositionsOfAnHourOrMoreShowTheirHours)
{
    // Three hours of 8000 Hz mono (a sparse file).
    auto window = WindowWithFile(3 * 3600, 1, 8000);
    QSlider* slider = window->Slider(IDC_POSITION_SLIDER);
    ASSERT_EQ(slider->maximum(), 3 * 3600 * 8000);
    // 9781 seconds are 2 h 43 min 1 s, and the extra 1600 frames at 8000 Hz add 0.20. The last
    // pair stays half a second below the hour and has no hours field.
    for (const auto& [position, text] :
         {std::pair{9781 * 8000 + 1600, "2:43:01.20"}, std::pair{3600 * 8000, "1:00:00.00"},
          std::pair{3599 * 8000 + 4000, "59:59.50"}})
    {
        slider->setSliderPosition(position);
        window->OnHScroll(SB_THUMBTRACK, slider);
        EXPECT_EQ(Text(window->GetDlgItem(IDC_TIME_EDIT)), text);
    }
    // The edit shows the longest of them whole.
    auto* edit = static_cast<QLineEdit*>(window->GetDlgItem(IDC_TIME_EDIT));
    // Measured with a two-digit hour, wider than the texts above, so recordings of ten hours and
    // more fit too.
    EXPECT_GE(edit->contentsRect().width(),
              edit->fontMetrics().horizontalAdvance(QStringLiteral("10:00:00.00")));
}

// An RF64 file of 5 GiB (sparse): the slider covers all of it, in units of three frames where its
// frames outnumber an int, and its times are the file's.
TEST_F(MainWindowTest, TheSliderOfAFilePast4GiBCoversAllOfIt)
{
    const fs::path wav = m_dir / "long.wav";
    // The suffix on the size is needed, as 5 << 30 does not fit an int. At one byte a frame the
    // file has 5368709120 frames.
    test::WriteSparseWave(wav, true, 1, 8000, 8, 5ull << 30);
    auto window = OpenWindow(m_config);
    window->LoadPlaybackFile(wav.string(), false);
    QSlider* slider = window->Slider(IDC_POSITION_SLIDER);
    // Half the frames, 2684354560, would still exceed the int limit of 2147483647; a third,
    // 1789569706, fits. Hence three frames to a unit.
    EXPECT_EQ(slider->maximum(), static_cast<int>((5ull << 30) / 3));
    EXPECT_EQ(slider->singleStep(), 8000 / 3) << "one second";
    EXPECT_EQ(slider->pageStep(), 300 * 8000 / 3);
    struct Case
    {
        // In units of three frames: 8000 units are 24000 frames, or 3 seconds at 8000 Hz.
        int position;
        const char* time; // hundredths left out: single precision at 186 hours
    };
    for (const Case& c : {Case{slider->maximum(), "186:24:48."}, Case{slider->maximum() / 2, "93:12:24."},
                          Case{8000, "0:03.00"}})
    {
        slider->setSliderPosition(c.position);
        window->OnHScroll(SB_THUMBTRACK, slider);
        // Compares just the leading part. Near 671088 seconds a float moves in steps of 1/16
        // second, so hundredths cannot be exact.
        EXPECT_EQ(Text(window->GetDlgItem(IDC_TIME_EDIT)).left(static_cast<int>(std::strlen(c.time))), c.time)
            << Text(window->GetDlgItem(IDC_TIME_EDIT)).toStdString();
        // The engine is handed the slider's units, not frames, so whoever uses the position has to
        // apply the same factor of three.
        EXPECT_EQ(m_engine.positions.back(), c.position);
    }
}

TEST_F(MainWindowTest, The8BitFilesSliderShowsItsOwnTimes)
{
    const fs::path wav = m_dir / "eight.wav";
    audio::CWaveFileWriter writer;
    ASSERT_TRUE(writer.Create(wav.string(), audio::PcmFormat(1, 8000, 8)));
    // 0x80 is the middle of unsigned 8-bit samples, so this is silence. The writer is closed
    // before loading so that the file is complete.
    writer.Write(std::vector<std::uint8_t>(160640, 0x80).data(), 160640);
    EXPECT_TRUE(writer.Close());
    auto window = OpenWindow(m_config);
    window->LoadPlaybackFile(wav.string(), false);
    QSlider* slider = window->Slider(IDC_POSITION_SLIDER);
    // One byte a frame: 160640 / 8000 is 20.08 seconds. Counting two bytes a sample would halve
    // the time to 10.04, which here belongs to the middle of the slider.
    for (const auto& [position, text] : {std::pair{160640, "0:20.08"}, std::pair{80320, "0:10.04"}})
    {
        slider->setSliderPosition(position);
        window->OnHScroll(SB_THUMBTRACK, slider);
        EXPECT_EQ(Text(window->GetDlgItem(IDC_TIME_EDIT)), text);
        EXPECT_EQ(m_engine.positions.back(), position);
    }
}

TEST_F(MainWindowTest, KeyboardStepWhileReplayingSeeksAndReturns)
{
    auto window = WindowWithFile(10);
    window->show();
    QSlider* slider = window->Slider(IDC_POSITION_SLIDER);
    slider->setFocus();
    window->SetTransportState(TransportState::Replaying);
    // Drops the copy made by entering Replaying, so the list compared below holds just what the
    // key press and release caused.
    m_engine.stateCopies.clear();

    QTest::keyPress(slider, Qt::Key_Right);
    EXPECT_EQ(window->TransportState(), TransportState::Seeking);
    EXPECT_EQ(slider->value(), 16000) << "one line: one second of frames";
    EXPECT_EQ(m_engine.positions.back(), 16000);
    QTest::keyRelease(slider, Qt::Key_Right);
    // Lets events still queued after the release run before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->TransportState(), TransportState::Replaying);
    EXPECT_EQ(m_engine.stateCopies,
              (std::vector<platform::TransportState>{TransportState::Seeking, TransportState::Replaying}));
    EXPECT_EQ(Text(window->GetDlgItem(IDC_TIME_EDIT)), "0:01.00");
    window->close();
}

TEST_F(MainWindowTest, WheelStepWhileReplayingSeeksAndReturns)
{
    // A wheel turn has no release of its own: without an end of tracking the playback would stay
    // held in Seeking.
    auto window = WindowWithFile(10);
    window->show();
    QSlider* slider = window->Slider(IDC_POSITION_SLIDER);
    // Away from both ends, so a turn in either direction can move the slider.
    slider->setValue(80000);
    window->SetTransportState(TransportState::Replaying);
    m_engine.stateCopies.clear();

    const QPointF inside(slider->width() / 2.0, slider->height() / 2.0);
    // An angle of -120 is one notch of an ordinary wheel, and NoScrollPhase marks a device that
    // reports no beginning or end of the gesture.
    QWheelEvent wheel(inside, slider->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(slider, &wheel);
    // Checked before events are processed: the end of tracking arrives through the event loop, so
    // the transport is still held in Seeking here.
    EXPECT_EQ(window->TransportState(), TransportState::Seeking);
    // The distance depends on the desktop's lines-per-notch setting, so the test asks for a change
    // and not for a certain value.
    EXPECT_NE(slider->value(), 80000);
    EXPECT_EQ(m_engine.positions.back(), slider->value());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->TransportState(), TransportState::Replaying);
    EXPECT_EQ(m_engine.stateCopies,
              (std::vector<platform::TransportState>{TransportState::Seeking, TransportState::Replaying}));
    window->close();
}

TEST_F(MainWindowTest, VolumeSlidersStoreLevelsOnEveryMove)
{
    auto window = OpenWindow(m_config);
    struct Case
    {
        int position;
        std::uint32_t level;
    };
    // The way back from slider to level is rounded to the nearest: 50 gives 32767.5 and becomes
    // 32768, 1 gives 655.35 and becomes 655.
    for (const Case c : {Case{50, 32768}, Case{100, 65535}, Case{1, 655}})
    {
        QSlider* mic = window->Slider(IDC_MICROPHONE_VOLUME);
        mic->setSliderPosition(c.position);
        window->OnHScroll(SB_THUMBTRACK, mic);
        QSlider* speaker = window->Slider(IDC_SPEAKER_VOLUME);
        speaker->setSliderPosition(c.position);
        window->OnHScroll(SB_THUMBTRACK, speaker);

        EXPECT_EQ(window->MicVolume(), c.level);
        EXPECT_EQ(window->SpeakerVolume(), c.level);
        EXPECT_EQ(m_mixer.mic.back(), c.level);
        EXPECT_EQ(m_mixer.speaker.back(), c.level);
        // Saved at once: a fresh read of the store has it.
        EXPECT_EQ(m_config.ReadMicrophoneVolume(), c.level) << c.position;
        EXPECT_EQ(m_config.ReadSpeakersVolume(), c.level) << c.position;
    }
}

TEST_F(MainWindowTest, TypedTimeTextLandsInTheMember)
{
    auto window = OpenWindow(m_config);
    auto* edit = static_cast<QLineEdit*>(window->GetDlgItem(IDC_TIME_EDIT));
    QTest::keyClicks(edit, "7:7");
    // No explicit UpdateData is needed: the typed text reaches the member as it is entered.
    EXPECT_EQ(window->TimeText(), "7:7");
}

TEST_F(MainWindowTest, TheTimeEditRefusesTypedLetters)
{
    auto window = OpenWindow(m_config);
    auto* edit = static_cast<QLineEdit*>(window->GetDlgItem(IDC_TIME_EDIT));
    // Refused characters are dropped one at a time and typing goes on, so the digits, colon and
    // point among them still arrive in order: 1, :, 2, . and 5.
    QTest::keyClicks(edit, "1a:b2x.5 -");
    EXPECT_EQ(edit->text(), "1:2.5");
    EXPECT_EQ(window->TimeText(), "1:2.5");
}

} // namespace
} // namespace tesmira::ui
