// On a real X server (the test runs under its own Xvfb): the view puts its pixels into its window
// itself, and the screen must show exactly what the usual painting shows, also after Qt made its
// native window again and on a visual with alpha; the elapsed-time edit shows exactly the text it
// holds at every moment. The pixels are read back from the server, not from any picture the program
// keeps.

#include "UiTestSupport.h"

#include "DemoWindow.h"
#include "TestSandbox.h"
#include "display/CDirectSurface.h"
#include "display/COSCView.h"
#include "platform/RecordingPrompt.h"
#include "settings/DialogControls.h"
#include "transport/TransportState.h"
#include "ui/CRecUtilDlg.h"
#include "ui/ResourceIds.h"

#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// Shows a top-level window and waits until the X server has mapped and exposed it: on a loaded
// machine one pass of the event loop can come before the server's Expose, and a picture read then is
// the empty window.
bool ShowExposed(QWidget& window)
{
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
    return exposed;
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
    ASSERT_TRUE(ShowExposed(window));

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
        exposed = ShowExposed(window);
    }
    QWidget window;
    display::COSCView view;
    bool created = false;
    bool exposed = false;
};

TEST(DirectScreen, TheViewShowsItsBackBufferThroughEveryKindOfBlock)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server (run under tests/ui/under_xvfb.sh)";
    ViewWindow w;
    ASSERT_TRUE(w.created);
    ASSERT_TRUE(w.exposed);
    ASSERT_NE(w.view.Surface(), nullptr);
    EXPECT_TRUE(Same(Shown(w.view), w.view.BackBuffer())) << "the Ready picture";

    // Speech-like blocks: loud and quiet, a full-scale one, silence (the trace leaves the text's
    // rows), a status change in the middle, a hand-over without samples and a short block.
    const auto tone = [](int count, double amplitude, double period)
    {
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
        // A long status over a full-scale trace: the letters stay on top, on the screen too.
        {"paused over a loud trace", tone(4096, 32767, 3), "Pause Recording"},
        {"loud again", tone(1024, 32767, 5), "Pause Recording"},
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
        // Wherever the status covers the trace, the screen shows the status's own pixels.
        const QImage& mask = w.view.StatusMask();
        int covered = 0;
        int kept = 0;
        for (int y = 0; y < mask.height() && mask.size() == shown.size(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if ((mask.pixel(x, y) & 0xffffffu) != 0)
                {
                    ++covered;
                    kept += (shown.pixel(x, y) & 0xffffffu) != 0x00ff00u ? 1 : 0;
                }
        EXPECT_EQ(kept, covered) << "trace pixels over the status";
    }
}

// Reads `rect` of a window's own pixels, as the server keeps them (alpha too on a 32-bit visual).
std::vector<std::uint32_t> WindowPixels(WId window, const QRect& rect)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    xcb_flush(connection);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window),
                      static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                      static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(rect.height()),
                      ~0u),
        nullptr);
    std::vector<std::uint32_t> pixels;
    if (reply != nullptr)
    {
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
        pixels.assign(data, data + xcb_get_image_data_length(reply) / 4);
    }
    std::free(reply);
    return pixels;
}

TEST(DirectScreen, OnAVisualWithAlphaTheComposedTraceIsOpaque)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server (run under tests/ui/under_xvfb.sh)";
    // A translucent top-level window gets the server's 32-bit visual with alpha, and so does its
    // native child.
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(120, 60);
    auto* child = new SurfaceChild(&window);
    child->setGeometry(10, 10, 64, 32);
    ASSERT_TRUE(ShowExposed(window));
    auto surface = display::CDirectSurface::Attach(*child);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->Depth(), 32) << "Xvfb offers a 32-bit visual to translucent windows";

    QImage background(64, 32, QImage::Format_RGB32);
    background.fill(qRgb(0, 0, 0));
    QImage layer(64, 32, QImage::Format_RGB32);
    layer.fill(qRgb(0, 0, 0));
    for (int x = 0; x < 64; ++x)
        layer.setPixel(x, 16, qRgb(0, 255, 0));
    surface->PutBackground(background);
    surface->PutLayer(layer, layer.rect());
    surface->ComposeLayers(layer.rect(), qRgb(0, 255, 0));
    surface->Show(layer.rect());
    const std::vector<std::uint32_t> row = WindowPixels(child->winId(), QRect(0, 16, 64, 1));
    ASSERT_EQ(row.size(), 64u);
    for (std::uint32_t pixel : row)
        ASSERT_EQ(pixel, 0xff00ff00u) << std::hex << pixel;
    const std::vector<std::uint32_t> under = WindowPixels(child->winId(), QRect(0, 15, 64, 1));
    ASSERT_EQ(under.size(), 64u);
    EXPECT_EQ(under[0], 0xff000000u) << std::hex << under[0];
}

