// Adapter_Brenmoor's core: construction on a simulated function, the
// register routing, the TESK window (gated and plain, field writes), the
// analog and LCB windows with the routing flag restored, resets, power,
// versions and the lane print.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "brenmoor_family_support.h"
#include "function_info.h"
#include "phy.h"
#include "zel_firmware_calls.h"

namespace {

using zkt::sim::DescGet16;
using zkt::test::BrenmoorFamilyTest;

TEST_F(BrenmoorFamilyTest, AddBuildsTheFamilyAdapter)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(adapter_->GetClassName(), "Adapter_Brenmoor");
    EXPECT_TRUE(adapter_->adminQRegisterAccess);
    EXPECT_TRUE(adapter_->fwAtLeast6);
    EXPECT_DOUBLE_EQ(adapter_->fwVersion, 6.1);
    EXPECT_EQ(adapter_->phyPort, 1u);
    EXPECT_TRUE(adapter_->aqLinkFwManaged);
    EXPECT_EQ(adapter_->adminQ->portLinkManaged, 1);
    EXPECT_EQ(adapter_->adminQ->allPortsLinkManaged, 1);
    ASSERT_NE(adapter_->getCurrentPhy(), nullptr);
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "ONDEL_BNQ");
    EXPECT_EQ(adapter_->internalPhyType, 4u);
    EXPECT_NE(dynamic_cast<HSS_Brenmoor *>(adapter_->currentHss), nullptr);
    EXPECT_EQ(adapter_->currentHss, adapter_->internalHss);
    EXPECT_EQ(model().firmware().port.state.phy_debug, 0) << "link management on for the port";
    // The open had started the queue: the object reports it and goes on.
    EXPECT_NE(added_.find("AQ Already Initialized\r\n"), std::string::npos) << added_;
    EXPECT_EQ(added_.find("ERROR"), std::string::npos) << added_;
}

TEST_F(BrenmoorFamilyTest, FirmwareBelowSixAndTheQllnFlags)
{
    ASSERT_NO_FATAL_FAILURE(Open({"firmware-version 5.40"}, "UNLOAD"));
    EXPECT_FALSE(adapter_->fwAtLeast6);
    EXPECT_DOUBLE_EQ(adapter_->fwVersion, 5.4);
    // Flags 0xFF00FF00 take the external PHY to be QLLN whatever the probe
    // finds, and make it the current PHY.
    Adapter_Brenmoor forced(1, adapterList->GetDevice(1), Adapter_Brenmoor::kForceQlln);
    EXPECT_EQ(forced.externalPhyType, 10u);
    ASSERT_NE(forced.getCurrentPhy(), nullptr);
    EXPECT_EQ(forced.getCurrentPhy()->getTag(), "QLLN");
}

TEST(BrenmoorFirmwareText, MajorVersionSixOrMore)
{
    const std::pair<const char *, bool> cases[] = {
        {"FW:5.40 API:1.9 0x1F2A3", false}, {"FW:6.01 API:1.9", true}, {"", false},  {"FW6.01 API:1.9", false},
        {"FW:10.2", true},                  {"FW:.5", false},          {"FW:x6.1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Adapter_Brenmoor::FirmwareAtLeast6(c.first), c.second) << c.first;
}

TEST_F(BrenmoorFamilyTest, RoutingByAdminQueueFlagAndFirmware)
{
    // Before API 1.9 and firmware 6 the access layer's own PHY path is the
    // MDIO one, so the queue shows only the family's routed commands.
    ASSERT_NO_FATAL_FAILURE(Open({"api-version 1.8", "firmware-version 5.0"}));
    struct Case {
        bool adminQueue;
        bool atLeast6;
        bool macByQueue;
        bool phyByQueue;
    };
    for (const Case &c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, false, false},
                          Case{false, false, false, false}}) {
        adapter_->adminQRegisterAccess = c.adminQueue;
        adapter_->fwAtLeast6 = c.atLeast6;
        ClearSent();
        u32 value = 0;
        u16 half = 0;
        EXPECT_EQ(adapter_->WriteMac(0x1000, 0xA5A5), 0u);
        EXPECT_EQ(adapter_->ReadMac(0x1000, &value), 0u);
        EXPECT_EQ(value, 0xA5A5u);
        adapter_->ReadPhy(1, 2, &half);
        std::vector<u16> expected;
        if (c.macByQueue)
            expected = {0xFF04, 0xFF03};
        if (c.phyByQueue)
            expected.push_back(0x0629);
        // The direct PHY path may use the tools queue of its own; only
        // the routed commands are compared.
        std::vector<u16> routed = SentOpcodes();
        routed.erase(std::remove_if(routed.begin(), routed.end(),
                                    [](u16 op) { return op != 0xFF03 && op != 0xFF04 && op != 0x0629; }),
                     routed.end());
        EXPECT_EQ(routed, expected) << c.adminQueue << c.atLeast6;
    }
}

