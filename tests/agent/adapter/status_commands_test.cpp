// STATUS and STATUSBASET: the MAC status component's answer on a gigabit
// port, the long report's PHY variant over the simulated PHY and its SerDes
// variant over a SerDes object whose fields a table sets, word matching,
// and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "gigabit_port_support.h"
#include "serdes_test_objects.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"

namespace {

using zkt::test::GigabitPortTest;
using zkt::test::RecordingHss;

class StatusCommandTest : public GigabitPortTest {
protected:
    // The long report's SerDes variant: MAC type 0x30002 without a PHY ID,
    // over the test SerDes object.
    void UseSerdesReport()
    {
        adapter_->macType = 0x30002;
        adapter_->phyId = 0;
        adapter_->currentHss = &hss_;
    }
    void TearDown() override
    {
        if (adapter_)
            adapter_->currentHss = nullptr;
        GigabitPortTest::TearDown();
    }
    RecordingHss hss_;
};

// Link-state reads counted on their way to the access layer's own slot.
ZEL_SLOT_FUNCTION g_linkStateSlot = nullptr;
int g_linkStateReads = 0;
STATUS_CODE CountLinkStateRead(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    g_linkStateReads++;
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, LINK_STATE *)>(g_linkStateSlot)(handle, state);
}
STATUS_CODE FailLinkStateRead(ADAPTER_HANDLE, LINK_STATE *)
{
    return ZEL_HARDWARE_FAILURE;
}

// Other MAC types: the MAC status component of the adapter's MAC.
TEST_F(StatusCommandTest, MacStatusReportsLinkSpeedModeAndType)
{
    AddPort();
    const std::string mode = ZelGetLinkModeString(static_cast<u32>(ZelGetLinkMode(adapter_->Handle())));
    ASSERT_FALSE(mode.empty());
    const std::string all = "LINK:UP\r\nSPEED:1000\r\nMODE:" + mode + "\r\nTYPE:1000 Mbps FULL Duplex\r\n";
    g_linkStateSlot = TableOf(adapter_).Slot[ZEL_SLOT_GetLinkState];
    SetSlot(adapter_, ZEL_SLOT_GetLinkState, CountLinkStateRead);
    struct Case {
        const char *words;
        const char *expected;  // null: every report
        int reads;             // link-state reads
    };
    const Case cases[] = {
        {"STATUS", nullptr, 3},
        {"STATUSBASET", nullptr, 3},
        {"STATUS SPEED LINK", "SPEED:1000\r\nLINK:UP\r\n", 2},
        {"STATUS TYPE", "TYPE:1000 Mbps FULL Duplex\r\n", 1},
        // Unknown and wrongly cased words add nothing: the empty object's text.
        {"STATUS FOO link", "\r\n", 0},
    };
    for (const Case &c : cases) {
        adapter_->linkSpeedCode = 0;
        g_linkStateReads = 0;
        EXPECT_EQ(Run(c.words), c.expected ? std::string(c.expected) : all) << c.words;
        EXPECT_EQ(g_linkStateReads, c.reads) << c.words;
        // The speed and type reports leave the code they read in the adapter.
        EXPECT_EQ(adapter_->linkSpeedCode, c.reads > 1 || std::string(c.words) == "STATUS TYPE" ? 0x20u : 0u)
            << c.words;
    }

    // A failed link-state read is a link down without speed.
    SetSlot(adapter_, ZEL_SLOT_GetLinkState, FailLinkStateRead);
    EXPECT_EQ(Run("STATUS LINK TYPE SPEED"), "LINK:DOWN\r\nTYPE:NA\r\nSPEED:NA\r\n");
    EXPECT_EQ(adapter_->linkSpeedCode, 0u);
    SetSlot(adapter_, ZEL_SLOT_GetLinkState, g_linkStateSlot);

    // Once asked for, JSON output sticks; "LINK JSON" reports the link only.
    EXPECT_EQ(Run("STATUS LINK JSON"), "{\r\n    \"LINK\":\"UP\"\r\n}\r\n");
    EXPECT_EQ(Run("STATUS SPEED"), "{\r\n    \"SPEED\":\"1000\"\r\n}\r\n");
    EXPECT_EQ(Run("STATUS FOO"), "{\r\n}\r\n");
}

// The simulated PHY powered down: the link goes, and with it the speed.
TEST_F(StatusCommandTest, MacStatusOfALinkDown)
{
    AddPort();
    ASSERT_EQ(adapter_->WritePhy(0, 0, 0x0800), 0u);
    Run("SLEEP 100");
    const std::string report = Run("STATUS");
    EXPECT_EQ(report.find("LINK:DOWN\r\nSPEED:NA\r\nMODE:"), 0u) << report;
    EXPECT_NE(report.find("\r\nTYPE:NA\r\n"), std::string::npos) << report;
}

