#include "platform/rtl/Memory.h"

#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace rtl {

namespace {

// The bytes rounded up to whole small pages.
size_t MappedSize(size_t bytes)
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

void* AllocateLarge(size_t bytes)
{
    const size_t size = MappedSize(bytes);
    // Mapped with room to align, then the parts before and after the aligned block
    // are given back.
    void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const uintptr_t end = start + size + kLargePage; end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block is ordinary memory.
    if (const size_t whole = size / kLargePage * kLargePage; whole > 0)
        ::madvise(block, whole, MADV_HUGEPAGE);
    return block;
}

void FreeLarge(void* block, size_t bytes)
{
    if (block)
        ::munmap(block, MappedSize(bytes));
}

#ifndef KELBO_SANITIZED
namespace {

struct TArena {
    std::mutex mutex;
    char* next = nullptr;
    char* end = nullptr;
    void* free = nullptr; // blocks given back, each holding the next
};

TArena& Arena()
{
    // Never destroyed: entities may be freed by destructors of static objects.
    static TArena* arena = new TArena();
    return *arena;
}

} // namespace
#endif

void* TakeArenaBlock()
{
#ifdef KELBO_SANITIZED
    return ::operator new(kArenaBlock);
#else
    TArena& a = Arena();
    std::lock_guard lock(a.mutex);
    if (void* block = a.free) {
        a.free = *static_cast<void**>(block);
        return block;
    }
    if (a.next == a.end) {
        a.next = static_cast<char*>(AllocateLarge(kLargePage));
        a.end = a.next + kLargePage;
    }
    void* block = a.next;
    a.next += kArenaBlock;
    return block;
#endif
}

void GiveArenaBlock(void* block)
{
    if (!block)
        return;
#ifdef KELBO_SANITIZED
    ::operator delete(block);
#else
    TArena& a = Arena();
    std::lock_guard lock(a.mutex);
    *static_cast<void**>(block) = a.free;
    a.free = block;
#endif
}

} // namespace rtl
