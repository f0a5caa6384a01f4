// Flow control of the shared 10-gigabit code on an open ZV59 port: the
// resolution table, the resolution by medium with its fall-back to the
// requested mode, the pause advertisement per medium and mode (copper on a
// WQ70 port), and the MAC's pause registers, water marks, pause time and
// refresh.
#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_flow {

// Byte offsets at which the tests seed and read back the simulated register file. They are fixed
// here by number, so a test checks which register the code uses as well as the value it leaves
// there.
constexpr u32 kPcs1gLctl = 0x4208, kPcs1gLsts = 0x420C, kPcs1gAnAdv = 0x4218, kPcs1gAnLp = 0x421C;
constexpr u32 kAutoc = 0x42A0, kLinks = 0x42A4, kAnlp1 = 0x42B0, kLinks2 = 0x4324, kMflcn = 0x4294;
constexpr u32 kFcttv = 0x3200, kFcrtl = 0x3220, kFcrth = 0x3260, kFcrtv = 0x32A0, kFccfg = 0x3D00,
              kRxPbSize = 0x3C00;

// Shared by all tests of the fixture and not reset in SetUp, so a test whose result depends on the
// medium must set it before it calls the code.
u32 g_media = dulme_media_backplane;
// Installed as a plain function pointer, which can carry no fixture state; that is why the answer
// comes from a global.
u32 TestMedia(dulme_hw *)
{
    return g_media;
}

class DulmeFlowControlTest : public DulmeHostTest {
protected:
    // The medium override has to follow Open, which installs the port's own operations. If Open
    // fails, the fatal assertion leaves SetUp early and googletest skips the test body, so regs_
    // is never used while null.
    void SetUp() override
    {
        DulmeHostTest::SetUp();
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        regs_ = &Model(0).registers();
        // The ZV59's media operation comes with its own MAC set; the medium is the test's.
        hw().mac.ops.get_media_type = TestMedia;
        hw().fc.disable_fc_autoneg = 0;
    }
    zkt::sim::RegisterFile *regs_ = nullptr;
};

TEST_F(DulmeFlowControlTest, ResolutionTable)
{
    // One pair of bits serves both sides: S is the symmetric pause bit and A the asymmetric one,
    // passed below as the masks for the local and the partner word.
    constexpr u32 S = 0x1, A = 0x2;
    struct Case {
        // The requested mode matters only where both sides have S: full stays full, anything else
        // becomes receive only. A value of 0 on either side is unresolved, whereas 0x4, non-zero
        // but with neither pause bit, resolves to none.
        u32 requested, local, partner;
        s32 status;
        u32 mode;
    } cases[] = {
        {dulme_fc_full, S | A, S | A, DULME_OK, dulme_fc_full},
        {dulme_fc_full, S, S, DULME_OK, dulme_fc_full},
        {dulme_fc_rx_pause, S | A, S | A, DULME_OK, dulme_fc_rx_pause},
        {dulme_fc_full, S | A, A, DULME_OK, dulme_fc_rx_pause},
        {dulme_fc_full, A, S | A, DULME_OK, dulme_fc_tx_pause},
        {dulme_fc_full, A, A, DULME_OK, dulme_fc_none},
        {dulme_fc_full, S, A, DULME_OK, dulme_fc_none},
        {dulme_fc_full, 0x4, S | A, DULME_OK, dulme_fc_none},
        {dulme_fc_full, 0, S | A, DULME_ERR_FC_UNRESOLVED, 0x77},
        {dulme_fc_full, S | A, 0, DULME_ERR_FC_UNRESOLVED, 0x77},
    };
    for (const Case &c : cases) {
        hw().fc.requested_mode = c.requested;
        // A value no resolution yields. The unresolved rows expect it back, which shows that a
        // failed negotiation leaves the current mode alone.
        hw().fc.current_mode = 0x77;
        EXPECT_EQ(dulme_negotiate_fc(&hw(), c.local, c.partner, S, A, S, A), c.status)
            << c.requested << " " << c.local << " " << c.partner;
        EXPECT_EQ(hw().fc.current_mode, c.mode) << c.requested << " " << c.local << " " << c.partner;
    }
}