// A MAC of another kind has no status component: STATUS answers nothing.
TEST_F(StatusCommandTest, MacWithoutStatusComponentReportsNothing)
{
    AddPort();
    MacBuilder builder;
    adapter_->macList.insert(adapter_->macList.begin(), builder.createMac(adapter_, MAC_TYPE(7), "OTHER"));
    adapter_->addMac(adapter_->macList.front());  // owned by the adapter from here on
    EXPECT_EQ(Run("STATUS LINK"), "");
}

TEST_F(StatusCommandTest, RefusalsAndUnknownWords)
{
    AddPort();
    // Seventeen display words are refused, sixteen are not.
    std::string words;
    for (int i = 0; i < 16; i++)
        words += " LINK";
    EXPECT_EQ(Run("STATUS" + words).find("LINK:UP"), 0u);
    const std::string refused = Run("STATUS" + words + " LINK");
    EXPECT_EQ(refused.find("Error: "), 0u) << refused;
    EXPECT_EQ(refused.find("LINK:"), std::string::npos) << refused;
    // A selector naming no listed device, and one naming a slot not open.
    EXPECT_EQ(Run("STATUS:1 LINK"), "LINK:UP\r\n");
    EXPECT_EQ(Run("STATUS:7 LINK"), "Error: No Adapter Initialized. Please use the ADD command!\r\n");
    // The long report ignores words it does not know.
    adapter_->macType = 0x30002;
    EXPECT_EQ(Run("STATUS NOSUCHWORD %S%N"), "");
}

// MAC type 0x30002 with a PHY ID: the PHY report over the simulated PHY,
// "NA" for what the common adapter leaves unimplemented.
TEST_F(StatusCommandTest, PhyReportOverTheSimulatedPhy)
{
    AddPort({"remote-fault on"});
    adapter_->macType = 0x30002;
    ASSERT_NE(adapter_->phyId, 0u);
    const std::string report = Run("STATUS");
    const std::string expected = "LINK:UP\r\n"
                                 "ANE:ON\r\n"
                                 "SPEED:1000\r\n"
                                 "MODE:FULL\r\n"
                                 "MS:MASTER\r\n"
                                 "MSFAULT:FALSE\r\n"
                                 "MDI:NA\r\n"
                                 "REMOTEFAULT:TRUE\r\n"
                                 "LOCALRECEIVER:GOOD\r\n"
                                 "REMOTERECEIVER:GOOD\r\n"
                                 "POLARITY:NA\r\n"
                                 "SMARTSPEED:NA\r\n"
                                 "MSE:NA\r\n"
                                 "SPD:NA\r\n"
                                 "FORCELINK:NA\r\n"
                                 "SCRAMBLER:NA\r\n"
                                 "EEE:NA\r\n"
                                 "10BASETE:NA\r\n"
                                 "THMJT:NA\r\n";
    EXPECT_EQ(report, expected);
    EXPECT_EQ(Run("STATUSBASET"), report);
    EXPECT_EQ(Global("LINK"), "UP\r\n");
    // The selector :0 names the active adapter, as for every command.
    EXPECT_EQ(Run("STATUS:0"), report);
    EXPECT_EQ(Run("STATUS:1"), report);
}

TEST_F(StatusCommandTest, PhyReportFollowsRegisterTen)
{
    AddPort({"ms-fault on"});
    adapter_->macType = 0x30002;
    ASSERT_EQ(adapter_->setMasterSlave(_IEEE_MASTER_SLAVE{2}), 0u);
    // MSE and MSFAULT also begin with MS.
    EXPECT_EQ(Run("STATUS MSFAULT REMOTEFAULT"), "MS:SLAVE\r\nMSFAULT:TRUE\r\nREMOTEFAULT:FALSE\r\n");
    // MODE shows the code the last read stored, without reading.
    adapter_->ieeeSettings.SpeedDuplex = 0x0010;
    EXPECT_EQ(Run("STATUS MODE"), "MODE:HALF\r\n");
}

// The fields of the SerDes object, as two tables set them (numbers and flags).
struct SerdesFields {
    u32 HSS_Base::*field;
    u32 value;
};
struct SerdesFlags {
    bool HSS_Base::*field;
    bool value;
};

