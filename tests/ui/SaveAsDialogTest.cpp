// Save As through the program's own save dialog, driven with keys as a user does: the dialog starts on
// the type of the name it offers (so the recording shows in the list), the type the user picks decides
// the extension of a name typed without one, and an extension the user types wins. With
// TESMIRA_SCREENSHOT_DIR set, the dialog as it opens is written there as save-as-dialog.png.

#include "UiTestSupport.h"
#include "WindowOnFakes.h"

#include "TestSandbox.h"
#include "conversion/Mp3Converter.h"
#include "platform/RecordingPrompt.h"
#include "settings/CConfiguration.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace tesmira::ui
{
namespace
{
namespace fs = std::filesystem;

struct SaveCase
{
    const char* name;
    const char* typed; // the name typed over the offered one; null keeps the offered name
    bool pickMp3;      // the user picks "mp3 files (*.mp3)" before saving
    const char* saved; // a pattern of the saved file's name
    bool mp3;          // the file written is an MP3 stream (else a WAV copy)
};

// The names a file list shows, once the dialog's folder has been read.
QStringList ListedNames(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QStringList names;
    if (list == nullptr || list->model() == nullptr)
        return names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    return names;
}

class SaveAsDialogTest : public ::testing::TestWithParam<SaveCase>, public test::WindowOnFakes
{
protected:
    SaveAsDialogTest() : WindowOnFakes(true)
    {
        fs::create_directories(m_folder);
        // As after a recording: the recording lies in the folder the dialog opens.
        m_config.RecordedDir = m_folder.string() + "/";
        m_config.MicrophoneFile = (m_folder / "TesmiraRecorded.wav").string();
        m_config.Save();
        const std::vector<std::uint8_t> tone = test::ToneBytes(1.0);
        test::WriteWav(m_config.MicrophoneFile, 1, 16000, static_cast<std::uint32_t>(tone.size()), tone);
    }

    fs::path m_folder = m_sandbox.Root() / "WaveFiles";
};

TEST_P(SaveAsDialogTest, TheChosenTypeDecidesTheExtensionOfANameWithoutOne)
{
    const SaveCase& c = GetParam();
    CRecUtilDlg window(&m_config, &m_deviceSelection, nullptr);
    window.OnInitDialog(); // the program's own file dialogs: no chooser is set
    window.show();
    m_prompt.Clear();

    QString startFilter;
    QString offeredName;
    QStringList listed;
    bool answered = false;
    test::WhenModalAppears(
        [&](QWidget* modal)
        {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            answered = true;
            auto* type = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(type, nullptr);
            ASSERT_NE(name, nullptr);
            startFilter = dialog->selectedNameFilter();
            offeredName = name->text();
            test::WaitUntil([&]
                            { return ListedNames(*dialog).contains(QStringLiteral("TesmiraRecorded.wav")); },
                            std::chrono::milliseconds(3000));
            listed = ListedNames(*dialog);
            if (const char* folder = std::getenv("TESMIRA_SCREENSHOT_DIR");
                folder != nullptr && !c.typed && !c.pickMp3)
                dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/save-as-dialog.png"));
            if (c.pickMp3)
            {
                type->setFocus();
                QTest::keyClick(type, Qt::Key_Up); // the entry above "WAV Files (*.wav)"
            }
            name->setFocus();
            if (c.typed != nullptr)
            {
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(name, QString::fromLatin1(c.typed));
            }
            QTest::keyClick(name, Qt::Key_Return);
        },
        &window);
    test::Click(window, IDC_SAVE);

    ASSERT_TRUE(answered);
    EXPECT_EQ(startFilter, QStringLiteral("WAV Files (*.wav)")) << "the type of the name offered";
    EXPECT_TRUE(
        std::regex_match(offeredName.toStdString(), std::regex(R"(Record_\w{3} \d\d \d{4} \d\d-\d\d-\d\d)")))
        << offeredName.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("TesmiraRecorded.wav"))) << "the recording is not hidden";

    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(m_folder))
        if (entry.path().filename() != "TesmiraRecorded.wav")
            written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    const fs::path saved = written.front();
    EXPECT_TRUE(std::regex_match(saved.filename().string(), std::regex(c.saved))) << saved;
    EXPECT_EQ(conversion::Mp3Converter::IsMp3Stream(saved.string()), c.mp3) << saved;
    if (!c.mp3)
    {
        EXPECT_EQ(test::WavData(saved), test::WavData(m_config.MicrophoneFile));
    }
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].text, "Saved to file  \n" + saved.string());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveAsDialogTest,
    ::testing::Values(SaveCase{"OfferedNameAsWav", nullptr, false, R"(Record_.*\.wav)", false},
                      SaveCase{"OfferedNameAsMp3", nullptr, true, R"(Record_.*\.mp3)", true},
                      SaveCase{"TypedNameAsMp3", "meeting", true, R"(meeting\.mp3)", true},
                      SaveCase{"TypedNameAsWav", "meeting", false, R"(meeting\.wav)", false},
                      SaveCase{"TypedWavExtensionWinsOverMp3", "meeting.wav", true, R"(meeting\.wav)", false},
                      SaveCase{"TypedMp3ExtensionWinsOverWav", "meeting.mp3", false, R"(meeting\.mp3)",
                               true}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmira::ui
