#pragma once

// Reads through a sequential Huffman-coded JPEG's markers and entropy-coded data without
// making a picture: every block's codes are read and skipped (no coefficients, no inverse
// transform), so it tells a complete file from one cut short or garbled at a fraction of a
// decode's cost. Any thread; no state.

#include <cstddef>

namespace JpegWalk {

enum class Result {
    Complete, // every component of the frame has all its blocks, and the file reaches EOI
    Incomplete, // the data stops before a scan's last block, or before EOI
    Corrupt, // a code no table has, a restart marker out of turn, whole bytes before a
             // marker that no block takes, a broken segment
    Unsupported, // progressive, arithmetic-coded, lossless, 12-bit, or a height in DNL
};

Result walk(const unsigned char *data, std::size_t size);

} // namespace JpegWalk
