#include "ConverterMessages.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace tesmira::conversion
{
namespace
{
// What is kept of the converter's output: enough for the last lines of its messages.
constexpr qsizetype kTailBytes = 16 * 1024;
// Where a progress report is looked for after each piece: the last report is always near the end,
// and a report split between two pieces is complete in the tail once its second half arrived.
constexpr qsizetype kProgressWindow = 512;
// The tail of the converter's messages that goes into an error report.
constexpr qsizetype kErrorTextLimit = 600;
constexpr qsizetype kErrorLines = 6;
} // namespace

int ConverterProgress::Percent() const
{
    if (total <= 0)
        return 0;
    return static_cast<int>(std::clamp<long long>(done * 100 / total, 0, 100));
}

void ConverterMessages::Append(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_tail += bytes;
    if (m_tail.size() > kTailBytes)
        m_tail.remove(0, m_tail.size() - kTailBytes);

    static const QRegularExpression report(
        QStringLiteral(R"((?:Frame#\s*(\d+)/(\d+))|(?:(\d+)/(\d+)\s+\(\s*\d+%\)))"));
    const QString window = QString::fromLatin1(m_tail.right(kProgressWindow));
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator it = report.globalMatch(window); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return;
    const bool decoder = last.capturedLength(1) > 0;
    const long long done = last.captured(decoder ? 1 : 3).toLongLong();
    const long long total = last.captured(decoder ? 2 : 4).toLongLong();
    if (total > 0)
        m_progress = ConverterProgress{std::min(done, total), total};
}

namespace
{
// The lines as a terminal would show them at the end: carriage-return rewrites and terminal control
// sequences gone, blank lines left out.
QStringList ShownLines(const QByteArray& bytes)
{
    QString raw = QString::fromLocal8Bit(bytes);
    static const QRegularExpression controlSequence(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]"));
    raw.remove(controlSequence);
    raw.remove(QLatin1Char('\b'));
    QStringList lines;
    for (const QString& line : raw.split(QLatin1Char('\n')))
    {
        const QString shown = line.section(QLatin1Char('\r'), -1).trimmed();
        if (!shown.isEmpty())
            lines << shown;
    }
    return lines;
}
} // namespace

std::string ConverterMessages::ErrorLine() const
{
    // The converter's errors say so in words; its progress display and statistics are numbers, rules
    // and headings, and its notes ("Writing LAME Tag...done", "ReplayGain: ...") never read as these.
    static const QRegularExpression error(
        QStringLiteral(
            R"(\b(error|can't|cannot|could not|couldn't|unable|failed|failure|unsupported|invalid|)"
            R"(denied|no space|not found|no such|too many|too long|read-only)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = ShownLines(m_tail);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (error.match(*line).hasMatch())
            return line->left(kErrorTextLimit).toStdString();
    return {};
}

std::string ConverterMessages::Text() const
{
    const QStringList lines = ShownLines(m_tail);
    QString text = lines.mid(std::max<qsizetype>(0, lines.size() - kErrorLines)).join(QLatin1Char('\n'));
    if (text.size() > kErrorTextLimit)
        text = QStringLiteral("...") + text.right(kErrorTextLimit);
    return text.toStdString();
}

} // namespace tesmira::conversion
