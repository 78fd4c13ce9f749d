// Background normalisation shared by the document colour modes.
#pragma once

#include <opencv2/core.hpp>

namespace colour {

class ScratchLease;

// SealPattern::mccann's normalisation of the CV_8UC1 grey into out (same size; may be grey
// itself): even light background, crisp dark writing. Intermediates come from scratch.
// Returns the light on the paper it divided by (CV_8UC1, grey's size; lives in scratch).
cv::Mat normaliseBackground(const cv::Mat &grey, cv::Mat out, ScratchLease &scratch);

// out[c] for c < n: with q = g / (bg + 0.001) and l = 255 q, min(q x (l <= 128 ? l x 255 / 128
// : 255), 255), truncated, in single precision: grey divided by its background and brightened,
// the part below half the paper's level darkened further.
void quotientRow(const uchar *g, const uchar *bg, uchar *out, int n);

} // namespace colour
