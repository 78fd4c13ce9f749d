// Ortelio's test programs run with the allocator settings the program sets first thing in its
// main, so that each case's pictures cost what they cost in the program.
#include "platform/ipicturememory.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    keepPictureMemory();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
