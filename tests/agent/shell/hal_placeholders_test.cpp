// Tests of the HALInterface placeholder.
#include <gtest/gtest.h>

#include "function_info_capture.h"
#include "hal_placeholders.h"

namespace {

TEST(HalPlaceholders, InterfaceAnswersWithItsMessage)
{
    OutputCapture output;
    HALInterface hal;
    EXPECT_EQ(hal.loadHALCommandSpec(HAL_LOADING_NONE), 2u);
    EXPECT_EQ(hal.loadCrossReference(HAL_LOADING_NONE), 2u);
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(hal.skerroToHAL(), 2u);
    EXPECT_EQ(output.Text(), "inside HALInterface class\r\n");
}

} // namespace
