// The 10-gigabit function-table filler against the table of its steps: per
// MAC type, device role, revision 0, PCI function, register path, base-driver
// and driverless case, the slots hold the operation the steps name last; a
// slot whose operation a later issue brings stays empty and is listed as
// pending, and every named operation of this tree is in its slot.
#include <string.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "dulme_test_support.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

struct Config {
    const char *name;
    MAC_TYPE_CODE code;
    u16 device_id;
    u8 revision = 1;
    u8 pci_function = 0;
    INIT_FLAGS flags = 0;
    bool exclusive = false;
};

// A bare adapter with the module's private data, filled by the filler.
class Filled {
public:
    explicit Filled(const Config &c) : adapter_(std::make_unique<ADAPTER_STRUCTURE>()), block_(std::make_unique<DULME_PRIVATE>())
    {
        memset(adapter_.get(), 0, sizeof(ADAPTER_STRUCTURE));
        memset(block_.get(), 0, sizeof(DULME_PRIVATE));
        adapter_->MacType = c.code;
        adapter_->DeviceId = c.device_id;
        adapter_->RevisionId = c.revision;
        adapter_->Location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, c.pci_function);
        adapter_->MemoryBarExclusive = c.exclusive;
        adapter_->FamilyPrivate = block_.get();
        _ZelDulmeInitAdapterFunctions(adapter_.get(), c.flags);
    }
    std::string Name(u32 slot) const
    {
        const char *name = _ZelDulmeFilledName(adapter_.get(), slot);
        return name ? name : "";
    }
    bool Pending(u32 slot) const { return _ZelDulmeFilledPending(adapter_.get(), slot) != 0; }
    ZEL_SLOT_FUNCTION Slot(u32 slot) const { return adapter_->Functions.Slot[slot]; }
    const ADAPTER_STRUCTURE &adapter() const { return *adapter_; }

private:
    std::unique_ptr<ADAPTER_STRUCTURE> adapter_;
    std::unique_ptr<DULME_PRIVATE> block_;
};

const Config kConfigs[] = {
    {"ZV58", 0x30001, 0x2A00},
    {"ZV58 revision 0", 0x30001, 0x2A00, 0},
    {"ZV59", 0x30002, 0x2A10},
    {"ZV59, window asked", 0x30002, 0x2A10, 1, 0, 0x2},
    {"ZV59, port I/O", 0x30002, 0x2A10, 1, 0, 0x4},
    {"ZV59 bypass, function 0", 0x30002, zel::dulme::kBypassIds[0]},
    {"ZV59 bypass, function 1", 0x30002, zel::dulme::kBypassIds[0], 1, 1},
    {"WQ70", 0x30003, 0x2A40},
    {"WQ70, window", 0x30003, 0x2A40, 1, 0, 0x2},
    {"WQ70, base driver", 0x30003, 0x2A40, 1, 0, 0x2000},
    {"WQ70, exclusive BAR", 0x30003, 0x2A40, 1, 0, 0x4000, true},
    {"WQ70, exclusive flag without an exclusive BAR", 0x30003, 0x2A40, 1, 0, 0x4000, false},
    {"WQ72", 0x30004, 0x2A50},
    {"WQ72EM_x Nerida", 0x30005, zel::dulme::kNeridaPhyIds[0]},
    {"WQ72EM_x Orrimo I2C", 0x30005, zel::dulme::kOrrimoI2cPhyId},
    {"WQ72EM_a Orrimo MDIO", 0x30006, zel::dulme::kOrrimoMdioPhyId},
    {"WQ72EM_a over-temperature", 0x30006, zel::dulme::kOverTemperatureIds[0]},
    {"ZV59 VF ID", 0x30064, 0x2A30},
};

const Config &Find(const char *name)
{
    for (const Config &c : kConfigs) {
        if (strcmp(c.name, name) == 0)
            return c;
    }
    ADD_FAILURE() << name;
    return kConfigs[0];
}

// The filler on the running host: the kernel driver maps device memory.
class DulmeFiller : public DulmeHostTest {};

