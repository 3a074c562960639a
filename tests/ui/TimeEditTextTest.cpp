// The elapsed-time edit while recording: what the window shows after every change must be what a
// plain QLineEdit::setText shows, and the edit holds the text, read back from the window's backing
// store, not from a fresh paint.

#include "UiTestSupport.h"

#include "ui/TimeEditText.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace tesmira::ui
{
namespace
{

struct TimeWindow
{
    TimeWindow()
    {
        window.resize(140, 40);
        edit = new QLineEdit(&window);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setGeometry(20, 9, 75, 22);
        // The two windows are compared, so neither may differ by a focus frame or a cursor.
        edit->setFocusPolicy(Qt::NoFocus);
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.show();
        QCoreApplication::processEvents();
    }
    QImage Shown() const
    {
        QCoreApplication::processEvents();
        return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    }
    QWidget window;
    QLineEdit* edit = nullptr;
};

TEST(TimeEditText, ShowsWhatAPlainSetTextShowsThroughARecording)
{
    test::EnsureApplication();
    TimeWindow cheap;
    TimeWindow plain;
    ASSERT_EQ(cheap.Shown(), plain.Shown());
    // Growing, shrinking and emptied texts, repeated ones, and the ready state's empty edit.
    for (const char* text : {"0:00.00", "0:00.06", "0:00.06", "0:00.19", "0:09.98", "0:10.05", "9:59.94",
                             "10:00.00", "0:00.00", "", "1:02.37"})
    {
        SCOPED_TRACE(text);
        SetTimeEditText(*cheap.edit, QString::fromLatin1(text));
        plain.edit->setText(QString::fromLatin1(text));
        EXPECT_EQ(cheap.edit->text(), plain.edit->text());
        const QImage shown = cheap.Shown();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown, plain.Shown());
    }
    // The edit still repaints whole when its own state changes.
    cheap.edit->setEnabled(false);
    plain.edit->setEnabled(false);
    SetTimeEditText(*cheap.edit, QStringLiteral("0:03.11"));
    plain.edit->setText(QStringLiteral("0:03.11"));
    EXPECT_EQ(cheap.Shown(), plain.Shown());
}

} // namespace
} // namespace tesmira::ui
