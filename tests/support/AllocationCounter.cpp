/*
 * Defines the C allocation functions in the program itself, so that calls land here, are noted and
 * go on to glibc's own __libc_ entry points. Freeing is left alone and not counted. Builds without
 * glibc, or with a sanitizer, get the stubs at the end.
 */
#include "AllocationCounter.h"
#include "Sanitized.h"

#include <atomic>
#include <cstddef>

#if defined(__GLIBC__) && ! defined(DORRIK_SANITIZED)

namespace
{
    thread_local bool counting = false;
    // One total for the process, so two threads counting at once would mix their numbers.
    std::atomic<long> allocations { 0 };

    inline void note() noexcept
    {
        if (counting)
            allocations.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace

// Every allocation, operator new included, reaches one of these.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Counts one for each call, even when the block is resized in place.
    note();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    note();
    void* p = __libc_memalign (alignment, size);
    // Failure is told by the return value alone; *out keeps its old value.
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace AllocationCounter
{
bool available() { return true; }
void start()
{
    allocations = 0;
    counting = true;
}
long stop()
{
    counting = false;
    return allocations.load();
}
} // namespace AllocationCounter

#else

namespace AllocationCounter
{
bool available() { return false; }
void start() {}
// Zero here means nothing was measured; available() tells it from a real zero.
long stop() { return 0; }
} // namespace AllocationCounter

#endif
