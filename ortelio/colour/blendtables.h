// The five 256 x 256 blend tables of the colour modes (CV_8UC1, entry T[row][column]).
//
// Empty from library load until the first SealPattern is built; then filled once,
// completely, and only read afterwards, from any thread.
#pragma once

#include <opencv2/core.hpp>

extern cv::Mat g_FilerColor; // screen blend of row and column; symmetric
extern cv::Mat g_HightGKMat0; // column - row + 128
extern cv::Mat g_HightGKMat1; // colour burn of the column by the row
extern cv::Mat g_AddMat; // hard-light style mix of the column under the row
extern cv::Mat g_EnhanceMat; // row divided by the background in the column

namespace colour {

// Fills every table that is still empty. Safe to call from several threads at once:
// no caller returns before all five tables are complete.
void ensureBlendTables();

} // namespace colour