TEST_F(DulmeFlowControlTest, ResolutionByMediumFallsBackToTheRequestedMode)
{
    struct Case {
        const char *name;
        u32 media;
        // In links, 0x40000000 is link up and 0x80000000 backplane autonegotiation complete;
        // 0x20000000 is 1G and 0x30000000 is 10G. In links2, 0x40 marks a partner capable of
        // autonegotiation. In pcs_status, 0x10000 is complete and 0x40000 timed out, so 0x50000
        // still counts as a failure.
        u32 links, links2, pcs_status;
        u32 local, partner; // AN control / AN partner, or 1G PCS advertisement / partner
        bool autonegotiated;
        u32 mode;
    } cases[] = {
        {"backplane, both symmetric", dulme_media_backplane, 0xC0000000u, 0x40, 0, 0x30000000, 0xC00, true,
         dulme_fc_rx_pause},
        {"backplane, partner not AN capable", dulme_media_backplane, 0xC0000000u, 0, 0, 0x30000000, 0xC00, false,
         dulme_fc_tx_pause},
        {"backplane, AN not complete", dulme_media_backplane, 0x40000000u, 0x40, 0, 0x30000000, 0xC00, false,
         dulme_fc_tx_pause},
        {"backplane, nothing advertised locally", dulme_media_backplane, 0xC0000000u, 0x40, 0, 0, 0xC00, false,
         dulme_fc_tx_pause},
        {"link down", dulme_media_backplane, 0, 0x40, 0, 0x30000000, 0xC00, false, dulme_fc_tx_pause},
        {"fibre at 1G", dulme_media_fiber, 0x40000000u | 0x20000000u, 0, 0x10000, 0x180, 0x100, true,
         dulme_fc_rx_pause},
        {"fibre at 1G, AN timed out", dulme_media_fiber, 0x60000000u, 0, 0x50000, 0x180, 0x100, false,
         dulme_fc_tx_pause},
        {"fibre at 10G", dulme_media_fiber, 0x70000000u, 0, 0x10000, 0x180, 0x100, false, dulme_fc_tx_pause},
    };
    for (const Case &c : cases) {
        g_media = c.media;
        regs_->Poke(kLinks, c.links);
        regs_->Poke(kLinks2, c.links2);
        regs_->Poke(kPcs1gLsts, c.pcs_status);
        // The medium decides which register pair carries the advertisements: the 1G PCS pair for
        // fibre, AN control and AN partner for backplane. The pair not in use keeps what an
        // earlier case left there.
        const bool fibre = c.media == dulme_media_fiber;
        regs_->Poke(fibre ? kPcs1gAnAdv : kAutoc, c.local);
        regs_->Poke(fibre ? kPcs1gAnLp : kAnlp1, c.partner);
        // Transmit only makes the two outcomes distinguishable. The successful rows resolve to
        // receive only, so transmit only can come only from the fall-back, and the none set next
        // shows that the mode was written at all.
        hw().fc.requested_mode = dulme_fc_tx_pause;
        hw().fc.current_mode = dulme_fc_none;
        hw().mac.ops.fc_autoneg(&hw());
        EXPECT_EQ(hw().fc.fc_was_autonegged, c.autonegotiated) << c.name;
        EXPECT_EQ(hw().fc.current_mode, c.mode) << c.name;
    }
    // Autonegotiation turned off: the requested mode at once.
    g_media = dulme_media_backplane;
    regs_->Poke(kLinks, 0xC0000000u);
    regs_->Poke(kLinks2, 0x40);
    regs_->Poke(kAutoc, 0x30000000);
    // The last case left the current mode at transmit only, so reading full afterwards proves that
    // this call set it.
    hw().fc.disable_fc_autoneg = 1;
    hw().fc.requested_mode = dulme_fc_full;
    hw().mac.ops.fc_autoneg(&hw());
    EXPECT_EQ(hw().fc.current_mode, (u32)dulme_fc_full);
}

