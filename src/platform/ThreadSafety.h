#pragma once
// Which lock guards what, in words the compiler reads: clang's thread-safety analysis
// (-Wthread-safety, scripts/thread-safety.sh) fails the build on a guarded member touched without its
// lock, or on a "…Locked" function called without the lock it REQUIRES. Under GCC the macros are
// nothing.
//
// std::mutex carries no such annotations in libstdc++, so the engine and the backends lock a Mutex
// of ours through a MutexLock; a condition variable still waits on the lock's Native() unique_lock
// (the analysis takes the lock as held across the wait, which it is again once the wait returns).
// A wait's predicate is a function of its own to the analysis: it says REQUIRES(the mutex).

#include <mutex>

#if defined(__clang__)
#define TESMIRA_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TESMIRA_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TESMIRA_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY TESMIRA_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TESMIRA_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) TESMIRA_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) TESMIRA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TESMIRA_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TESMIRA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TESMIRA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) TESMIRA_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) TESMIRA_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TESMIRA_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace tesmira::platform
{

class CAPABILITY("mutex") Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE() { m_mutex.lock(); }
    void Unlock() RELEASE() { m_mutex.unlock(); }
    std::mutex& Native() { return m_mutex; }

private:
    std::mutex m_mutex;
};

// Holds a Mutex for its scope; Unlock and Lock let it go and take it again within the scope.
class SCOPED_CAPABILITY MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_lock(mutex.Native()) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock() RELEASE() { m_lock.unlock(); }
    void Lock() ACQUIRE() { m_lock.lock(); }
    // For std::condition_variable's waits.
    std::unique_lock<std::mutex>& Native() { return m_lock; }

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace tesmira::platform