TEST_F(StatusCommandTest, SerdesReportFromTheSerdesObject)
{
    AddPort();
    UseSerdesReport();
    const SerdesFields fields[] = {
        {&HSS_Base::linkMode, 17}, {&HSS_Base::linkModeSelect, 3}, {&HSS_Base::tenGigPmd, 11}, {&HSS_Base::oneGigPmd, 3},
    };
    const SerdesFlags flags[] = {
        {&HSS_Base::anEnabled, true},        {&HSS_Base::dutKr, true},          {&HSS_Base::dutKx4, true},
        {&HSS_Base::partnerKx, true},        {&HSS_Base::oneGigAnEnabled, false}, {&HSS_Base::partnerAnEnabled, true},
        {&HSS_Base::pdd, false},             {&HSS_Base::fecRequested, true},   {&HSS_Base::fecAbility, true},
        {&HSS_Base::fecActive, false},       {&HSS_Base::serialSignal10G, true}, {&HSS_Base::serialSignal1G, false},
    };
    for (const SerdesFields &f : fields)
        hss_.*f.field = f.value;
    for (const SerdesFlags &f : flags)
        hss_.*f.field = f.value;
    hss_.parallelSignal10G[2] = true;
    const std::string report = Run("STATUS");
    const std::string expected = "TYPE:DISCRETE\r\n"
                                 "LINK:UP\r\n"
                                 "ANE:ON\r\n"
                                 "REMOTEFAULT:FALSE\r\n"
                                 "SPEED:1000\r\n"
                                 "LINK MODE:KR\r\n"
                                 "LMS:10G Serial Link(KR/XFI/SFI - No BP ANEG)\r\n"
                                 "10GB PMD:KR PMA/PMD\r\n"
                                 "1GB PMD:KX PMA/PMD\r\n"
                                 "KR_SUPPORT:TRUE\r\n"
                                 "1G_ANE:FALSE\r\n"
                                 "LP_ANE:TRUE\r\n"
                                 "HSSABILITY:10GBS_KR_FD(10GS) 10GBS_KX4_FD(10GP) \r\n"
                                 "HSSLP_ABILITY:1GBS_KX_FD(1GS) \r\n"
                                 "PDD:OFF\r\n"
                                 "FEC REQUEST:FALSE\r\n"
                                 "FEC ABILITY:TRUE\r\n"
                                 "FEC STATUS:FALSE\r\n"
                                 "10G_S Sig Detect:TRUE\r\n"
                                 "10G_P Sig Detect Lane 0:OFF\r\n"
                                 "10G_P Sig Detect Lane 1:OFF\r\n"
                                 "10G_P Sig Detect Lane 2:ON\r\n"
                                 "10G_P Sig Detect Lane 3:OFF\r\n"
                                 "1G_S Sig Detect:FALSE\r\n";
    EXPECT_EQ(report, expected);
    EXPECT_EQ(Run("STATUSBASET"), report);
    // The all-items pass calls no word-only measurement.
    for (const std::string &call : hss_.calls)
        EXPECT_EQ(call.find("TXFFE"), std::string::npos) << call;
}

TEST_F(StatusCommandTest, SerdesWordsSelectTheirItems)
{
    AddPort();
    UseSerdesReport();
    struct Case {
        const char *words;
        const char *expected;
    };
    const Case cases[] = {
        // Lines follow the words; a repeated word repeats its lines.
        {"SPEED LINK", "SPEED:1000\r\nLINK:UP\r\n"},
        {"LINK LINK", "LINK:UP\r\nLINK:UP\r\n"},
        {"LINKX", "LINK:UP\r\n"},
        {"TXFFE:ALL", "TXFFE:1,2,3\r\nTXFFE_ALL:1,2,3\r\n"},
        {"1GANE", "1G_ANE:FALSE\r\nLP_ANE:FALSE\r\n"},
        // Whole-word keywords.
        {"1GSDETECTX PPMX", ""},
        {"1gsdetect", "1G_S Sig Detect:FALSE\r\n"},
        // With no ability flag the line is the key, the colon and the end.
        {"HSSABILITY", "HSSABILITY:\r\n"},
        // An unknown link mode, and no speed code.
        {"{LINK MODE}", "LINK:UP\r\nLINK MODE:Undefined\r\n"},
    };
    hss_.linkMode = 99;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(Run(std::string("STATUS ") + c.words), c.expected);
    }
    // A speed/duplex code of 0 (no link) gives NA.
    ASSERT_EQ(adapter_->WritePhy(0, 0, 0x0800), 0u);  // power down: the link goes
    EXPECT_EQ(Run("STATUS SPEED"), "SPEED:NA\r\n");
}

TEST_F(StatusCommandTest, XtxPrintsWhatCameBeforeInDecimalThenItsOwnInHex)
{
    AddPort();
    UseSerdesReport();
    hss_.linkModeSelect = 9;
    EXPECT_EQ(Run("STATUS LMS XTX SNR"), "LMS:UNKNOWN\r\nXTX:0X1f\r\nSNR:27\r\n");
}

TEST_F(StatusCommandTest, SerdesReportWithoutSerdesObjectAddsOnlyAdapterItems)
{
    AddPort();
    UseSerdesReport();
    adapter_->currentHss = nullptr;
    EXPECT_EQ(Run("STATUS TYPE ANE SPEED TXFFE"), "TYPE:DISCRETE\r\nSPEED:1000\r\n");
}

} // namespace