TEST_F(DulmeFlowControlTest, AdvertisementPerMediumAndMode)
{
    struct Case {
        const char *name;
        u32 media, mode;
        bool strict;
        s32 status;
        // Each register starts with bits that must survive. The PCS word 0xA5 without its pause
        // bits 0x180 is 0x25; transmit only adds 0x100 to give 0x125, full or receive only adds
        // 0x180 to give 0x1A5. In autoc the pause bits are 0x30000000, and 0x1000 restarts
        // autonegotiation, on backplane only.
        u32 pcs, autoc; // afterwards
        // Strict IEEE clears 0x40000 here. The two refused rows expect all three registers as
        // seeded, so the settings are checked before anything is written.
        u32 lctl;
    } cases[] = {
        {"fibre none", dulme_media_fiber, dulme_fc_none, false, DULME_OK, 0x25, 0x30000000, 0x40000},
        {"fibre transmit only", dulme_media_fiber, dulme_fc_tx_pause, false, DULME_OK, 0x125, 0x30000000, 0x40000},
        {"fibre default is full, strict IEEE", dulme_media_fiber, dulme_fc_default, true, DULME_OK, 0x1A5,
         0x30000000, 0},
        {"backplane transmit only, AN restarted", dulme_media_backplane, dulme_fc_tx_pause, false, DULME_OK, 0x125,
         0x20001000, 0x40000},
        {"backplane receive only", dulme_media_backplane, dulme_fc_rx_pause, false, DULME_OK, 0x1A5, 0x30001000,
         0x40000},
        {"strict IEEE refuses receive only", dulme_media_fiber, dulme_fc_rx_pause, true, DULME_ERR_BAD_FC_SETTINGS,
         0xA5, 0x30000000, 0x40000},
        {"mode out of range", dulme_media_backplane, 9, false, DULME_ERR_BAD_CONFIG, 0xA5, 0x30000000, 0x40000},
    };
    for (const Case &c : cases) {
        g_media = c.media;
        regs_->Poke(kPcs1gAnAdv, 0xA5);
        regs_->Poke(kAutoc, 0x30000000);
        regs_->Poke(kPcs1gLctl, 0x40000);
        hw().fc.requested_mode = c.mode;
        hw().fc.strict_ieee = c.strict;
        EXPECT_EQ(dulme_setup_fc(&hw()), c.status) << c.name;
        EXPECT_EQ(regs_->Peek(kPcs1gAnAdv), c.pcs) << c.name;
        EXPECT_EQ(regs_->Peek(kAutoc), c.autoc) << c.name;
        EXPECT_EQ(regs_->Peek(kPcs1gLctl), c.lctl) << c.name;
    }
    // A refused mode stays as requested; it is not replaced by a default.
    EXPECT_EQ(hw().fc.requested_mode, 9u);
    // A PCS register that could not be read is not written from nothing; the
    // set-up's answer stays as given.
    g_media = dulme_media_fiber;
    for (u32 unread : {kPcs1gAnAdv, kPcs1gLctl}) {
        SCOPED_TRACE(unread);
        regs_->Poke(kPcs1gAnAdv, 0xA5);
        regs_->Poke(kPcs1gLctl, 0x40000);
        const u32 held = regs_->Peek(unread);
        // Full with strict IEEE would change both registers if they could be read: 0xA5 to 0x1A5
        // and 0x40000 to 0. An unchanged value therefore means that the write was skipped.
        hw().fc.requested_mode = dulme_fc_full;
        hw().fc.strict_ieee = true;
        // The range ends at the last byte of the one 32-bit register, so its neighbours can still
        // be read.
        Model(0).injected_faults().FailRegisters(0, unread, unread + 3, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_setup_fc(&hw()), DULME_OK);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(regs_->Peek(unread), held);
    }
}

