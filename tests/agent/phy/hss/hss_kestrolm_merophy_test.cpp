// The MeroPhy SerDes helper: SetHSS drives the first PHY's transmit mode
// before its pattern, each only with its bit, and answers 0; the direct
// operations pass the components' statuses on; no PHY, no component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter.h"
#include "hss_kestrolm_merophy.h"
#include "phy.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"

namespace {

std::vector<std::string> calls;

struct RecordingLink : TxLinkCtrl {
    using TxLinkCtrl::TxLinkCtrl;
    u32 setMode(_tdHSSMode mode) override
    {
        calls.push_back("setMode " + std::to_string(mode));
        return 7;
    }
};

struct RecordingPatterns : TxPatGen {
    using TxPatGen::TxPatGen;
    using TxPatGen::setTxPattern;
    u32 setTxPattern(_tdHSS_Patterns pattern) override
    {
        calls.push_back("setTxPattern " + std::to_string(pattern));
        return 9;
    }
};

TEST(HssKestrolmMeroPhyTest, ModeBeforePatternThroughTheFirstPhy)
{
    CAdapter adapter;
    adapter.phyPort = 1;
    HSS_KestrolmMeroPhy hss(&adapter);
    EXPECT_EQ(hss.port, 1u);
    HSS_SETTING setting;
    setting.hssMode = HSS_MODE_KR;
    setting.pattern = HSS_PATTERN_CJPAT;
    // No PHY yet: nothing to drive.
    EXPECT_EQ(hss.SetLinkMode(setting), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(hss.SetPattern(setting), ZEL_NOT_IMPLEMENTED);

    Phy *phy = new Phy("RAVESK73");
    adapter.addPhy(phy);
    phy->setTxLinkCtrl(phy->own(new RecordingLink(&adapter)));
    phy->setTxPatGen(phy->own(new RecordingPatterns(&adapter)));
    struct Case {
        u8 set;
        std::vector<std::string> expected;
    } const cases[] = {
        {HSS_SET_MODE | HSS_SET_PATTERN, {"setMode 11", "setTxPattern 2"}},
        {HSS_SET_PATTERN, {"setTxPattern 2"}},
        {HSS_SET_MODE | HSS_SET_C0, {"setMode 11"}},
        {HSS_SET_CM1, {}},
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(hss.SetHSS(setting, static_cast<HSS_SET_CHK>(c.set)), 0u);
        EXPECT_EQ(calls, c.expected) << int(c.set);
    }
    EXPECT_EQ(hss.SetLinkMode(setting), 7u);
    EXPECT_EQ(hss.SetPattern(setting), 9u);
}

} // namespace
