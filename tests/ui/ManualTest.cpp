// The User's Manual calls the settings dialog's controls by the names the dialog shows, and lists the
// window's keys.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/NoWaveDevices.h"
#include "settings/CConfiguration.h"
#include "settings/COptionsDlg.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace tesmira::ui
{
namespace
{

// Both tests read the manual as raw text and search it for strings taken from live widgets, so a
// renamed control or a changed shortcut fails here until the manual follows. The check runs one
// way: an entry in the manual that no widget has goes unnoticed.
TEST(Manual, NamesTheSettingsControlsAsTheDialogShowsThem)
{
    test::EnsureApplication();
    test::TestSandbox sandbox;
    QFile file(QStringLiteral(TESMIRA_MANUAL_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << TESMIRA_MANUAL_PATH;
    const QString manual = QString::fromUtf8(file.readAll());

    settings::CConfiguration config;
    platform::NoWaveDevices devices;
    settings::COptionsDlg dialog(&config, &devices, true);
    QStringList names{dialog.windowTitle()};
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        names << button->text();
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        names << group->title();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        names << label->text();
    // The title and textless widgets count too, as empty names are dropped only in the loop below.
    // Without this minimum, a search that found no children would pass.
    ASSERT_GE(names.size(), 12);
    for (const QString& name : names)
    {
        if (!name.isEmpty())
        {
            // The match is exact and nothing is stripped or escaped: a button text "&Apply" would
            // be sought as "<b>&Apply</b>".
            EXPECT_TRUE(manual.contains(QStringLiteral("<b>") + name + QStringLiteral("</b>")))
                << name.toStdString();
        }
    }
}

// The manual's key list names every key the window has, as the window names it.
TEST(Manual, ListsTheWindowsKeys)
{
    test::EnsureApplication();
    test::TestSandbox sandbox;
    QFile file(QStringLiteral(TESMIRA_MANUAL_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << TESMIRA_MANUAL_PATH;
    const QString manual = QString::fromUtf8(file.readAll());

    settings::CConfiguration config;
    bool deviceSelection = false;
    CRecUtilDlg window(&config, &deviceSelection, nullptr);
    QStringList keys;
    for (const int id : {IDC_RECORD, IDC_PLAY, IDC_PAUSE, IDC_STOP})
        keys << qobject_cast<QAbstractButton*>(window.GetDlgItem(id))
                    ->shortcut()
                    .toString(QKeySequence::NativeText);
    // A command with two shortcuts adds both, one with none adds nothing.
    for (const int command : {ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_APP_EXIT, ID_HELP_MANUAL})
        for (const QKeySequence& key : window.MenuCommand(command)->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
    // The four buttons add one entry each, even an empty one, so the menu commands must supply at
    // least four.
    ASSERT_GE(keys.size(), 8);
    // Empty entries are not skipped here: a button that lost its shortcut is sought as
    // "<kbd></kbd>".
    for (const QString& key : keys)
        EXPECT_TRUE(manual.contains(QStringLiteral("<kbd>") + key + QStringLiteral("</kbd>")))
            << key.toStdString();
}

} // namespace
} // namespace tesmira::ui
