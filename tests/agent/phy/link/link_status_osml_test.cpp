// The OSML link status over a simulated Quillon PHY and MAC registers: the
// link-mode and speed-code decoding, the latched double reads, the FEC
// totals, the interrupt monitor, temperatures and the revision text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/agent/shell/function_info_capture.h"
#include "json_writer.h"
#include "link_status_osml.h"
#include "mac_link_status.h"
#include "phy_quillon.h"
#include "quillon_test_support.h"

namespace {

// These tests put values into a simulated PHY, addressed by MMD and register, and into a map of
// MAC registers, then check what LinkStatusOSML returns and what it writes to the adapter's JSON
// writers. The simulation can queue a stale value ahead of the live one, fail a chosen register
// and log accesses, which lets a test prove which read counted or that none took place. The status
// object carries FEC totals from call to call, so the order of steps inside the FEC test matters.
// Many getters write keys and return a status independently, and several tests check that keys
// were written although the status is an error.
constexpr u32 kNotImplemented = 0xC86A0003;

// Stands in for a MAC without link. The null adapter is enough because the overridden answer does
// not use it.
class DownMac : public MacLinkStatus {
public:
    DownMac() : MacLinkStatus(nullptr) {}
    bool getMacLinkUpStatus() override { return false; }
};

class LinkStatusOsmlTest : public zkt::test::OsmlPhyTest {
protected:
    // The writer keeps its keys until Clear, so a test that looks for a missing or changed key has
    // to clear first.
    std::string Text(const char *tag = "LINK-STATUS") { return adapter_.selectJsonObj(std::string(tag))->GetJsonString(); }
    void Clear(const char *tag = "LINK-STATUS") { adapter_.selectJsonObj(std::string(tag))->clear(); }
    // The value text of a key ("true", "\"10G\"", "[...]").
    std::string Value(const std::string &key, const char *tag = "LINK-STATUS")
    {
        const std::string text = Text(tag);
        const size_t at = text.find("\"" + key + "\":");
        // An absent key gives an empty string, which differs from a written empty text, since that
        // would still have its quotes.
        if (at == std::string::npos)
            return "";
        // Three characters beyond the key name are skipped: two quotes and the colon. The value
        // then runs to the first comma or line end, which suits plain values on one line, and
        // strings keep their quotes.
        const size_t from = at + key.size() + 3;
        const size_t end = text.find_first_of(",\r", from);
        return text.substr(from, end - from);
    }
    void Poke(unsigned mmd, unsigned reg, u16 value) { adapter_.quillon.Poke(mmd, reg, value); }
};

TEST_F(LinkStatusOsmlTest, LinkModeAndSpeedCodeDecodeBothRegisterPaths)
{
    struct Case {
        u16 control, resolved, modeSelection;
        const char *speed, *mode, *fec;
        u32 code;
    };
    // Control 0x1000 selects the resolved-ability register 7.0x0030; with 0 the mode selection
    // 3.0xF000 decides. In the first path 0x0018 has bit 3 for 10GBASE-KR and bit 4 for BASE-R. In
    // the second, 0x0053 has 3 in its low bits for 10G and 1 in bits 7 and 6 for BASE-R; 0x0083
    // has 2 there for RS, and 0x00C5 has 3, which gives "NA".
    const Case cases[] = {
        {0x1000, 0x0018, 0, "10G", "10GBASE-KR", "BASE-R", 3},
        {0x1000, 0x2020, 0, "25G", "25GBASE-KR-CR", "OFF", 4},   // the highest bit wins
        {0x1000, 0x0094, 0, "10G", "10GBASE-KX4", "BASE-R", 3},  // bits 4 and 7: BASE-R
        {0x1000, 0x0082, 0, "1G", "1000BASE-KX", "RS", 0},
        {0x1000, 0x0800, 0, "100G", "100GBASE-CR4", "OFF", 7},
        {0x0000, 0, 0x0314, "25G", "25GBASE-KR-CONSORTIUM", "OFF", 4},
        {0x0000, 0, 0x0004, "25G", "25G-AUI", "OFF", 4},
        {0x0000, 0, 0x0006, "RSV", "NA", "OFF", 8},
        {0x0000, 0, 0x0100, "1G", "Invalid", "OFF", 0},
        {0x0000, 0, 0x0300, "1G", "SGMII-SYSTEM", "OFF", 0},
        {0x0000, 0, 0x0053, "10G", "10G-KR", "BASE-R", 3},
        {0x0000, 0, 0x0083, "10G", "10G-SFI", "RS", 3},
        {0x0000, 0, 0x00C5, "40G", "NA", "NA", 5},
    };
    for (const Case &c : cases) {
        Poke(7, 0x0000, c.control);
        Poke(7, 0x0030, c.resolved);
        Poke(3, 0xF000, c.modeSelection);
        // A new object per row, so no row can depend on what an earlier one left behind.
        LinkStatusOSML status(&adapter_);
        std::string speed, mode, fec;
        EXPECT_EQ(status.GetLinkMode(speed, mode, fec), 0u);
        EXPECT_EQ(speed + "|" + mode + "|" + fec, std::string(c.speed) + "|" + c.mode + "|" + c.fec)
            << c.resolved << " " << c.modeSelection;
        EXPECT_EQ(Value("CURRENT-LINK-SPEED"), "\"" + std::string(c.speed) + "\"");
        // Keys in the order speed, FEC, mode.
        const std::string text = Text();
        // Both calls compare first positions in the text, so they check the order in which the
        // keys were written.
        EXPECT_LT(text.find("CURRENT-LINK-SPEED"), text.find("FEC-MODE"));
        EXPECT_LT(text.find("FEC-MODE"), text.find("CURRENT-LINK-MODE"));
        // The numeric code comes from the same registers as the name: 0 for 1G, 3 for 10G, 4 for
        // 25G, 5 for 40G and 7 for 100G. The reserved selection gives 8, which stands for no
        // speed.
        EXPECT_EQ(status.GetCurrentPhySpeed(3), c.code) << c.resolved << " " << c.modeSelection;
        Clear();
    }
}

TEST_F(LinkStatusOsmlTest, NothingResolvedAsksTheFirstPhysMacForAConsortiumLink)
{
    // Autonegotiation is on but nothing is resolved, which is the one combination here that leads
    // on to the consortium bits.
    Poke(7, 0x0000, 0x1000);
    Poke(7, 0x0030, 0x0000);
    Poke(7, 0x8014, 0x0030);  // both 25G consortium bits: KR1 first
    {
        Phy *first = adapter_.selectPhy(0u);
        // The phy takes the object through own and is then told to use it, so the test does not
        // delete it.
        first->setMacLinkStatus(first->own(new MacLinkStatus(&adapter_)));
        LinkStatusOSML status(&adapter_);
        std::string speed, mode, fec;
        EXPECT_EQ(status.GetLinkMode(speed, mode, fec), 0u);
        EXPECT_EQ(mode, "25GBASE-KR1");
        EXPECT_EQ(speed, "25G");
        // The numeric code ignores the consortium result: it stays 8 although GetLinkMode has just
        // reported 25G.
        EXPECT_EQ(status.GetCurrentPhySpeed(0), 8u);
    }
    // With the MAC down the 25G registers are not read.
    Phy *first = adapter_.selectPhy(0u);
    first->setMacLinkStatus(first->own(new DownMac));
    LinkStatusOSML status(&adapter_);
    std::string speed, mode, fec;
    // If 7.0x8014 were consulted here it could not deliver its bits. The expected answer is "NA"
    // for both mode and speed, with status 0.
    adapter_.quillon.FailRead(7, 0x8014);
    EXPECT_EQ(status.GetLinkMode(speed, mode, fec), 0u);
    EXPECT_EQ(mode + speed, "NANA");
}

TEST_F(LinkStatusOsmlTest, LatchedRegistersAreReadTwiceAndTheSecondValueCounts)
{
    LinkStatusOSML status(&adapter_);
    // A stale latched value (link up, remote fault) ahead of the live one.
    adapter_.quillon.Latch(7, 0x0001, 0x0014);
    Poke(7, 0x0001, 0x0000);
    // The MAC's remote fault is bit 2 of its own register. Setting it while the PHY's is clear
    // proves that the two keys have separate sources.
    adapter_.mac[0x1E2420] = 1u << 2;
    EXPECT_EQ(status.GetRemoteFault(), 0u);
    EXPECT_EQ(Value("MAC-REMOTE-FAULT"), "true");
    EXPECT_EQ(Value("PHY-REMOTE-FAULT"), "false");
    // The opposite case: link loss was latched but the link is back, so the second read must turn
    // the answer to up.
    adapter_.quillon.Latch(7, 0x0001, 0x0000);
    Poke(7, 0x0001, 0x0004);
    EXPECT_EQ(status.GetPcsLinkState(), 0u);
    EXPECT_EQ(Value("PCS-LINK-UP"), "true");
    adapter_.quillon.Latch(7, 0x0001, 0x0004);
    Poke(7, 0x0001, 0x0000);
    EXPECT_EQ(status.getPhyLinkUpStatus(), 0u);
    // Nothing is latched this time, so both reads see the live link bit.
    Poke(7, 0x0001, 0x0004);
    EXPECT_EQ(status.getPhyLinkUpStatus(), 1u);
}

// A failed read saw no link: answering "up" (as the interface default does)
// would let the time-to-link watch time a link that never came.
TEST_F(LinkStatusOsmlTest, LinkUpAnswerIsDownAfterAFailedRead)
{
    LinkStatusOSML status(&adapter_);
    // The live bit says up, so an answer of 0 can come from the failed read alone.
    Poke(7, 0x0001, 0x0004);
    adapter_.quillon.FailRead(7, 0x0001);
    EXPECT_EQ(status.getPhyLinkUpStatus(), 0u);
}

// With the firmware managing the link the answer comes from the admin queue;
// an adapter without one prints the error and answers down.
TEST_F(LinkStatusOsmlTest, FirmwareManagedLinkWithoutAnAdminQueueAnswersDown)
{
    // Collects what is printed from here on, since the missing admin queue shows itself as a
    // printed message besides the answer.
    OutputCapture capture;
    adapter_.aqLinkFwManaged = true;
    // The PHY register says link up, so using it by mistake would turn the answer to 1.
    Poke(7, 0x0001, 0x0004);
    LinkStatusOSML status(&adapter_);
    // Drops accesses made so far, construction included. The empty log at the end then proves that
    // the query touched no PHY register.
    adapter_.quillon.ClearLog();
    EXPECT_EQ(status.getPhyLinkUpStatus(), 0u);
    EXPECT_NE(capture.Text().find("Error from ZelSendAdminQCmd\r\n"), std::string::npos);
    EXPECT_TRUE(adapter_.quillon.Log().empty());
}

TEST_F(LinkStatusOsmlTest, MacRegisterGettersReadThePortsRegisters)
{
    // Port registers are four bytes apart, so port 2 is found 8 above the base addresses.
    adapter_.phyPort = 2;
    LinkStatusOSML status(&adapter_);
    // Bit 30 is the link, field value 3 at bit 27 is 40G and bit 3 is the local fault, and three
    // getters read their part of this one word.
    adapter_.mac[0x1E2420 + 8] = 1u << 30 | 3u << 27 | 1u << 3;
    adapter_.mac[0x8C200 + 8] = 1u << 29;
    EXPECT_EQ(status.GetLinkState(), 0u);
    EXPECT_EQ(status.GetLocalFault(), 0u);
    EXPECT_EQ(status.GetMacLinkSpeed(), 0u);
    EXPECT_EQ(status.GetMacReadyState(), 0u);
    EXPECT_EQ(status.GetPcsReadyState(), 0u);
    EXPECT_EQ(Value("LINK-UP"), "true");
    EXPECT_EQ(Value("MAC-LOCAL-FAULT"), "true");
    EXPECT_EQ(Value("CURRENT-MAC-LINK-SPEED"), "\"40G\"");
    EXPECT_EQ(Value("MAC-READY"), "false");
    EXPECT_EQ(Value("PCS-READY"), "true");
    for (u32 field : {5u, 7u}) {
        // Cleared first so that Value cannot find the 40G text from the earlier call.
        Clear();
        adapter_.mac[0x1E2420 + 8] = field << 27;
        EXPECT_EQ(status.GetMacLinkSpeed(), 0u);
        EXPECT_EQ(Value("CURRENT-MAC-LINK-SPEED"), "\"Invalid speed\"");
    }
}

TEST_F(LinkStatusOsmlTest, AdvertisementAndPartnerListsFollowTheirBitOrder)
{
    LinkStatusOSML status(&adapter_);
    Poke(7, 0x0011, 0x8080);  // 25GBASE-KRCR, 10GBASE-KR
    Poke(7, 0x8014, 0x0330);  // all four consortium bits
    EXPECT_EQ(status.GetANCapabilities(), 0u);
    const std::string text = Text();
    const std::vector<std::string> order = {"25GBASE-KRCR", "10GBASE-KR", "25G-KR1-CONSORTIUM", "25G-CR1-CONSORTIUM",
                                            "50G-KR2-CONSORTIUM", "50G-CR2-CONSORTIUM"};
    // The search position moves on to each match, so a name that is present but too early is not
    // found again and fails the test.
    size_t at = 0;
    for (const std::string &name : order) {
        const size_t found = text.find("\"" + name + "\"", at);
        ASSERT_NE(found, std::string::npos) << name << text;
        at = found;
    }
    Clear();
    // With no bits set the key is still written, with no names under it.
    Poke(7, 0x0011, 0);
    Poke(7, 0x8014, 0);
    EXPECT_EQ(status.GetANCapabilities(), 0u);
    EXPECT_NE(Text().find("\"ADVERTIZED-CAPABILITIES\":"), std::string::npos);
    EXPECT_EQ(Text().find("BASE"), std::string::npos);

    // Partner: a failed consortium technology read leaves the base page list;
    // the last read's failure is the answer after its keys were written.
    Clear();
    // Bit 13 is the partner's remote fault. The next two registers supply the base abilities,
    // 40GBASE-CR4 among them, and the RS-FEC request.
    Poke(7, 0x0013, 1u << 13);
    Poke(7, 0x0014, 1u << 9);
    Poke(7, 0x0015, 0xF000);
    adapter_.quillon.FailRead(7, 0x801A);
    adapter_.quillon.FailRead(7, 0x801B);
    // The failure of 0x801B is returned, yet the keys checked below are there. A caller therefore
    // must not take an error status to mean an empty report.
    EXPECT_EQ(status.GetLinkPartnerAbilities(), zkt::test::kFailStatus);
    EXPECT_EQ(Value("LP-REMOTE-FAULT"), "true");
    EXPECT_NE(Text().find("\"40GBASE-CR4\""), std::string::npos);
    // Looks for a list entry that ends in CONSORTIUM at the end of a line. The FEC ability key
    // also contains that word but goes on after it, so it does not match.
    EXPECT_EQ(Text().find("CONSORTIUM\"\r"), std::string::npos);
    EXPECT_EQ(Value("LP-25G-RS-FEC-REQUESTED"), "true");
    // The register behind this key could not be read, and the key is written as false.
    EXPECT_EQ(Value("LP-25GBASE-RS-CONSORTIUM-FEC-ABILITY"), "false");
}

TEST_F(LinkStatusOsmlTest, FecTotalsAccumulatePerSpeedAndClearOnLinkDownOrLaneZero)
{
    LinkStatusOSML status(&adapter_);
    // Speed code 3 (AN off, 10G): KR counters of the line side.
    Poke(3, 0xF000, 0x0003);
    // The low half comes first and the high half second: 1 times 65536 plus 5 is 65541 corrected
    // blocks.
    Poke(1, 0x00AC, 5);
    Poke(1, 0x00AD, 1);
    Poke(1, 0x00AE, 2);
    EXPECT_EQ(status.GetFECCounters(0, "host", 0), 0u);  // lower case: the line side
    EXPECT_EQ(status.GetFECCounters(0, "LINE", 0), 0u);
    // The simulated counters keep their value when read, so the two calls add the same amounts
    // twice: 2 times 65541, and 2 times 2 uncorrected.
    EXPECT_EQ(status.fecTotals().krCorrected, 2u * 65541u);
    EXPECT_EQ(status.fecTotals().krUncorrected, 4u);
    // Host side, lane 1 at speed code 4: KR by lane x 2, RS by lane x 0x2000.
    Poke(3, 0xF000, 0x0004);
    // The host side starts at 0x1000. For lane 1 the KR registers move by 2 and the RS registers
    // by 0x2000, and speed code 4 reads both kinds.
    Poke(1, 0x1000 + 0x012C + 2, 7);
    Poke(1, 0x1000 + 0x02BC + 2, 8);
    Poke(1, 0x1000 + 0x00CC + 0x2000, 9);
    Poke(1, 0x1000 + 0x00CA + 0x2000, 10);
    EXPECT_EQ(status.GetFECCounters(0, "HOST", 1), 0u);
    EXPECT_EQ(status.fecTotals().krCorrected, 2u * 65541u + 7u);
    EXPECT_EQ(status.fecTotals().rsUncorrected, 9u);
    EXPECT_EQ(status.fecTotals().rsCorrected, 10u);
    // Totals wrap at 2^32.
    Poke(3, 0xF000, 0x0007);
    Poke(1, 0x00CC, 0xFFFF);
    Poke(1, 0x00CD, 0xFFFF);
    EXPECT_EQ(status.GetFECCounters(0, "LINE", 0), 0u);
    // The total was 9 and the counter reads 0xFFFFFFFF. The sum is 0x100000008, of which the low
    // 32 bits, 8, remain.
    EXPECT_EQ(status.fecTotals().rsUncorrected, 8u);
    // No speed: the totals written unchanged, not implemented.
    Clear();
    // Selection 6 has no speed, so there is no telling which counters apply. The old totals are
    // still reported, and the status says not implemented.
    Poke(3, 0xF000, 0x0006);
    EXPECT_EQ(status.GetFECCounters(0, "LINE", 0), kNotImplemented);
    EXPECT_EQ(Value("RS-FEC-UNCORRECTED-CW"), "8");
    EXPECT_EQ(status.GetFECMode(), kNotImplemented);

    // Text that is no number, a negative one, or one that is not zero is refused with 1, and the
    // totals stay. "01" reads as lane 1, whereas "000" below reads as lane 0 and clears.
    for (const char *lane : {"1", "", "-1", "x", "01"})
        EXPECT_EQ(status.ClearAllFECCounters(lane), 1u) << lane;
    EXPECT_EQ(status.fecTotals().rsUncorrected, 8u);
    EXPECT_EQ(status.ClearAllFECCounters("000"), 0u);
    EXPECT_EQ(status.fecTotals().rsUncorrected, 0u);

    // Link down zeroes the totals; up keeps them.
    Poke(3, 0xF000, 0x0003);
    EXPECT_EQ(status.GetFECCounters(0, "LINE", 0), 0u);
    adapter_.mac[0x1E2420] = 1u << 30;
    EXPECT_EQ(status.GetLinkState(), 0u);
    EXPECT_EQ(status.fecTotals().krCorrected, 65541u);
    // Reading the link state has a side effect: when bit 30 is clear, GetLinkState zeroes the
    // totals. Code that wants the final counts has to take them first.
    adapter_.mac[0x1E2420] = 0;
    EXPECT_EQ(status.GetLinkState(), 0u);
    EXPECT_EQ(status.fecTotals().krCorrected, 0u);
    // A failed counter read changes no total and writes nothing.
    Clear();
    // This is the high half of the uncorrected count. The corrected registers still read well, so
    // a zero krCorrected shows that a partial reading is not added.
    adapter_.quillon.FailRead(1, 0x00AF);
    EXPECT_EQ(status.GetFECCounters(0, "LINE", 0), zkt::test::kFailStatus);
    EXPECT_EQ(status.fecTotals().krCorrected, 0u);
    EXPECT_EQ(Text(), "{\r\n}");
}

TEST_F(LinkStatusOsmlTest, InterruptMonitorDecodesTheSecondReadsThenTheGlobalInterrupts)
{
    LinkStatusOSML status(&adapter_);
    // The first read returns all bits set. If it counted, the keys expected to be false, such as
    // the received local fault, would come out true.
    adapter_.quillon.Latch(3, 0xA001, 0xFFFF);
    Poke(3, 0xA001, 1u << 11 | 1u << 6 | 1u << 0);
    Poke(3, 0xF040, 1u << 15);
    Poke(3, 0xA04B, 0x0002);
    // Bit 4 gives the host interrupt and bit 9 the rate matching FIFO. Bit 6 of 0xF705 then gives
    // the temperature threshold.
    Poke(31, 0xF420, 1u << 4 | 1u << 9);
    Poke(31, 0xF705, 1u << 6);
    Poke(31, 0xF43B, 1);  // GPIO-2
    EXPECT_EQ(status.GetInterruptMonitor(), 0u);
    const char *tag = "INTERRUPT-STATUS";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LOCAL-FAULT-TRANSMITTED-INTERRUPT", "true"}, {"LOCAL-FAULT-RECEIVED-INTERRUPT", "false"},
        {"RX-FIFO-OVERFLOW-INTERRUPT", "true"},        {"RX-FIFO-UNDERFLOW-INTERRUPT", "false"},
        {"LINK-STATUS-CHANGE-DETECTED", "false"},      {"HIGH-BER-CHANGE-INTERRUPT", "false"},
        {"BLOCK-LOCK-CHANGE-INTERRUPT", "true"},       {"EXCESSIVE-LINK-ERROR-INTERRUPT", "true"},
        {"CRC-ERROR-INTERRUPT", "true"},               {"HOST-INTERRUPT", "true"},
        {"LINE-INTERRUPT", "false"},                   {"ON-CHIP-PROCESSOR-INTERRUPT", "false"},
        {"RATE-MATCHING-FIFO-INTERRUPT", "true"},      {"GPIO-INTERRUPT", "false"},
        {"TEMPERATURE-SENSOR-INTERRUPT", "false"},     {"TEMPERATURE-THRESHOLD-INTERRUPT", "true"},
        {"GPIO-0", "false"}, {"GPIO-1", "false"}, {"GPIO-2", "true"}, {"GPIO-3", "false"},
        {"GPIO-4", "false"}, {"GPIO-5", "false"},
    };
    const std::string text = Text(tag);
    size_t at = 0;
    for (const auto &[key, value] : expected) {
        EXPECT_EQ(Value(key, tag), value) << key;
        const size_t found = text.find("\"" + key + "\"", at);
        EXPECT_NE(found, std::string::npos) << key << " out of order";
        // After a miss the position is kept, so one missing key does not make the later ones look
        // missing too.
        at = found == std::string::npos ? at : found;
    }
    // Another external type: the monitor's own keys, then not implemented.
    Clear(tag);
    // Clearing this register turns the CRC key to false, which shows the monitor's keys are
    // written anew for this type. The host interrupt key is absent because the global part is not
    // reached.
    Poke(3, 0xA04B, 0);
    adapter_.externalPhyType = 7;
    EXPECT_EQ(status.GetInterruptMonitor(), kNotImplemented);
    EXPECT_EQ(Value("CRC-ERROR-INTERRUPT", tag), "false");
    EXPECT_EQ(Value("HOST-INTERRUPT", tag), "");
    // A failed global interrupt read answers 1 with nothing written.
    Clear(tag);
    adapter_.externalPhyType = 6;
    // GetGlobalInterrupts answers a plain 1 here instead of passing on the read's own status.
    adapter_.quillon.FailRead(31, 0xF420);
    EXPECT_EQ(status.GetGlobalInterrupts(), 1u);
    EXPECT_EQ(Text(tag), "{\r\n}");
}

