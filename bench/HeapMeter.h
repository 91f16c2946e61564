#ifndef OLMTOOL_BENCH_HEAPMETER_H
#define OLMTOOL_BENCH_HEAPMETER_H

// Counts the bytes that operator new hands out in this program, so that a
// benchmark can tell how much memory an operation takes beyond what it was given.

#include <cstddef>

namespace bench {

size_t HeapInUse();
size_t HeapPeak();
// The peak starts again from what is in use now.
void ResetHeapPeak();

}  // namespace bench

#endif
