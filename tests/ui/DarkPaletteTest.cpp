// The window on a dark desktop, as its user meets it: the demo speakerphone records, pauses, and
// the window is read back as drawn. The pictures beside the levels read against the dark window and
// "Pause Recording" stands whole over a loud trace. With TESMIRA_SCREENSHOT_DIR set the window is
// written there as dark-ready.png and dark-paused.png (docs/screenshots holds the committed ones).

#include "DemoWindow.h"
#include "UiTestSupport.h"

#include "TestSandbox.h"
#include "platform/RecordingPrompt.h"
#include "settings/ColourContrast.h"
#include "transport/TransportState.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tesmira::ui
{
namespace
{

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::ToolTipText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return dark;
}

void SaveScreenshot(const QImage& image, const char* name)
{
    if (const char* folder = std::getenv("TESMIRA_SCREENSHOT_DIR"))
        image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
}

// The pixels of `area` of the window's picture that read against `background` (3:1).
int ReadablePixels(const QImage& image, const QRect& area, const QColor& background)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += settings::ContrastRatio(QColor::fromRgb(image.pixel(x, y)), background) >= 3.0 ? 1 : 0;
    return count;
}

TEST(DarkPalette, TheWindowReadsOnADarkDesktop)
{
    test::EnsureApplication();
    const QPalette previousPalette = QApplication::palette();
    const QString previousStyle = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(DarkPalette());

    {
        test::TestSandbox sandbox;
        platform::RecordingPrompt prompt; // answers No to the save question
        test::DemoWindow demo(sandbox, prompt);
        if (!demo.ok && test::DemoScenario().empty())
            GTEST_SKIP() << demo.error;
        ASSERT_TRUE(demo.ok) << demo.error;
        CRecUtilDlg& window = demo.Window();
        QCoreApplication::processEvents();

        const QImage ready = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        SaveScreenshot(ready, "dark-ready.png");
        const QColor windowColour = window.palette().color(QPalette::Window);
        for (const char* name : {"Microphone", "Speaker"})
        {
            QLabel* picture = nullptr;
            for (QLabel* label : window.findChildren<QLabel*>())
                if (label->accessibleName() == QLatin1String(name))
                    picture = label;
            ASSERT_NE(picture, nullptr) << name;
            const QRect area(picture->mapTo(&window, QPoint(0, 0)) * window.devicePixelRatioF(),
                             picture->pixmap().size());
            // The outline of a 32-pixel picture is some 60 pixels or more.
            EXPECT_GT(ReadablePixels(ready, area & ready.rect(), windowColour), 60) << name;
        }

        test::Click(window, IDC_RECORD);
        ASSERT_TRUE(test::WaitUntil([&] { return demo.BlocksWhileRunning() >= 20; }));
        test::Click(window, IDC_PAUSE);
        ASSERT_EQ(demo.State(), platform::TransportState::PauseRecording);
        QCoreApplication::processEvents();
        const QImage paused = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        SaveScreenshot(paused, "dark-paused.png");
        // The status's letters, whole: as many of its grey pixels as on an empty view.
        QWidget* frame = window.ViewFrame();
        const QRect view(frame->mapTo(&window, QPoint(0, 0)), frame->size());
        int letters = 0;
        for (int y = view.top(); y <= view.bottom(); ++y)
            for (int x = view.left(); x <= view.right(); ++x)
                letters += (paused.pixel(x, y) & 0xffffffu) == 0x8a8a8au ? 1 : 0;
        EXPECT_GT(letters, 300) << "\"Pause Recording\" is readable over the trace";

        test::ClickStop(window);
        window.close();
    }
    QApplication::setPalette(previousPalette);
    QApplication::setStyle(QStyleFactory::create(previousStyle));
}

} // namespace
} // namespace tesmira::ui