// Module I2C goes over the admin queue only on firmware 6 or later with the
// firmware managing the link; otherwise through the access layer.
TEST_F(BrenmoorFamilyTest, ModuleI2cRouting)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    u8 byte = 0;
    ClearSent();
    EXPECT_EQ(adapter_->ReadI2C(0, 0xA0, &byte), 0u);
    EXPECT_EQ(byte, 0x0D) << "the module's identifier";
    EXPECT_EQ(SentOpcodes(), (std::vector<u16>{0x0629}));
    EXPECT_EQ(sent()[0].written[16], 2) << "interface 2: the module";
    EXPECT_EQ(adapter_->WriteI2C(0x7F, 0xA0, 0x33), 0u);
    EXPECT_EQ(model().firmware().port.state.module_eeprom[0x7F], 0x33);
    for (const auto &c : {std::pair{false, true}, std::pair{true, false}}) {
        adapter_->fwAtLeast6 = c.first;
        adapter_->aqLinkFwManaged = c.second;
        // Through the access layer, which picks its own path: the same byte
        // comes back (the agent passes offset first, device second).
        byte = 0;
        EXPECT_EQ(adapter_->ReadI2C(0, 0xA0, &byte), 0u) << c.first << c.second;
        EXPECT_EQ(byte, 0x0D) << c.first << c.second;
    }
}

TEST_F(BrenmoorFamilyTest, FlowControlThatRefusesToClear)
{
    ASSERT_NO_FATAL_FAILURE(Open({"flow-control-refusals 1001"}));
    EXPECT_EQ(Count(added_, "ERROR: Could not set flow control off\r\n"), 1u) << added_;
    EXPECT_EQ(model().registers().Peek(0x1E4644), 1u);
}

TEST_F(BrenmoorFamilyTest, FlowControlClearedOnTheLastCycle)
{
    ASSERT_NO_FATAL_FAILURE(Open({"flow-control-refusals 1000"}));
    EXPECT_EQ(Count(added_, "Could not set flow control off"), 0u) << added_;
    EXPECT_EQ(model().registers().Peek(0x1E4644), 0u);
}

// A flow-control register that cannot be read is not known to be off: it is
// written 0 and read again like one that reads non-zero, and one that never
// reads back is reported.
TEST_F(BrenmoorFamilyTest, FlowControlThatCannotBeRead)
{
    ASSERT_NO_FATAL_FAILURE(StartHostOnly({"flow-control-refusals 3"})); // starts non-zero
    model().firmware().SetRegisterReadFault([](u32 reg) { return reg == 0x1E4644; });
    added_ = Run("ADD 2");
    model().firmware().SetRegisterReadFault(nullptr);
    EXPECT_EQ(Count(added_, "ERROR: Could not set flow control off\r\n"), 1u) << added_;
    EXPECT_EQ(model().registers().Peek(0x1E4644), 0u) << "written 0 past the refusals";
}

