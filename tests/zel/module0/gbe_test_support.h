// Fixtures of the gigabit module tests: the simulated host with the OS layer
// started and its gigabit port open, a shared-code record bound to that open
// adapter, and a small test family that installs the generic operations the
// way a MAC family's parameter set-up does. The open used here only maps the
// register window and routes the register calls to it (the module's own open
// is not built yet); everything above the register calls is the real code.
#ifndef ZKT_TESTS_ZEL_MODULE0_GBE_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE0_GBE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../linux/os_linux_support.h"
#include "module_table.h"
#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/kzq6x.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_osdep.h"
#include "zel/adapters/module0/shared/tavo_regs.h"
#include "zel_adapter.h"
#include "zel_pci.h"

namespace zkt::test {

// The register window of an open gigabit adapter, mapped by the test open.
constexpr u32 kGbeWindowSize = 0x20000;

// The module's own entries with the test open in place of the gigabit open.
inline MODULE_ENTRIES Module0WithTestOpen()
{
    MODULE_ENTRIES entries = {
        _ZelIsActiveModule0,
        _ZelGetValidityCodeModule0,
        _ZelModuleScanForVirtualDevicesModule0,
        _ZelIsAnvmSupportedByAdapterFamilyModule0,
        _ZelModuleGetDeviceInformationModule0,
        _ZelGetDeviceBrandingStringModule0FromVendorInfo,
        _ZelGetMacTypeFromPciModule0,
        _ZelIsSupportedDeviceModule0FromVendorInfo,
        _ZelIsSupportedDeviceModule0,
        _ZelGetDeviceBrandingStringModule0,
        nullptr,
    };
    entries.InitializeAdapter = [](DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                   INIT_FLAGS) -> STATUS_CODE {
        if (!_ZelIsSupportedDeviceModule0(&location))
            return ZEL_WRONG_MODULE_FOR_DEVICE;
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
        u64 code = 0;
        _ZelGetMacTypeFromPciModule0(&location, &code);
        adapter->MacType = code;
        ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
        ZEL_SET_SLOT(table, ReleaseAdapter, [](ADAPTER_HANDLE h) {
            ADAPTER_STRUCTURE *a = _ZelHandleToStructurePtr(h);
            if (a->RegisterBase)
                ZelUnmapAddress(a->RegisterBase, a->RegisterBasePhysical, kGbeWindowSize);
            a->RegisterBase = nullptr;
            return ZEL_SUCCESS;
        });
        const u64 window = ZelGetMemoryResource(static_cast<ZEL_DEVICE *>(device), 0, ZEL_RESOURCE_MEMORY);
        u32 length = kGbeWindowSize;
        const STATUS_CODE mapped = ZelMmapAddress(&adapter->RegisterBase, window, &length);
        if (mapped != ZEL_SUCCESS)
            return mapped;
        adapter->RegisterBasePhysical = window;
        ZEL_SET_SLOT(table, ReadMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 *value) {
            // A read the host failed is answered as failed, as the module does.
            return ZelReadRegister32Checked((u8 *)_ZelHandleToStructurePtr(h)->RegisterBase + offset, value)
                       ? ZEL_SUCCESS
                       : ZEL_HARDWARE_FAILURE;
        });
        ZEL_SET_SLOT(table, WriteMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 value) {
            return ZelWriteRegister32((u8 *)_ZelHandleToStructurePtr(h)->RegisterBase + offset, value)
                       ? ZEL_SUCCESS
                       : ZEL_HARDWARE_FAILURE;
        });
        return ZEL_SUCCESS;
    };
    return entries;
}

