// Row-pointer heap arrays used as work grids by the book algorithms.
//
// A two-level array is an array of row pointers, each row allocated by itself; a
// three-level array adds one more level. No array records its sizes: the caller keeps
// them and passes them to the matching release. The caller owns what the Init and COPY
// operations return until it hands it to that release. Stateless; any thread.
#pragma once

#include "core/mathfun.h"

#include <opencv2/core.hpp>

class PointFUN
{
public:
    PointFUN() = default;
    ~PointFUN() = default;

    int *Init1intPT(int count, int value); // Release1PT
    int **Init2intPT(int rows, int cols); // Release2PT; content not set
    int **Init2intPT(int rows, int cols, int value); // Release2PT
    float **Init2floatPT(int rows, int cols); // Release2FloatPT; not set
    cv::Point **Init2ptPT(int rows, int cols); // Release2ptPT; all (0, 0)
    SPACEPoint **Init2SPACEPointPT(int rows, int cols); // Release2SPT; not set
    int ***Init3intPT(int outer, int middle, int inner); // ReleasePT; not set
    float ***Init3floatPT(int outer, int middle, int inner); // ReleaseFloatPT; not set
    int **COPY2PT(int **src, int rows, int cols); // Release2PT

    void Clear2Array(int **a, int rows, int cols);
    void Clear1Array(int *a, int n);
    void Clear1Array_float(float *a, int n);

    // Each release accepts a null array. Row counts must be those allocated; the
    // innermost size is not needed.
    void Release1PT(int *p);
    void Release2PT(int rows, int cols, int **a);
    void Release2FloatPT(int rows, int cols, float **a);
    void Release2ptPT(int rows, int cols, cv::Point **a);
    void Release2SPT(int rows, int cols, SPACEPoint **a);
    void ReleasePT(int outer, int middle, int inner, int ***a);
    void ReleaseFloatPT(int outer, int middle, float ***a);
};
