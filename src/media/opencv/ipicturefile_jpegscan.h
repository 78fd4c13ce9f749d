#pragma once

// A walk over the Huffman-coded data of one sequential JPEG scan that reads every code of
// every block and keeps nothing: no coefficient stored, no inverse DCT. It says a scan is
// whole only where libjpeg-turbo, judging every code (its careful path), would read it to
// the end of the picture without an error or a warning; a bad code is damage; anything it
// cannot be sure of is left to libjpeg. Any thread; no state but the caller's buffer.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace IPictureFile {
namespace detail {

// A Huffman table as a JPEG defines it: bits[l] codes of length l (1 to 16), then their
// symbols.
struct HuffmanTable
{
    uint8_t bits[17] = {};
    uint8_t values[256] = {};
};

struct HuffmanScan
{
    // The tables of each block of an MCU, in the order the blocks are coded.
    struct Block
    {
        const HuffmanTable *dc = nullptr;
        const HuffmanTable *ac = nullptr;
    };
    std::vector<Block> mcu;
    quint64 mcus = 0; // in the scan
    unsigned restartInterval = 0; // MCUs between restart markers, 0 for none
};

enum class ScanWalk {
    Whole, // every block read and the picture's end (EOI) right after the last
    BadCode, // a code no table holds, or a coefficient past the block's 64th
    Unsure, // cut, extra bytes, a marker out of place, or tables the walk won't take
};

// Walks data[start, size) as the coded data of scan, up to and including the EOI after it.
// buffer holds the data without its stuffed bytes and is kept for the next walk.
ScanWalk walkHuffmanScan(const HuffmanScan &scan, const uchar *data, size_t size, size_t start,
                         std::vector<uchar> &buffer);

} // namespace detail
} // namespace IPictureFile