TEST_F(DulmeFlowControlTest, EnableProgramsPauseRegistersAndWaterMarks)
{
    struct Case {
        const char *name;
        u32 mode;
        // Bits expected besides the ones that must survive. In mflcn 0x2 is set in every mode and
        // 0x8 is receive pause; in fccfg 0x8 is transmit pause.
        u32 mflcn, fccfg;
        bool thresholds; // transmit: the water marks of traffic class 0 are programmed
    } cases[] = {
        {"none", dulme_fc_none, 0x2, 0, false},
        {"receive only", dulme_fc_rx_pause, 0xA, 0, false},
        {"transmit only", dulme_fc_tx_pause, 0x2, 0x8, true},
        {"full", dulme_fc_full, 0xA, 0x8, true},
    };
    hw().fc.disable_fc_autoneg = 1; // the requested mode is the current one
    for (const Case &c : cases) {
        // Each class gets a different buffer size, so a threshold computed from another class's
        // buffer would show.
        for (u32 i = 0; i < 8; i++)
            regs_->Poke(kRxPbSize + 4 * i, 0x80000 + 0x1000 * i);
        // Stale bits are mixed with one that must be kept: of 0xFF5 only 0x1 survives, and below,
        // of 0x118 only 0x100. Full mode thus ends at 0xB and 0x108.
        regs_->Poke(kMflcn, 0xFF4 | 0x1);
        regs_->Poke(kFccfg, 0x18 | 0x100);
        hw().fc.requested_mode = c.mode;
        hw().fc.pause_time = 0x0680;
        hw().fc.high_water[0] = 0x100;
        hw().fc.low_water[0] = 0x80;
        EXPECT_EQ(dulme_fc_enable(&hw()), DULME_OK) << c.name;
        EXPECT_EQ(regs_->Peek(kMflcn), 0x1 | c.mflcn) << c.name;
        EXPECT_EQ(regs_->Peek(kFccfg), 0x100 | c.fccfg) << c.name;
        // Water marks are in KB: 0x80 shifted left by 10 is 0x20000, and the enable bit 0x80000000
        // makes it 0x80020000. The high mark 0x100 becomes 0x80040000 in the same way. Without
        // transmit pause the low threshold is 0 and the high one is the buffer size less 24 KB,
        // 0x7A000 for class 0.
        EXPECT_EQ(regs_->Peek(kFcrtl), c.thresholds ? 0x80020000u : 0u) << c.name;
        EXPECT_EQ(regs_->Peek(kFcrth), c.thresholds ? 0x80040000u : 0x80000u - 0x6000) << c.name;
        // A class with high water 0: buffer size less 24 KB, also in full mode.
        EXPECT_EQ(regs_->Peek(kFcrtl + 4 * 5), 0u) << c.name;
        EXPECT_EQ(regs_->Peek(kFcrth + 4 * 5), 0x85000u - 0x6000) << c.name;
        // Each of the four registers holds the pause time for two classes, one per 16-bit half.
        // The refresh value checked next is half the pause time: 0x680 / 2 = 0x340.
        for (u32 i = 0; i < 4; i++)
            EXPECT_EQ(regs_->Peek(kFcttv + 4 * i), 0x06800680u) << c.name;
        EXPECT_EQ(regs_->Peek(kFcrtv), 0x0340u) << c.name;
    }

    // Bad settings: -13 or -4 before any write.
    struct Bad {
        const char *name;
        u32 mode;
        u16 pause;
        u32 high, low;
        s32 status;
    } bad[] = {
        {"pause time 0", dulme_fc_full, 0, 0x100, 0x80, DULME_ERR_BAD_FC_SETTINGS},
        {"low water 0", dulme_fc_full, 0x680, 0x100, 0, DULME_ERR_BAD_FC_SETTINGS},
        {"low water not below high", dulme_fc_tx_pause, 0x680, 0x100, 0x100, DULME_ERR_BAD_FC_SETTINGS},
        {"mode out of range", 7, 0x680, 0x100, 0x80, DULME_ERR_BAD_CONFIG},
    };
    for (const Bad &b : bad) {
        regs_->Poke(kFcttv, 0x1234);
        // 0x5 lacks the 0x2 that a successful call sets in every mode, so any programming of this
        // register would show.
        regs_->Poke(kMflcn, 0x5);
        hw().fc.requested_mode = b.mode;
        hw().fc.current_mode = b.mode;
        hw().fc.pause_time = b.pause;
        hw().fc.high_water[0] = b.high;
        hw().fc.low_water[0] = b.low;
        EXPECT_EQ(dulme_fc_enable(&hw()), b.status) << b.name;
        EXPECT_EQ(regs_->Peek(kFcttv), 0x1234u) << b.name;
        EXPECT_EQ(regs_->Peek(kMflcn), 0x5u) << b.name;
    }

    // A register read for the pause bits or a threshold that could not be
    // read writes nothing over what it decides.
    struct Unread {
        // The register whose read fails and the one that must stay untouched. They differ in the
        // last row: class 5 has high water 0, so its high threshold is computed from its buffer
        // size.
        u32 reg, watched;
    } unread[] = {{kMflcn, kMflcn}, {kFccfg, kFccfg}, {kRxPbSize + 4 * 5, kFcrth + 4 * 5}};
    for (const Unread &u : unread) {
        // The bad settings above are still in the shared state, so every field is made valid
        // again; otherwise the call would be refused before it reached the failing read.
        hw().fc.requested_mode = dulme_fc_full;
        hw().fc.current_mode = dulme_fc_full;
        hw().fc.pause_time = 0x680;
        hw().fc.high_water[0] = 0x100;
        hw().fc.low_water[0] = 0x80;
        // A normal full-mode run would change this value in all three watched registers, so
        // finding it intact means no write took place.
        regs_->Poke(u.watched, 0x1235);
        Model(0).injected_faults().FailRegisters(0, u.reg, u.reg + 3, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_fc_enable(&hw()), DULME_OK) << std::hex << u.reg;
        Model(0).injected_faults().Clear();
        EXPECT_EQ(regs_->Peek(u.watched), 0x1235u) << std::hex << u.reg;
    }
}

