// The transmit and receive counter reports (QT, QR) of the families only a
// topology opens, over TCP: ten frames sent through a loopback come back,
// and both reports count them as good frames, before and after a clear.
#include <gtest/gtest.h>

#include <string>

#include "../families/family_tcp_support.h"
#include "topology_only_families.h"

namespace zkt::test {
namespace {

// The client's form of a report: the two counts in hexadecimal and decimal.
const char *const kTenGoodNoErrors = "000000000000000AX 0000000000000010d 0000000000000000X 0000000000000000d\r\n";
const char *const kNothing = "0000000000000000X 0000000000000000d 0000000000000000X 0000000000000000d\r\n";

class FamilyCountersTest : public FamilyTcpTest {
protected:
    // The transmit worker runs beside the commands: round trips until the
    // report shows what is expected (a bound on their count, not on time).
    std::string Until(const std::string &report, const std::string &expected)
    {
        std::string answer;
        for (int i = 0; i < 5000 && answer != expected; i++)
            answer = Body(Command(report));
        return answer;
    }
};

TEST_F(FamilyCountersTest, TopologyOnlyFamiliesCountTheFramesTheySendAndGetBack)
{
    // Each port loops its frames back: the first 10-gigabit and the iWARP
    // cluster ports through a loopback plug, the switch host interface
    // through the switch's loopback (register word 1 bit 2, set below).
    ASSERT_NO_FATAL_FAILURE(StartOn(TopologyOnlyFamilies("  setting cable loopback\n")));
    struct Case {
        const char *name;
        int slot;
        const char *loopback; // a command that turns the port's loopback on
    } cases[] = {
        {"first 10-gigabit", 1, nullptr},
        // The iWARP cluster's frames are broadcast ones: good frames all the
        // same, not transmit errors.
        {"iWARP cluster", 2, nullptr},
        {"switch host interface", 3, "WMAC 1 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Command("ADD " + std::to_string(c.slot)).find("Added To Active List"), std::string::npos);
        if (c.loopback)
            Command(c.loopback);
        Command("T1 COUNT:10");
        // The first reports already hold the frames sent since the opening.
        Command("TX");
        EXPECT_EQ(Until("QT", kTenGoodNoErrors), kTenGoodNoErrors);
        EXPECT_EQ(Until("QR", kTenGoodNoErrors), kTenGoodNoErrors);
        EXPECT_EQ(Body(Command("PUTS \"$GOODRECEIVES $RECEIVEERRORS\"")), "10 0\r\n");
        // After a clear the reports start again and count what comes next.
        Command("HC");
        EXPECT_EQ(Body(Command("QT")), kNothing);
        Command("XX"); // the ended worker put away, so that TX starts a new one
        Command("TX");
        EXPECT_EQ(Until("QT", kTenGoodNoErrors), kTenGoodNoErrors);
        EXPECT_EQ(Until("QR", kTenGoodNoErrors), kTenGoodNoErrors);
    }
    Quit();
}

} // namespace
} // namespace zkt::test
