#include <ortelio.h>

#include <gtest/gtest.h>

#include <string>

TEST(OrtelioInterface, VersionText)
{
    ASSERT_NE(getVesion(), nullptr);
    EXPECT_EQ(std::string(getVesion()), "20251030");
    EXPECT_EQ(getVesion(), getVesion()); // one static text for the life of the library
}
