// Kernels in OpenCV's universal intrinsics (opencv2/core/hal/intrin.hpp), written once in a
// *.simd.hpp source that the build compiles once per target (ortelio_simd_source in
// ortelio/CMakeLists.txt): for the build's baseline (SSE2 on x86-64, NEON on 64-bit ARM) and,
// on x86-64, for AVX2 with FMA. Each copy lies in a namespace of its target, cpu_baseline or
// opt_AVX2, as OpenCV names its own; a caller picks one at run time with ORTELIO_SIMD_CALL.
#pragma once

namespace simd {

// Whether the AVX2 copies run: the build made them, the CPU has AVX2 and FMA as OpenCV sees
// it (so OPENCV_CPU_DISABLE turns them off with OpenCV's own), and cv::useOptimized().
bool avx2();

} // namespace simd

// The kernels' declarations, once for each target's namespace.
#ifdef ORTELIO_SIMD_AVX2
#define ORTELIO_SIMD_DECLARE(...)                                                                  \
    namespace cpu_baseline {                                                                       \
    __VA_ARGS__                                                                                    \
    }                                                                                              \
    namespace opt_AVX2 {                                                                           \
    __VA_ARGS__                                                                                    \
    }
#define ORTELIO_SIMD_CALL(space, fn, ...)                                                          \
    (::simd::avx2() ? space::opt_AVX2::fn(__VA_ARGS__) : space::cpu_baseline::fn(__VA_ARGS__))
#else
#define ORTELIO_SIMD_DECLARE(...)                                                                  \
    namespace cpu_baseline {                                                                       \
    __VA_ARGS__                                                                                    \
    }
#define ORTELIO_SIMD_CALL(space, fn, ...) space::cpu_baseline::fn(__VA_ARGS__)
#endif

// In a *.simd.hpp: the namespace of the target it is being compiled for.
#if defined(ORTELIO_SIMD_TARGET_AVX2)
#define ORTELIO_SIMD_SPACE opt_AVX2
#else
#define ORTELIO_SIMD_SPACE cpu_baseline
#endif
#define ORTELIO_SIMD_BEGIN namespace ORTELIO_SIMD_SPACE {
#define ORTELIO_SIMD_END }
