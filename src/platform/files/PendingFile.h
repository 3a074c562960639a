#pragma once
// A file we write goes first into a fresh temporary beside its target and takes the target's name
// only once it is complete. The temporary is created exclusively under a name nobody can guess,
// never through a link planted in its place, and with the mode any new file gets (0666 less the
// umask, or the folder's default ACL); it is removed on every path that does not commit it. While
// it lives it holds a lock on its temporary, so a temporary nobody holds was left by a process that
// ended before it could remove it (RemoveStalePendingFiles).

#include <functional>
#include <string>
#include <system_error>

namespace tesmira::platform
{

class PendingFile
{
public:
    // Random letters for the temporary's name; tests hand in their own to show what happens when
    // a name is taken.
    using UniquePart = std::function<std::string()>;

    // Creates ".<target's name>.partial-<random>" in the target's folder, the name cut to its first
    // 64 bytes (so a target of 255 bytes has a temporary too), and records the folder
    // (PendingFolders.h). Created() tells whether that worked; Error() is the errno when it did not.
    explicit PendingFile(const std::string& target, UniquePart unique = {});
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    [[nodiscard]] bool Created() const { return m_fd >= 0; }
    int Error() const { return m_error; }
    const std::string& Path() const { return m_path; }
    // A name that opens the very file created here, even if the folder entry was changed since:
    // hand it to code that opens by name.
    std::string OpenPath() const;

    // Gives the temporary the target's name (replacing what is there) and puts the folder's new
    // entry on the disk, so the name survives a power cut. Refused when the temporary's name no
    // longer leads to the file created here. False with the reason also when the folder could not be
    // put on the disk; the target then has its new content already.
    [[nodiscard]] bool Commit(std::error_code& error);

private:
    friend class PendingFileSignalCleanup;
    [[nodiscard]] bool NameStillOurs() const;

    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_committed = false;
};

// Whether `name` is one PendingFile gives its temporaries: ".<name>.partial-" and twelve letters or
// digits.
[[nodiscard]] bool IsPendingFileName(const std::string& name);

// Removes the temporaries of PendingFiles whose process ended before it could (a crash, a kill) from
// `folder`, not from folders below it: only regular files of this user named as PendingFile names
// them (".<name>.partial-" and twelve letters or digits), that no PendingFile holds and that nobody
// wrote to for a minute. Returns how many it removed.
int RemoveStalePendingFiles(const std::string& folder);

// While it lives, SIGINT, SIGTERM and SIGHUP (Ctrl-C, a stop, a closed terminal in the middle of a
// long run) remove the pending file's temporary, when its name still leads to it, and then end the
// process as the signal would have; the earlier actions of the three come back after. One at a time.
class PendingFileSignalCleanup
{
public:
    explicit PendingFileSignalCleanup(const PendingFile& pending);
    ~PendingFileSignalCleanup();
    PendingFileSignalCleanup(const PendingFileSignalCleanup&) = delete;
    PendingFileSignalCleanup& operator=(const PendingFileSignalCleanup&) = delete;

private:
    bool m_installed = false;
};

} // namespace tesmira::platform
