#include "HeapMeter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

// One thread runs the benchmarks, so plain counters do.
size_t inUse = 0;
size_t peak = 0;

void* Take(size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    inUse += malloc_usable_size(block);
    if (inUse > peak)
        peak = inUse;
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
    return operator new(size);
}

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

void operator delete(void* block, size_t) noexcept
{
    Give(block);
}

void operator delete[](void* block, size_t) noexcept
{
    Give(block);
}
