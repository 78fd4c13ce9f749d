// Operations on lists of mesh cells that the laser path itself does not call: the shift of
// rows that run left to right, and the extension of a mesh up to a book edge.
#include "laser/redlinedell.h"

#include <cmath>

namespace {

bool depthUsable(const QuadrangleSPoint &q)
{
    return std::isfinite(q.corner[2].z) && std::isfinite(q.corner[3].z) && q.corner[2].z > 0.0f
        && q.corner[3].z > 0.0f;
}

// Median window of the new edge's rows: a single wayward depth is smoothed away, a true slope
// kept.
constexpr int kEdgeMedian = 5;

} // namespace

void RedLineDell::rightClapSreenAdjust(CellRows *cells)
{
    if (cells == nullptr || cells->empty())
        return;
    for (const std::vector<QuadrangleSPoint> &row : *cells)
        if (row.size() < 2)
            return;
    const float d = cells->front()[0].corner[1].x;
    const float e = cells->back()[0].corner[0].x;
    const int s = static_cast<int>(e - d);
    const float shift = static_cast<float>(s >= 0 ? s + 1 : s - 1);
    for (std::vector<QuadrangleSPoint> &row : *cells) {
        if (row[0].corner[0].x - row[1].corner[0].x > 0.0f)
            continue;
        for (QuadrangleSPoint &q : row)
            for (SPACEPoint &p : q.corner)
                p.x -= shift;
    }
}

void RedLineDell::calBookBorderSpreadRegion(CellRows *source, CellRows *target, CellRows reference,
                                            float edgeRow, float extent, bool fromLast,
                                            bool reversedPairs, int)
{
    if (source == nullptr || target == nullptr || source->empty() || target->empty()
        || reference.empty() || !std::isfinite(edgeRow) || !std::isfinite(extent))
        return;
    const size_t rowIndex = fromLast ? source->size() - 1 : 0;
    if (target->size() != source->size())
        return;
    const std::vector<QuadrangleSPoint> &refRow = fromLast ? reference.back() : reference.front();
    const size_t count = (*source)[rowIndex].size();
    if (count == 0 || (*target)[rowIndex].size() != count || refRow.size() < count)
        return;
    for (size_t i = 0; i < count; ++i)
        if (!depthUsable(refRow[i]))
            return;
    const int bands = static_cast<int>(extent / 150.0f + 1.0f);
    if (bands <= 0)
        return;
    const float bandHeight = extent / static_cast<float>(bands);
    const float depth = static_cast<float>(bookDetect.refDepth);

    // The rows each band builds on: the given edge row first, then the row added before.
    size_t from = rowIndex;
    for (int k = 0; k < bands; ++k) {
        const float y = fromLast ? edgeRow + static_cast<float>(bands - 1 - k) * bandHeight
                                 : edgeRow - static_cast<float>(bands - 1 - k) * bandHeight;
        std::vector<QuadrangleSPoint> newSource(count);
        std::vector<QuadrangleSPoint> newTarget(count);
        for (size_t i = 0; i < count; ++i) {
            const QuadrangleSPoint &S = (*source)[from][i];
            const QuadrangleSPoint &D = (*target)[from][i];
            const QuadrangleSPoint &R = refRow[i];
            QuadrangleSPoint &s = newSource[i];
            QuadrangleSPoint &t = newTarget[i];
            if (fromLast) {
                const float h0 = (S.corner[1].y - y) * depth / R.corner[2].z;
                const float h1 = (S.corner[0].y - y) * depth / R.corner[3].z;
                s.corner[0] = { S.corner[0].x, y, 0.0f };
                s.corner[1] = { S.corner[1].x, y, 0.0f };
                s.corner[2] = S.corner[1];
                s.corner[3] = S.corner[0];
                t.corner[0] = { D.corner[0].x, D.corner[0].y - h1, 0.0f };
                t.corner[1] = { D.corner[1].x, D.corner[1].y - h0, 0.0f };
                t.corner[2] = D.corner[1];
                t.corner[3] = D.corner[0];
            } else {
                const float h0 = (y - S.corner[2].y) * depth / R.corner[2].z;
                const float h1 = (y - S.corner[3].y) * depth / R.corner[3].z;
                s.corner[0] = S.corner[3];
                s.corner[1] = S.corner[2];
                s.corner[2] = { S.corner[2].x, y, 0.0f };
                s.corner[3] = { S.corner[3].x, y, 0.0f };
                t.corner[0] = D.corner[3];
                t.corner[1] = D.corner[2];
                t.corner[2] = { D.corner[2].x, D.corner[2].y + h0, 0.0f };
                t.corner[3] = { D.corner[3].x, D.corner[3].y + h1, 0.0f };
            }
        }
        // The new target edge as one continuous row: each cell's first corner, then the last
        // cell's second, smoothed and written back so that neighbouring cells share a corner.
        int first = fromLast ? 0 : 3;
        int second = fromLast ? 1 : 2;
        if (reversedPairs)
            std::swap(first, second);
        std::vector<float> rows(count + 1);
        for (size_t i = 0; i < count; ++i)
            rows[i] = newTarget[i].corner[first].y;
        rows[count] = newTarget[count - 1].corner[second].y;
        mathFun.smoothFloatArray_Median(rows.data(), static_cast<int>(rows.size()), kEdgeMedian);
        for (size_t i = 0; i < count; ++i) {
            newTarget[i].corner[first].y = rows[i];
            newTarget[i].corner[second].y = rows[i + 1];
        }
        source->push_back(std::move(newSource));
        target->push_back(std::move(newTarget));
        from = source->size() - 1;
    }
}
