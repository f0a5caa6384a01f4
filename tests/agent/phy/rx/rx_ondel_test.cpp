// The Ondel PHY's receive components on the simulated SerDes block: lane
// texts, force sequences, polarity, the receive reports, PPM, partner taps,
// VOM through the SerDes object and on its own, the eye-height fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hss_brenmoor_test_support.h"
#include "json_writer.h"
#include "rx_ondel.h"

namespace rx_ondel_test {

using zkt::test::BrenmoorHssFixture;
using Writes = std::vector<std::tuple<u32, u32, u32, u32>>;

// Port 1 of two: port lanes 0-3 on physical lanes 4-7.
struct Rx : BrenmoorHssFixture {
    Rx() : BrenmoorHssFixture(0x1B1B, 0, 0, 0, 0x03, 1), control(&adapter), status(&adapter)
    {
        adapter.currentHss = &Build();
    }
    ~Rx() { adapter.currentHss = nullptr; }
    std::string Take(const char *tag)
    {
        JSONWriter *writer = adapter.selectJsonObj(std::string(tag));
        std::string text;
        for (char c : writer->GetJsonString()) {
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
                text += c;
        }
        writer->clear();
        return text;
    }
    void Lane(u32 physical, u32 offset, u32 value) { adapter.model.Poke(0, physical * 0x1000 + offset, value); }
    RxLinkCtrlOndel control;
    RxStatusPhyOndel status;
};

// Lane texts are checked whole: "256" is no lane (its low eight bits would
// have named lane 0).
TEST(RxOndel, BadLaneTextsTouchNothing)
{
    Rx r;
    for (const char *lane : {"", "1a", "4", "256", "-1", "99999999999"}) {
        SCOPED_TRACE(lane);
        EXPECT_EQ(r.control.SetRxPolarity(lane, true), 1u);
        EXPECT_EQ(r.control.GetRxPolarity(lane), 1u);
        EXPECT_EQ(r.control.SetForceKX(lane, true), 1u);
        EXPECT_EQ(r.control.SetForceKX4(lane, false), 1u);
        EXPECT_EQ(r.status.GetAllRx(lane), 1u);
        EXPECT_EQ(r.status.GetVOM(std::string(lane)), 1u);
    }
    EXPECT_EQ(r.Writes(), Writes{});
    EXPECT_EQ(r.Take("RX-STATUS"), "{}");
}

TEST(RxOndel, ForceSequencesStopAtAFailingWrite)
{
    Rx r;
    struct Case {
        bool kx4, enable;
        Writes writes;
    };
    const Case cases[] = {
        {false, true, {{0x5814, 8, 6, 0}, {0x5814, 0, 0, 1}, {0x5814, 18, 18, 1}, {0x5814, 5, 5, 1}}},
        {false, false, {{0x5814, 0, 0, 0}, {0x5814, 5, 5, 0}}},
        {true, true, {{0x5814, 8, 6, 1}, {0x5814, 0, 0, 1}, {0x5814, 15, 14, 1}, {0x5814, 3, 3, 1}}},
        {true, false, {{0x5814, 0, 0, 0}, {0x5814, 3, 3, 0}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.kx4 ? r.control.SetForceKX4("1", c.enable) : r.control.SetForceKX("1", c.enable), 0u);
        EXPECT_EQ(r.Writes(), c.writes);
    }
    r.adapter.model.FailWrites(0, 0x5814, 0xC86A2003);
    EXPECT_EQ(r.control.SetForceKX("1", true), 0xC86A2003u);
    EXPECT_EQ(r.adapter.model.writes().size(), 0u);
}

// The flag says normal polarity, as the RX command's INVERT-POLARITY hands
// it to every PHY: TRUE there must not clear the invert bit here.
TEST(RxOndel, PolarityFlagMeansNormal)
{
    Rx r;
    r.Lane(6, 0x014, 0x1);
    EXPECT_EQ(r.control.SetRxPolarity("2", false), 0u);
    EXPECT_EQ(r.adapter.model.Peek(0, 0x6014), 0x21u);
    EXPECT_EQ(r.control.SetRxPolarity("2", false), 0u);
    EXPECT_EQ(r.adapter.model.Peek(0, 0x6014), 0x21u) << "already inverted: written back as it was";
    EXPECT_EQ(r.control.GetRxPolarity("2"), 0u);
    EXPECT_EQ(r.Take("RX-STATUS"), "{\"INVERT-POLARITY\":true}");
    EXPECT_EQ(r.control.SetRxPolarity("2", true), 0u);
    EXPECT_EQ(r.adapter.model.Peek(0, 0x6014), 0x1u);
    r.adapter.model.FailReads(0, 0x6014, 0xC86A2002);
    EXPECT_EQ(r.control.SetRxPolarity("2", true), 0xC86A2002u);
}

TEST(RxOndel, ReportsByLaneNumber)
{
    Rx r;
    r.Lane(5, 0xC50, 0x4);
    r.Lane(5, 0x814, 0x29);
    r.Lane(5, 0x3E4, 0x80FF7F);
    r.Lane(5, 0x8C0, 1003200 + 100);  // 0.01 % above the 322.265625 MHz count
    r.adapter.physicalModes[5] = "SFI";
    EXPECT_EQ(r.status.GetAllRxImproved(5), 0u);
    EXPECT_EQ(r.Take("RX-STATUS"), "{\"SIGNAL-DETECT\":true,\"INVERT-POLARITY\":false,\"FORCE-KX4\":true,"
                                   "\"FORCE-KX\":true,\"PPM-DELTA\":100,\"REM-TX-CM1\":-1,\"REM-TX-C0\":127,"
                                   "\"REM-TX-C1\":-128}");
    for (const char *mode : {"KR2", "AN", ""}) {
        r.adapter.physicalModes[5] = mode;
        r.status.GetPPM(5);
        EXPECT_EQ(r.Take("RX-STATUS"), "{\"PPM-DELTA\":0}") << mode;
    }
    r.adapter.physicalModes[5] = "XAUI";
    r.Lane(5, 0x8C0, 1024000);
    r.status.GetPPM(5);
    EXPECT_EQ(r.Take("RX-STATUS"), "{\"PPM-DELTA\":0}");

    _td_ehm_results ehm;
    for (u32 &word : ehm.words)
        word = 0xAAAA;
    r.Lane(5, 0xC7C, 0x1FF << 17 | 0x0FF << 8);
    r.Lane(5, 0xDB8, 1u << 21);
    r.Lane(5, 0xDBC, 0x3FF << 10);
    r.Lane(5, 0xDC0, 5 << 10);
    EXPECT_EQ(r.status.GetEHM_info(5, false, &ehm), 0u);
    EXPECT_EQ(std::vector<u32>(ehm.words, ehm.words + 12),
              (std::vector<u32>{0xAAAA, 0xFF, 0xAAAA, 0xFFFFFFFF, 0xAAAA, 0, 0xAAAA, 1, 0xAAAA, 0x3FF, 0xAAAA, 5}));
}

// A register of the lane that cannot be read ends the read-out with its
// status: a flag, a frequency offset (a counter of 0 would be -10^6 ppm) or
// a tap made up from the failed read would pass for the lane's state. The
// keys added before the failure stay in the object, which the caller does
// not take on a failure.
TEST(RxOndel, LaneNumberReadOutsEndAtAnUnreadableRegister)
{
    struct Case {
        u32 offset;
        const char *firstMissing;
    } const cases[] = {{0xC50, "SIGNAL-DETECT"}, {0x014, "INVERT-POLARITY"}, {0x814, "FORCE-KX4"},
                       {0x8C0, "PPM-DELTA"},     {0x3E4, "REM-TX-CM1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstMissing);
        Rx r;
        r.adapter.physicalModes[5] = "SFI";
        r.adapter.model.FailReads(0, 0x5000 + c.offset, 0xC86A2002);
        EXPECT_EQ(r.status.GetAllRxImproved(5), 0xC86A2002u);
        EXPECT_EQ(r.Take("RX-STATUS").find(c.firstMissing), std::string::npos);
    }
    Rx r;
    r.adapter.physicalModes[5] = "SFI";
    r.adapter.model.FailReads(0, 0x58C0, 0xC86A2002);
    EXPECT_EQ(r.status.GetPPM(5), 0xC86A2002u);
    r.adapter.model.FailReads(0, 0x53E4, 0xC86A2002);
    EXPECT_EQ(r.status.GetRemoteTXFFE(5), 0xC86A2002u);
    EXPECT_EQ(r.Take("RX-STATUS"), "{}");

    _td_ehm_results ehm;
    for (u32 &word : ehm.words)
        word = 0xAAAA;
    r.adapter.model.FailReads(0, 0x5DBC, 0xC86A2002);
    EXPECT_EQ(r.status.GetEHM_info(5, true, &ehm), 0xC86A2002u);
    EXPECT_EQ(ehm.words[8], 0xAAAAu) << "the unread field is left as it was";

    // The port lane's report: the SerDes object refuses a tap register it
    // cannot read, and nothing is reported.
    r.adapter.model.FailReads(0, 0x58C0, 0);
    r.adapter.laneModes["1"] = "KR";
    EXPECT_EQ(r.status.GetAllRx("1"), 1u);
    EXPECT_EQ(r.Take("RX-STATUS"), "{}");
}

TEST(RxOndel, ReceiveReportOfAPortLane)
{
    Rx r;
    r.Lane(4, 0x814, 0x484);  // KR on the port's first lane
    r.Lane(5, 0xC50, 0);
    r.Lane(5, 0x014, 0x20);
    r.Lane(5, 0x3E4, 0x010203);
    r.Lane(5, 0x8C0, 1003200);
    r.adapter.laneModes["1"] = "KR";
    EXPECT_EQ(r.status.GetAllRx("1"), 0u);
    EXPECT_EQ(r.Take("RX-STATUS"),
              "{\"Common\":{\"Signal-Detect\":false,\"Invert-Polarity\":true,\"Force-KX4\":false,\"Force-KX\":false,"
              "\"PPM-Delta\":0,\"Rem-TX-CM1\":2,\"Rem-TX-C0\":3,\"Rem-TX-C1\":1}}");
    // The SerDes object's failure comes back; nothing is reported.
    r.adapter.laneModes.clear();
    EXPECT_EQ(r.status.GetAllRx("1"), 1u);
    EXPECT_EQ(r.Take("RX-STATUS"), "{}");
}

TEST(RxOndel, VomThroughTheSerdesObjectAndOnItsOwn)
{
    Rx r;
    r.adapter.model.vom.samples = {40};
    EXPECT_EQ(r.status.GetVOM(std::string("3")), 0u);
    EXPECT_EQ(r.Take("VOM"), "{\"VOM\":100}");
    EXPECT_EQ(r.adapter.model.vom.starts, 25u);
    EXPECT_EQ(r.adapter.model.Peek(0, 0x7660) >> 1 & 0x3FF, 13u | 18u << 5);

    // Timed-out measurements are left out of the average.
    r.adapter.model.vom.starts = 0;
    r.adapter.model.vom.samples = {8, 12};
    r.adapter.model.vom.stuckStarts = {0};
    EXPECT_EQ(r.status.GetVOMImproved(6), 0u);
    EXPECT_EQ(r.Take("VOM"), "{\"VOM\":30}");
    // All of them: no number, after 25 waits of 2 s.
    r.adapter.model.vom.stuck = true;
    const u64 start = r.clock.Peek();
    EXPECT_EQ(r.status.GetVOMImproved(6), 0u);
    EXPECT_GE(r.clock.Peek() - start, 50000000000ull);
    EXPECT_EQ(r.Take("VOM"), "{\"VOM-ERROR\":\"TimeoutGettingVOMResult\"}");
    r.adapter.model.FailWrites(0, 0x6660, 0xC86A2003);
    EXPECT_EQ(r.status.GetVOMImproved(6), 0xC86A2003u);
}

// The 25 samples add up in a 32-bit total that wraps: samples with bit 31
// set make the running sum pass its signed limit without ending the agent,
// and the total comes back to what the small samples give.
TEST(RxOndel, VomSumWrapsAtThirtyTwoBits)
{
    Rx r;
    r.adapter.model.vom.samples = {10, 0x80000000u}; // a ten, then 24 of 2^31
    EXPECT_EQ(r.status.GetVOMImproved(6), 0u);
    EXPECT_EQ(r.Take("VOM"), "{\"VOM\":1}"); // 10 / 25 * 2.5
}

} // namespace rx_ondel_test
