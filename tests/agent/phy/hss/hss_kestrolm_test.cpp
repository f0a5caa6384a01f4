// The Kestrolm SerDes helper on the simulated Kestrolm register block: the
// block by port, the speed decode, the time to link against the block's
// link walk on the virtual clock, mode forcing, the transmit FFE write and
// read-back, the settings report, the signed receive taps, the
// autonegotiation reset after a failed read and what a text buffer that
// cannot be had leaves out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../adapter/agent_adapter_support.h"
#include "adapter.h"
#include "function_info.h"
#include "hss_kestrolm.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/simulation.h"
#include "sim/ravesk/kestrolm_block.h"

namespace {

using zkt::sim::KestrolmBlock;

// TESK accesses of any access type reach device 0 of the space.
class KestrolmSpaceAdapter : public CAdapter {
public:
    u32 ReadTesk(u32, u32 offset, u32 msb, u32 lsb, u32 *value) override
    {
        return space.Read(KestrolmBlock::kDevice, offset, msb, lsb, *value);
    }
    u32 WriteTesk(u32, u32 offset, u32 msb, u32 lsb, u32 value) override
    {
        return space.WriteField(KestrolmBlock::kDevice, offset, msb, lsb, value);
    }
    zkt::sim::RaveskTeskModel space;
};

class HssKestrolmTest : public zkt::test::AgentAdapterTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartAgent());
        block_ = std::make_unique<KestrolmBlock>(adapter_.space, zkt::sim::Current()->clock);
    }
    void TearDown() override
    {
        adapter_.currentHss = nullptr;
        block_.reset();
        AgentAdapterTest::TearDown();
    }
    // A helper on the port, current on the adapter.
    HSS_Kestrolm &Hss(u32 port)
    {
        adapter_.phyPort = port;
        hss_ = std::make_unique<HSS_Kestrolm>(&adapter_);
        adapter_.currentHss = hss_.get();
        adapter_.space.ClearLog();
        return *hss_;
    }
    u32 Peek(u32 port, u32 offset) { return adapter_.space.Peek(0, KestrolmBlock::At(port, offset)); }
    void Poke(u32 port, u32 offset, u32 value) { adapter_.space.Poke(0, KestrolmBlock::At(port, offset), value); }
    std::string Printed(const std::function<void()> &call)
    {
        capture_->Clear();
        call();
        return capture_->Text();
    }

    KestrolmSpaceAdapter adapter_;
    std::unique_ptr<KestrolmBlock> block_;
    std::unique_ptr<HSS_Kestrolm> hss_;
};

TEST_F(HssKestrolmTest, PortOneUsesTheSecondBlock)
{
    const struct {
        u32 port, base;
    } cases[] = {{0, 0x4200}, {1, 0x8200}, {2, 0x4200}, {3, 0x4200}};
    for (const auto &c : cases) {
        HSS_Kestrolm &hss = Hss(c.port);
        hss.SetTXFFE(3, 40, 9);
        ASSERT_EQ(adapter_.space.writes().size(), 3u) << c.port;
        for (const auto &write : adapter_.space.writes())
            EXPECT_EQ(write.offset, c.base + 0x1318) << c.port;
        EXPECT_EQ(adapter_.space.Peek(0, c.base + 0x1318), 3u << 10 | 40u << 16 | 9u << 22) << c.port;
        adapter_.space.Poke(0, c.base + 0x94, 0x100);
        EXPECT_EQ(hss.GetFECStatus(), 0u);
        EXPECT_TRUE(hss.fecActive) << c.port;
        adapter_.space.Poke(0, c.base + 0x94, 0);
        adapter_.space.Poke(0, c.base + 0x1318, 0);
    }
}

TEST_F(HssKestrolmTest, SpeedDecodeAndLinkState)
{
    const struct {
        u32 status, mbps, code;
        bool up, autoneg;
    } cases[] = {
        {1u << 24, 100, 1, false, false},        {2u << 24, 1000, 2, false, false},
        {3u << 24 | 1u << 27, 10000, 3, true, false}, {1u << 26, 40000, 6, false, false},
        {3u << 24 | 1u << 26, 10000, 3, false, false}, {1u << 28, 0, 10, false, true},
    };
    HSS_Kestrolm &hss = Hss(1);
    for (const auto &c : cases) {
        Poke(1, KestrolmBlock::kLinkStatus, c.status);
        HSS_Kestrolm::LinkStatusWord word;
        EXPECT_EQ(hss.ReadLinkStatus(word), 0u);
        EXPECT_EQ(word.speedMbps, c.mbps) << std::hex << c.status;
        EXPECT_EQ(hss.speedCode, c.code) << std::hex << c.status;
        EXPECT_EQ(hss.GetLink(), 0u);
        EXPECT_EQ(hss.linkUp, c.up);
        EXPECT_EQ(hss.GetAne(), 0u);
        EXPECT_EQ(hss.anEnabled, c.autoneg);
    }
}

