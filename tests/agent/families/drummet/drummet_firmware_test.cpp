// The Drummet family's firmware operations on the simulated chipset
// (function 0 on PHY port 2, side-band port 1): the execution tracker and
// ALEF data of the lane firmware, the debug mode, the link firmware's
// management through the admin queue and its keys in "LINK-STATUS", the
// admin-queue version, and the EMP reset.
#include <string>

#include "drummet_family_support.h"
#include "json_writer.h"

namespace {

using zkt::test::DrummetFamilyTest;

constexpr u32 kFwTarget = 1;
constexpr u32 kFwTrackerHead = 0x4EBC, kFwLaneConfig = 0x5054;
constexpr u32 kFwFailure = 0xC86A2019u;

// One MAC register whose accesses fail; the others go to the module.
u32 gFwFailing = 0;
ZEL_SLOT_FUNCTION gFwModuleRead = nullptr, gFwModuleWrite = nullptr;
STATUS_CODE FwReadFailingOne(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return offset == gFwFailing ? kFwFailure
                              : reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32 *)>(gFwModuleRead)(handle, offset, value);
}
STATUS_CODE FwWriteFailingOne(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return offset == gFwFailing ? kFwFailure
                              : reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32)>(gFwModuleWrite)(handle, offset, value);
}

class DrummetFirmwareTest : public DrummetFamilyTest {
protected:
    void FailMac(Adapter_Drummet &adapter, u32 reg)
    {
        gFwFailing = reg;
        gFwModuleRead = TableOf(&adapter).Slot[ZEL_SLOT_ReadMacRegister32];
        gFwModuleWrite = TableOf(&adapter).Slot[ZEL_SLOT_WriteMacRegister32];
        SetSlot(&adapter, ZEL_SLOT_ReadMacRegister32, FwReadFailingOne);
        SetSlot(&adapter, ZEL_SLOT_WriteMacRegister32, FwWriteFailingOne);
    }
    // The "LINK-STATUS" object's text, emptied.
    std::string LinkStatus(Adapter_Drummet &adapter)
    {
        JSONWriter *writer = adapter.selectJsonObj("LINK-STATUS");
        if (!writer)
            return "none";
        const std::string text = writer->GetJsonString();
        writer->clear();
        return text;
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

TEST_F(DrummetFirmwareTest, ExecutionTracker)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Drummet &adapter = Adapter(0);
    auto &space = Space(0);
    auto &link = Platform(0).link(kFwTarget);
    EXPECT_EQ(adapter.ExecTrackerSetCaptureMode(true), 0u);
    EXPECT_EQ(space.Peek(kFwTarget, kFwTrackerHead) >> 31, 1u);
    EXPECT_EQ(adapter.ExecTrackerSetCaptureMode(false), 0u);
    EXPECT_EQ(space.Peek(kFwTarget, kFwTrackerHead) >> 31, 0u);

    // Enabling restarts the link; the firmware records the walk.
    EXPECT_EQ(adapter.EnableExecTracker(true), 0u);
    EXPECT_EQ(space.Peek(kFwTarget, kFwLaneConfig) >> 1 & 1, 1u);
    EXPECT_FALSE(link.Up(0));
    zkt::sim::Current()->clock.Advance(link.step_ns * (link.steps + 2));
    EXPECT_TRUE(link.Up(0));
    std::string first, second;
    EXPECT_EQ(adapter.ExecTrackerGetStatus(first), 0u);
    EXPECT_EQ(adapter.ExecTrackerGetStatus(second), 0u);
    EXPECT_TRUE(Has(first, "\"EXEC-TRACKER-ENABLED\":true")) << first;
    EXPECT_TRUE(Has(first, "\"CAPTURE-MODE\":\"WRAP-AROUND\"")) << first;
    EXPECT_EQ(first, second) << "each answer holds only its own call's keys";

    std::string states;
    EXPECT_EQ(adapter.ExecTrackerOutput(states), 0u);
    EXPECT_TRUE(Has(states, "<LANE_INIT/IDLE>")) << states;
    EXPECT_TRUE(Has(states, "<DATA_MODE>")) << states;

    // Clear keeps bits 31..29 of the head and empties the ring.
    space.Poke(kFwTarget, kFwTrackerHead, 0xFFFFFFFFu);
    EXPECT_EQ(adapter.ClearExecTracker(), 0u);
    EXPECT_EQ(space.Peek(kFwTarget, kFwTrackerHead), 0xE0000000u);
    for (u32 reg : {0x4EC0u, 0x4EC4u, 0x4EC8u})
        EXPECT_EQ(space.Peek(kFwTarget, reg), 0u) << std::hex << reg;

    EXPECT_EQ(adapter.EnableExecTracker(false), 0u);
    EXPECT_EQ(space.Peek(kFwTarget, kFwLaneConfig) >> 1 & 1, 0u);

    std::string alef;
    EXPECT_EQ(adapter.GetALEFData(alef), 0u);
    for (const char *group : {"LANE-CONFIGURATION", "COMMON-CONFIGURATION", "LANE-STATUS"})
        EXPECT_TRUE(Has(alef, group)) << group << alef;
    // A failing register read is passed on, the text delivered all the same.
    space.FailReads(kFwTarget, kFwLaneConfig, 0xC86A4012u);
    std::string failed = "kept";
    EXPECT_NE(adapter.ExecTrackerGetStatus(failed), 0u);
    EXPECT_NE(failed, "kept");
}

TEST_F(DrummetFirmwareTest, DebugMode)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting fw-debug-mode yes\n"));
    struct Case {
        u32 function;
        const char *text;
    } const cases[] = {{0, "Enabled"}, {1, "Disabled"}};
    for (const Case &c : cases) {
        std::string text;
        EXPECT_EQ(Adapter(c.function).GetDebugMode(text), 0u);
        EXPECT_EQ(text, c.text);
    }
    FailMac(Adapter(0), Adapter_Drummet::kDebugMode);
    std::string text;
    EXPECT_EQ(Adapter(0).GetDebugMode(text), kFwFailure);
    EXPECT_EQ(text, "NA");
}