// A family adapter without a device whose MAC registers are a map with a
// log: the TESK window's address register reads back unless told not to.
class WindowLogAdapter : public Adapter_Brenmoor {
public:
    u32 ReadMac(u32 reg, u32 *value) override
    {
        *value = regs[reg];
        if (reg == 0xA4038 && !readsBack)
            *value ^= 1;
        if (reg == 0xA403C)
            *value = tesk[regs[0xA4038]];
        log.push_back("R " + Hex(reg));
        return 0;
    }
    u32 WriteMac(u32 reg, u32 value) override
    {
        if (reg == failsWrite) {
            log.push_back("W " + Hex(reg) + " failed");
            return 0xC86A2002u;
        }
        regs[reg] = value;
        if (reg == 0xA403C)
            tesk[regs[0xA4038]] = value;
        log.push_back("W " + Hex(reg) + " " + Hex(value));
        return 0;
    }
    static std::string Hex(u32 value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", value);
        return text;
    }
    std::map<u32, u32> regs, tesk;
    std::vector<std::string> log;
    bool readsBack = true;
    u32 failsWrite = 0; // writes of this register fail
};

TEST(BrenmoorTeskWindow, GatedOnOldFirmwareAtLowOffsets)
{
    const std::vector<std::string> gated = {"W A4038 1508", "W A403C 2",    "W A4038 9018", "W A403C 8000000",
                                            "W A4038 1C10", "R A403C",      "W A4038 9018", "W A403C 0",
                                            "W A4038 1508", "W A403C 4"};
    struct Case {
        u32 offset;
        double firmware;
        bool gated;
    };
    for (const Case &c : {Case{0x1C10, 3.5, true}, Case{0x1C10, 4.0, false}, Case{0x8C10, 3.5, false},
                          Case{0x1D90, 3.9, true}, Case{0x1E10, 3.5, false}}) {
        WindowLogAdapter adapter;
        adapter.fwVersion = c.firmware;
        adapter.tesk[c.offset] = 0x12345678;
        u32 value = 0;
        EXPECT_EQ(adapter.ReadTesk(0, c.offset, 15, 8, &value), 0u);
        EXPECT_EQ(value, 0x56u);
        if (c.gated) {
            std::vector<std::string> expected = gated;
            if (c.offset != 0x1C10) {
                expected[4] = "W A4038 " + WindowLogAdapter::Hex(c.offset);
            }
            EXPECT_EQ(adapter.log, expected) << std::hex << c.offset << " " << c.firmware;
        } else {
            const std::vector<std::string> expected = {"W A4038 " + WindowLogAdapter::Hex(c.offset), "R A403C",
                                                       "R A4038"};
            EXPECT_EQ(adapter.log, expected) << std::hex << c.offset << " " << c.firmware;
        }
    }
}

TEST(BrenmoorTeskWindow, FieldWritesAndAWindowThatNeverReadsBack)
{
    WindowLogAdapter adapter;
    adapter.fwVersion = 6.1;
    adapter.tesk[0x8C10] = 0xFFFF0000u;
    EXPECT_EQ(adapter.WriteTesk(0, 0x8C10, 31, 0, 0x00002A15), 0u);
    EXPECT_EQ(adapter.tesk[0x8C10], 0x00002A15u);
    EXPECT_EQ(adapter.log, (std::vector<std::string>{"W A4038 8C10", "W A403C 2A15"})) << "width 32: nothing read";
    adapter.log.clear();
    adapter.tesk[0x8C10] = 0xFFFF00F0u;
    EXPECT_EQ(adapter.WriteTesk(0, 0x8C10, 7, 4, 0x3), 0u);
    EXPECT_EQ(adapter.tesk[0x8C10], 0xFFFF0030u) << "bits 7-4 only";
    EXPECT_EQ(adapter.log.front(), "W A4038 8C10");
    EXPECT_EQ(adapter.log[1], "R A403C");

    // Ten attempts, one message, a failure although every access worked.
    adapter.readsBack = false;
    adapter.log.clear();
    OutputCapture capture;
    u32 value = 0;
    EXPECT_NE(adapter.ReadTesk(0, 0x8C10, 31, 0, &value), 0u);
    EXPECT_EQ(value, 0xFFFF0030u) << "the last field read";
    EXPECT_EQ(adapter.log.size(), 30u);
    EXPECT_EQ(capture.Text(), "ERROR! Bad Tesk Read\r\n");
}

