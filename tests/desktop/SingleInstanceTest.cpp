// One window per user and settings file: the message a later start sends, the socket's name, and
// two claims on one socket, also over the socket a crashed window left.

#include "desktop/SingleInstance.h"
#include "TestSandbox.h"
#include "desktop/InstanceMessage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <filesystem>
#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tesmira::desktop
{
namespace
{

// Polls while running the event loop, because the instances under test live in this thread and get
// their socket events from it. The last result decides: false means the time ran out with the
// condition still unmet.
bool WaitUntil(const std::function<bool()>& condition, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!condition())
    {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A stream socket may split a message anywhere, so the decoder has to tell an unfinished message
// from a wrong one. The file names include an empty one, a line break and letters beyond ASCII,
// none of which may end or change the message.
TEST(InstanceMessageTest, FilesComeThroughWholeWhateverTheyHoldAndHoweverTheyArrive)
{
    for (const QString& file : {QString(), QStringLiteral("/home/u/meeting.wav"),
                                QStringLiteral("/tmp/a name\nwith a line break/\u00e9t\u00e9.MP3")})
    {
        const QByteArray message = EncodeInstanceMessage(file);
        // Byte by byte: nothing until the last byte, then the file, and the buffer is empty again.
        QByteArray buffer;
        // Starts as true so that the first call has to clear it; a decoder that only ever set the
        // flag would fail here.
        bool bad = true;
        // Stops one byte short of the end; the last byte is added after the loop and must complete
        // the message.
        for (qsizetype i = 0; i + 1 < message.size(); ++i)
        {
            buffer.append(message.at(i));
            EXPECT_FALSE(TakeInstanceMessage(buffer, bad).has_value()) << i;
            EXPECT_FALSE(bad) << i;
        }
        buffer.append(message.back());
        const std::optional<QString> taken = TakeInstanceMessage(buffer, bad);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(*taken, file);
        // The message has to be removed when taken, or the next call would return the same file
        // again.
        EXPECT_TRUE(buffer.isEmpty());
    }
}

TEST(InstanceMessageTest, BytesThatAreNoMessageAreRefused)
{
    QByteArray tooLong = EncodeInstanceMessage(QString());
    tooLong[5] = 0x7f; // a length of gigabytes
    // One wrong byte is enough for a refusal: "X" must not count as the start of a message still
    // arriving. The excessive length must likewise be refused at once, not waited for.
    for (QByteArray buffer : {QByteArray("GET / HTTP/1.0\r\n"), QByteArray("X"), tooLong})
    {
        bool bad = false;
        EXPECT_FALSE(TakeInstanceMessage(buffer, bad).has_value());
        EXPECT_TRUE(bad) << buffer.toStdString();
    }
}

TEST(InstanceSocketPathTest, OnePerSettingsFileInTheRuntimeFolderOrElseNamedForTheUser)
{
    const QString settings = QStringLiteral("/home/u/.config/Olvek/TesmiraRecording.conf");
    const QString inRuntime =
        InstanceSocketPath(settings, QStringLiteral("/run/user/1000"), QStringLiteral("/tmp"), 1000);
    EXPECT_TRUE(inRuntime.startsWith(QStringLiteral("/run/user/1000/tesmira-recording-")))
        << inRuntime.toStdString();
    // Equal input must give an equal name, as that is how a later start finds the first one's
    // socket.
    EXPECT_EQ(inRuntime,
              InstanceSocketPath(settings, QStringLiteral("/run/user/1000"), QStringLiteral("/tmp"), 1000));
    // Only the settings file differs here, so its path must be part of what makes the name.
    EXPECT_NE(inRuntime, InstanceSocketPath(QStringLiteral("/tmp/test/.config/Olvek/TesmiraRecording.conf"),
                                            QStringLiteral("/run/user/1000"), QStringLiteral("/tmp"), 1000));

    // The temporary folder is shared between users, so the user's number, 1000 here, goes into the
    // name.
    const QString noRuntime = InstanceSocketPath(settings, QString(), QStringLiteral("/tmp"), 1000);
    EXPECT_TRUE(noRuntime.startsWith(QStringLiteral("/tmp/tesmira-recording-1000-")))
        << noRuntime.toStdString();
    // A runtime folder too deep for a socket's name: the temporary folder instead.
    const QString deep = QStringLiteral("/run/") + QString(120, QLatin1Char('d'));
    // The deep folder has 125 characters, while a socket address on Linux holds 108 bytes for the
    // whole path.
    EXPECT_TRUE(
        InstanceSocketPath(settings, deep, QStringLiteral("/tmp"), 1000).startsWith(QStringLiteral("/tmp/")));
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process, so one made by another suite is reused.
        if (QCoreApplication::instance() == nullptr)
        {
            // QCoreApplication keeps referring to argc and argv, so they have to live as long as
            // it does; hence they are static too.
            static int argc = 1;
            static char name[] = "desktop_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
    }
    void SetUp() override
    {
        m_folder = test::MakeTempFolder("tesmira-instance");
        m_path = QString::fromStdString((m_folder / "window.socket").string());
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
    QString m_path;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsFileToTheFirstAndEnds)
{
    SingleInstance first(m_path);
    QStringList asked;
    QObject::connect(&first, &SingleInstance::RaiseAsked, [&asked](const QString& file) { asked << file; });
    ASSERT_EQ(first.ClaimOrHandOver(QString()), SingleInstance::Claim::First)
        << first.Problem().toStdString();

    {
        // Each later instance is gone before the requests are checked, so a request must not
        // depend on its sender staying alive.
        SingleInstance second(m_path);
        EXPECT_EQ(second.ClaimOrHandOver(QStringLiteral("/data/MEETING.MP3")),
                  SingleInstance::Claim::HandedOver);
    }
    {
        SingleInstance third(m_path);
        EXPECT_EQ(third.ClaimOrHandOver(QString()), SingleInstance::Claim::HandedOver);
    }
    ASSERT_TRUE(WaitUntil([&] { return asked.size() == 2; })) << asked.size();
    // The order of the starts is kept, and a start without a file still sends a request, with an
    // empty name.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("/data/MEETING.MP3"), QString()}));
}

// Nothing is connected to RaiseAsked here, so the request has to be kept until TakeWaiting fetches
// it.
TEST_F(SingleInstanceTest, ARequestBeforeTheWindowListensWaitsForIt)
{
    SingleInstance first(m_path);
    ASSERT_EQ(first.ClaimOrHandOver(QString()), SingleInstance::Claim::First);
    SingleInstance second(m_path);
    ASSERT_EQ(second.ClaimOrHandOver(QStringLiteral("/early.wav")), SingleInstance::Claim::HandedOver);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // The call removes what it returns, so the file is compared at once; a wrong file
            // would be consumed and the wait would run into its time limit.
            if (const std::optional<QString> waiting = first.TakeWaiting())
                return *waiting == QStringLiteral("/early.wav");
            return false;
        }));
    EXPECT_FALSE(first.TakeWaiting().has_value()) << "taken once";
}

TEST_F(SingleInstanceTest, SocketOfACrashedWindowIsTakenOver)
{
    // A crashed window leaves its socket file behind, bound by nobody.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(left, 0);
    // Zeroed, which supplies the terminator that copying the bare path bytes leaves out.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = m_path.toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // Binding creates the socket file, and closing the descriptor does not remove it. Without a
    // listener a connection is refused, which is how the file differs from that of a running
    // window.
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(left);
    ASSERT_TRUE(std::filesystem::exists(m_path.toStdString()));

    SingleInstance next(m_path);
    ASSERT_EQ(next.ClaimOrHandOver(QString()), SingleInstance::Claim::First) << next.Problem().toStdString();
    // Neither an empty name nor the expected file, so a failure shows whether any request came at
    // all.
    QString asked = QStringLiteral("nothing");
    QObject::connect(&next, &SingleInstance::RaiseAsked, [&asked](const QString& file) { asked = file; });
    // Claiming the path is not enough: the new owner must also receive requests through the socket
    // that replaces the old one.
    SingleInstance later(m_path);
    EXPECT_EQ(later.ClaimOrHandOver(QStringLiteral("/x.wav")), SingleInstance::Claim::HandedOver);
    EXPECT_TRUE(WaitUntil([&] { return asked == QStringLiteral("/x.wav"); })) << asked.toStdString();
}

} // namespace
} // namespace tesmira::desktop