// The adapter's port number is not an MDIO port of the driver's record:
// handed to the driver it would make every port but the first fail.
TEST_F(LinkStatusOsmlTest, GlobalInterruptsOfASecondPortReadThePhy)
{
    adapter_.phyPort = 1;
    LinkStatusOSML status(&adapter_);
    // Bit 8 is the on-chip processor interrupt. A failed access would leave the key out, and Value
    // would return an empty string.
    Poke(31, 0xF420, 1u << 8);
    EXPECT_EQ(status.GetGlobalInterrupts(), 0u);
    EXPECT_EQ(Value("ON-CHIP-PROCESSOR-INTERRUPT", "INTERRUPT-STATUS"), "true");
}

TEST_F(LinkStatusOsmlTest, TemperatureAndRevisionTexts)
{
    std::string error;
    for (const auto &[key, value] : {std::pair{"core-temperature", "-1500"}, {"serdes-temperature", "41125"},
                                     {"serdes-fw-rev", "4234"}, {"sbm-fw-rev", "4162"}})
        ASSERT_TRUE(adapter_.quillon.Configure(key, value, &error)) << error;
    LinkStatusOSML status(&adapter_);
    std::string core, serdes, revision;
    EXPECT_EQ(status.GetCoreTemperature(core), 0u);
    EXPECT_EQ(status.GetSerdesTemperature(serdes), 0u);
    EXPECT_EQ(status.GetSerdesFwRevision(revision), 0u);
    // Temperatures are passed on in thousandths of a degree with their sign, without rounding.
    EXPECT_EQ(core, "-1500 mC");
    EXPECT_EQ(serdes, "41125 mC");
    EXPECT_EQ(revision, "4234 SBM:4162");
    // A failed reading is "UNKNOWN" with status 0.
    adapter_.quillon.FailRead(31, 0xF448);
    adapter_.quillon.FailRead(31, 0xF449);
    EXPECT_EQ(status.GetCoreTemperature(core), 0u);
    EXPECT_EQ(core, "UNKNOWN");
    // The status depends on the external PHY type: with 5, both the temperature and the revision
    // are not implemented.
    adapter_.externalPhyType = 5;
    EXPECT_EQ(status.GetCoreTemperature(core), kNotImplemented);
    EXPECT_EQ(status.GetSerdesFwRevision(revision), kNotImplemented);
}

TEST_F(LinkStatusOsmlTest, ValidModesAndFixedAnswers)
{
    LinkStatusOSML status(&adapter_);
    std::vector<std::string> modes{"kept"};
    EXPECT_EQ(status.GetValidLinkModes(modes), 0u);
    // The entry already in the list stays at index 0 and thirteen modes follow it.
    ASSERT_EQ(modes.size(), 14u);
    EXPECT_EQ(modes[1], "P100CR-P100CR");
    EXPECT_EQ(modes.back(), "P1X-P1P");
    // The key is written although the status says not implemented, so the next line finds
    // "PCS-TYPE" all the same.
    EXPECT_EQ(status.GetPCSEnabled(), kNotImplemented);
    EXPECT_EQ(Value("PCS-TYPE"), "\"PCS\"");
    EXPECT_EQ(status.ExecuteANLogger(3), 0u);
    // These six are called from left to right as the list is built, before the first comparison
    // runs.
    for (u32 answer : {status.GetLaneStatus(), status.GetAQStatus(), status.GetPCSMode(),
                       status.GetPacketStatus("0"), status.GetLinkBandwidth("0"), status.GetPacketRegisterOffsets(0)})
        EXPECT_EQ(answer, kNotImplemented);
}

} // namespace
