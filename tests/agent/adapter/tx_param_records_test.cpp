// ParamHelper's force request built from texts: the lane from a signed
// decimal text, an empty mode text, and the conversion failures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tx_param_records.h"

namespace {

TEST(ParamHelperTest, LaneFromSignedDecimalText)
{
    const struct {
        const char *text;
        u8 lane;
    } lanes[] = {{"3", 3}, {"+3", 3}, {"-1", 255}, {"259", 3}, {"0", 0}};
    for (const auto &l : lanes) {
        SCOPED_TRACE(l.text);
        const PHY_PARAM param = ParamHelper::SetTXFFEForce(l.text, "X", "Y", "Z");
        EXPECT_EQ(param.lane, l.lane);
        EXPECT_EQ(param.modeText, "");
    }
    for (const char *text : {"", "A", "3X", " 3", "-", "0x3"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParamHelper::SetTXFFEForce(text, "", "", ""), std::invalid_argument);
    }
    EXPECT_THROW(ParamHelper::SetTXFFEForce("99999999999", "", "", ""), std::out_of_range);
}

} // namespace
