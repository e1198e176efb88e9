#pragma once

#include <malloc.h>

#include <cstddef>

// The bytes the program holds from the heap now, small blocks and mapped large ones alike: a
// test reads it before and after some work to see what that work keeps.
inline std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the heap gained since it held so much; 0 when it shrank.
inline std::size_t HeapGrownSince(std::size_t before) {
    const std::size_t now = HeapInUse();
    return now > before ? now - before : 0;
}
