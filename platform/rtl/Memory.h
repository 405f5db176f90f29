#pragma once
// Large blocks of memory for data that lives long and is written whole (the slots of
// stored entities, the store's hash tables): whole 2 MB pages from the system, marked
// for transparent huge pages. The first write to each page of memory new to a process
// is a page fault, which costs much on virtual machines; a huge page is one fault
// where 512 small pages are 512. Where the system gives no huge pages the block works
// as ordinary memory. Sanitizer builds use the general heap, so that they see every
// access.
#include <cstddef>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELBO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELBO_SANITIZED 1
#endif
#endif

namespace rtl {

constexpr size_t kLargePage = size_t{2} << 20;

// A block of at least `bytes`, aligned to a large page, its bytes zero; throws
// std::bad_alloc when the system has no memory. Its whole large pages are marked for
// huge pages; a rest beyond the last whole one stays in small pages, so that no
// memory past `bytes` ever becomes resident.
void* AllocateLarge(size_t bytes);
// Gives back a block of AllocateLarge with the same byte count.
void FreeLarge(void* block, size_t bytes);

// Blocks of kArenaBlock bytes carved from large pages and shared by every thread, for
// the many small objects a database keeps (its entities, its index records): a hundred
// thousand of them then touch a few dozen pages new to the process. A block given
// back serves the next taker; the large pages are never given back. Sanitizer builds
// take blocks from the general heap.
constexpr size_t kArenaBlock = size_t{64} << 10;
void* TakeArenaBlock();
void GiveArenaBlock(void* block);

// An allocator for containers that may grow large (a hash table's slots): a request of
// at least one large page comes from AllocateLarge, smaller ones from the general heap.
template <class T>
class TLargeAllocator {
public:
    using value_type = T;

    TLargeAllocator() = default;
    template <class U>
    TLargeAllocator(const TLargeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (IsLarge(n))
            return static_cast<T*>(AllocateLarge(n * sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (IsLarge(n))
            FreeLarge(p, n * sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    bool operator==(const TLargeAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static bool IsLarge(size_t n)
    {
#ifdef KELBO_SANITIZED
        (void)n;
        return false;
#else
        return n >= kLargePage / sizeof(T);
#endif
    }
};

} // namespace rtl
