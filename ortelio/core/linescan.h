// Scans along a line of indices for the first one that satisfies a test.
#pragma once

// First index from begin towards end (end excluded), in steps of step (+1 or -1), for which
// holds is true; -1 when none is.
template<typename Holds> int firstWhere(int begin, int end, int step, const Holds &holds)
{
    for (int i = begin; step > 0 ? i < end : i > end; i += step)
        if (holds(i))
            return i;
    return -1;
}
