// Background normalisation shared by the document colour modes.
#pragma once

#include <opencv2/core.hpp>

namespace colour {

class ScratchLease;

// SealPattern::mccann's normalisation of the CV_8UC1 grey into out (same size; may be grey
// itself): even light background, crisp dark writing. Intermediates come from scratch.
void normaliseBackground(const cv::Mat &grey, cv::Mat out, ScratchLease &scratch);

// out[c] = g_EnhanceMat[g[c]][bg[c]] for c < n (grey divided by its background, brightened),
// computed in single precision rather than looked up: the same bytes, in vector registers.
void quotientRow(const uchar *g, const uchar *bg, uchar *out, int n);

} // namespace colour
