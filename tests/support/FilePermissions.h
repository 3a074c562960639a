#pragma once
// File permissions as an ordinary user meets them, also for tests that run as root (CI does): for
// its life the calling thread gives up the capabilities that let root pass them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_FOWNER), so a folder of mode 0555 refuses it a new file; they come back at
// the end. Threads it starts meanwhile inherit the smaller set. For a user without them it changes
// nothing: the permissions apply already.

namespace tesmira::test
{

class FilePermissionsApply
{
public:
    FilePermissionsApply();
    ~FilePermissionsApply();
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

    // False when the capabilities could not be given up: the permissions do not hold for this thread.
    bool Holding() const { return m_holding; }

private:
    bool m_holding = false;
    bool m_changed = false;
    unsigned m_effective[2] = {0, 0};
};

} // namespace tesmira::test
