// The JPEG check: libjpeg-turbo decodes every block of every scan at 1/8 scale and any error
// or warning refuses the picture. The data reaches libjpeg a few hundred bytes at a time:
// with more in its buffer it takes a fast Huffman path that turns a bad code into zeros
// without a warning. A picture in memory of one sequential Huffman scan has its codes walked
// instead once libjpeg has read its header (ipicturefile_jpegscan.h): a walk that reads it
// whole stands for libjpeg's verdict, and anything else is libjpeg's to judge.

#include "opencv/ipicturefile_jpegscan.h"
#include "opencv/ipicturefile_p.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it extends.
#include <jerror.h>

namespace IPictureFile {
namespace detail {

namespace {

// The most memory libjpeg may take for one check: a progressive JPEG keeps every
// coefficient (two bytes a pixel per full-size component); above it the picture is too large.
constexpr long kJpegMemory = 512L * 1024 * 1024;

// Less than the 512 bytes a block the fast Huffman path needs in the buffer.
constexpr size_t kPiece = 256;

// A message code of our own: more scans than a picture needs.
constexpr int kTooManyScans = JMSG_LASTMSGCODE + 1;

// Every error and every warning ends the decode: the first message's code is kept.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int code;
};

[[noreturn]] void stopWith(j_common_ptr info, int code)
{
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    errors->code = code;
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void stopOnError(j_common_ptr info)
{
    stopWith(info, info->err->msg_code);
}

void stopOnWarning(j_common_ptr info, int level)
{
    if (level < 0) // a warning: corrupt or missing data the decoder would paper over
        stopOnError(info);
}

void silent(j_common_ptr) { }

// Called before each row and after each piece of input: a scan limit, and the end of
// arithmetic-coded data before the picture's end. The arithmetic decoder fills what is
// missing with zeros, silently, once it meets a marker; a restart marker is part of the data
// and the last iMCU row may legitimately end in one.
void monitor(j_common_ptr common)
{
    auto *info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMaxScans)
        stopWith(common, kTooManyScans);
    const int marker = info->unread_marker;
    if (info->arith_code && marker != 0 && (marker < JPEG_RST0 || marker > JPEG_RST0 + 7)
        && info->input_iMCU_row + 1 < info->total_iMCU_rows)
        stopWith(common, JWRN_JPEG_EOF);
}

// The input handed to libjpeg kPiece bytes at a time from a larger buffer; the end of the
// data is a warning (which stops the decode).
struct PieceSource
{
    jpeg_source_mgr manager;
    const Input *input;
    qint64 offset; // of the buffer's end in the input
    size_t filled, handed;
    JOCTET buffer[64 * 1024];
};

void nothing(j_decompress_ptr) { }

boolean fillPiece(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<PieceSource *>(info->src);
    if (source->handed == source->filled) {
        const qint64 got
            = source->input->read(source->offset, source->buffer, qint64(sizeof source->buffer));
        if (got <= 0)
            WARNMS(info, JWRN_JPEG_EOF); // stops the decode
        source->offset += got;
        source->filled = size_t(got);
        source->handed = 0;
    }
    const size_t piece = qMin(kPiece, source->filled - source->handed);
    source->manager.next_input_byte = source->buffer + source->handed;
    source->manager.bytes_in_buffer = piece;
    source->handed += piece;
    return TRUE;
}

void skipPieces(j_decompress_ptr info, long count)
{
    jpeg_source_mgr *source = info->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        source->bytes_in_buffer = 0;
        fillPiece(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
    }
}

void pieceSource(j_decompress_ptr info, const Input *input)
{
    auto *source = static_cast<PieceSource *>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(PieceSource)));
    source->input = input;
    source->offset = 0;
    source->filled = source->handed = 0;
    source->manager.init_source = nothing;
    source->manager.fill_input_buffer = fillPiece;
    source->manager.skip_input_data = skipPieces;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = nothing;
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    info->src = &source->manager;
}

