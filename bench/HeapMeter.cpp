/*
 * Replaces the global operator new and delete of the whole program so that each heap block is
 * counted while it is alive. Every allocation passes through Take or TakeAligned, and every
 * release passes through Give. The counts use malloc_usable_size rather than the requested size,
 * so adding and subtracting stay balanced. HeapInUse, HeapPeak and ResetHeapPeak read and reset
 * these counters.
 */
#include "HeapMeter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

// One thread runs the benchmarks, so plain counters do.
size_t inUse = 0;
// The highest value inUse has reached since the start or since the last ResetHeapPeak.
size_t peak = 0;

void Count(void* block)
{
    // Usable size can exceed the request, but Give subtracts the same figure, so inUse returns to
    // its earlier value once a block is freed.
    inUse += malloc_usable_size(block);
    if (inUse > peak)
        peak = inUse;
}

void* Take(size_t size)
{
    // A zero-size request gets one byte, so each new still returns a distinct, non-null block.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr)
        Count(block);
    return block;
}

// For a type aligned beyond what malloc gives, which operator new(size_t) never sees.
void* TakeAligned(size_t size, std::align_val_t alignment)
{
    const size_t align = static_cast<size_t>(alignment);
    // aligned_alloc needs a size that is a multiple of the alignment: a request of 100 bytes at
    // alignment 64 becomes 128.
    void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (block == nullptr)
        std::abort();
    Count(block);
    return block;
}

void Give(void* block)
{
    if (block == nullptr)
        return;
    inUse -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

namespace bench {

size_t HeapInUse()
{
    return inUse;
}

size_t HeapPeak()
{
    return peak;
}

void ResetHeapPeak()
{
    // Afterwards HeapPeak minus the current inUse is the highest growth from this point.
    peak = inUse;
}

}  // namespace bench

void* operator new(size_t size)
{
    void* block = Take(size);
    // Out of memory in a benchmark: no figure would mean anything after it.
    if (block == nullptr)
        std::abort();
    return block;
}

void* operator new[](size_t size)
{
    // Forwards to the scalar form, so array allocation also aborts when memory runs out.
    return operator new(size);
}

// The nothrow forms return null on failure instead of aborting.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Take(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Take(size);
}

void operator delete(void* block) noexcept
{
    Give(block);
}

void operator delete[](void* block) noexcept
{
    Give(block);
}

// The size argument is ignored, because Give takes the size from the block itself.
void operator delete(void* block, size_t) noexcept
{
    Give(block);
}

void operator delete[](void* block, size_t) noexcept
{
    Give(block);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return TakeAligned(size, alignment);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return TakeAligned(size, alignment);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    Give(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    Give(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    Give(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    Give(block);
}