TEST_F(DulmeFiller, SlotsHoldTheOperationTheStepsNameLast)
{
    struct Expect {
        const char *config;
        u32 slot;
        const char *name; // "" empty
    };
    const Expect cases[] = {
        // Register paths: the window only from WQ70 on; port I/O on request.
        {"ZV59", 21, "_ZelDulmeReadMacRegister32"},
        {"ZV59, window asked", 21, "_ZelDulmeReadMacRegister32"},
        {"ZV59, window asked", 309, ""},
        {"ZV59, port I/O", 24, "_ZelDulmeWriteMacRegisterIo32"},
        {"WQ70, window", 21, "_ZelGenericReadMacRegister32Pci"},
        {"WQ70, window", 309, "_ZelDulmeIsPciCsrSupported"},
        {"WQ70, base driver", 21, "_ZelBaseDriverReadRegister32"},
        {"WQ70, exclusive BAR", 24, "_ZelBaseDriverWriteRegister32"},
        {"WQ70, exclusive flag without an exclusive BAR", 24, "_ZelDulmeWriteMacRegister32"},
        // Flash: serial on the window or port I/O up to WQ70, semaphores from WQ70.
        {"ZV59", 140, "ZelMemReadFlash32"},
        {"ZV59, window asked", 140, "ZelSerialReadFlash32"},
        {"ZV59, port I/O", 149, "ZelSerialWriteFlash8"},
        {"WQ70", 141, "ZelMemReadFlash16WithSemaphore"},
        {"WQ70, window", 141, "ZelSerialReadFlash16"},
        {"WQ72", 141, "ZelMemReadFlash16WithSemaphore"},
        {"WQ70, base driver", 140, "_ZelBaseDriverReadFlash32"},
        {"ZV58", 143, ""},
        {"ZV59", 143, "ZelMemReadFlashImageWithSemaphore"},
        {"WQ70", 120, ""},
        {"WQ70", 162, ""},
        {"WQ70", 150, "_ZelDulmeRegisterSetEraseFlashImage"},
        {"WQ72", 150, "_ZelSerialEraseFlashImage"},
        // MAC-type variants.
        {"ZV58", 183, "_ZelDulmeZV58GetAdapterStatistics"},
        {"ZV58 revision 0", 183, "_ZelDulmeGetAdapterStatistics"},
        {"ZV58 revision 0", 67, "_ZelDulmeZV58Rev0TransmitDataOnQueueAndConfirm"},
        {"ZV58", 67, "_ZelDulmeTransmitDataOnQueueAndConfirm"},
        {"ZV58", 327, ""},
        {"ZV59", 327, "_ZelDulmeCheckIfPhyResetIsBlocked"},
        {"ZV58", 277, "_ZelDulmeGetLinkMode"},
        {"WQ70", 277, ""},
        {"ZV58", 203, "_ZelDulmeZV58EnableRoundRobinTxQueue"},
        {"WQ72", 203, "_ZelDulmeZV59EnableRoundRobinTxQueue"},
        {"WQ70", 322, "_ZelDulmeGetFirmwareVersion"},
        {"WQ72", 322, "_ZelWQ72GetFirmwareVersion"},
        {"WQ70", 318, "_ZelDulmeCheckOverheating"},
        {"WQ72EM_a over-temperature", 318, "_ZelDulmeCheckOverheating"},
        {"WQ72EM_x Nerida", 318, "_ZelWQ72EmTCheckOverheating"},
        {"WQ72EM_x Orrimo I2C", 318, ""},
        {"WQ72EM_x Nerida", 174, "_ZelDulmeReadSBOxbrRegister32"},
        {"WQ72", 174, ""},
        {"WQ72EM_a Orrimo MDIO", 375, "_ZelDulmeWriteNvmFeatureConfig"},
        {"WQ72EM_x Nerida", 375, ""},
        // Device roles.
        {"WQ72EM_a Orrimo MDIO", 33, "_ZelOrrimoReadMdioPhyRegister16"},
        {"WQ72EM_a Orrimo MDIO", 34, "_ZelDulmeReadPhyRegister16Ex"},
        {"WQ72EM_a Orrimo MDIO", 36, "_ZelDulmeWritePhyRegister16Ex"},
        {"WQ72EM_x Orrimo I2C", 34, "_ZelOrrimoReadI2CPhyRegister16Ex"},
        {"WQ72EM_x Orrimo I2C", 371, "_ZelOrrimoDetectI2CPhyEeprom"},
        {"WQ72EM_a Orrimo MDIO", 371, "_ZelOrrimoDetectMdioPhyEeprom"},
        {"WQ72EM_x Nerida", 363, "_ZelNeridaDetectPhyFlash"},
        {"ZV59 bypass, function 0", 341, "_ZelDulmeSetBypassMode"},
        {"ZV59 bypass, function 1", 341, ""},
        {"ZV59", 4, "_ZelDulmeResetAdapter"},
        {"ZV59 VF ID", 4, "_ZelDulmeVfResetAdapter"},
    };
    for (const Expect &e : cases) {
        const Filled filled(Find(e.config));
        EXPECT_EQ(filled.Name(e.slot), e.name) << e.config << ", slot " << e.slot;
    }
    EXPECT_EQ(Filled(Find("WQ72EM_x Nerida")).adapter().PhyNvmType, 2u);
    EXPECT_EQ(Filled(Find("WQ72EM_a Orrimo MDIO")).adapter().PhyNvmType, 1u);
    EXPECT_EQ(Filled(Find("WQ72")).adapter().PhyNvmType, 0u);
}