// A window whose address write failed still points at the register of the
// access before: the data is not written there, and the failure is the
// answer.
TEST(BrenmoorTeskWindow, NoDataWrittenAfterAFailedAddressWrite)
{
    struct Case {
        const char *what;
        u32 addressRegister;
        u32 (*write)(Adapter_Brenmoor &adapter, u32 address, u32 value);
    } const cases[] = {
        {"analog", 0xBA000, [](Adapter_Brenmoor &a, u32 address, u32 value) { return a.WriteAnalogPCIe(address, value); }},
        {"TESK", 0xA4038, [](Adapter_Brenmoor &a, u32 address, u32 value) { return a.WriteTesk(0, address, 31, 0, value); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WindowLogAdapter adapter;
        adapter.fwVersion = 6.1;
        ASSERT_EQ(c.write(adapter, 0x8114, 5), 0u);
        adapter.failsWrite = c.addressRegister;
        adapter.log.clear();
        EXPECT_NE(c.write(adapter, 0x9114, 7), 0u);
        EXPECT_EQ(adapter.log, (std::vector<std::string>{"W " + WindowLogAdapter::Hex(c.addressRegister) + " failed"}));
        EXPECT_EQ(adapter.regs[c.addressRegister], 0x8114u);
        EXPECT_EQ(adapter.regs[c.addressRegister + 4], 5u) << "the register of the access before keeps its value";
    }
}

// The gated read of old firmware runs its whole sequence so that the gate is
// closed again, but a step whose address write failed puts no data into the
// register the window was left at and reads none from it.
TEST(BrenmoorTeskWindow, GatedStepsAfterAFailedAddressWriteTouchNoData)
{
    WindowLogAdapter adapter;
    adapter.fwVersion = 3.5;
    adapter.tesk[0x1C10] = 0x12345678;
    adapter.failsWrite = 0xA4038;
    u32 value = 0xEE;
    EXPECT_NE(adapter.ReadTesk(0, 0x1C10, 31, 0, &value), 0u);
    EXPECT_EQ(value, 0xEEu);
    EXPECT_EQ(adapter.log, std::vector<std::string>(5, "W A4038 failed"));
}

// A data read of the TESK window that the driver fails is no value of the
// register: the read tries again, answers the failure when no attempt reads
// it, and a field write leaves the register alone rather than writing bits
// it never read back over it (the transmit report once showed the taps of a
// divisor read as 0 as its final taps, with no error).
TEST_F(BrenmoorFamilyTest, ATeskDataReadThatFailsIsNoValue)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    adapter_->adminQRegisterAccess = false; // the window's registers over BAR 0
    auto &windows = model().windows();
    auto &faults = model().injected_faults();
    const auto failDataReads = [&](u32 count) {
        faults.FailRegisters(0, 0xA403C, 0xA403F, zkt::sim::Faults::Access::Read, count);
    };
    struct Case {
        const char *what;
        double firmware; // below 4.0 a low offset takes the gated sequence
        u32 offset;
        u32 failures;
        bool answered; // a failure comes back, else the value on a later attempt
    };
    for (const Case &c : {Case{"one failed attempt", 6.1, 0x8C10, 1, false},
                          Case{"every attempt", 6.1, 0x8C10, 10, true},
                          Case{"gated", 3.5, 0x1C10, 1, true}}) {
        adapter_->fwVersion = c.firmware;
        windows.serdes().Poke(0, c.offset, 0x12345678u);
        faults.Clear();
        failDataReads(c.failures);
        u32 value = 0xDEADu;
        const u32 status = adapter_->ReadTesk(0, c.offset, 31, 0, &value);
        if (c.answered) {
            EXPECT_NE(status, 0u) << c.what;
        } else {
            EXPECT_EQ(status, 0u) << c.what;
            EXPECT_EQ(value, 0x12345678u) << c.what;
        }
    }
    adapter_->fwVersion = 6.1;
    windows.serdes().Poke(0, 0x8C10, 0xFFFF00F0u);
    faults.Clear();
    failDataReads(10);
    EXPECT_NE(adapter_->WriteTesk(0, 0x8C10, 7, 4, 0xA), 0u);
    EXPECT_EQ(windows.serdes().Peek(0, 0x8C10), 0xFFFF00F0u) << "left as it was";
    faults.Clear();
}

TEST_F(BrenmoorFamilyTest, TeskAnalogAndLcbWindowsOnTheModel)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto &windows = model().windows();
    windows.serdes().Poke(0, 0x8C10, 0xFFFF00F0u);
    EXPECT_EQ(adapter_->WriteTesk(0, 0x8C10, 7, 4, 0xA), 0u);
    EXPECT_EQ(windows.serdes().Peek(0, 0x8C10), 0xFFFF00A0u);
    u32 value = 0;
    EXPECT_EQ(adapter_->ReadTesk(0, 0x8C10, 31, 16, &value), 0u);
    EXPECT_EQ(value, 0xFFFFu);

    EXPECT_EQ(adapter_->WriteAnalogPCIe(0x3114, 0x5A5A), 0u);
    EXPECT_EQ(windows.serdes().Peek(zkt::sim::BrenmoorHssModel::kAnalog, 0x3114), 0x5A5Au);
    value = 0;
    EXPECT_EQ(adapter_->ReadAnalogPCIe(0x3114, &value), 0u);
    EXPECT_EQ(value, 0x5A5Au);

    ClearSent();
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7068, value, PCIE_LCB_READ), 0u);
    EXPECT_EQ(value, 0x30000301u); // UP_L0, link 24, up
    EXPECT_TRUE(SentOpcodes().empty()) << "the LCB window is reached directly";
    EXPECT_TRUE(adapter_->adminQRegisterAccess) << "and the routing flag restored";
    value = 0x77;
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7200, value, PCIE_LCB_WRITE), 0u);
    EXPECT_EQ(windows.lcb().Peek(0, 0x7200), 0x77u);
}

