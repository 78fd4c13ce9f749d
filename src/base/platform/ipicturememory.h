// The allocator settings the program runs with, set first thing in main: pictures up to
// camera size (32 MB, glibc's largest setting) come from the heap, and freed memory stays with
// the process up to 512 MB, so that a picture allocated again is not mapped in afresh page
// by page. With glibc's defaults each call on a camera picture faults its buffers in anew
// (one fault per 4 KiB), and the first book scan of a process took three to four times as
// long as later ones.
#pragma once

#include <malloc.h>

inline void keepPictureMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}
