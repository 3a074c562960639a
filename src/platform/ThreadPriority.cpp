#include "ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tesmira::platform
{

bool RaiseCurrentThreadAboveNormal()
{
    // On Linux the nice value belongs to the thread (task), so PRIO_PROCESS with the thread id
    // changes this thread only.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return false;
    return ::setpriority(PRIO_PROCESS, tid, current - kAboveNormalNiceSteps) == 0;
}

} // namespace tesmira::platform