namespace {

// A family adapter whose PHY controls answer from fields a test sets: the
// PHY report's value texts for the operations the common adapter leaves
// unimplemented.
class PhyControlsAdapter : public CZKTAdapter {
public:
    PhyControlsAdapter()
    {
        slotNumber = 1;
        macType = 0x30002;
        phyId = 0x01410CC0;
    }
    u32 getLinkStatus() override { return 0; }
    u32 getANE() override { return 0; }
    u32 getSpeedDuplex() override { return 0; }
    u32 getMasterSlave() override { return 0; }
    u32 getMSFault() override { return 0; }
    u32 getMDI() override { return 0; }
    u32 getRemoteFault(CFunctionInfo *) override { return ZEL_NOT_IMPLEMENTED; }
    u32 getLocalReceiver() override { return 0; }
    u32 getRemoteReceiver() override { return 0; }
    u32 getPolarity() override { return 0; }
    u32 getSmartSpeed() override { return 0; }
    u32 getMSE(CFunctionInfo *) override { return 0; }
    u32 getSPD() override { return 0; }
    u32 getForceLink() override { return 0; }
    u32 getScrambler() override { return 0; }
    u32 getEee() override { return 0; }
    u32 get10BaseTE() override { return 0; }
    u32 getThermalData() override { return 0; }
};

class PhyReportValuesTest : public zkt::test::AgentAdapterTest {
protected:
    void SetUp() override
    {
        StartAgent(zkt::test::GigabitPortHost());
        adapter_ = new PhyControlsAdapter();
        adapterList->AddAdapter(adapter_);  // the list owns it
    }
    PhyControlsAdapter *adapter_ = nullptr;
};

TEST_F(PhyReportValuesTest, ValueTextsOfEachItem)
{
    struct Case {
        const char *words;
        void (*set)(PhyControlsAdapter &);
        const char *expected;
    };
    const Case cases[] = {
        {"MS MDI SMARTSPEED FORCELINK SCRAMBLER",
         [](PhyControlsAdapter &a) {
             a.ieeeSettings.MasterSlave = 4;
             a.ieeeSettings.MdiType = 1;
             a.ieeeSettings.SmartSpeed = 1;
             a.ieeeSettings.ForceLink = 1;
             a.ieeeSettings.DisableScrambler = 2;
         },
         "MS:SINGLE\r\nMDI:MDIX\r\nSMARTSPEED:OFF\r\nFORCELINK:ON\r\nSCRAMBLER:ON\r\n"},
        // Values outside the tables add no line.
        {"MS MDI SMARTSPEED FORCELINK SCRAMBLER",
         [](PhyControlsAdapter &a) {
             a.ieeeSettings.MasterSlave = 9;
             a.ieeeSettings.MdiType = 2;
             a.ieeeSettings.SmartSpeed = 0;
             a.ieeeSettings.ForceLink = 3;
             a.ieeeSettings.DisableScrambler = 0;
         },
         ""},
        {"ANE SPEED MODE",
         [](PhyControlsAdapter &a) {
             a.ieeeSettings.Ane = 7;
             a.ieeeSettings.SpeedDuplex = 0x0200;
         },
         "ANE:NA\r\nSPEED:40000\r\nMODE:FULL\r\n"},
        {"POLARITY",
         [](PhyControlsAdapter &a) {
             a.pairPolarity[1] = true;
             a.pairPolarity[3] = true;
         },
         "POLARITY_A:NORMAL\r\nPOLARITY_B:REVERSED\r\nPOLARITY_C:NORMAL\r\nPOLARITY_D:REVERSED\r\n"},
        {"REMOTEFAULT LOCALFAULT MSE SPD EEE 10BASETE",
         [](PhyControlsAdapter &a) {
             a.mseValue = 4000000000u;
             a.smartSpeedDownshift = true;
             a.eeeEnabled = false;
             a.tenBaseTe = true;
         },
         "REMOTEFAULT:NA\r\nMSE:4000000000\r\nSPD:ON\r\nEEE:OFF\r\n10BASETE:ON\r\n"},
        {"THMJT", [](PhyControlsAdapter &a) { a.thermalData = 45; }, "THMJT:+45 C\r\n"},
        {"THMJT", [](PhyControlsAdapter &a) { a.thermalData = 0; }, "THMJT:+0 C\r\n"},
        {"THMJT", [](PhyControlsAdapter &a) { a.thermalData = -1; }, "THMJT:-1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        c.set(*adapter_);
        EXPECT_EQ(Run(std::string("STATUS:1 ") + c.words), c.expected);
    }
}

} // namespace