TEST_F(HssKestrolmTest, TimeToLinkTexts)
{
    auto &link = block_->link();
    // Link down to begin with: one line, no restart.
    HSS_Kestrolm &hss = Hss(0);
    link.LinkDown(0);
    EXPECT_EQ(Printed([&] { EXPECT_EQ(hss.GetTTL(5000, 1000), 0u); }), "Error: Please make sure link is up\r\n");
    EXPECT_TRUE(adapter_.space.writes().empty());

    // A link that ignores the restart.
    link.LinkUp(0);
    link.HoldUp(0, true);
    EXPECT_EQ(Printed([&] { hss.GetTTL(5000, 1000); }), "Link is up\r\nError: Link was not down\r\n");
    link.HoldUp(0, false);

    // With autonegotiation off the link never returns: 10000 polls, a
    // millisecond apart, then the time-out lines.
    Poke(0, KestrolmBlock::kLinkControl, 0);
    const u64 before = zkt::sim::Current()->clock.Peek();
    EXPECT_EQ(Printed([&] { hss.GetTTL(5000, 1000); }),
              "Link is up\r\nLink was toggled\r\nError: TTL timeout (10s)\r\nLink TTL(ms):NA\r\n");
    EXPECT_GE(zkt::sim::Current()->clock.Peek() - before, 10'000'000'000ull);
    EXPECT_FALSE(link.Up(0));

    // A walk of 6 steps of 100 ms: the link is back 600 ms after the restart.
    Poke(0, KestrolmBlock::kLinkControl, 0x20050000);
    link.LinkUp(0);
    const std::string out = Printed([&] { hss.GetTTL(5000, 1000); });
    EXPECT_EQ(out.rfind("Link is up\r\nLink was toggled\r\nstartTime=", 0), 0u) << out;
    EXPECT_NE(out.find("\r\nstopTime="), std::string::npos) << out;
    const size_t at = out.find("Link TTL(ms):");
    ASSERT_NE(at, std::string::npos) << out;
    const double ms = std::stod(out.substr(at + 13));
    EXPECT_NEAR(ms, 600.0, 2.0) << out;
    EXPECT_EQ(ms, static_cast<double>(static_cast<long>(ms))) << "whole milliseconds";
    EXPECT_NEAR(std::stod(Global("LINKTIME(ms)")), ms, 0.001);
}

TEST_F(HssKestrolmTest, ForceLinkMode)
{
    const struct {
        _tdHSSMode mode;
        u32 status, control, linkMode;
    } cases[] = {
        {HSS_MODE_KR, 0, (0x3FFFFFFFu & 0xDFFFFCF3u) | 0x400u | 0xC0000000u, 17},
        {HSS_MODE_KX, 0, (0x3FFFFFFFu & 0xDFFFFAFFu) | 0x240u | 0xC0000000u, 13},
        {HSS_MODE_KR4, 1, 0x3FFFFFFFu, 0},
        {HSS_MODE_SFI10G, 1, 0x3FFFFFFFu, 0},
    };
    for (const auto &c : cases) {
        HSS_Kestrolm &hss = Hss(1);
        Poke(1, KestrolmBlock::kLinkControl, 0x3FFFFFFFu);
        Poke(1, KestrolmBlock::kLinkControl2, 0);
        adapter_.ieeeSettings.LinkMode = 0;
        block_->link().HoldUp(1, true);
        HSS_SETTING setting;
        setting.hssMode = c.mode;
        EXPECT_EQ(hss.ForceLinkMode(setting), c.status) << c.mode;
        // The link model clears the restart bit it takes.
        EXPECT_EQ(Peek(1, KestrolmBlock::kLinkControl) | (c.status ? 0 : 0x80000000u), c.control) << c.mode;
        if (c.status) {
            EXPECT_TRUE(adapter_.space.writes().empty()) << c.mode;
            continue;
        }
        // Bit 30 first, then the second control, then the restart, then the
        // second control again.
        const auto &writes = adapter_.space.writes();
        ASSERT_EQ(writes.size(), 4u);
        const u32 offsets[] = {0x820C, 0x8224, 0x820C, 0x8224};
        for (size_t i = 0; i < 4; i++)
            EXPECT_EQ(writes[i].offset, offsets[i]) << i;
        EXPECT_EQ(writes[0].value & 0xC0000000u, 0x40000000u);
        EXPECT_EQ(writes[2].value & 0xC0000000u, 0xC0000000u);
        EXPECT_EQ(writes[1].value, 1u << 22);
        EXPECT_NE(adapter_.ieeeSettings.LinkMode, 0u) << c.mode;
    }
}

TEST_F(HssKestrolmTest, TransmitCoefficients)
{
    HSS_Kestrolm &hss = Hss(0);
    // One coefficient of 255 prints both lines and writes nothing.
    HSS_SETTING setting;
    setting.cm1 = 255;
    setting.c0 = 30;
    setting.c1 = 5;
    EXPECT_EQ(Printed([&] { EXPECT_EQ(hss.SetTXFFE(setting, static_cast<HSS_SET_CHK>(kHssCoefficientBits)), 0u); }),
              "Writing Cm1:255 C0:30 C1:5 \r\nCalculated Coef addr: 5518 \r\n");
    EXPECT_TRUE(adapter_.space.writes().empty());
    // Only the coefficients of the set are written.
    setting.cm1 = 7;
    EXPECT_EQ(Printed([&] { hss.SetTXFFE(setting, HSS_SET_C0); }), "Writing C0:30 \r\nCalculated Coef addr: 5518 \r\n");
    ASSERT_EQ(adapter_.space.writes().size(), 1u);
    EXPECT_EQ(Peek(0, KestrolmBlock::kTxFfeOverride), 30u << 16);

    // The read-back: the in-use register unless the override is in force; a
    // failed control read counts as in force.
    Poke(0, KestrolmBlock::kTxFfeOverride, 7u << 10 | 30u << 16 | 5u << 22);
    Poke(0, KestrolmBlock::kTxFfeInUse, 4u << 14 | 10u << 20 | 40u << 26);
    const struct {
        u32 control;
        u32 failure;
        s8 cm1, c0, c1;
    } cases[] = {{0, 0, 4, 40, 10}, {0x80000000u, 0, 7, 30, 5}, {0, 0xC86A2001u, 7, 30, 5}};
    for (const auto &c : cases) {
        Poke(0, KestrolmBlock::kTxFfeControl, c.control);
        adapter_.space.FailReads(0, 0x5520, c.failure);
        _tdCoefs coefs{};
        EXPECT_EQ(hss.GetTXFFE(~0u, &coefs), 0u);
        EXPECT_EQ(coefs.pre, c.cm1);
        EXPECT_EQ(coefs.main, c.c0);
        EXPECT_EQ(coefs.post, c.c1);
    }
}

// Without its 64 KiB text buffer the transmit FFE write refuses before it
// prints or writes anything (status 1), and the time to link still
// measures and sets its variable but leaves out the two time-stamp lines
// it has no room to format.
TEST_F(HssKestrolmTest, WithoutATextBuffer)
{
    struct Case {
        const char *name;
        std::function<u32(HSS_Kestrolm &)> call;
        u32 status;
        const char *printed;
        bool measures; // restarts the link and sets LINKTIME(ms)
    };
    const Case cases[] = {
        {"SetTXFFE",
         [](HSS_Kestrolm &hss) {
             HSS_SETTING setting;
             setting.cm1 = 7;
             setting.c0 = 30;
             setting.c1 = 5;
             return hss.SetTXFFE(setting, static_cast<HSS_SET_CHK>(kHssCoefficientBits));
         },
         1, "", false},
        {"GetTTL", [](HSS_Kestrolm &hss) { return hss.GetTTL(5000, 1000); }, 0,
         "Link is up\r\nLink was toggled\r\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HSS_Kestrolm &hss = Hss(0);
        Poke(0, KestrolmBlock::kLinkControl, 0x20050000);
        block_->link().LinkUp(0);
        adapter_.space.ClearLog();
        std::string printed;
        u32 status = 0;
        {
            zkt::sim::HeapShortage shortage(65536);
            printed = Printed([&] { status = c.call(hss); });
            EXPECT_EQ(shortage.refused(), 1u);
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
        EXPECT_EQ(printed.find("Time="), std::string::npos) << printed;
        EXPECT_EQ(!adapter_.space.writes().empty(), c.measures);
        EXPECT_EQ(!Global("LINKTIME(ms)").empty(), c.measures);
    }
}

TEST_F(HssKestrolmTest, SettingsReportWithTheLaneBitOnly)
{
    HSS_Kestrolm &hss = Hss(1);
    Poke(1, KestrolmBlock::kTxFfeInUse, 4u << 14 | 10u << 20 | 40u << 26);
    HSS_SETTING setting;
    setting.hssMode = HSS_MODE_KR;
    const std::string out = Printed([&] { EXPECT_EQ(hss.SetHSS(setting, HSS_SET_LANES), 0u); });
    EXPECT_EQ(out.find("PORT:1\r\nMode:"), 0u) << out;
    EXPECT_NE(out.find("\r\nCm1:4\r\nC0:40\r\nC1:10\r\n"), std::string::npos) << out;
    EXPECT_TRUE(adapter_.space.writes().empty());
}

TEST_F(HssKestrolmTest, SignedReceiveTaps)
{
    HSS_Kestrolm &hss = Hss(0);
    const struct {
        u32 offset, value;
        const char *key;
        const char *expected;
    } cases[] = {
        {KestrolmBlock::kRxDfe1, 0x7F, "RXDFE_C0", "-1"},        {KestrolmBlock::kRxDfe1, 0x3F, "RXDFE_C0", "63"},
        {KestrolmBlock::kRxDfe2, 0x3F, "RXDFE_C3", "-1"},        {KestrolmBlock::kRxDfe2, 0x20 << 8, "RXDFE_C4", "-32"},
        {KestrolmBlock::kRxFfe, 0x20, "RXFFE_C0", "-32"},        {KestrolmBlock::kRxFfe, 0x40u << 14, "RXFFE_C2", "-64"},
        {KestrolmBlock::kRxTdfe1 + 8, 0x10u << 12, "RXTDFE_C8", "-16"},
        {KestrolmBlock::kRxTdfe1 + 4, 0x3Fu << 18, "RXTDFE_DLY2", "63"},
        {KestrolmBlock::kRxVga, 0xFFu << 9 | 0x12, "VGA-Cal", "255"},
    };
    for (const auto &c : cases) {
        Poke(0, c.offset, c.value);
        CFunctionInfo record;
        hss.GetVGA(0, &record);
        hss.GetRXFFE(&record);
        hss.GetRXDFE(&record);
        hss.GetRXTDFE(&record);
        EXPECT_EQ(record.names.size(), 2u + 3u + 5u + 12u);
        const std::string out = Printed([&] { record.PrintResults(10); });
        EXPECT_NE(out.find(std::string("\n") + c.key + ":" + c.expected + "\r\n"), std::string::npos) << c.key << out;
        Poke(0, c.offset, 0);
    }
}

// The time to link restarts by writing the link control back with bit 31: a
// control that cannot be read ends it with the read's status, nothing
// written, where bit 31 over the zero word wiped autonegotiation.
TEST_F(HssKestrolmTest, TimeToLinkWritesNothingAfterAFailedControlRead)
{
    HSS_Kestrolm &hss = Hss(0);
    block_->link().LinkUp(0);
    adapter_.space.FailReads(0, 0x420C, 0xC86A4012u);
    CFunctionInfo record;
    const std::string out = Printed([&] { EXPECT_EQ(hss.GetTTL(&record, 5000, 1000), 0xC86A4012u); });
    EXPECT_EQ(out, "Link is up\r\n");
    EXPECT_TRUE(adapter_.space.writes().empty());
    EXPECT_TRUE(block_->link().Up(0));
}

// A failed read of the link control used to be followed by a write of bit
// 28 over the zero word, wiping autonegotiation enable and the abilities.
TEST_F(HssKestrolmTest, AutonegotiationResetWritesNothingAfterAFailedRead)
{
    HSS_Kestrolm &hss = Hss(0);
    adapter_.space.FailReads(0, 0x420C, 0xC86A4012u);
    EXPECT_EQ(hss.ResetAutoNegotiation(), 0xC86A4012u);
    EXPECT_TRUE(adapter_.space.writes().empty());
    adapter_.space.FailReads(0, 0x420C, 0);
    adapter_.space.FailWrites(0, 0x420C, 0xC86A4013u);
    EXPECT_EQ(hss.ResetAutoNegotiation(), 0xC86A4013u);
    adapter_.space.FailWrites(0, 0x420C, 0);
    EXPECT_EQ(hss.ResetAutoNegotiation(), 0u);
    EXPECT_EQ(Peek(0, KestrolmBlock::kLinkControl), 0x20050000u | 1u << 28);
}

} // namespace
