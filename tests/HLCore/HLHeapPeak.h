// The heap peak of a test program: follows every block that malloc and its kin hand out (the
// engine's operator new and the C libraries the engine calls alike), so that a test can measure
// the most memory a call held at once. Under AddressSanitizer and ThreadSanitizer the sanitizer's
// allocation hooks report the blocks (its runtime owns malloc); otherwise the program's own malloc
// family forwards to the C library's.
// Include it in exactly one test file of a program; further files of the same program define
// HL_HEAP_PEAK_FOLLOWED_ELSEWHERE first, which leaves out the malloc family they share.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HL_HEAP_PEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HL_HEAP_PEAK_SANITIZER 1
#endif
#endif

#if defined(HL_HEAP_PEAK_SANITIZER)
// The sanitizer runtime's allocator interface (the compiler's own header is not always installed).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#else
#include <cerrno>
#include <malloc.h>
#endif

namespace HLHeapPeakLocal {

inline std::atomic<bool> gFollowing{false};
inline std::atomic<int64_t> gLive{0};
inline std::atomic<int64_t> gPeak{0};

inline void Add(int64_t n)
{
    if (!gFollowing.load(std::memory_order_relaxed))
        return;
    const int64_t live = gLive.fetch_add(n, std::memory_order_relaxed) + n;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

inline void Remove(int64_t n)
{
    if (gFollowing.load(std::memory_order_relaxed))
        gLive.fetch_sub(n, std::memory_order_relaxed);
}

}  // namespace HLHeapPeakLocal

#if defined(HL_HEAP_PEAK_SANITIZER)

namespace HLHeapPeakLocal {

inline void OnMalloc(const volatile void*, size_t size)
{
    Add(static_cast<int64_t>(size));
}

inline void OnFree(const volatile void* p)
{
    if (p && gFollowing.load(std::memory_order_relaxed))
        Remove(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
}

inline void Install()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)installed;
}

}  // namespace HLHeapPeakLocal

#elif !defined(HL_HEAP_PEAK_FOLLOWED_ELSEWHERE)

// The C library's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace HLHeapPeakLocal {

inline void* Added(void* p)
{
    if (p)
        Add(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}

inline void Install() {}

}  // namespace HLHeapPeakLocal

extern "C" {

void* malloc(size_t n)
{
    return HLHeapPeakLocal::Added(__libc_malloc(n));
}

void free(void* p)
{
    if (p)
        HLHeapPeakLocal::Remove(static_cast<int64_t>(malloc_usable_size(p)));
    __libc_free(p);
}

void* calloc(size_t count, size_t n)
{
    return HLHeapPeakLocal::Added(__libc_calloc(count, n));
}

void* realloc(void* p, size_t n)
{
    const int64_t before = p ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, n);
    if (q || n == 0)
        HLHeapPeakLocal::Remove(before);
    return HLHeapPeakLocal::Added(q);
}

void* reallocarray(void* p, size_t count, size_t n)
{
    if (n && count > SIZE_MAX / n) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, count * n);
}

void* memalign(size_t alignment, size_t n)
{
    return HLHeapPeakLocal::Added(__libc_memalign(alignment, n));
}

void* aligned_alloc(size_t alignment, size_t n)
{
    return memalign(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t n)
{
    return memalign(4096, n);
}

void* pvalloc(size_t n)
{
    return memalign(4096, (n + 4095) & ~size_t(4095));
}

}  // extern "C"

#else

namespace HLHeapPeakLocal {

inline void Install() {}

}  // namespace HLHeapPeakLocal

#endif

// The most heap the call held at once above what was held when it began, in bytes.
template <typename F>
int64_t HLHeapPeakDuring(F&& call)
{
    using namespace HLHeapPeakLocal;
    Install();
    gLive = 0;
    gPeak = 0;
    gFollowing = true;
    try {
        call();
    } catch (...) {
        gFollowing = false;
        throw;
    }
    gFollowing = false;
    return gPeak.load();
}

// The rule every decoder keeps: no input of n bytes makes it hold more than max(1 MiB, 2000 n).
inline int64_t HLHeapBoundFor(int64_t inputBytes)
{
    return std::max<int64_t>(int64_t(1) << 20, 2000 * inputBytes);
}
