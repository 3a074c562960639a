/*
 * Builds the About box under a QApplication of its own and checks its title, tool tip, version
 * label and default button. The audio description is set for the whole process before the box is
 * built, because the tool tip is expected to carry it.
 */
#include "ui/CAboutDlg.h"
#include "platform/AudioBackendDescription.h"
#include "settings/DialogControls.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tesmira::ui
{
namespace
{

TEST(CAboutDlgTest, ShowsTheProgramsVersionInControl1048)
{
    // QApplication keeps references to argc and argv, so both must outlive it.
    int argc = 1;
    char name[] = "ui_version_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    platform::SetProcessAudioBackendDescription("sound server: PulseAudio (on PipeWire 0.3.65) 15.0.0");
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Tesmira Recording Utility");
    // Where the sound goes, for a user who wonders, without changing the box's layout.
    EXPECT_EQ(about.toolTip(), "Audio: sound server: PulseAudio (on PipeWire 0.3.65) 15.0.0");
    auto* version = qobject_cast<QLabel*>(settings::GetDlgItem(&about, CAboutDlg::IDC_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), " 1.1.1.3 ");
    EXPECT_EQ(about.m_strVersion, " 1.1.1.3 ");

    auto* ok = qobject_cast<QPushButton*>(settings::GetDlgItem(&about, 1));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    about.show();
    // show() does not block, and click() delivers its signal before returning, so the result can
    // be checked straight away.
    ok->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

} // namespace
} // namespace tesmira::ui
