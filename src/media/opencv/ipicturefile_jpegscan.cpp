#include "opencv/ipicturefile_jpegscan.h"

#include <cstring>
#include <memory>

namespace IPictureFile {
namespace detail {

namespace {

// Codes up to this length are read with one look-up.
constexpr int kLook = 10;
// AC symbols whose codes and extra bits fit in this many bits together are read several at a
// time.
constexpr int kGroup = 12;

// Zero bytes after a segment's data: more than an MCU of ten blocks can read past its end
// (each block at most 16 + 15 bits for each of its 64 coefficients), so that a cut segment
// is read safely and found cut once the MCU is done.
constexpr size_t kPad = 4096;

constexpr int kRst0 = 0xD0, kEoi = 0xD9;

// A table made ready for the walk as libjpeg makes its own (jpeg_make_d_derived_tbl), with
// the same refusals.
struct Decoder
{
    // For each kLook-bit prefix: the bits the symbol takes with its extra bits (0 for a longer
    // code), and for AC the step to the next coefficient (0 at the end of the block).
    uint16_t fast[1 << kLook];
    // AC: for each kGroup-bit prefix, the symbols that fit in it whole, up to an end of block:
    // their bits (0 for none), their steps summed << 6, and kGroupEnd when the last ends
    // the block.
    uint32_t group[1 << kGroup];
    int32_t maxcode[17]; // the largest code of each length, -1 for none
    int32_t valoffset[17];
    const uint8_t *values = nullptr;
};

constexpr uint16_t kZeroRun = 1 << 12; // sixteen zeros; may run past the block's end
constexpr uint32_t kGroupEnd = 1u << 16;

uint16_t entryOf(int length, uint8_t symbol, bool ac)
{
    if (!ac)
        return uint16_t(length + symbol);
    const int run = symbol >> 4, extra = symbol & 15;
    if (extra != 0)
        return uint16_t(length + extra) | uint16_t((run + 1) << 6);
    if (run == 15)
        return uint16_t(length) | uint16_t(16 << 6) | kZeroRun;
    return uint16_t(length); // end of block
}

void makeGroups(Decoder &d)
{
    for (uint32_t prefix = 0; prefix < (1u << kGroup); ++prefix) {
        uint32_t used = 0, steps = 0, end = 0;
        for (;;) {
            // The next symbol's code from the prefix's bits left, when they hold all of it.
            const int left = kGroup - int(used);
            if (left <= 0)
                break;
            const uint32_t look = left >= kLook ? (prefix >> (left - kLook)) & ((1u << kLook) - 1)
                                                : (prefix << (kLook - left)) & ((1u << kLook) - 1);
            const uint16_t entry = d.fast[look];
            const unsigned length = entry & 63;
            if (length == 0 || int(length) > left)
                break;
            used += length;
            if (((entry >> 6) & 31) == 0) {
                end = kGroupEnd;
                break;
            }
            steps += (entry >> 6) & 31;
        }
        d.group[prefix] = used | steps << 6 | end;
    }
}

bool makeDecoder(const HuffmanTable &table, bool ac, Decoder &d)
{
    uint8_t size[257];
    uint32_t code[257];
    int p = 0;
    for (int l = 1; l <= 16; ++l) {
        if (p + table.bits[l] > 256)
            return false;
        for (int i = 0; i < table.bits[l]; ++i)
            size[p++] = uint8_t(l);
    }
    size[p] = 0;
    const int count = p;
    uint32_t next = 0;
    int length = size[0];
    p = 0;
    while (size[p]) {
        while (size[p] == length)
            code[p++] = next++;
        if (next >= (1u << length))
            return false;
        next <<= 1;
        ++length;
    }
    p = 0;
    for (int l = 1; l <= 16; ++l) {
        if (table.bits[l]) {
            d.valoffset[l] = p - int32_t(code[p]);
            p += table.bits[l];
            d.maxcode[l] = int32_t(code[p - 1]);
        } else {
            d.maxcode[l] = -1;
        }
    }
    d.values = table.values;
    std::memset(d.fast, 0, sizeof d.fast);
    for (p = 0; p < count; ++p) {
        if (!ac && table.values[p] > 15)
            return false; // libjpeg refuses such a DC table
        if (size[p] > kLook)
            continue;
        const uint16_t entry = entryOf(size[p], table.values[p], ac);
        const uint32_t first = code[p] << (kLook - size[p]);
        for (uint32_t i = 0; i < (1u << (kLook - size[p])); ++i)
            d.fast[first + i] = entry;
    }
    if (ac)
        makeGroups(d);
    return true;
}

uint64_t bigEndian64(const uchar *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The bits of a segment, most significant first, from a buffer padded with zeros.
struct Bits
{
    const uchar *start, *next;
    uint64_t acc = 0;
    unsigned count = 0; // bits of acc that are the segment's, from the top

    explicit Bits(const uchar *data)
        : start(data)
        , next(data)
    {
    }
    // At least 56 bits in acc.
    void refill()
    {
        acc |= bigEndian64(next) >> count;
        next += (63 - count) >> 3;
        count |= 56;
    }
    uint64_t read() const { return uint64_t(next - start) * 8 - count; }
};

enum class Symbol { Read, Bad };

// One symbol at the bits' head: entry as in Decoder::fast, its bits taken.
inline Symbol take(const Decoder &d, bool ac, Bits &bits, uint16_t &entry)
{
    // A symbol and its extra bits take at most 31 bits.
    if (bits.count < 31)
        bits.refill();
    entry = d.fast[bits.acc >> (64 - kLook)];
    if ((entry & 63) == 0) {
        int l = kLook + 1;
        int32_t c = 0;
        for (; l <= 16; ++l) {
            c = int32_t(bits.acc >> (64 - l));
            if (c <= d.maxcode[l])
                break;
        }
        if (l > 16)
            return Symbol::Bad;
        entry = entryOf(l, d.values[(c + d.valoffset[l]) & 0xFF], ac);
    }
    const unsigned length = entry & 63;
    bits.acc <<= length;
    bits.count -= length;
    return Symbol::Read;
}

enum class Block { Read, Bad, Overrun };

inline Block readBlock(const Decoder &dc, const Decoder &ac, Bits &bits)
{
    uint16_t entry;
    if (take(dc, false, bits, entry) == Symbol::Bad)
        return Block::Bad;
    for (unsigned k = 1; k < 64;) {
        if (bits.count < kGroup)
            bits.refill();
        const uint32_t group = ac.group[bits.acc >> (64 - kGroup)];
        const unsigned steps = group >> 6 & 1023;
        // Taken whole only when each symbol is one libjpeg reads inside the block.
        if ((group & 63) != 0 && k + steps + (group & kGroupEnd ? 1 : 0) <= 64) {
            bits.acc <<= group & 63;
            bits.count -= group & 63;
            k += steps;
            if (group & kGroupEnd)
                break;
            continue;
        }
        if (take(ac, true, bits, entry) == Symbol::Bad)
            return Block::Bad;
        const unsigned step = (entry >> 6) & 31;
        if (step == 0)
            break;
        k += step;
        // libjpeg stores a coefficient past the 64th into spare room without a word.
        if (k > 64 && !(entry & kZeroRun))
            return Block::Overrun;
    }
    return Block::Read;
}

// The coded bytes from data[at] to the next marker, without stuffing, into out (padded);
// at moves past the marker, marker gets it (-1 when the data ends first).
size_t unstuff(const uchar *data, size_t size, size_t &at, uchar *out, int &marker)
{
    size_t length = 0;
    marker = -1;
    while (at < size) {
        const auto *ff = static_cast<const uchar *>(std::memchr(data + at, 0xFF, size - at));
        const size_t run = ff ? size_t(ff - data) - at : size - at;
        std::memcpy(out + length, data + at, run);
        length += run;
        at += run;
        if (!ff)
            break;
        size_t after = at + 1;
        while (after < size && data[after] == 0xFF) // fill bytes
            ++after;
        if (after >= size) {
            at = size;
            break;
        }
        if (data[after] == 0x00) {
            out[length++] = 0xFF;
            at = after + 1;
            continue;
        }
        marker = data[after];
        at = after + 1;
        break;
    }
    std::memset(out + length, 0, kPad);
    return length;
}

} // namespace

ScanWalk walkHuffmanScan(const HuffmanScan &scan, const uchar *data, size_t size, size_t start,
                         std::vector<uchar> &buffer)
{
    if (scan.mcu.empty() || scan.mcu.size() > 10 || start > size)
        return ScanWalk::Unsure;
    // The scan's tables, each made once (a JPEG has at most four of each kind); on the heap,
    // 18 KB each.
    struct Made
    {
        const HuffmanTable *table;
        bool ac;
        Decoder decoder;
    };
    std::vector<std::unique_ptr<Made>> made;
    auto decoderOf = [&](const HuffmanTable *table, bool ac) -> const Decoder * {
        for (const std::unique_ptr<Made> &m : made)
            if (m->table == table && m->ac == ac)
                return &m->decoder;
        if (!table || made.size() == 8)
            return nullptr;
        auto m = std::make_unique<Made>();
        if (!makeDecoder(*table, ac, m->decoder))
            return nullptr;
        m->table = table;
        m->ac = ac;
        made.push_back(std::move(m));
        return &made.back()->decoder;
    };
    std::vector<std::pair<const Decoder *, const Decoder *>> blocks;
    for (const HuffmanScan::Block &block : scan.mcu) {
        const Decoder *dc = decoderOf(block.dc, false);
        const Decoder *ac = decoderOf(block.ac, true);
        if (!dc || !ac)
            return ScanWalk::Unsure;
        blocks.emplace_back(dc, ac);
    }
    if (buffer.size() < size - start + kPad)
        buffer.resize(size - start + kPad);
    quint64 left = scan.mcus;
    int restart = 0;
    size_t at = start;
    while (left > 0) {
        const quint64 mcus
            = scan.restartInterval ? qMin<quint64>(left, scan.restartInterval) : left;
        int marker;
        const size_t length = unstuff(data, size, at, buffer.data(), marker);
        const uint64_t available = uint64_t(length) * 8;
        Bits bits(buffer.data());
        for (quint64 m = 0; m < mcus; ++m) {
            for (const auto &[dc, ac] : blocks) {
                const Block read = readBlock(*dc, *ac, bits);
                if (read != Block::Read)
                    return read == Block::Bad && bits.read() + 16 <= available ? ScanWalk::BadCode
                                                                               : ScanWalk::Unsure;
            }
            if (bits.read() > available)
                return ScanWalk::Unsure; // cut
        }
        // Whole bytes left over before the marker.
        if (available - bits.read() >= 8)
            return ScanWalk::Unsure;
        left -= mcus;
        if (left == 0)
            return marker == kEoi ? ScanWalk::Whole : ScanWalk::Unsure;
        if (marker != kRst0 + restart)
            return ScanWalk::Unsure;
        restart = (restart + 1) & 7;
    }
    return ScanWalk::Unsure;
}

} // namespace detail
} // namespace IPictureFile
