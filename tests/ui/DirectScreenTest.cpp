// On a real X server (the test runs under its own Xvfb): the view and the elapsed-time edit put their
// pixels into their windows themselves, and the screen must show exactly what the usual painting
// shows. The pixels are read back from the server, not from any picture the program keeps.

#include "UiTestSupport.h"

#include "display/CDirectSurface.h"
#include "display/COSCView.h"
#include "settings/DialogControls.h"
#include "ui/CDirectEditText.h"
#include "ui/TimeEditText.h"

#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tesmira::ui
{
namespace
{

bool OnX11()
{
    test::EnsureApplication();
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// What the server shows of `widget`'s area, read from its top-level window.
QImage Shown(QWidget& widget)
{
    QCoreApplication::processEvents();
    QWidget* window = widget.window();
    const QRect area(widget.mapTo(window, QPoint(0, 0)), widget.size());
    const QImage whole = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    return whole.copy(area).convertToFormat(QImage::Format_RGB32);
}

// The first pixel where two pictures differ, for the failure message.
std::string FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffffu) != (b.pixel(x, y) & 0xffffffu))
                return "first at " + std::to_string(x) + "," + std::to_string(y);
    return "none";
}

bool Same(const QImage& a, const QImage& b)
{
    return FirstDifference(a, b) == "none";
}

// A child that paints nothing itself: the surface shows its pixels.
class SurfaceChild : public QWidget
{
public:
    using QWidget::QWidget;
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {}
};

TEST(DirectScreen, ASurfacePutsScrollsAndShowsPixelsExactly)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server (run under tests/ui/under_xvfb.sh)";
    QWidget window;
    window.resize(260, 90);
    auto* child = new SurfaceChild(&window);
    child->setGeometry(20, 15, 200, 50);
    auto surface = display::CDirectSurface::Attach(*child);
    ASSERT_NE(surface, nullptr) << "the X server's usual 24-bit visual is supported";
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    QCoreApplication::processEvents();

    // Every pixel of its own, so any misplaced or mixed-up pixel shows.
    QImage picture(200, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixel(x, y, qRgb(x, y * 5, (x * 7 + y * 3) & 0xff));
    surface->PutAndShow(picture, picture.rect());
    EXPECT_TRUE(Same(Shown(*child), picture)) << FirstDifference(Shown(*child), picture);

    // Rows 10..39 move 9 columns left; the server keeps the rest; only the uncovered columns and a
    // part of a row (packed on its own) are sent.
    QImage moved = picture.copy();
    for (int y = 10; y < 40; ++y)
        for (int x = 0; x < 191; ++x)
            moved.setPixel(x, y, picture.pixel(x + 9, y));
    for (int y = 10; y < 40; ++y)
        for (int x = 191; x < 200; ++x)
            moved.setPixel(x, y, qRgb(255, 0, y));
    for (int x = 50; x < 60; ++x)
        moved.setPixel(x, 20, qRgb(1, 2, 3));
    const std::uint64_t before = surface->BytesSent();
    surface->ScrollLeft(QRect(0, 10, 200, 30), 9);
    surface->Put(moved, QRect(191, 10, 9, 30));
    surface->Put(moved, QRect(50, 20, 10, 1));
    surface->Show(QRect(0, 10, 200, 30));
    EXPECT_TRUE(Same(Shown(*child), moved)) << FirstDifference(Shown(*child), moved);
    EXPECT_EQ(surface->BytesSent() - before, 4u * (9 * 30 + 10));
}

// A window with the view's frame, as the main window has it, and the view over its inside.
struct ViewWindow
{
    ViewWindow()
    {
        window.resize(440, 140);
        auto* frame = new QFrame(&window);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setGeometry(10, 10, 402, 102);
        settings::SetDlgCtrlId(frame, 1002);
        created = view.Create(&window, 1002);
        view.Reset(69632);
        view.Update(nullptr, 0, QStringLiteral("Ready"));
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.show();
        QCoreApplication::processEvents();
    }
    QWidget window;
    display::COSCView view;
    bool created = false;
};