TEST_F(DrummetFirmwareTest, LinkFirmwareManagement)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Drummet &adapter = Adapter(0);
    EXPECT_EQ(adapter.GetAdminqStatus(), 0u);
    EXPECT_EQ(adapter.GetAQLinkFWManagementStatus(), 0u);
    std::string status = LinkStatus(adapter);
    EXPECT_TRUE(Has(status, "\"ADMINQ-ACCESS\":false")) << status;
    EXPECT_TRUE(Has(status, "\"LINK-FIRMWARE-MANAGEMENT\":true")) << status;
    EXPECT_TRUE(adapter.aqLinkFwManaged);

    EXPECT_EQ(adapter.AQPhyLinkManage(false), 0u);
    EXPECT_EQ(Model(0).firmware().port.state.phy_debug & 0x10, 0x10);
    adapter.GetAQLinkFWManagementStatus();
    EXPECT_TRUE(Has(LinkStatus(adapter), "\"LINK-FIRMWARE-MANAGEMENT\":false"));

    // A command the firmware refuses is answered and leaves the flags as
    // they were (both were reported as done before).
    Model(0).firmware().SetReturnCode(0x0622, 5, 1);
    EXPECT_NE(adapter.AQPhyLinkManage(true), 0u);
    EXPECT_EQ(adapter.adminQ->portLinkManaged, 0);
    Model(0).firmware().SetReturnCode(0x0622, 5, 1);
    EXPECT_NE(adapter.AQPhyLinkManageAllPorts(1), 0u);
    EXPECT_EQ(adapter.adminQ->allPortsLinkManaged, 1);
    EXPECT_EQ(adapter.AQPhyLinkManageAllPorts(0), 0u);
    EXPECT_EQ(adapter.adminQ->allPortsLinkManaged, 0);
    EXPECT_EQ(Model(0).firmware().port.state.phy_debug & 0x30, 0x30);

    EXPECT_NE(adapter.AQVer().find("FW_Ver: 6.1\r\n"), std::string::npos) << adapter.AQVer();
}

// A firmware that refuses the management command at start: the warning,
// and the flags not set (they were set whatever happened).
TEST_F(DrummetFirmwareTest, ManagementRefusedAtStart)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting admin-return-code 0x0622:5\n"));
    EXPECT_NE(added_[0].find("Warning: Failed to turn link FW management ON during initialization.\r\n"),
              std::string::npos)
        << added_[0];
    EXPECT_EQ(added_[1].find("Warning"), std::string::npos) << added_[1];
    Adapter_Drummet &adapter = Adapter(0);
    EXPECT_EQ(adapter.adminQ->portLinkManaged, 0);
    EXPECT_EQ(adapter.adminQ->allPortsLinkManaged, 0);
    adapter.GetAQLinkFWManagementStatus();
    EXPECT_TRUE(Has(LinkStatus(adapter), "\"LINK-FIRMWARE-MANAGEMENT\":false"));
}

// ADMINQ ON and OFF are refused on the chipset, and both clear the
// register-access flag its link status reports, whichever way it stood.
TEST_F(DrummetFirmwareTest, AdminQueueOnOffClearsTheAccessFlag)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Drummet &adapter = Adapter(0);
    for (const char *line : {"ADMINQ:1 ON", "ADMINQ:1 OFF"}) {
        adapter.adminQAccess = true;
        EXPECT_EQ(Run(line), "Error: ADMINQ ON/OFF command not supported\r\n") << line;
        EXPECT_FALSE(adapter.adminQAccess) << line;
        adapter.GetAdminqStatus();
        EXPECT_TRUE(Has(LinkStatus(adapter), "\"ADMINQ-ACCESS\":false")) << line;
    }
}

TEST_F(DrummetFirmwareTest, EmpReset)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FailMac(Adapter(1), Adapter_Drummet::kEmpResetRequest);
    EXPECT_EQ(Adapter(1).EMPReset(), kFwFailure);
    EXPECT_EQ(Platform(1).emp_requests(), 0u);
    EXPECT_EQ(Adapter(0).EMPReset(), 0u);
    EXPECT_EQ(Platform(0).emp_requests(), 1u);
}

} // namespace
