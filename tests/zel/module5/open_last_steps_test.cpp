// The last steps of a 40-gigabit open: the offload capabilities and
// defaults, the LLDP agent stopped for loopback traffic on the second MAC
// generation, the external PHY's information on both roads of the open
// (the firmware's queue and the OS network driver), and the retimer's EEPROM
// taken as present when the open has no registers to look for it with.
#include <gtest/gtest.h>

#include <algorithm>

#include "../topology_test_support.h"
#include "brenmoor_test_support.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "zel/adapters/module5/ulvo_adminq_cmd.h"
#include "zel/adapters/module5/ulvo_features.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kLldpStopOpcode = 0x0A05;
constexpr u16 kQsmDevice = 0x4E11, kOrrimoDevice = 0x4E10;
constexpr const char *kNoExternalPhyText = "Warning: Unable to retrieve external PHY information.\n";

// The library on the built-in host, opening its first 40-gigabit function
// (first MAC generation, no external PHY).
class UlvoBuiltInOpen : public TopologyHostTest {
protected:
    void SetUp() override { StartHostWith([](std::string *) { return &zkt::sim::Install(); }); }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    STATUS_CODE Open(INIT_FLAGS flags)
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        handle_ = nullptr;
        DEVICE_LOCATION location = {};
        location.Segment = 5;
        location.Bus = 1;
        return ZelInitializeAdapter(location, nullptr, &handle_, flags);
    }
    zkt::sim::BrenmoorModel &model()
    {
        return *static_cast<zkt::sim::BrenmoorModel *>(sim_->Function("0005:01:00.0")->model());
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    bool Sent(u16 opcode)
    {
        for (const auto &entry : model().queue(zkt::sim::BrenmoorFirmware::kPfQueue).log()) {
            if (zkt::sim::DescGet16(entry.written, 2) == opcode)
                return true;
        }
        return false;
    }

    ADAPTER_HANDLE handle_ = nullptr;
};

// Queues bring the offload defaults (TSO parameters, the timesync clock's
// base period); a device without an external PHY only says so; the first
// MAC generation leaves the LLDP agent running even for loopback traffic.
TEST_F(UlvoBuiltInOpen, OffloadDefaultsComeWithQueuesAndTheMissingExternalPhyIsOnlySaid)
{
    struct Case {
        INIT_FLAGS flags;
        bool queues;
    };
    for (const Case c : {Case{0x81000000u, true}, Case{0x80000000u, true}, Case{0x10000000u, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        model().firmware().traffic.lldp_running = true;
        model().queue(zkt::sim::BrenmoorFirmware::kPfQueue).ClearLog();
        STATUS_CODE opened = 1;
        const std::string text = CaptureDebug(ZEL_DEBUG_INIT, [&] { opened = Open(c.flags); });
        ASSERT_EQ(opened, ZEL_SUCCESS) << text;
        EXPECT_NE(text.find(kNoExternalPhyText), std::string::npos) << text;
        EXPECT_EQ(adapter().ExternalPhyInfoValid, 0);
        EXPECT_EQ(adapter().OffloadCapabilities, c.queues ? ULVO_OFFLOAD_CAPABILITIES : 0u);
        EXPECT_EQ(adapter().TsoParameters, c.queues ? 560u : 0u);
        EXPECT_EQ(adapter().TimeSync.SystemTimerResolution.Value, c.queues ? 1600u : 0u);
        EXPECT_EQ(adapter().TimeSync.SystemTimerResolution.Exponent, c.queues ? 1u : 0u);
        EXPECT_TRUE(model().firmware().traffic.lldp_running);
        EXPECT_FALSE(Sent(kLldpStopOpcode));
    }
}

class UlvoOpenLastSteps : public BrenmoorTest {
protected:
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
};

// The second generation stops the agent when it opens queues for loopback
// traffic; a firmware refusing the stop is only reported.
TEST_F(UlvoOpenLastSteps, LldpAgentStopsForLoopbackTrafficAndARefusalIsOnlySaid)
{
    struct Case {
        const char *name;
        INIT_FLAGS flags;
        u16 refusal; // the stop's return code, 0 none
        bool running;
        bool said;
    };
    const Case cases[] = {
        {"loopback traffic", 0x81000000u, 0, false, false},
        {"refused", 0x81000000u, ULVO_AQ_RC_EIO, true, true},
        {"queues alone", 0x80000000u, 0, true, false},
        {"no queues", 0x11000000u, 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        firmware().traffic.lldp_running = true;
        if (c.refusal)
            firmware().SetReturnCode(kLldpStopOpcode, c.refusal);
        STATUS_CODE opened = 1;
        const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { opened = Reopen(c.flags); });
        ASSERT_EQ(opened, ZEL_SUCCESS) << text;
        EXPECT_EQ(firmware().traffic.lldp_running, c.running);
        EXPECT_EQ(text.find("ERROR: disable LLDP agent failed\n") != std::string::npos, c.said) << text;
    }
}

// Driven through the OS network driver the open still fills the external
// PHY's information: its kind, this port's PHY selected, the identity not
// read yet.
TEST_F(UlvoOpenLastSteps, DriverlessOpenFillsTheExternalPhyInformation)
{
    Build("ext-phy qsm\nphy-address 9\nmdio-interface 1", kQsmDevice);
    STATUS_CODE opened = 1;
    const std::string text = DebugOutput(ZEL_DEBUG_INIT, [&] { opened = Reopen(0x2000); });
    ASSERT_EQ(opened, ZEL_SUCCESS) << text;
    EXPECT_EQ(text.find(kNoExternalPhyText), std::string::npos) << text;
    EXPECT_EQ(adapter().ExternalPhyInfoValid, 1);
    EXPECT_EQ(adapter().ExternalPhyType, 31u);
    EXPECT_EQ(adapter().ExternalPhyId, 0xDEADBEAFu);
    EXPECT_EQ(adapter().SelectedPhyIndex, 0);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 9u);
}

// An open without registers cannot walk the I2C ports for the retimer: its
// EEPROM is taken as there at the full 16-bit size, and asking for it
// answers from that. An open with registers leaves it to be found.
TEST_F(UlvoOpenLastSteps, RetimerEepromIsTakenAsPresentWithoutRegisters)
{
    Build("ext-phy orrimo", kOrrimoDevice);
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyEeprom.Detected, 1);
    u32 size = 0;
    EXPECT_EQ(ZelGetPhyEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0xFFFFu);

    ASSERT_EQ(Reopen(0x10000000), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyEeprom.Detected, 0);
    // Another device opened without registers has no retimer to take.
    Build("ext-phy qsm", kQsmDevice);
    ASSERT_EQ(Reopen(0x2000), ZEL_SUCCESS);
    EXPECT_EQ(adapter().PhyEeprom.Detected, 0);
}

} // namespace
} // namespace zkt::test
