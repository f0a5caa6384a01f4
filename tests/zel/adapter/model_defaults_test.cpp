// A topology that names a function's IDs and model and nothing else: the
// model's defaults (class, revision, BARs, capabilities, and the PHY a board
// of the device ID carries) make an adapter the access layer opens.
#include <stdio.h>

#include <string>

#include "tests/zel/topology_test_support.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module3/dulme_device_ids.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

// The flags the diagnostics tool opens an adapter with.
constexpr INIT_FLAGS kToolOpenFlags = 0xFF000020u;
// The first MAC type of the chipset LANs (the gigabit-chipset kind's).
constexpr u8 kFirstChipsetMacType = 19;
constexpr u8 kFirstLaterChipsetMacType = 22, kLastChipsetMacType = 28;

class ModelDefaultsTest : public TopologyHostTest {
protected:
    // Builds a host of one function with only its required lines and opens
    // it; the open's status.
    STATUS_CODE OpenBare(const char *kind, u16 device)
    {
        char text[160];
        snprintf(text, sizeof(text), "function 00:19.0\n  ids 0x1e5a 0x%04x\n  model %s\n", device, kind);
        StartHostFromText(text);
        if (!sim_)
            return ZEL_ADAPTER_INIT_FAILED;
        DEVICE_LOCATION at = {};
        at.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0x19, 0);
        ADAPTER_HANDLE handle = nullptr;
        const STATUS_CODE status = ZelInitializeAdapter(at, nullptr, &handle, kToolOpenFlags);
        if (handle) {
            EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
        }
        StopHost();
        return status;
    }
};

TEST_F(ModelDefaultsTest, EveryKindOpensWithOnlyItsIdsAndModel)
{
    struct Case {
        const char *kind;
        u16 device;
    };
    const Case cases[] = {
        {"gigabit", zel::gbe::kDefaultDeviceId},
        {"gigabit-zv15", 0x1321},
        {"gigabit-sriov", zel::gbe::kDefaultDeviceId},
        {"gigabit-chipset", 0x1290},
        {"dulme", zel::dulme::kDefaultZv59Id},
        {"brenmoor", 0x4E00},
        {"ozuk", 0x1592},
        {"ozuk-traxim", 0x15F0},
        {"palmgate", 0x1870},
        {"kzq7x", 0x7A21},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpenBare(c.kind, c.device), ZEL_SUCCESS) << c.kind;
}

// The PHY a model carries by default is the one a board of the device ID
// has; a PHY the module's set-up of that MAC type does not take makes the
// open fail. Every ID the gigabit module knows, on its kind; the 10-gigabit
// family's BARs follow the MAC type (the WQ72 family's wider register space,
// the ZV58's third memory resource).
TEST_F(ModelDefaultsTest, EveryDeviceIdOfTheFamiliesOpensOnItsDefaults)
{
    for (const zel::gbe::DeviceIdRow &row : zel::gbe::kDeviceIds) {
        const bool later_chipset = row.mac_type >= kFirstLaterChipsetMacType && row.mac_type <= kLastChipsetMacType;
        EXPECT_EQ(OpenBare(later_chipset ? "gigabit-chipset" : "gigabit", row.device_id), ZEL_SUCCESS)
            << std::hex << row.device_id;
        if (row.mac_type >= kFirstChipsetMacType && row.mac_type <= kLastChipsetMacType) {
            EXPECT_EQ(OpenBare("gigabit-chipset", row.device_id), ZEL_SUCCESS) << std::hex << row.device_id;
        }
    }
    for (const zel::dulme::DeviceGroup &group : zel::dulme::kGroups) {
        for (u32 i = 0; i < group.count; i++)
            EXPECT_EQ(OpenBare("dulme", group.ids[i].id), ZEL_SUCCESS) << std::hex << group.ids[i].id;
    }
}

} // namespace
} // namespace zkt::test