TEST(DirectScreen, TheViewShowsItsBackBufferThroughEveryKindOfBlock)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server (run under tests/ui/under_xvfb.sh)";
    ViewWindow w;
    ASSERT_TRUE(w.created);
    ASSERT_NE(w.view.Surface(), nullptr);
    EXPECT_TRUE(Same(Shown(w.view), w.view.BackBuffer())) << "the Ready picture";

    // Speech-like blocks: loud and quiet, a full-scale one, silence (the trace leaves the text's
    // rows), a status change in the middle, a hand-over without samples and a short block.
    const auto tone = [](int count, double amplitude, double period) {
        std::vector<std::int16_t> block(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            block[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(std::lround(amplitude * std::sin(6.283185307 * i / period)));
        return block;
    };
    struct Step
    {
        const char* name;
        std::vector<std::int16_t> samples;
        const char* status;
    };
    const std::vector<Step> steps = {
        {"first loud block", tone(1024, 20000, 37), "Recording"},
        {"quiet block", tone(1024, 900, 53), "Recording"},
        {"full scale", tone(1024, 32767, 11), "Recording"},
        {"silence", std::vector<std::int16_t>(1024, 0), "Recording"},
        {"speech again", tone(1024, 12000, 80), "Recording"},
        {"new status", tone(1024, 15000, 29), "Playing"},
        {"short block", tone(100, 25000, 13), "Playing"},
        {"no samples", {}, "Ready"},
        {"after Ready", tone(1024, 18000, 41), "Recording"},
        {"long block", tone(8192, 22000, 61), "Recording"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        std::vector<std::int16_t> samples = step.samples;
        if (samples.empty())
        {
            w.view.Update(nullptr, 0, QString::fromLatin1(step.status));
            // The window repaints the view in its own paint; nothing else shows a hand-over
            // without samples.
            w.view.PaintFromParent();
        }
        else
        {
            w.view.Update(samples.data(), static_cast<int>(samples.size()), QString::fromLatin1(step.status));
        }
        const QImage shown = Shown(w.view);
        EXPECT_TRUE(Same(shown, w.view.BackBuffer())) << FirstDifference(shown, w.view.BackBuffer());
    }
}

struct TimeWindow
{
    explicit TimeWindow(bool direct)
    {
        window.resize(140, 40);
        edit = new QLineEdit(&window);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setGeometry(20, 9, 75, 22);
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        if (direct)
            shortcut = CDirectEditText::Attach(*edit);
        window.show();
        QCoreApplication::processEvents();
    }
    QWidget window;
    QLineEdit* edit = nullptr;
    CDirectEditText* shortcut = nullptr;
};

TEST(DirectScreen, TheTimeEditLooksLikeAPlainEditAndStepsAsideForTyping)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server (run under tests/ui/under_xvfb.sh)";
    TimeWindow direct(true);
    TimeWindow plain(false);
    ASSERT_NE(direct.shortcut, nullptr);
    EXPECT_TRUE(direct.shortcut->DrawsTextItself()) << "the edit's look is learnt";
    EXPECT_TRUE(Same(Shown(*direct.edit), Shown(*plain.edit)));
    for (const char* text : {"0:00.00", "0:00.06", "0:00.19", "0:09.98", "0:10.05", "10:00.00", "", "1:02.37"})
    {
        SCOPED_TRACE(text);
        SetTimeEditText(*direct.edit, QString::fromLatin1(text), direct.shortcut);
        plain.edit->setText(QString::fromLatin1(text));
        EXPECT_TRUE(direct.shortcut->IsShowing());
        EXPECT_EQ(direct.shortcut->ShownText(), plain.edit->text());
        const QImage shown = Shown(*direct.edit);
        EXPECT_TRUE(Same(shown, Shown(*plain.edit))) << FirstDifference(shown, Shown(*plain.edit));
    }
    // Whoever reads the edit commits the newest text to it first.
    direct.shortcut->Commit();
    EXPECT_EQ(direct.edit->text(), QStringLiteral("1:02.37"));
    // Otherwise the edit takes the text shown once a second has passed since it last took one.
    SetTimeEditText(*direct.edit, QStringLiteral("1:02.43"), direct.shortcut);
    EXPECT_EQ(direct.edit->text(), QStringLiteral("1:02.37"));
    QThread::msleep(1050);
    SetTimeEditText(*direct.edit, QStringLiteral("1:03.49"), direct.shortcut);
    EXPECT_EQ(direct.edit->text(), QStringLiteral("1:03.49"));
    plain.edit->setText(QStringLiteral("1:03.49"));

    // A disabled edit is drawn greyed at once.
    direct.edit->setEnabled(false);
    plain.edit->setEnabled(false);
    EXPECT_TRUE(Same(Shown(*direct.edit), Shown(*plain.edit)));
    direct.edit->setEnabled(true);
    plain.edit->setEnabled(true);

    // Whoever types in the edit sees the edit itself, holding the newest text; afterwards the
    // shortcut shows again.
    SetTimeEditText(*direct.edit, QStringLiteral("0:03.21"), direct.shortcut);
    direct.window.activateWindow();
    direct.edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(direct.edit->hasFocus());
    EXPECT_FALSE(direct.shortcut->IsShowing());
    EXPECT_EQ(direct.edit->text(), QStringLiteral("0:03.21"));
    EXPECT_FALSE(direct.shortcut->ShowText(QStringLiteral("0:04.44")));
    SetTimeEditText(*direct.edit, QStringLiteral("0:04.44"), direct.shortcut);
    EXPECT_EQ(direct.edit->text(), QStringLiteral("0:04.44"));
    direct.edit->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(direct.shortcut->IsShowing());
    plain.edit->setText(QStringLiteral("0:04.44"));
    EXPECT_TRUE(Same(Shown(*direct.edit), Shown(*plain.edit)));
}

} // namespace
} // namespace tesmira::ui
