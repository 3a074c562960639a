#pragma once
// What a second start of the program says to the window already running, and where it says it: the
// local socket of one user's window for one settings file.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tesmira::desktop
{

// The socket's path. In the user's runtime folder when there is one (it is the user's alone), else in
// `tempFolder` with the user's number in the name; keyed by the settings file, so that a program run
// with other settings folders (a test's) is a window of its own.
QString InstanceSocketPath(const QString& settingsFile, const QString& runtimeFolder,
                           const QString& tempFolder, unsigned userId);

// "Raise your window, and open `file` when it is not empty": a frame of its own.
QByteArray EncodeInstanceMessage(const QString& file);

// Takes one whole message off the front of `buffer`: the file it names (empty: just raise).
// nullopt while the message is not whole yet; `bad` set when the bytes are no message of ours (the
// connection is then dropped).
std::optional<QString> TakeInstanceMessage(QByteArray& buffer, bool& bad);

} // namespace tesmira::desktop