TEST_F(BrenmoorFamilyTest, LcbWindowBusyForTwentyReads)
{
    ASSERT_NO_FATAL_FAILURE(Open({"lcb-busy-reads 20"}));
    auto &windows = model().windows();
    const u32 before = windows.lcb_address_reads();
    u32 value = 0xDEAD;
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7068, value, PCIE_LCB_READ), 0xC86B8013u);
    EXPECT_EQ(value, 0xDEADu) << "the output is left as it was";
    EXPECT_EQ(windows.lcb_address_reads() - before, 20u);
    EXPECT_TRUE(adapter_->adminQRegisterAccess);
    // Busy for 19 reads: the twentieth finds the window free.
    windows.SetLcbBusyReads(19);
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7068, value, PCIE_LCB_READ), 0u);
    EXPECT_EQ(value, 0x30000301u); // UP_L0, link 24, up
    // Another mode writes the address and nothing else.
    windows.lcb().Poke(0, 0x7200, 5);
    value = 9;
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7200, value, static_cast<E_EXECUTION_MODE_PCIE_LCB>(2)), 0u);
    EXPECT_EQ(windows.lcb().Peek(0, 0x7200), 5u);
    EXPECT_EQ(model().registers().Peek(0x9C4C0) & 0xFFFFF, 0x7200u);
}

TEST_F(BrenmoorFamilyTest, ResetsPowerVersionsAndModes)
{
    ASSERT_NO_FATAL_FAILURE(Open({"fw-debug-mode yes"}));
    // The stand-in PHY has no link-control component.
    EXPECT_EQ(adapter_->ResetHW(), 0xC86A0003u);
    EXPECT_EQ(adapter_->ResetSW(), 0xC86A0003u);
    EXPECT_EQ(adapter_->ResetPCS(), 0xC86A0003u);
    std::string text = "kept";
    EXPECT_EQ(adapter_->GetPowerState(text), 0xC86A0003u);
    EXPECT_EQ(adapter_->EnableTxRx(true), 0xC86A0003u);
    EXPECT_EQ(text, "kept");

    EXPECT_EQ(adapter_->GetDebugMode(text), 0u);
    EXPECT_EQ(text, "Enabled");
    EXPECT_EQ(adapter_->GetFirmwareVersion(text), 0u);
    EXPECT_EQ(text.rfind("FW:6.1 API:1.9", 0), 0u) << text;
    EXPECT_EQ(adapter_->AQVer(), "FW_Ver: 6.1\r\nAPI_Ver: 1.9\r\n");

    u32 dword = 0;
    ASSERT_EQ(adapter_->ReadPCIe(0xA8, &dword), 0u);
    EXPECT_EQ(adapter_->PMEnable(true), 0u);
    u32 after = 0;
    adapter_->ReadPCIe(0xA8, &after);
    EXPECT_EQ(after & (1u << 10), 1u << 10);
    EXPECT_EQ(adapter_->PMEnable(false), 0u);
    adapter_->ReadPCIe(0xA8, &after);
    EXPECT_EQ(after & (1u << 10), 0u);

    // With the queue shut down the routed read fails: "NA" and the status.
    ZelShutdownAdminQ(adapter_->Handle());
    EXPECT_NE(adapter_->GetDebugMode(text), 0u);
    EXPECT_EQ(text, "NA");
    adapter_->adminQ->init(32);
}

