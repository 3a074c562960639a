/*
 * Builds WAV fixtures and reads them back as raw bytes, and drives a real window by pumping Qt's
 * event loop from the test. The byte helpers append to one vector that is written out in a single
 * go, while the reader walks the chunks itself. The dialog watchers only arm a timer and return,
 * so they must be called before the code that opens the dialog; their actions then run inside
 * whichever event loop is spinning.
 */
#include "UiTestSupport.h"

#include "transport/CBlockArrivedEvent.h"
#include "transport/TransportState.h"
#include "ui/ResourceIds.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace tesmira::test
{
namespace
{
// Low byte first, as WAV requires, whatever the host's byte order: 16000 (0x3E80) becomes 80 3E.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
// Copies exactly four characters without the terminator, so the space in "fmt " counts.
void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}
} // namespace

// QApplication keeps references to argc and argv, so these are static too. The object is created
// on the first call and never deleted.
QApplication& EnsureApplication()
{
    static int argc = 1;
    static char name[] = "tesmira-ui-tests";
    static char* argv[] = {name, nullptr};
    static auto* application = new QApplication(argc, argv);
    return *application;
}

void WriteWav(const std::filesystem::path& path, std::uint16_t channels, std::uint32_t rate,
              std::uint32_t dataBytesInHeader, const std::vector<std::uint8_t>& samples)
{
    std::vector<std::uint8_t> bytes;
    PutTag(bytes, "RIFF");
    // 36 is 4 bytes of "WAVE", 24 of format chunk and 8 of data chunk header. With 3200 announced
    // and no samples, this field says 3236 while the file holds 44 bytes.
    Put32(bytes, 36 + dataBytesInHeader);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    Put32(bytes, 16);
    Put16(bytes, 1);
    Put16(bytes, channels);
    Put32(bytes, rate);
    // Two bytes per sample: mono at 16000 Hz gives 32000 bytes a second and a block of 2.
    Put32(bytes, rate * channels * 2u);
    Put16(bytes, static_cast<std::uint16_t>(channels * 2u));
    Put16(bytes, 16);
    PutTag(bytes, "data");
    Put32(bytes, dataBytesInHeader);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ToneBytes(double seconds, std::uint32_t rate)
{
    const auto count = static_cast<std::size_t>(seconds * rate);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto v = static_cast<std::int16_t>(
            std::lround(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate)));
        // The cast keeps the two's complement bits, so -1 is stored as FF FF.
        Put16(bytes, static_cast<std::uint16_t>(v));
    }
    return bytes;
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> WavData(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    // Skips the RIFF tag, size and "WAVE" unchecked. In a file from WriteWav the format chunk is
    // at 12 and the data chunk at 36.
    std::size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const std::uint32_t size = bytes[at + 4] | (bytes[at + 5] << 8) | (bytes[at + 6] << 16) |
                                   (static_cast<std::uint32_t>(bytes[at + 7]) << 24);
        if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, "data"))
        {
            // Cuts the announced size down to what the file holds, so a truncated file returns the
            // bytes present.
            const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + size);
            return {bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    bytes.begin() + static_cast<std::ptrdiff_t>(end)};
        }
        // Chunks are padded to an even length: one of 5 bytes advances by 14.
        at += 8 + size + (size & 1u);
    }
    return {};
}

void WhenModalAppears(std::function<void(QWidget*)> action, QWidget* except)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, action, except]
                     {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (modal == nullptr || modal == except)
                             return;
                         // Stopped before the action, which may spin an event loop of its own; a
                         // further tick there would run the action twice.
                         timer->stop();
                         timer->deleteLater();
                         action(modal);
                     });
    timer->start();
}

void WhenBoxAppears(std::function<void(QMessageBox*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, action]
                     {
                         for (QWidget* widget : QApplication::topLevelWidgets())
                         {
                             auto* box = qobject_cast<QMessageBox*>(widget);
                             if (box == nullptr || !box->isVisible())
                                 continue;
                             timer->stop();
                             timer->deleteLater();
                             action(box);
                             // Leaves the loop at once, as the action may have destroyed widgets
                             // still in the list.
                             return;
                         }
                     });
    timer->start();
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// timeout and without processing events.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Returns void because gtest's ASSERT macros demand it; a failure leaves only this function, not
// the calling test.
void Click(ui::CRecUtilDlg& window, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(window.GetDlgItem(id));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "control " << id;
    button->click();
}

void ClickStop(ui::CRecUtilDlg& window)
{
    Click(window, ui::IDC_STOP);
    ASSERT_TRUE(WaitUntil([&] { return window.TransportState() == platform::TransportState::Ready; }))
        << "the Stop never ended";
}

// Needs installing on the window with installEventFilter. The running state is read at delivery,
// so a block delivered after the transport stops counts in `total` alone. Returning false lets the
// window still receive the event.
bool BlockCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == transport::CBlockArrivedEvent::kType)
    {
        ++total;
        if (m_transport.IsRunning())
            ++whileRunning;
    }
    return false;
}

} // namespace tesmira::test
