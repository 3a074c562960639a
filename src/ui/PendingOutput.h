#pragma once
// A fresh file beside a target that the converter writes into, removed unless it took the target's
// name. It is created exclusively with the mode any new file gets (0666 less the umask, or the
// folder's default ACL), so the target ends up as a file saved any other way would, not private.

#include <string>
#include <system_error>

class QFileInfo;

namespace tesmira::ui
{

class PendingOutput
{
public:
    // ".<name>-XXXXXX.<suffix>" in the target's folder.
    explicit PendingOutput(const QFileInfo& target);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    bool Created() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    // Renames the file onto `target`; false (with the reason) when that failed.
    bool Commit(const std::string& target, std::error_code& error);

private:
    std::string m_path;
    bool m_committed = false;
};

} // namespace tesmira::ui