TEST_F(BrenmoorFamilyTest, LanePrintAndReset)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    HSS_Base *hss = adapter_->internalHss;
    hss->laneCount = 2;
    hss->physicalLanes = {5, 6};
    EXPECT_EQ(Printed([&] { EXPECT_EQ(adapter_->GetPhysicalLane(), 6u); }),
              "LaneCount:2\r\nMappedLanes[0]:5\r\nMappedLanes[1]:6\r\n");
    hss->laneCount = 0;
    EXPECT_EQ(Printed([&] { EXPECT_EQ(adapter_->GetPhysicalLane(), 0u); }), "LaneCount:0\r\n");

    ClearSent();
    EXPECT_EQ(adapter_->ResetAdapter(), 0u);
    EXPECT_EQ(SentOpcodes(), (std::vector<u16>{0x0629, 0x0628}));
    EXPECT_EQ(sent()[1].written[17], 1);
    EXPECT_EQ(zkt::sim::DescGet32(sent()[1].written, 20), 9u);
    // A register the queue could not read is not written back (its other
    // bits would be cleared with bit 0); the reset still answers 0.
    ClearSent();
    model().injected_faults().AnswerCommand("admin", 0x0629, 5);
    EXPECT_EQ(adapter_->ResetAdapter(), 0u);
    EXPECT_EQ(SentOpcodes(), (std::vector<u16>{0x0629}));
}

TEST_F(BrenmoorFamilyTest, EmpResetWarnsThenResets)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string printed = Printed([&] { adapter_->EMPReset(); });
    EXPECT_EQ(printed.rfind("WARNING: Skerro might crash if any port on the adapter is transmitting.\r\n", 0), 0u)
        << printed;
}

// The EMP reset is made only once its request register took the write, and
// the power-management bit is written back only after the dword was read: a
// failed access is answered, not a reset or a write made on it.
TEST_F(BrenmoorFamilyTest, FailedAccessesStopTheEmpResetAndThePowerManagementBit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ClearSent();
    model().injected_faults().AnswerCommand("admin", 0xFF04, 5); // the register write
    EXPECT_NE(adapter_->EMPReset(), 0u);
    EXPECT_EQ(SentOpcodes(), (std::vector<u16>{0xFF04})) << "no reset after the refused request";
    EXPECT_EQ(model().registers().Peek(0xB818C), 0u);

    u32 before = 0;
    ASSERT_EQ(adapter_->ReadPCIe(0xA8, &before), 0u);
    const struct {
        zkt::sim::Faults::Access access;
        bool enable;
    } cases[] = {{zkt::sim::Faults::Access::Read, true}, {zkt::sim::Faults::Access::Write, true},
                 {zkt::sim::Faults::Access::Read, false}, {zkt::sim::Faults::Access::Write, false}};
    for (const auto &c : cases) {
        model().injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, 0xA8, 0xAB, c.access);
        EXPECT_NE(adapter_->PMEnable(c.enable), 0u) << c.enable;
        u32 after = 0;
        ASSERT_EQ(adapter_->ReadPCIe(0xA8, &after), 0u);
        EXPECT_EQ(after, before) << c.enable;
    }
    EXPECT_EQ(adapter_->PMEnable(true), 0u) << "the faults are spent";
}

} // namespace
