/*
 * Names the socket where a second start finds the running window, and packs and unpacks the
 * message sent over it. A frame is five bytes of magic, a four-byte big-endian length and the path
 * in UTF-8, so "a.wav" travels as 5 + 4 + 5 = 14 bytes. The reader appends what arrives to a
 * buffer and calls TakeInstanceMessage as more comes in.
 */
#include "InstanceMessage.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace tesmira::desktop
{
namespace
{

constexpr char kMagic[] = "TSMR1";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
constexpr qsizetype kLengthSize = 4;
// A path longer than this is no path.
constexpr quint32 kMaxFileBytes = 64 * 1024;
// sun_path holds 108 bytes with its terminating zero.
constexpr qsizetype kMaxSocketPath = 107;

} // namespace

QString InstanceSocketPath(const QString& settingsFile, const QString& runtimeFolder,
                           const QString& tempFolder, unsigned userId)
{
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(settingsFile.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    if (!runtimeFolder.isEmpty())
    {
        const QString path =
            runtimeFolder + QStringLiteral("/tesmira-recording-") + key + QStringLiteral(".socket");
        // The limit counts encoded bytes, not characters. The name around the folder adds 42, so a
        // runtime folder of up to 65 bytes fits.
        if (path.toLocal8Bit().size() <= kMaxSocketPath)
            return path;
    }
    return tempFolder + QStringLiteral("/tesmira-recording-") + QString::number(userId) + QLatin1Char('-') +
           key + QStringLiteral(".socket");
}

QByteArray EncodeInstanceMessage(const QString& file)
{
    const QByteArray bytes = file.toUtf8();
    QByteArray message(kMagic, kMagicSize);
    char length[kLengthSize];
    qToBigEndian(static_cast<quint32>(bytes.size()), length);
    message.append(length, kLengthSize);
    message.append(bytes);
    return message;
}

std::optional<QString> TakeInstanceMessage(QByteArray& buffer, bool& bad)
{
    bad = false;
    // Compares what has arrived so far: "TS" may still become a frame and waits, "TX" is refused
    // at once.
    const qsizetype compared = std::min(buffer.size(), kMagicSize);
    if (buffer.left(compared) != QByteArray(kMagic, compared))
    {
        bad = true;
        return std::nullopt;
    }
    if (buffer.size() < kMagicSize + kLengthSize)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + kMagicSize);
    // Checked before waiting for the body, so a huge length does not keep the reader buffering.
    if (length > kMaxFileBytes)
    {
        bad = true;
        return std::nullopt;
    }
    const qsizetype whole = kMagicSize + kLengthSize + static_cast<qsizetype>(length);
    if (buffer.size() < whole)
        return std::nullopt;
    QString file = QString::fromUtf8(buffer.mid(kMagicSize + kLengthSize, length));
    buffer.remove(0, whole);
    return file;
}

} // namespace tesmira::desktop