TEST_F(DulmeFiller, NamedOperationsAreInTheirSlotsAndPendingOnesAreListed)
{
    for (const Config &c : kConfigs) {
        const Filled filled(c);
        std::vector<std::string> pending;
        for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
            const std::string name = filled.Name(slot);
            if (filled.Pending(slot)) {
                EXPECT_EQ(filled.Slot(slot), nullptr) << c.name << ", slot " << slot;
                pending.push_back(std::to_string(slot) + " " + name);
            } else {
                // Built operations sit in their slots; unnamed slots stay empty.
                EXPECT_EQ(filled.Slot(slot) != nullptr, !name.empty()) << c.name << ", slot " << slot << " " << name;
            }
        }
        if (strcmp(c.name, "WQ70") == 0) {
            std::cout << "[ pending ] " << c.name << ": " << pending.size() << " slots wait for later issues\n";
            for (const std::string &line : pending)
                std::cout << "[ pending ]   " << line << "\n";
        }
        // The lifecycle and register slots are built on every configuration.
        for (u32 slot : {0u, 1u, 2u, 3u, 4u, 6u, 20u, 21u, 24u, 27u, 28u, 29u, 30u})
            EXPECT_FALSE(filled.Pending(slot)) << c.name << ", slot " << slot;
    }
}

TEST_F(DulmeFiller, RefillingRewritesOnlyTheSlotsItSets)
{
    Config c = Find("WQ70");
    Filled filled(c);
    ADAPTER_STRUCTURE &adapter = const_cast<ADAPTER_STRUCTURE &>(filled.adapter());
    const ZEL_SLOT_FUNCTION marker = reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeFilledName);
    adapter.Functions.Slot[9] = marker; // a slot no step names
    adapter.Functions.Slot[21] = marker;
    _ZelDulmeInitAdapterFunctions(&adapter, 0x2);
    EXPECT_EQ(adapter.Functions.Slot[9], marker);
    EXPECT_EQ(adapter.Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelGenericReadMacRegister32Pci));
    _ZelDulmeInitAdapterFunctions(&adapter, 0);
    EXPECT_EQ(adapter.Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeReadMacRegister32));
}

TEST_F(DulmeFiller, DriverlessWithoutMappingTakesTheSerialFlashUpToWq70)
{
    _ZelForceDriverlessModeOs();
    ZelDisableMapMemoryToUserSpace();
    struct Expect {
        const char *config;
        const char *name;
    };
    const Expect cases[] = {{"ZV58", "ZelSerialReadFlash32"},
                            {"WQ70", "ZelSerialReadFlash32"},
                            {"WQ72", "ZelMemReadFlash32WithSemaphore"},
                            {"WQ70, base driver", "_ZelBaseDriverReadFlash32"}};
    for (const Expect &e : cases)
        EXPECT_EQ(Filled(Find(e.config)).Name(140), e.name) << e.config;
    ZelEnableMapMemoryToUserSpace();
}

} // namespace
} // namespace zkt::test
