// Every label, button, check box, radio button and group box title of the main window (template
// 102), the settings dialog (129) and the About box (100) shows its whole text: the text, measured in
// the font the control uses, fits the part of the control's rectangle that the style leaves for it.
// With TESMIRA_SCREENSHOT_DIR set, each dialog is saved there as dialog-<template>.png.

#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "settings/CConfiguration.h"
#include "settings/COptionsDlg.h"
#include "ui/CAboutDlg.h"
#include "ui/CRecUtilDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tesmira::ui
{
namespace
{

struct TextRoom
{
    QString text;
    QSize needed;
    QRect room; // in the control's coordinates
};

// The rectangle a button's style leaves for its text.
QRect ButtonTextRoom(QAbstractButton* button, QStyle::SubElement element)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.rect = button->rect();
    if (auto* push = qobject_cast<QPushButton*>(button); push != nullptr && push->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    return button->style()->subElementRect(element, &option, button);
}

std::vector<TextRoom> TextsOf(QWidget* dialog)
{
    std::vector<TextRoom> texts;
    for (QWidget* control : dialog->findChildren<QWidget*>())
    {
        const QFontMetrics metrics(control->font());
        TextRoom item;
        if (auto* label = qobject_cast<QLabel*>(control))
        {
            if (label->text().isEmpty())
                continue;
            item.text = label->text();
            const int margin = label->margin() + std::max(0, label->indent());
            item.room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        }
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
        {
            if (button->text().isEmpty())
                continue;
            item.text = button->text();
            QStyle::SubElement element = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(button) != nullptr)
                element = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(button) != nullptr)
                element = QStyle::SE_RadioButtonContents;
            item.room = ButtonTextRoom(button, element);
        }
        else if (auto* group = qobject_cast<QGroupBox*>(control))
        {
            item.text = group->title();
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.textAlignment = group->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.rect = group->rect();
            // The style sizes the title's rectangle from the text; what counts is that it stays inside.
            item.room = group->style()
                            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)
                            .intersected(group->rect());
        }
        else
        {
            continue;
        }
        item.needed = QSize(metrics.horizontalAdvance(item.text), metrics.height());
        texts.push_back(item);
    }
    return texts;
}

struct DialogCase
{
    const char* name;
    int templateId;
    std::vector<const char*> someTexts; // texts that must be among those measured
};

class DialogTextFit : public ::testing::TestWithParam<DialogCase>
{
protected:
    DialogTextFit() { test::EnsureApplication(); }

    std::unique_ptr<QWidget> Build(int templateId)
    {
        switch (templateId)
        {
        case 100:
            return std::make_unique<CAboutDlg>();
        case 129:
            return std::make_unique<settings::COptionsDlg>(&m_config, nullptr, true);
        default:
        {
            auto window = std::make_unique<CRecUtilDlg>(&m_config, &m_deviceSelection, nullptr);
            window->SetWaveView(&m_view);
            window->OnInitDialog();
            return window;
        }
        }
    }

    test::TestSandbox m_sandbox;
    settings::CConfiguration m_config;
    bool m_deviceSelection = true;
    test::FakeView m_view;
};

TEST_P(DialogTextFit, EveryTextFitsItsRectangle)
{
    const DialogCase& c = GetParam();
    std::unique_ptr<QWidget> dialog = Build(c.templateId);
    dialog->show(); // styles and fonts are settled once the dialog is shown
    QCoreApplication::processEvents();

    const std::vector<TextRoom> texts = TextsOf(dialog.get());
    for (const char* expected : c.someTexts)
    {
        const bool measured =
            std::any_of(texts.begin(), texts.end(),
                        [&](const TextRoom& item) { return item.text == QLatin1String(expected); });
        EXPECT_TRUE(measured) << expected;
    }
    for (const TextRoom& item : texts)
    {
        EXPECT_LE(item.needed.width(), item.room.width())
            << c.name << ": \"" << item.text.toStdString() << "\" needs " << item.needed.width()
            << " pixels, has " << item.room.width();
        EXPECT_LE(item.needed.height(), item.room.height())
            << c.name << ": \"" << item.text.toStdString() << "\" needs " << item.needed.height()
            << " pixels of height, has " << item.room.height();
    }
    // With TESMIRA_SCREENSHOT_DIR set the dialog is saved there as it was measured, to be looked at.
    if (const char* dir = std::getenv("TESMIRA_SCREENSHOT_DIR"))
    {
        EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/dialog-") +
                                        QString::number(c.templateId) + QStringLiteral(".png")));
    }
    dialog->close();
}

INSTANTIATE_TEST_SUITE_P(
    Templates, DialogTextFit,
    ::testing::Values(DialogCase{"About", 100, {"Tesmira Recording Utility", " 1.1.1.3 ", "OK"}},
                      DialogCase{"Settings",
                                 129,
                                 {"Apply Automatic Gain Control (AGC)", "Apply Noise Reduction (NR)",
                                  "Apply algorithms when :", "Recording", "Playing back", "Loop Playback",
                                  "Tesmira Recording Devices:", "Playback Devices:", "OK", "Cancel",
                                  "Default"}},
                      DialogCase{"MainWindow", 102, {"Display Time"}}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmira::ui
