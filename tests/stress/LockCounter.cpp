#include "LockCounter.h"
#include "../support/Sanitized.h"

#include <atomic>
#include <pthread.h>

#if defined(__GLIBC__) && defined(__x86_64__) && ! defined(DORRIK_SANITIZED)

namespace
{
    enum class Mode { off, learning, counting };

    thread_local Mode mode = Mode::off;
    std::atomic<long> locks { 0 };

    // A handful of allowed mutexes; written only while learning, before the
    // counting thread starts.
    constexpr int maxAllowed = 8;
    const void* allowed[maxAllowed] {};
    std::atomic<int> numAllowed { 0 };

    void note (const void* mutex) noexcept
    {
        if (mode == Mode::off)
            return;

        const int n = numAllowed.load();
        for (int i = 0; i < n; ++i)
            if (allowed[i] == mutex)
                return;

        if (mode == Mode::learning && n < maxAllowed)
        {
            allowed[n] = mutex;
            numAllowed.store (n + 1);
            return;
        }

        locks.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace

// The glibc entry points under their internal names, which it exports only
// as old versions; the program's calls reach the wrappers below, the C
// library's own locking does not.
extern "C"
{
int realMutexLock (pthread_mutex_t*);
int realMutexTrylock (pthread_mutex_t*);
int realRwlockRdlock (pthread_rwlock_t*);
int realRwlockWrlock (pthread_rwlock_t*);
}
__asm__ (".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver realMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
__asm__ (".symver realRwlockRdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver realRwlockWrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    note (m);
    return realMutexLock (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    note (m);
    return realMutexTrylock (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    note (l);
    return realRwlockRdlock (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    note (l);
    return realRwlockWrlock (l);
}
}

namespace LockCounter
{
bool available() { return true; }
void learn()
{
    numAllowed = 0;
    locks = 0;
    mode = Mode::learning;
}
void start()
{
    locks = 0;
    mode = Mode::counting;
}
long stop()
{
    mode = Mode::off;
    return locks.load();
}
} // namespace LockCounter

#else

namespace LockCounter
{
bool available() { return false; }
void learn() {}
void start() {}
long stop() { return 0; }
} // namespace LockCounter

#endif
