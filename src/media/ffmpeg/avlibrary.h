/*
 * Holds one list of FFmpeg functions as a macro that takes another macro: here it expands into the
 * pointer members of av::Functions, in avlibrary.cpp into the dlsym() lookups that fill them.
 * Since both come from the same list, a function added to it gets its member and its lookup
 * together. The first column must be the name of a Library variable in openAll(), whose handle the
 * lookup searches. The FFmpeg headers supply the types, the constants and the declarations that
 * the pointer types are taken from. Callers run load() first, because the pointers can be null
 * until it has succeeded.
 */
#pragma once

// FFmpeg, opened on first use: a program that never records, time-lapses or streams maps none
// of its libraries (nor the hundred-odd codec and device libraries they pull in). The code
// calls FFmpeg through av::lib(), after av::load() has said yes.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

// Every FFmpeg function the program calls, with the library that has it.
#define PALLARIX_AV_FUNCTIONS(X)                                                                   \
    X(avutil, av_audio_fifo_alloc)                                                                 \
    X(avutil, av_audio_fifo_free)                                                                  \
    X(avutil, av_audio_fifo_read)                                                                  \
    X(avutil, av_audio_fifo_size)                                                                  \
    X(avutil, av_audio_fifo_write)                                                                 \
    X(avutil, av_channel_layout_copy)                                                              \
    X(avutil, av_channel_layout_default)                                                           \
    X(avutil, av_channel_layout_uninit)                                                            \
    X(avutil, av_compare_ts)                                                                       \
    X(avutil, av_dict_free)                                                                        \
    X(avutil, av_dict_set)                                                                         \
    X(avutil, av_dict_set_int)                                                                     \
    X(avutil, av_frame_alloc)                                                                      \
    X(avutil, av_frame_free)                                                                       \
    X(avutil, av_frame_get_buffer)                                                                 \
    X(avutil, av_frame_make_writable)                                                              \
    X(avutil, av_frame_unref)                                                                      \
    X(avutil, av_freep)                                                                            \
    X(avutil, av_get_bytes_per_sample)                                                             \
    X(avutil, av_gettime)                                                                          \
    X(avutil, av_log_set_level)                                                                    \
    X(avutil, av_rescale)                                                                          \
    X(avutil, av_sample_fmt_is_planar)                                                             \
    X(avutil, av_samples_alloc_array_and_samples)                                                  \
    X(avutil, av_samples_set_silence)                                                              \
    X(avutil, av_strerror)                                                                         \
    X(swresample, swr_alloc_set_opts2)                                                             \
    X(swresample, swr_convert)                                                                     \
    X(swresample, swr_free)                                                                        \
    X(swresample, swr_get_out_samples)                                                             \
    X(swresample, swr_init)                                                                        \
    X(swscale, sws_freeContext)                                                                    \
    X(swscale, sws_getContext)                                                                     \
    X(swscale, sws_scale)                                                                          \
    X(avcodec, av_packet_alloc)                                                                    \
    X(avcodec, av_packet_free)                                                                     \
    X(avcodec, av_packet_rescale_ts)                                                               \
    X(avcodec, av_packet_unref)                                                                    \
    X(avcodec, avcodec_alloc_context3)                                                             \
    X(avcodec, avcodec_fill_audio_frame)                                                           \
    X(avcodec, avcodec_find_decoder)                                                               \
    X(avcodec, avcodec_find_encoder)                                                               \
    X(avcodec, avcodec_find_encoder_by_name)                                                       \
    X(avcodec, avcodec_free_context)                                                               \
    X(avcodec, avcodec_open2)                                                                      \
    X(avcodec, avcodec_parameters_from_context)                                                    \
    X(avcodec, avcodec_parameters_to_context)                                                      \
    X(avcodec, avcodec_receive_frame)                                                              \
    X(avcodec, avcodec_receive_packet)                                                             \
    X(avcodec, avcodec_send_frame)                                                                 \
    X(avcodec, avcodec_send_packet)                                                                \
    X(avformat, av_dump_format)                                                                    \
    X(avformat, av_find_best_stream)                                                               \
    X(avformat, av_find_input_format)                                                              \
    X(avformat, av_interleaved_write_frame)                                                        \
    X(avformat, av_read_frame)                                                                     \
    X(avformat, av_write_trailer)                                                                  \
    X(avformat, avformat_alloc_context)                                                            \
    X(avformat, avformat_alloc_output_context2)                                                    \
    X(avformat, avformat_close_input)                                                              \
    X(avformat, avformat_find_stream_info)                                                         \
    X(avformat, avformat_flush)                                                                    \
    X(avformat, avformat_free_context)                                                             \
    X(avformat, avformat_new_stream)                                                               \
    X(avformat, avformat_open_input)                                                               \
    X(avformat, avformat_write_header)                                                             \
    X(avformat, avio_closep)                                                                       \
    X(avformat, avio_flush)                                                                        \
    X(avformat, avio_open)                                                                         \
    X(avdevice, avdevice_register_all)

namespace av {

// Pointers with the headers' own types, so a call through them is checked like a direct one.
struct Functions
{
// The entry for av_frame_alloc becomes a member av_frame_alloc of type AVFrame *(*)(), null at
// first. The :: is needed because the member has the same name as the global function, and the
// type must come from the global one. decltype doesn't evaluate its operand, so naming the
// function here creates no link-time reference to the FFmpeg library. The library argument is
// unused in this expansion; only the lookup needs it.
#define PALLARIX_AV_MEMBER(library, name) decltype(&::name) name = nullptr;
    // One member for each entry of the list. A call through lib() to a function that isn't listed
    // fails to compile, so the list must grow before new code can use another FFmpeg function. A
    // name listed twice would be a duplicate member and fail as well.
    PALLARIX_AV_FUNCTIONS(PALLARIX_AV_MEMBER)
#undef PALLARIX_AV_MEMBER
};

// Opens the libraries by the sonames of the headers built against and resolves every function,
// once per process; any thread, concurrent callers wait for the first. Also sets FFmpeg's log
// to errors only and registers the capture devices. True when everything was found; else
// false, and error (when given) names the library or function missing. A failure stays.
bool load(QString *error = nullptr);

// The functions; only after load() returned true.
const Functions &lib();

} // namespace av
