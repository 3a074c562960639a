/*
 * Reserves an empty file under a random name in the target's folder, then either renames it onto
 * the target or deletes it on destruction. The constructor reports failure only by leaving the
 * path empty, so Created() has to be checked before Path() or Commit() is used.
 */
#include "PendingOutput.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace tesmira::ui
{

PendingOutput::PendingOutput(const QFileInfo& target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // Both bounds are inclusive: 62 characters and the closing NUL make sizeof 63, so the last
    // usable index is 61.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string unique;
        for (int i = 0; i < 6; ++i)
            unique += kLetters[letter(random)];
        const std::string path =
            (target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()).toStdString() + "-" +
            unique + "." + target.suffix().toStdString();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close(fd);
            m_path = path;
            return;
        }
        // Only a name that is already taken is worth another try; any other error would repeat, so
        // the path stays empty.
        if (errno != EEXIST)
            return;
    }
}

PendingOutput::~PendingOutput()
{
    if (!m_path.empty() && !m_committed)
        ::unlink(m_path.c_str());
}

bool PendingOutput::Commit(const std::string& target, std::error_code& error)
{
    std::filesystem::rename(m_path, target, error);
    m_committed = !error;
    return m_committed;
}

} // namespace tesmira::ui
