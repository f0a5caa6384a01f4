// Fixture of the 10-gigabit module tests: a simulated host with one function
// of every personality on segment 2 (the two ZV59 ports of the built-in
// machine first), the OS layer started, and helpers to open a function and
// reach its model and shared-code record.
#ifndef ZKT_TESTS_ZEL_MODULE3_DULME_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE3_DULME_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "../topology_test_support.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"
#include "zel/adapters/module3/dulme_adapter.h"
#include "zel/adapters/module3/dulme_device_ids.h"
#include "zel/adapters/module3/shared/dulme_api.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"

namespace zkt::test {

// One function of the test host: its device number on bus 0 of segment 2.
struct DulmeFunction {
    const char *name;
    u8 device;
    u16 device_id;
    const char *bars; // the topology's BAR lines
};

inline constexpr const char kBars128K[] = "  bar 0 mem64 128K\n  bar 2 io 32\n  bar 3 mem32 16K\n";
inline constexpr const char kBars256K[] = "  bar 0 mem64 256K\n  bar 2 io 32\n  bar 3 mem32 16K\n";
// ZV58: its MSI-X table is the third memory resource.
inline constexpr const char kBarsNoIo[] = "  bar 0 mem64 128K\n  bar 3 mem32 16K\n";
inline constexpr const char kBarsZv58[] = "  bar 0 mem64 128K\n  bar 2 io 32\n  bar 3 mem32 16K\n  bar 4 mem32 16K\n";

inline constexpr DulmeFunction kDulmeFunctions[] = {
    {"ZV58", 2, 0x2A00, kBarsZv58},           {"WQ70", 1, zel::dulme::kDefaultWq70Id, kBars128K},
    {"WQ72", 3, 0x2A50, kBars256K},           {"WQ72EM_x", 4, 0x2A60, kBars256K},
    {"WQ72EM_a", 5, 0x2A70, kBars256K},       {"ZV59 emulation", 6, 0x2A22, kBars128K},
    {"ZV59 VF by ID", 7, 0x2A30, kBars128K},  {"ZV59 without I/O BAR", 8, zel::dulme::kDefaultZv59Id, kBarsNoIo},
};

// The device numbers of the embedded WQ72 functions above.
inline constexpr u8 kWq72EmXDevice = 4, kWq72EmADevice = 5;

inline std::string DulmeTestTopology()
{
    std::string text = zkt::sim::DulmeDefaultTopology();
    // The WQ70 of the built-in machine is replaced by the table's functions.
    text = text.substr(0, text.find("\nfunction 0002:00:01.0"));
    for (size_t at = text.find("  model dulme\n"); at != std::string::npos; at = text.find("  model dulme\n", at + 30))
        text.insert(at, "  driver dulme\n");
    for (const DulmeFunction &f : kDulmeFunctions) {
        char head[160];
        snprintf(head, sizeof(head), "\nfunction 0002:00:%02x.0\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n", f.device,
                 f.device_id);
        text += std::string(head) + "  class 0x020000\n  revision 0x01\n" + f.bars +
                "  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  driver dulme\n  model dulme\n";
    }
    return text;
}

// The test host with one more WQ70 at the device number whose memory BAR
// also holds the 2 MiB flash window after its 128 KiB of registers.
inline std::string DulmeWideWq70Topology(u8 device)
{
    char head[160];
    snprintf(head, sizeof(head), "\nfunction 0002:00:%02x.0\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n", device,
             zel::dulme::kDefaultWq70Id);
    return DulmeTestTopology() + head +
           "  class 0x020000\n  revision 0x01\n  bar 0 mem64 4M\n  bar 2 io 32\n  bar 3 mem32 16K\n"
           "  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  driver dulme\n  model dulme\n";
}

// Link settings with autonegotiation advertising the speeds, or forcing one.
inline LINK_SETTINGS DulmeLinkSettings(bool autoneg, u32 speed)
{
    LINK_SETTINGS s = {};
    s.Size = 36;
    s.AutoNegEnabled = autoneg;
    s.AutoNegAdvertisedSpeedDuplex = autoneg ? speed : 0xFFFF;
    s.ForcedSpeedDuplex = autoneg ? 0xFFFF : speed;
    return s;
}

// Puts the port into a loopback mode through the link reset (the given
// forced speed, autonegotiation off).
inline STATUS_CODE DulmeResetToLoopback(ADAPTER_HANDLE handle, u32 mode, u32 forced = 0x80)
{
    LINK_SETTINGS s = DulmeLinkSettings(false, forced);
    s.LoopbackMode = mode;
    return ZelResetLink(handle, &s, nullptr);
}

// The loopback mode the link state reports.
inline u32 DulmeLoopbackRead(ADAPTER_HANDLE handle)
{
    LINK_STATE state = {};
    EXPECT_EQ(ZelGetLinkState(handle, &state), ZEL_SUCCESS);
    return state.LoopbackMode;
}

class DulmeHostTest : public TopologyHostTest {
protected:
    void SetUp() override { StartHostFromText(DulmeTestTopology()); }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }

