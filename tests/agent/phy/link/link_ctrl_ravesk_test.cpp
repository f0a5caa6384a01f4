// The Ravesk link controls on the simulated Ravesk space (port 1): single
// bits of the autonegotiation control register by read-modify-write, the
// forced-link image, the ability tables of each class, and failed reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link_ctrl_ravesk73.h"
#include "tx_eq_test_support.h"

namespace {

constexpr u32 kControl = 0x420C;

using PortOneAdapter = zkt::test::TxEqPortAdapter<1>;

class LinkCtrlRaveskTest : public ::testing::Test {
protected:
    u32 Reg(u32 reg) { return adapter_.ravesk.Peek(1, reg); }
    void Set(u32 value) { adapter_.ravesk.Poke(1, kControl, value); }
    PortOneAdapter adapter_;
    LinkCtrlRavesk73 r73_{&adapter_};
    LinkCtrlRavesk ravesk_{&adapter_};
    LinkCtrlRavesk73MLW mlw_{&adapter_};
};

TEST_F(LinkCtrlRaveskTest, SingleBitsOfTheControlRegister)
{
    struct Case {
        const char *what;
        u32 (*run)(LinkCtrl &);
        u32 before, after;
    } const cases[] = {
        {"restart (false restarts too)", [](LinkCtrl &c) { return c.SetANRestart(false); }, 0x20050000, 0xA0050000},
        {"restartAn", [](LinkCtrl &c) { return c.restartAn(); }, 0x20050000, 0xA0050000},
        {"force on", [](LinkCtrl &c) { return c.SetForceLinkUp(true); }, 0, 1u << 30},
        {"force off", [](LinkCtrl &c) { return c.SetForceLinkUp(false); }, 0xFFFFFFFF, ~(1u << 30)},
        {"FEC requested", [](LinkCtrl &c) { return c.SetFECRequested(true); }, 0, 1u << 14},
        {"FEC ability off", [](LinkCtrl &c) { return c.SetFECAbility(false); }, 0xFFFFFFFF, ~(1u << 15)},
        {"10G-KR-EEE", [](LinkCtrl &c) { return c.SetANCapabilities("10G-KR-EEE"); }, 0, 1u << 26},
        {"1G-KX-EEE", [](LinkCtrl &c) { return c.SetANCapabilities("1G-KX-EEE"); }, 1u << 16, 1u << 16 | 1u << 24},
        {"1G-KX reset", [](LinkCtrl &c) { return c.ResetANCapabilities("1G-KX"); }, 0x20050000, 0x20040000},
        {"already set", [](LinkCtrl &c) { return c.SetANCapabilities("10G-KR"); }, 0x20050000, 0x20050000},
    };
    for (LinkCtrl *ctrl : {static_cast<LinkCtrl *>(&r73_), static_cast<LinkCtrl *>(&mlw_)}) {
        for (const Case &c : cases) {
            Set(c.before);
            adapter_.ravesk.ClearLog();
            EXPECT_EQ(c.run(*ctrl), 0u) << c.what;
            EXPECT_EQ(Reg(kControl), c.after) << c.what;
            EXPECT_EQ(adapter_.ravesk.writes().size(), 1u) << c.what << ": one write, of the whole register";
        }
    }
}

TEST_F(LinkCtrlRaveskTest, AbilityNamesAndTheSgmiiAndClause37BitsByClass)
{
    struct Case {
        const char *name;
        u32 r73, ravesk;  // status of SetANCapabilities
    } const cases[] = {
        {"1G-KX", 0, 0}, {"10G-KR", 0, 0}, {"1G-KX-EEE", 0, 1}, {"10G-KR-EEE", 0, 1}, {"10g-kr", 1, 1}, {"", 1, 1},
    };
    for (const Case &c : cases) {
        for (auto [ctrl, expected] : {std::pair<LinkCtrl *, u32>{&r73_, c.r73}, {&ravesk_, c.ravesk}}) {
            Set(0);
            const u32 reads = adapter_.ravesk.reads();
            EXPECT_EQ(ctrl->SetANCapabilities(c.name), expected) << c.name;
            EXPECT_EQ(ctrl->ResetANCapabilities(c.name), expected) << c.name;
            EXPECT_EQ(adapter_.ravesk.reads(), reads + 2) << "the register is read before the name is looked up";
            if (expected) {
                EXPECT_EQ(Reg(kControl), 0u) << c.name;
            }
        }
    }
    Set(0);
    EXPECT_EQ(ravesk_.SetSGMIIAN(true), 0u);
    EXPECT_EQ(ravesk_.SetCL37AN(true), 0u);
    EXPECT_EQ(Reg(kControl), 3u << 12);
    const u32 reads = adapter_.ravesk.reads();
    for (LinkCtrl *ctrl : {static_cast<LinkCtrl *>(&r73_), static_cast<LinkCtrl *>(&mlw_)}) {
        EXPECT_EQ(ctrl->SetSGMIIAN(true), 0xC86A0003u);
        EXPECT_EQ(ctrl->SetCL37AN(false), 0xC86A0003u);
    }
    EXPECT_EQ(adapter_.ravesk.reads(), reads);
}

TEST_F(LinkCtrlRaveskTest, ForcedLinkImageThenTheFollowUpBit)
{
    Set(0xFFFFFFFF);
    adapter_.ravesk.Poke(1, 0x4224, 0x00000001);
    EXPECT_EQ(r73_.forceLinkUp(), 0u);
    EXPECT_EQ(Reg(kControl), 0x40048400u) << "AN enable and the EEE abilities are gone";
    EXPECT_EQ(Reg(0x4224), 0x00400001u);
    const auto &writes = adapter_.ravesk.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].offset, kControl);
    EXPECT_EQ(writes[1].msb, 22u);
    EXPECT_EQ(writes[1].lsb, 22u);
    // A failed write of either step is answered; the follow-up bit is still
    // written after a failed image, and the image's failure is the answer (a
    // link that was never forced must not read as forced).
    struct Case {
        u32 imageFailure, followUpFailure, expected;
    };
    const Case cases[] = {
        {0xC86A0005, 0, 0xC86A0005},
        {0, 0xC86A0006, 0xC86A0006},
        {0xC86A0005, 0xC86A0006, 0xC86A0005},
    };
    for (const Case &c : cases) {
        adapter_.ravesk.FailWrites(1, kControl, c.imageFailure);
        adapter_.ravesk.FailWrites(1, 0x4224, c.followUpFailure);
        adapter_.ravesk.Poke(1, 0x4224, 0x00000001);
        EXPECT_EQ(r73_.forceLinkUp(), c.expected) << std::hex << c.imageFailure << " " << c.followUpFailure;
        EXPECT_EQ(Reg(0x4224), c.followUpFailure ? 0x00000001u : 0x00400001u) << std::hex << c.imageFailure;
    }
}

