// The allocator settings the program runs with, set first thing in main. Pictures up to camera
// size (32 MB, glibc's largest setting) come from the heap rather than from a mapping each, so
// that a busy process reuses their pages; freed memory goes back to the system as glibc's
// defaults have it. The camera-size buffers that follow each other are kept in the frame
// buffer pool (media/opencv/framebufferpool.h), not by the allocator.
#pragma once

#include <malloc.h>

inline void keepPictureMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

// Gives the free memory of every heap back to the system, so that a program at rest holds what
// it uses, not what its largest job needed. Called when the window turns to the File
// Processing page (the cameras closed) once the pipeline's work has ended; not after each
// scan: on this kind of machine a scan on fresh pages takes several times as long.
inline void givePictureMemoryBack()
{
    malloc_trim(0);
}
