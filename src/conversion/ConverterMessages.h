#pragma once
// What the converter prints while it runs, read piece by piece as it arrives: its progress display
// (frames done of all frames, rewritten in place with carriage returns) and the tail of its messages
// for an error report. Only a bounded tail is kept: decoding an hour prints megabytes of progress.

#include <QByteArray>

#include <optional>
#include <string>

namespace tesmira::conversion
{

struct ConverterProgress
{
    long long done = 0;
    long long total = 0; // never 0 in a report

    int Percent() const;
};

class ConverterMessages
{
public:
    void Append(const QByteArray& bytes);

    // The latest progress report among what arrived so far, if the converter gave one. The encoder
    // prints "<frame>/<frames> (<n>%)|", the decoder "Frame# <frame>/<frames>".
    std::optional<ConverterProgress> LatestProgress() const { return m_progress; }

    // The last lines of the messages without the progress display: carriage-return rewrites and
    // terminal control sequences are dropped; at most a few lines and a few hundred characters.
    std::string Text() const;
    [[nodiscard]] bool Empty() const { return m_tail.trimmed().isEmpty(); }
    // The converter's last line that reports an error ("Can't init outfile ...", "Error writing ..."),
    // never a line of its progress display or its statistics; empty when it reported none.
    std::string ErrorLine() const;

private:
    QByteArray m_tail;
    std::optional<ConverterProgress> m_progress;
};

} // namespace tesmira::conversion