// The walk over the scan set up in info when it is a single sequential Huffman scan of every
// component and the input is in memory (Unsure otherwise): Whole stands for libjpeg's
// verdict, which would read the same codes just as carefully.
ScanWalk walkScan(const jpeg_decompress_struct &info, const Input &input)
{
    if (!input.data || info.progressive_mode || info.arith_code || info.data_precision != 8
        || info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != DCTSIZE2 - 1
        || info.Ah != 0 || info.Al != 0 || info.unread_marker != 0)
        return ScanWalk::Unsure;
    HuffmanTable tables[2][NUM_HUFF_TBLS];
    HuffmanScan scan;
    for (int b = 0; b < info.blocks_in_MCU; ++b) {
        const jpeg_component_info *component = info.cur_comp_info[info.MCU_membership[b]];
        const int dc = component->dc_tbl_no, ac = component->ac_tbl_no;
        if (dc < 0 || dc >= NUM_HUFF_TBLS || ac < 0 || ac >= NUM_HUFF_TBLS
            || !info.dc_huff_tbl_ptrs[dc] || !info.ac_huff_tbl_ptrs[ac])
            return ScanWalk::Unsure;
        scan.mcu.push_back({ &tables[0][dc], &tables[1][ac] });
    }
    for (int kind = 0; kind < 2; ++kind)
        for (int t = 0; t < NUM_HUFF_TBLS; ++t) {
            const JHUFF_TBL *table
                = kind == 0 ? info.dc_huff_tbl_ptrs[t] : info.ac_huff_tbl_ptrs[t];
            if (!table)
                continue;
            std::memcpy(tables[kind][t].bits, table->bits, sizeof tables[kind][t].bits);
            std::memcpy(tables[kind][t].values, table->huffval, sizeof tables[kind][t].values);
        }
    scan.mcus = quint64(info.MCUs_per_row) * quint64(info.MCU_rows_in_scan);
    scan.restartInterval = info.restart_interval;
    // Where libjpeg stands in the input: just after the scan's header.
    const auto *source = reinterpret_cast<const PieceSource *>(info.src);
    const qint64 at = source->offset - qint64(source->filled)
        + (source->manager.next_input_byte - source->buffer);
    if (at < 0 || at > input.size)
        return ScanWalk::Unsure;
    // Kept for the next walk on this thread, unless a page far larger than most.
    thread_local std::vector<uchar> buffer;
    const ScanWalk walk = walkHuffmanScan(scan, input.data, size_t(input.size), size_t(at), buffer);
    if (buffer.capacity() > (size_t(64) << 20))
        std::vector<uchar>().swap(buffer);
    return walk;
}

// What the message that stopped a decode says of the file.
Problem problemOf(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF: // the file ends before the picture
    case JWRN_HIT_MARKER: // a scan ends before its last block (a header larger than its data)
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
        return Problem::Truncated;
    case JERR_IMAGE_TOO_BIG:
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
        return Problem::TooLarge;
    default:
        return Problem::Unreadable;
    }
}

} // namespace

// No C++ object lives in this frame: the errors jump out of libjpeg.
Problem judgeJpeg(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly,
                  ScanWalk *walk)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = stopOnError;
    errors.manager.emit_message = stopOnWarning;
    errors.manager.output_message = silent;
    errors.code = 0;
    volatile bool created = false;
    if (walk)
        *walk = ScanWalk::Unsure;
    if (setjmp(errors.jump)) {
        if (created)
            jpeg_destroy_decompress(&info);
        return problemOf(errors.code);
    }
    jpeg_create_decompress(&info);
    created = true;
    info.mem->max_memory_to_use = kJpegMemory;
    progress.progress_monitor = monitor;
    info.progress = &progress;
    pieceSource(&info, &input);
    jpeg_read_header(&info, TRUE);
    if (size)
        *size = QSize(int(info.image_width), int(info.image_height));
    const bool large = qint64(info.image_width) * qint64(info.image_height) > maxPixels;
    if (large || headerOnly) {
        jpeg_destroy_decompress(&info);
        return large ? Problem::TooLarge : Problem::None;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE; // the colour scans are still read through
    jpeg_start_decompress(&info);
    const ScanWalk walked = walkScan(info, input);
    if (walk)
        *walk = walked;
    if (walked == ScanWalk::Whole) {
        jpeg_destroy_decompress(&info);
        return Problem::None;
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Problem::None;
}

} // namespace detail
} // namespace IPictureFile