// The simulated host with its gigabit port open and a record bound to it.
class GbeTest : public SimulatedOsTest {
protected:
    static DEVICE_LOCATION GbePort() { return Location(1, 0, 2); }

    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
        const MODULE_ENTRIES entries = Module0WithTestOpen();
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, &entries, nullptr);
        ASSERT_EQ(ZelInitializeAdapter(GbePort(), nullptr, &handle_, 0), ZEL_SUCCESS);
        hw_.back = handle_;
        hw_.register_base = (u8 *)_ZelHandleToStructurePtr(handle_)->RegisterBase;
        VENDOR_INFORMATION ids = {};
        ASSERT_EQ(ZelGetVendorInformation(handle_, &ids), ZEL_SUCCESS);
        hw_.vendor_id = ids.VendorId;
        hw_.device_id = ids.DeviceId;
        hw_.subsystem_vendor_id = ids.SubsystemVendorId;
        hw_.subsystem_device_id = ids.SubsystemId;
        hw_.revision_id = ids.RevisionId;
        previous_installer_ = tavo_replace_family_installer(tavo_zv15, TestFamily);
    }
    void TearDown() override
    {
        tavo_replace_family_installer(tavo_zv15, previous_installer_);
        if (handle_)
            ZelReleaseAdapter(handle_);
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, nullptr);
        SimulatedOsTest::TearDown();
    }

    zkt::sim::GigabitModel &model()
    {
        return *static_cast<zkt::sim::GigabitModel *>(sim().Function("01:00.2")->model());
    }
    zkt::sim::RegisterFile &regs() { return model().registers(); }
    u64 Now() { return sim().clock.Peek(); }

    // Runs the set-up of the record with the test family's parameters.
    void SetUpSharedCode()
    {
        ASSERT_EQ(tavo_setup_init_funcs(&hw_, true), TAVO_OK);
    }

    // Puts an EEPROM image in the model (with its checksum made right).
    void LoadImage(std::vector<u16> image, bool fix_checksum = true)
    {
        image.resize(model().eeprom().word_count(), 0xFFFF);
        if (fix_checksum)
            zkt::sim::GigabitModel::FixChecksum(image);
        model().eeprom().SetImage(image);
    }

    // The test family: the parameter set-ups a MAC family would install,
    // made of the generic operations, for an SPI EEPROM read through the
    // EEPROM read register and written by bit-banging, and a PHY behind the
    // MDI control register at address 1.
    static void TestFamily(tavo_hw *hw)
    {
        hw->mac.ops.init_params = [](tavo_hw *h) {
            Calls().push_back("mac");
            h->phy.media_type = tavo_media_type_copper;
            h->mac.mcast_table_size = 128;
            h->mac.rx_addr_count = 16;
            h->mac.autoneg = true;
            h->mac.fw_status_present = true;
            h->mac.mng_subsystem_valid = true;
            h->mac.mng_firmware_present = (tavo_read_reg(h, TAVO_FWSM) & TAVO_FWSM_FW_VALID) != 0;
            tavo_mac_operations &mac = h->mac.ops;
            mac.get_bus_info = tavo_get_bus_info_pcie_generic;
            mac.setup_link = tavo_setup_link_generic;
            mac.setup_physical_interface = tavo_null_ops_generic;
            mac.check_for_link = tavo_check_for_copper_link_generic;
            mac.get_link_up_info = tavo_get_speed_and_duplex_copper_generic;
            mac.update_mc_addr_list = tavo_update_mc_addr_list_generic;
            mac.write_vfta = tavo_write_vfta_generic;
            mac.clear_vfta = tavo_clear_vfta_generic;
            mac.id_led_init = tavo_id_led_init_generic;
            mac.setup_led = tavo_setup_led_generic;
            mac.cleanup_led = tavo_cleanup_led_generic;
            mac.blink_led = tavo_blink_led_generic;
            mac.led_on = tavo_led_on_generic;
            mac.led_off = tavo_led_off_generic;
            mac.clear_hw_cntrs = tavo_clear_hw_cntrs_base_generic;
            mac.check_mng_mode = tavo_check_mng_mode_generic;
            return TAVO_OK;
        };
        hw->nvm.ops.init_params = [](tavo_hw *h) {
            Calls().push_back("nvm");
            const u32 eecd = tavo_read_reg(h, TAVO_EECD);
            h->nvm.type = tavo_nvm_eeprom_spi;
            h->nvm.address_width = (eecd & TAVO_EECD_ADDR_BITS) ? 16 : 8;
            h->nvm.page_size = (eecd & TAVO_EECD_ADDR_BITS) ? 32 : 8;
            h->nvm.opcode_width = 8;
            h->nvm.delay_usec = 1;
            h->nvm.word_size = (eecd & TAVO_EECD_ADDR_BITS) ? 512 : 256;
            tavo_nvm_operations &nvm = h->nvm.ops;
            nvm.acquire = tavo_acquire_nvm_generic;
            nvm.release = tavo_release_nvm_generic;
            nvm.read = tavo_read_nvm_eerd;
            nvm.write = tavo_write_nvm_spi;
            nvm.validate = tavo_validate_nvm_checksum_generic;
            nvm.update = tavo_update_nvm_checksum_generic;
            nvm.valid_led_default = tavo_valid_led_default_generic;
            return TAVO_OK;
        };
        hw->phy.ops.init_params = [](tavo_hw *h) {
            Calls().push_back("phy");
            h->phy.addr = 1;
            h->phy.ops.read_reg = MdicRead;
            h->phy.ops.write_reg = MdicWrite;
            return TAVO_OK;
        };
        hw->mbx.ops.init_params = [](tavo_hw *) {
            Calls().push_back("mbx");
            return TAVO_OK;
        };
    }
    static std::vector<std::string> &Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

    // PHY registers through the MDI control register (read 0x08000000, write
    // 0x04000000, ready bit 28, error bit 30).
    static s32 MdicRead(tavo_hw *h, u32 offset, u16 *data)
    {
        tavo_write_reg(h, TAVO_MDIC, 0x08000000u | (h->phy.addr << 21) | ((offset & 0x1F) << 16));
        const u32 mdic = tavo_read_reg(h, TAVO_MDIC);
        if (!(mdic & 0x10000000u) || (mdic & 0x40000000u))
            return TAVO_E_PHY;
        *data = (u16)mdic;
        return TAVO_OK;
    }
    static s32 MdicWrite(tavo_hw *h, u32 offset, u16 data)
    {
        tavo_write_reg(h, TAVO_MDIC, 0x04000000u | (h->phy.addr << 21) | ((offset & 0x1F) << 16) | data);
        const u32 mdic = tavo_read_reg(h, TAVO_MDIC);
        return (mdic & 0x10000000u) && !(mdic & 0x40000000u) ? TAVO_OK : TAVO_E_PHY;
    }

    ADAPTER_HANDLE handle_ = nullptr;
    tavo_hw hw_ = {};
    tavo_family_installer previous_installer_ = nullptr;
};

// A routine that sets or clears bits over a register as read, with what it
// answers when that read fails.
struct FailedReadCase {
    const char *name;
    u32 reg;
    s32 (*call)(tavo_hw *);
    s32 expected;
    u32 skip = 0; // reads of the register let through before the failed one
};

// For each case: the register holds `before`, its next read fails, the routine
// runs; it must answer `expected` and leave the register as it was.
inline void ExpectFailedReadsWriteNothing(zkt::sim::GigabitModel &model, tavo_hw *hw,
                                          const std::vector<FailedReadCase> &cases, u32 before)
{
    for (const FailedReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        model.registers().Poke(c.reg, before);
        model.injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, 1, c.skip);
        EXPECT_EQ(c.call(hw), c.expected);
        model.injected_faults().Clear();
        EXPECT_EQ(model.registers().Peek(c.reg), before);
    }
}

// Runs a few lines of Python with the given arguments and answers its
// standard output lines (written through a file).
std::vector<std::string> RunPython(const std::string &script, const std::vector<std::string> &arguments);

} // namespace zkt::test

#endif
