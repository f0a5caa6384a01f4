// The 100-gigabit family's number words as a user types them: every handler
// that reads a number from a word refuses the shapes that break a reader
// (nothing after the colon, a sign, a prefix, trailing characters, a value
// far past any range) with its invalid-parameters answer, before it sends
// anything to the firmware.
#include <gtest/gtest.h>

#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

class OskalandNumberWords : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        ASSERT_NE(Add(1), nullptr);
    }
};

TEST_F(OskalandNumberWords, BadShapesAreRefusedBeforeAnythingIsSent)
{
    // "#" stands for the number word.
    const char *const lines[] = {
        "SNIVA REG RDNLPSTORE C:PORT A:#",
        "SNIVA REG RDNLPSTORE C:PORT A:0 E:#",
        "SNIVA LINK SET-PORT-OPTION CFG:#",
        "SNIVA LINK DNL-LOGGER EN:TRUE POLL:#",
        "SNIVA TX GET-STATUS L:#",
        "SNIVA TX ENABLE-SERDES L:# EN:TRUE",
        "SNIVA TX SET-TXFFE-FORCE L:0 CM1:# C0:10 C1:8 CM2:0",
        "SNIVA TX SET-TXFFE-FORCE L:# CM1:-2 C0:10 C1:8 CM2:0",
        "SNIVA PCIE-RX GET-VOM L:#",
        "SNIVA PCIE-TX GET-STATUS L:#",
    };
    const char *const shapes[] = {"", "+1", "0x1", "1X", " 1", "99999999999999999999999"};
    for (const char *line : lines) {
        for (const char *shape : shapes) {
            std::string typed = line;
            typed.replace(typed.find('#'), 1, shape);
            SCOPED_TRACE(typed);
            const size_t sent = Model(0).firmware().commands().size();
            const std::string answer = Run(typed);
            EXPECT_NE(answer.find("Invalid input parameter"), std::string::npos) << answer;
            EXPECT_EQ(Model(0).firmware().commands().size(), sent);
        }
    }
    const std::string good = Run("SNIVA TX GET-STATUS L:1");
    EXPECT_EQ(good.find("Invalid"), std::string::npos) << good;
}

} // namespace
} // namespace zkt::test
