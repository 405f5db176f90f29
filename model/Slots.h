#pragma once
// Memory for the many small objects that live as long as a database: its entities,
// their texts and the chunks of the store's tables. They come from slots of their
// size carved out of blocks of the process's arena of large pages, with no
// allocation header each, so that opening a database of a hundred thousand entities
// touches a few dozen pages new to the process instead of tens of thousands (each
// first touch of a page costs much on virtual machines). Larger requests, and every
// request of a sanitizer build, use the general heap.
#include <cstddef>

namespace kelbo {

// The largest request served from slots.
constexpr size_t kLargestSlot = 16 * 1024;

void* AllocateSlot(size_t size);
// Frees a slot of AllocateSlot with the size it was asked for.
void FreeSlot(void* slot, size_t size) noexcept;

// An allocator for containers of those objects (a text, the chunks of a table).
template <class T>
class TSlotAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= 8, "slots are aligned to 8 bytes");

    TSlotAllocator() = default;
    template <class U>
    TSlotAllocator(const TSlotAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(AllocateSlot(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { FreeSlot(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const TSlotAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace kelbo
