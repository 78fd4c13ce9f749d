#include "opencv/jpegwalk.h"

#include <cstdint>
#include <cstring>

namespace JpegWalk {

namespace {

constexpr int kLook = 9; // bits looked up at once; longer codes take the slow path
constexpr int kSkip = 12; // bits of a code and its extra bits skipped at once

struct Table
{
    bool defined = false;
    uint16_t lut[1 << kLook]; // (length << 8) | symbol, 0 for a longer code
    // A code followed by its extra bits within kSkip bits: (coefficients advanced << 5) |
    // bits taken; 0 when longer. An AC end of block advances 64.
    uint16_t skip[1 << kSkip];
    // AC only: the codes with their extra bits that lie whole in kSkip bits, read in turn and
    // ending at the first end of block: bits taken | coefficients advanced (end of block not
    // counted) << 4 | end of block << 10; 0 when not even the first code lies whole.
    uint16_t group[1 << kSkip];
    int32_t maxcode[17]; // largest code of each length, -1 for none
    int32_t offset[17]; // values[offset[l] + code] is the symbol of an l-bit code
    uint8_t values[256];
};

// A table from its 16 counts and its symbols; false when the counts overflow the code space.
bool build(Table &t, bool ac, const uint8_t *counts, const uint8_t *symbols, int total)
{
    std::memset(t.lut, 0, sizeof t.lut);
    std::memset(t.skip, 0, sizeof t.skip);
    std::memcpy(t.values, symbols, size_t(total));
    int32_t code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = counts[l - 1];
        t.offset[l] = k - code;
        t.maxcode[l] = n ? code + n - 1 : -1;
        for (int i = 0; i < n; ++i, ++k, ++code) {
            if (l <= kLook) {
                const int shift = kLook - l;
                for (int fill = 0; fill < (1 << shift); ++fill)
                    t.lut[(code << shift) | fill] = uint16_t(l << 8 | symbols[k]);
            }
            const int run = symbols[k] >> 4, size = symbols[k] & 15;
            const int bits = l + (ac ? size : symbols[k]);
            if (bits <= kSkip) {
                const int advance = !ac ? 0 : size ? run + 1 : run == 15 ? 16 : 64;
                const int shift = kSkip - l;
                for (int fill = 0; fill < (1 << shift); ++fill)
                    t.skip[(code << shift) | fill] = uint16_t(advance << 5 | bits);
            }
        }
        if (n && code >= (1 << l)) // no code may be all ones
            return false;
        code <<= 1;
    }
    if (ac)
        for (int window = 0; window < (1 << kSkip); ++window) {
            int bits = 0, advance = 0;
            bool end = false;
            while (bits < kSkip) {
                const uint16_t e = t.skip[(window << bits) & ((1 << kSkip) - 1)];
                const int taken = e & 31, step = e >> 5;
                if (!e || bits + taken > kSkip || (step != 64 && advance + step > 63))
                    break;
                bits += taken;
                if (step == 64) {
                    end = true;
                    break;
                }
                advance += step;
            }
            t.group[window] = uint16_t(bits | advance << 4 | int(end) << 10);
        }
    t.defined = true;
    return true;
}

// Bits of entropy-coded data, most significant first, with stuffed zero bytes removed. At a
// marker (or the end of the data) it goes on with zero bits; taking any of them starves it.
struct Bits
{
    const uint8_t *p;
    const uint8_t *end;
    uint64_t buf = 0; // held bits, left-aligned; the bits below them are zero
    int n = 0; // bits held; negative once starved
    bool atMarker = false;