// The copper pause bits are set in the PHY's advertisement as read (WQ70's
// integrated copper PHY): one that could not be read is not written from
// nothing, which would withdraw the speeds it advertises; the set-up's answer
// stays as given.
TEST_F(DulmeHostTest, CopperPauseAdvertisementIsWrittenOnlyOverOneRead)
{
    constexpr u8 kWq70 = 1;
    constexpr u32 kMsrwd = 0x4260, kAdvertisement = 0x10, kAnDevice = 7;
    // The PHY identity is set before Open, so the port already finds this PHY while it is being
    // opened.
    Model(kWq70).phy().SetIdentity(zkt::sim::DulmePhy::Identity::Aq);
    ASSERT_EQ(Open(kWq70), ZEL_SUCCESS);
    ASSERT_EQ(dulme_get_media_type(&hw()), (u32)dulme_media_copper);
    ASSERT_EQ(dulme_identify_phy(&hw()), DULME_OK);
    zkt::sim::DulmePhy &phy = Model(kWq70).phy();
    struct Case {
        const char *name;
        u32 mode;
        bool unread;
        // The seed 0x05E1 is 0x01E1 plus the symmetric pause bit 0x400; the asymmetric bit is
        // 0x800. Full gives 0x0DE1, and transmit only must clear one bit and set the other, giving
        // 0x09E1. The low bits 0x01E1 stay in every row.
        u16 after;
    } cases[] = {
        {"full", dulme_fc_full, false, 0x0DE1},
        {"transmit only", dulme_fc_tx_pause, false, 0x09E1},
        {"none", dulme_fc_none, false, 0x01E1},
        {"full, advertisement unread", dulme_fc_full, true, 0x05E1},
    };
    for (const Case &c : cases) {
        phy.Poke(kAnDevice, kAdvertisement, 0x05E1);
        hw().fc.requested_mode = c.mode;
        hw().fc.strict_ieee = false;
        // PHY data reaches the code through this MAC register, so failing its reads makes the
        // advertisement unreadable while the PHY model still holds its value.
        if (c.unread)
            Model(kWq70).injected_faults().FailRegisters(0, kMsrwd, kMsrwd + 3, zkt::sim::Faults::Access::Read,
                                                         zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_setup_fc_generic(&hw()), DULME_OK) << c.name;
        Model(kWq70).injected_faults().Clear();
        EXPECT_EQ(phy.Peek(kAnDevice, kAdvertisement), c.after) << c.name;
    }
}

} // namespace dulme_flow
} // namespace zkt::test