    static DEVICE_LOCATION At(u8 device, u8 function = 0)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 2;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
        return location;
    }
    static std::string Address(u8 device, u8 function = 0)
    {
        char text[32];
        snprintf(text, sizeof(text), "0002:00:%02x.%u", device, function);
        return text;
    }
    zkt::sim::DulmeModel &Model(u8 device, u8 function = 0)
    {
        return *static_cast<zkt::sim::DulmeModel *>(sim_->Function(Address(device, function))->model());
    }
    STATUS_CODE Open(u8 device, INIT_FLAGS flags = 0, u8 function = 0)
    {
        return ZelInitializeAdapter(At(device, function), nullptr, &handle_, flags);
    }
    void Release()
    {
        if (handle_) {
            EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        }
        handle_ = nullptr;
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    dulme_hw &hw() { return *zel::dulme::HwOf(&adapter()); }
    u64 Now() { return sim_->clock.Peek(); }

    // The shared code's analog accesses of the open adapter on `device`
    // (behind its analog control register `control`) with the read command,
    // the byte's read or the write failing: each answers the OS layer's
    // failure, leaves the caller's byte and the register as they were, and
    // spends the fault.
    void ExpectFailedAnalogAccessesAnswerTheirStatus(u8 device, u32 control)
    {
        using Access = zkt::sim::Faults::Access;
        const struct {
            const char *name;
            bool write;
            Access access;
        } cases[] = {
            {"read: the read command", false, Access::Write},
            {"read: the byte", false, Access::Read},
            {"write", true, Access::Write},
        };
        zkt::sim::DulmeModel &model = Model(device);
        for (const auto &c : cases) {
            model.analog().Poke(0x24, 0x5A);
            model.injected_faults().FailRegisters(0, control, control, c.access);
            u8 byte = 0xA5;
            if (c.write)
                EXPECT_EQ(dulme_write_analog_reg8(&hw(), 0x24, 0x11), (s32)ZEL_OS_IO_FAILURE) << c.name;
            else
                EXPECT_EQ(dulme_read_analog_reg8(&hw(), 0x24, &byte), (s32)ZEL_OS_IO_FAILURE) << c.name;
            EXPECT_EQ(byte, 0xA5) << c.name;
            EXPECT_EQ(model.analog().Peek(0x24), 0x5A) << c.name;
            EXPECT_EQ(model.injected_faults().RegisterFaultsLeft(0, control), 0u) << c.name;
            ASSERT_EQ(dulme_read_analog_reg8(&hw(), 0x24, &byte), DULME_OK) << c.name << ": the fault is spent";
            EXPECT_EQ(byte, 0x5A) << c.name;
        }
    }

    ADAPTER_HANDLE handle_ = nullptr;
};

} // namespace zkt::test

#endif