TEST_F(LinkCtrlRaveskTest, FailedAccessesWriteNothingAndAnswerTheirStatus)
{
    // A restart after a failed read would put 0x80000000 over the register
    // (AN enable and abilities gone) and claim success: it writes nothing
    // and answers the read's status.
    Set(0x20050000);
    adapter_.ravesk.FailReads(1, kControl, 0xC86A0005);
    adapter_.ravesk.ClearLog();
    EXPECT_EQ(r73_.restartAn(), 0xC86A0005u);
    EXPECT_EQ(r73_.SetANRestart(true), 0xC86A0005u);
    EXPECT_EQ(r73_.SetANCapabilities("1G-KX"), 0xC86A0005u);
    EXPECT_EQ(ravesk_.SetCL37AN(true), 0xC86A0005u);
    EXPECT_TRUE(adapter_.ravesk.writes().empty());
    EXPECT_EQ(Reg(kControl), 0x20050000u);
    // A failed write of the restart is answered, not dropped.
    adapter_.ravesk.FailReads(1, kControl, 0);
    adapter_.ravesk.FailWrites(1, kControl, 0xC86A0006);
    EXPECT_EQ(r73_.restartAn(), 0xC86A0006u);
    EXPECT_EQ(r73_.SetFECAbility(true), 0xC86A0006u);
}

} // namespace
