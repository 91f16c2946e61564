/*
 * Builds byte vectors for transfer tests, and a buffer with guard bytes that catches writes
 * outside a range.
 */
#ifndef OLMTOOL_TESTS_LINK_TRANSFERDATA_H
#define OLMTOOL_TESTS_LINK_TRANSFERDATA_H

#include <algorithm>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// n distinct-looking bytes, none of them erased (0xFF).
inline Bytes Seq(size_t n, unsigned first = 0)
{
    Bytes bytes(n);
    for (size_t k = 0; k < n; ++k) {
        // Taking the value modulo 0xFF keeps each byte in 0..254, never the erased value. For
        // example, first 250 and k 10 give 260 % 255 = 5.
        bytes[k] = static_cast<uint8_t>((first + k) % 0xFF);
    }
    return bytes;
}

inline Bytes Erased(size_t n)
{
    return Bytes(n, 0xFF);
}

inline Bytes Slice(const Bytes& bytes, size_t from, size_t count)
{
    // from + count must not exceed the size of bytes.
    return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A buffer with guard bytes on both sides, to see writes outside the range.
struct GuardedBuffer {
    static constexpr size_t Guard = 64;
    static constexpr uint8_t GuardByte = 0xA5;
    Bytes storage;
    size_t size;

    // Storage is n plus 64 guard bytes of 0xA5 on each side. data() and Contents() address only
    // the middle n bytes.
    explicit GuardedBuffer(size_t n) : storage(n + 2 * Guard, GuardByte), size(n) {}
    uint8_t* data() { return storage.data() + Guard; }
    Bytes Contents() const { return Bytes(storage.begin() + Guard, storage.begin() + Guard + size); }
    bool GuardsIntact() const
    {
        return std::all_of(storage.begin(), storage.begin() + Guard, [](uint8_t b) { return b == GuardByte; }) &&
               std::all_of(storage.end() - Guard, storage.end(), [](uint8_t b) { return b == GuardByte; });
    }
};

#endif
