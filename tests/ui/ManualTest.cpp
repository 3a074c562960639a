// The User's Manual calls the settings dialog's controls by the names the dialog shows.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/NoWaveDevices.h"
#include "settings/CConfiguration.h"
#include "settings/COptionsDlg.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace tesmira::ui
{
namespace
{

TEST(Manual, NamesTheSettingsControlsAsTheDialogShowsThem)
{
    test::EnsureApplication();
    test::TestSandbox sandbox;
    // QStringLiteral accepts nothing but a string literal, so the path has to be defined as one
    // when the test is built.
    QFile file(QStringLiteral(TESMIRA_MANUAL_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << TESMIRA_MANUAL_PATH;
    const QString manual = QString::fromUtf8(file.readAll());

    settings::CConfiguration config;
    platform::NoWaveDevices devices;
    settings::COptionsDlg dialog(&config, &devices, true);
    QStringList names{dialog.windowTitle()};
    // findChildren searches all levels below the dialog, so controls nested inside group boxes are
    // found too.
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        names << button->text();
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        names << group->title();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        names << label->text();
    // Without this floor, a search that found hardly any controls would pass with next to nothing
    // compared.
    ASSERT_GE(names.size(), 12);
    for (const QString& name : names)
    {
        if (!name.isEmpty())
        {
            // The name must stand in the manual letter for letter and alone between the bold tags,
            // so renaming a control means changing the manual too.
            EXPECT_TRUE(manual.contains(QStringLiteral("<b>") + name + QStringLiteral("</b>")))
                << name.toStdString();
        }
    }
}

} // namespace
} // namespace tesmira::ui
