// The Open command's real file dialog: its filters name the files that play, the playable ones
// first; a WAV from a telephone system is listed beside MP3 files. With TESMIRA_SCREENSHOT_DIR set
// the dialog's picture is written there.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QFileDialog>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;

// The dialog is modal, so what it shows is read in a callback while it is open, kept in locals,
// and checked once the click has returned.
TEST(OpenDialog, OffersThePlayableFilesAndNamesTheWavForms)
{
    test::EnsureApplication();
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt;
    platform::IPrompt* previous = platform::SetCurrentPrompt(&prompt);
    const fs::path folder = sandbox.Root() / "calls";
    fs::create_directories(folder);
    // One byte each is enough: the dialog's filters match on names, not on content.
    for (const char* name : {"voicemail.wav", "interview.mp3", "notes.txt"})
        std::ofstream(folder / name) << "x";

    settings::CConfiguration config;
    config.PlaybackDir = folder.string() + "/";
    config.RecordedDir = folder.string() + "/";
    config.Save();
    bool deviceSelection = false;
    CRecUtilDlg window(&config, &deviceSelection, nullptr);
    window.OnInitDialog();
    window.show();

    QStringList filters;
    QImage shot;
    // Set up before the click, because the click does not return until the dialog has closed.
    test::WhenModalAppears(
        [&](QWidget* widget)
        {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            dialog->resize(720, 420);
            // The condition is never true, so this waits the full 200 ms: QFileDialog fills its
            // listing asynchronously, and a picture taken at once could miss the files.
            test::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
            EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), folder);
            shot = dialog->grab().toImage();
            // Ends the modal loop with no file chosen, which lets the click below return.
            dialog->reject();
        },
        &window);
    test::Click(window, IDC_OPEN);

    // List equality covers order too, so moving a filter fails this as much as rewording one.
    EXPECT_EQ(
        filters,
        (QStringList{QStringLiteral("Playable files (*.wav *.mp3 *.flac *.ogg *.oga *.opus)"),
                     QStringLiteral("WAV Files: PCM, float, A-law, mu-law, ADPCM, GSM 6.10, RF64 (*.wav)"),
                     QStringLiteral("mp3 files (*.mp3)"),
                     QStringLiteral("FLAC, Ogg Vorbis and Opus files (*.flac *.ogg *.oga *.opus)"),
                     QStringLiteral("All files (*)")}));
    // Still null if the callback never got as far as the grab.
    EXPECT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("TESMIRA_SCREENSHOT_DIR"))
    {
        // QImage::save creates no directories, so the one named must already exist.
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/open-dialog.png")));
    }
    window.close();
    // The prompt is a local of this test, so the pointer to it must not outlive it.
    platform::SetCurrentPrompt(previous);
}

} // namespace
} // namespace tesmira::ui
