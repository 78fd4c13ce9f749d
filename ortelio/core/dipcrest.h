#pragma once

#include <algorithm>

// A book's edge meets the spine in a dip; a strongly or gently curled page makes it a round
// bell, not a V, whose flanks bend more sharply than its crest, so a pick by the sharpest bend
// lands on a flank (the top edge's on one side and the bottom edge's on the other make a false
// lean of a degree or two). From the pick at, climb to the deepest column within [from, to],
// looking at most step columns each way at a time, then take the middle of that column's
// level run. deeper(a, b): column a lies deeper in the dip than column b; value(x): the
// edge's row at column x.
template<typename Deeper, typename Value>
int crestOfDip(int at, int from, int to, int step, Deeper deeper, Value value)
{
    for (bool moved = true; moved;) {
        moved = false;
        int next = at;
        for (int x = std::max(from, at - step); x <= std::min(to, at + step); ++x)
            if (deeper(x, next))
                next = x;
        if (next != at) {
            at = next;
            moved = true;
        }
    }
    int first = at;
    int last = at;
    while (first > from && value(first - 1) == value(at))
        --first;
    while (last < to && value(last + 1) == value(at))
        ++last;
    return (first + last) / 2;
}