    void fill()
    {
        while (n <= 56 && !atMarker) {
            if (end - p >= 8) {
                uint64_t x;
                std::memcpy(&x, p, 8);
                x = __builtin_bswap64(x);
                const uint64_t t = ~x; // a 0xFF byte of x is a zero byte of t
                if (((t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull) == 0) {
                    const int bytes = (64 - n) >> 3;
                    const int held = n + 8 * bytes;
                    buf = (buf | (x >> n)) & (~0ull << (64 - held));
                    n = held;
                    p += bytes;
                    continue;
                }
            }
            if (p < end && *p != 0xFF) {
                buf |= uint64_t(*p++) << (56 - n);
                n += 8;
            } else if (end - p >= 2 && p[1] == 0x00) {
                buf |= uint64_t(0xFF) << (56 - n);
                n += 8;
                p += 2;
            } else {
                atMarker = true;
            }
        }
    }

    // Only padding (under a byte) is left before the marker: whatever the bits read ahead.
    bool atEnd()
    {
        fill();
        return atMarker && n < 8;
    }

    void skip(int count)
    {
        buf <<= count;
        n -= count;
    }

    // The next symbol of t, or -1 for a code t does not have.
    int decode(const Table &t)
    {
        if (n < 32)
            fill();
        const uint16_t e = t.lut[buf >> (64 - kLook)];
        if (e) {
            skip(e >> 8);
            return e & 0xFF;
        }
        for (int l = kLook + 1; l <= 16; ++l) {
            const int32_t code = int32_t(buf >> (64 - l));
            if (code <= t.maxcode[l]) {
                skip(l);
                return t.values[t.offset[l] + code];
            }
        }
        return -1;
    }
};

// The next marker at or after p (its 0xFF), stepping over stuffed and fill bytes; end when
// there is none.
const uint8_t *nextMarker(const uint8_t *p, const uint8_t *end)
{
    while (end - p >= 2) {
        if (p[0] != 0xFF || p[1] == 0x00)
            p += p[0] == 0xFF ? 2 : 1;
        else if (p[1] == 0xFF)
            ++p;
        else
            return p;
    }
    return end;
}

struct Component
{
    int id, h, v;
    bool scanned = false;
};

struct Frame
{
    bool present = false;
    int width = 0, height = 0, hmax = 1, vmax = 1;
    int count = 0;
    Component components[4];
};

struct ScanComponent
{
    const Table *dc;
    const Table *ac;
    int blocks; // blocks of the component in one unit of the scan
};

// Skips the blocks of one scan. at: the first byte of its data; on return, the marker after it.
Result walkScan(const ScanComponent *components, int count, long long units, int restartInterval,
                const uint8_t *&at, const uint8_t *end)
{
    Bits bits { at, end };
    int nextRestart = 0;
    for (long long unit = 0; unit < units; ++unit) {
        if (restartInterval && unit && unit % restartInterval == 0) {
            // The bits left of the last byte are padding; the restart marker comes next.
            const bool padded = bits.atEnd();
            const uint8_t *marker = nextMarker(bits.p, end);
            if (marker == end)
                return Result::Incomplete;
            if (!padded || marker[1] != 0xD0 + nextRestart)
                return Result::Corrupt;
            nextRestart = (nextRestart + 1) & 7;
            bits = Bits { marker + 2, end };
        }
        for (int c = 0; c < count; ++c) {
            const ScanComponent &sc = components[c];
            for (int b = 0; b < sc.blocks; ++b) {
                if (bits.n < 32)
                    bits.fill();
                if (const uint16_t e = sc.dc->skip[bits.buf >> (64 - kSkip)]) {
                    bits.skip(e & 31);
                } else {
                    const int dc = bits.decode(*sc.dc);
                    if (dc < 0)
                        return Result::Corrupt;
                    bits.skip(dc);
                }
                for (int k = 1; k < 64;) {
                    if (bits.n < 4 * kSkip)
                        bits.fill();
                    // Up to four windows of codes with their extra bits from one fill. A
                    // window is taken whole only while its codes stay inside the block (an end
                    // of block before coefficient 64); otherwise code by code.
                    int fast = 0;
                    while (fast < 4 && k < 64) {
                        const uint16_t g = sc.ac->group[bits.buf >> (64 - kSkip)];
                        const int advance = (g >> 4) & 63;
                        if ((g & 15) && k + advance < 64 + !(g & 1024)) {
                            bits.skip(g & 15);
                            k = g & 1024 ? 64 : k + advance;
                        } else {
                            const uint16_t e = sc.ac->skip[bits.buf >> (64 - kSkip)];
                            if (!e)
                                break;
                            bits.skip(e & 31);
                            k += e >> 5;
                        }
                        ++fast;
                    }
                    if (fast)
                        continue;
                    const int rs = bits.decode(*sc.ac);
                    if (rs < 0)
                        return Result::Corrupt;
                    const int run = rs >> 4, size = rs & 15;
                    if (size) {
                        bits.skip(size);
                        k += run + 1;
                    } else if (run == 15) {
                        k += 16;
                    } else {
                        break;
                    }
                }
                if (bits.n < 0)
                    return Result::Incomplete;
            }
        }
    }
    // Data beyond what the blocks took was coded differently than it reads.
    const bool padded = bits.atEnd();
    at = nextMarker(bits.p, end);
    return padded || at == end ? Result::Complete : Result::Corrupt;
}

inline int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace

Result walk(const unsigned char *data, std::size_t size)
{
    const uint8_t *p = data;
    const uint8_t *const end = data + size;
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return Result::Corrupt;
    p += 2;
    Frame frame;
    Table dcTables[4], acTables[4];
    int restartInterval = 0;
    for (;;) {
        if (end - p < 2)
            return Result::Incomplete;
        if (p[0] != 0xFF)
            return Result::Corrupt;
        const uint8_t marker = p[1];
        if (marker == 0xFF) { // fill byte
            ++p;
            continue;
        }
        if (marker == 0xD9) {
            if (!frame.present)
                return Result::Corrupt;
            for (int i = 0; i < frame.count; ++i)
                if (!frame.components[i].scanned)
                    return Result::Incomplete;
            return Result::Complete;
        }
        if (marker == 0xD8)
            return Result::Corrupt;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            p += 2;
            continue;
        }
        if (end - p < 4)
            return Result::Incomplete;
        const int length = p[2] << 8 | p[3];
        if (length < 2)
            return Result::Corrupt;
        if (end - p < 2 + length)
            return Result::Incomplete;
        const uint8_t *s = p + 4; // the segment's contents
        const uint8_t *const next = p + 2 + length;
        const int contents = length - 2;
        if (marker == 0xC0 || marker == 0xC1) {
            if (frame.present || contents < 6)
                return Result::Corrupt;
            if (s[0] != 8)
                return Result::Unsupported;
            frame.height = s[1] << 8 | s[2];
            frame.width = s[3] << 8 | s[4];
            frame.count = s[5];
            if (frame.height == 0) // given later in a DNL segment
                return Result::Unsupported;
            if (frame.width == 0 || frame.count < 1)
                return Result::Corrupt;
            if (frame.count > 4)
                return Result::Unsupported;
            if (contents != 6 + 3 * frame.count)
                return Result::Corrupt;
            for (int i = 0; i < frame.count; ++i) {
                Component &c = frame.components[i];
                c.id = s[6 + 3 * i];
                c.h = s[7 + 3 * i] >> 4;
                c.v = s[7 + 3 * i] & 15;
                if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                    return Result::Corrupt;
                frame.hmax = c.h > frame.hmax ? c.h : frame.hmax;
                frame.vmax = c.v > frame.vmax ? c.v : frame.vmax;
            }
            frame.present = true;
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4)) {
            return Result::Unsupported; // progressive, lossless, arithmetic, hierarchical
        } else if (marker == 0xC4) {
            const uint8_t *t = s;
            while (t < next) {
                if (next - t < 17)
                    return Result::Corrupt;
                const int cls = t[0] >> 4, id = t[0] & 15;
                if (cls > 1 || id > 3)
                    return Result::Corrupt;
                int total = 0;
                for (int l = 0; l < 16; ++l)
                    total += t[1 + l];
                if (total > 256 || next - t < 17 + total)
                    return Result::Corrupt;
                if (cls == 0) // a DC difference has at most 15 bits
                    for (int i = 0; i < total; ++i)
                        if (t[17 + i] > 15)
                            return Result::Corrupt;
                if (!build(cls ? acTables[id] : dcTables[id], cls == 1, t + 1, t + 17, total))
                    return Result::Corrupt;
                t += 17 + total;
            }
        } else if (marker == 0xDD) {
            if (contents != 2)
                return Result::Corrupt;
            restartInterval = s[0] << 8 | s[1];
        } else if (marker == 0xDA) {
            if (!frame.present || contents < 1)
                return Result::Corrupt;
            const int count = s[0];
            if (count < 1 || count > 4 || contents != 4 + 2 * count)
                return Result::Corrupt;
            const int ss = s[1 + 2 * count], se = s[2 + 2 * count], approx = s[3 + 2 * count];
            if (ss != 0 || se != 63 || approx != 0)
                return Result::Corrupt;
            ScanComponent scan[4];
            Component *members[4];
            int blocks = 0;
            for (int i = 0; i < count; ++i) {
                const int id = s[1 + 2 * i], dc = s[2 + 2 * i] >> 4, ac = s[2 + 2 * i] & 15;
                Component *c = nullptr;
                for (int j = 0; j < frame.count; ++j)
                    if (frame.components[j].id == id)
                        c = &frame.components[j];
                if (!c || dc > 3 || ac > 3)
                    return Result::Corrupt;
                // Without tables a decoder takes the standard ones (as motion JPEG sends
                // them): left to a decoder.
                if (!dcTables[dc].defined || !acTables[ac].defined)
                    return Result::Unsupported;
                members[i] = c;
                scan[i] = { &dcTables[dc], &acTables[ac], count == 1 ? 1 : c->h * c->v };
                blocks += scan[i].blocks;
            }
            if (blocks > 10)
                return Result::Corrupt;
            long long units;
            if (count == 1) {
                const Component &c = *members[0];
                const int w = ceilDiv(ceilDiv(frame.width * c.h, frame.hmax), 8);
                const int h = ceilDiv(ceilDiv(frame.height * c.v, frame.vmax), 8);
                units = (long long)w * h;
            } else {
                units = (long long)ceilDiv(frame.width, 8 * frame.hmax)
                    * ceilDiv(frame.height, 8 * frame.vmax);
            }
            const uint8_t *at = next;
            const Result r = walkScan(scan, count, units, restartInterval, at, end);
            if (r != Result::Complete)
                return r;
            for (int i = 0; i < count; ++i)
                members[i]->scanned = true;
            if (at == end)
                return Result::Incomplete;
            p = at;
            continue;
        }
        p = next;
    }
}

} // namespace JpegWalk