// A view whose native window Qt destroys and makes again, as it may on a change of parent.
class RecreatableView : public display::COSCView
{
public:
    void Recreate()
    {
        const QRect place = geometry();
        destroy(true, true);
        create();
        // The new X window is made at the parent's origin; Qt places it only when the place changes.
        move(place.topLeft() + QPoint(1, 0));
        move(place.topLeft());
        show();
    }
};

TEST(DirectScreen, TheViewFollowsItsNativeWindowWhenQtMakesItAgain)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server (run under tests/ui/under_xvfb.sh)";
    QWidget window;
    window.resize(440, 140);
    auto* frame = new QFrame(&window);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setGeometry(10, 10, 402, 102);
    settings::SetDlgCtrlId(frame, 1002);
    RecreatableView view;
    ASSERT_TRUE(view.Create(&window, 1002));
    view.Reset(69632);
    view.Update(nullptr, 0, QStringLiteral("Ready"));
    ASSERT_TRUE(ShowExposed(window));
    ASSERT_NE(view.Surface(), nullptr);
    const WId before = view.internalWinId();

    view.Recreate();
    QCoreApplication::processEvents();
    ASSERT_NE(view.internalWinId(), before) << "Qt made a new X window";
    // The new X window shows nothing until the server has mapped and exposed it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.windowHandle() != nullptr && view.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    std::vector<std::int16_t> block(1024);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(6.283185307 * double(i) / 37)));
    view.Update(block.data(), static_cast<int>(block.size()), QStringLiteral("Recording"));
    view.Update(block.data(), static_cast<int>(block.size()), QStringLiteral("Recording"));
    ASSERT_NE(view.Surface(), nullptr) << "a surface on the new window";
    EXPECT_TRUE(view.Surface()->Follows(view));
    const QImage shown = Shown(view);
    EXPECT_TRUE(Same(shown, view.BackBuffer())) << FirstDifference(shown, view.BackBuffer());
}

// The elapsed-time edit as the window shows it, drawn again from the edit's own state: the panel on
// the window's background, the edit's text and look.
QImage EditFromItsState(QLineEdit& edit)
{
    QImage picture(edit.size(), QImage::Format_RGB32);
    picture.fill(edit.window()->palette().color(QPalette::Window));
    edit.render(&picture, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    return picture;
}

TEST(DirectScreen, TheTimeEditShowsExactlyTheTextItHoldsThroughRecordPauseAndStop)
{
    if (!OnX11())
        GTEST_SKIP() << "needs an X server (run under tests/ui/under_xvfb.sh)";
    test::TestSandbox sandbox;
    platform::RecordingPrompt prompt;
    test::DemoWindow demo(sandbox, prompt);
    if (!demo.ok && test::DemoScenario().empty())
        GTEST_SKIP() << demo.error;
    ASSERT_TRUE(demo.ok) << demo.error;
    CRecUtilDlg& window = demo.Window();
    auto* edit = qobject_cast<QLineEdit*>(window.GetDlgItem(IDC_TIME_EDIT));
    ASSERT_NE(edit, nullptr);
    window.setFocus();
    const auto check = [&](const char* moment)
    {
        SCOPED_TRACE(moment);
        const QImage shown = Shown(*edit);
        const QImage own = EditFromItsState(*edit);
        EXPECT_TRUE(Same(shown, own))
            << FirstDifference(shown, own) << " with the text " << edit->text().toStdString();
    };
    check("ready");
    test::Click(window, IDC_RECORD);
    ASSERT_EQ(demo.State(), platform::TransportState::Recording);
    QString last = edit->text();
    int changes = 0;
    for (int blocks = 2; blocks <= 14; blocks += 3)
    {
        ASSERT_TRUE(test::WaitUntil([&] { return demo.BlocksWhileRunning() >= blocks; }));
        check("recording");
        changes += edit->text() != last ? 1 : 0;
        last = edit->text();
    }
    EXPECT_GE(changes, 3) << "the time moved while recording";
    test::Click(window, IDC_PAUSE);
    ASSERT_EQ(demo.State(), platform::TransportState::PauseRecording);
    check("paused");
    // The save question is answered "No".
    test::ClickStop(window);
    ASSERT_EQ(demo.State(), platform::TransportState::Ready);
    check("stopped");
    EXPECT_EQ(edit->text(), QStringLiteral("0:00.00"));
}

} // namespace
} // namespace tesmira::ui
