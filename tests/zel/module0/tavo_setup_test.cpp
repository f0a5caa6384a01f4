// Set-up of a shared-code record on the simulated gigabit port: the MAC type,
// the generic defaults of the four tables, the family installer and the
// parameter set-ups, the answers of the dispatchers for empty slots, and the
// OS glue's PCI configuration access.
#include <algorithm>

#include "gbe_test_support.h"

namespace zkt::test {
namespace {

using SharedCode = GbeTest;

TEST_F(SharedCode, SetupFillsTheTablesForTheMacTypeAndRunsTheParametersInOrder)
{
    Calls().clear();
    ASSERT_EQ(tavo_setup_init_funcs(&hw_, true), TAVO_OK);
    EXPECT_EQ(hw_.mac.type, tavo_zv15);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"mac", "nvm", "phy", "mbx"}));
    EXPECT_EQ(hw_.nvm.write_delay_ms, 10u);
    // The family's operations sit on top of the generic defaults.
    EXPECT_EQ(hw_.nvm.ops.read, tavo_read_nvm_eerd);
    EXPECT_EQ(hw_.mac.ops.rar_set, tavo_rar_set_generic);
    EXPECT_EQ(hw_.mac.ops.set_lan_id, tavo_set_lan_id_multi_port_pcie);
    EXPECT_EQ(tavo_get_bus_info(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.bus.type, tavo_bus_type_pci_express);
    EXPECT_EQ(hw_.bus.func, 2) << "the gigabit port is function 2";
    EXPECT_EQ(hw_.bus.width, 0u) << "no capability access for the shared code";
}

TEST_F(SharedCode, WithoutInitDeviceOnlyTheTablesAreFilled)
{
    Calls().clear();
    hw_.nvm.write_delay_ms = 77;
    ASSERT_EQ(tavo_setup_init_funcs(&hw_, false), TAVO_OK);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(hw_.nvm.write_delay_ms, 77u);
    EXPECT_NE(hw_.mac.ops.init_params, nullptr);
}

TEST_F(SharedCode, AFailingParameterSetUpStopsTheSequence)
{
    tavo_replace_family_installer(tavo_zv15, [](tavo_hw *hw) {
        TestFamily(hw);
        hw->nvm.ops.init_params = [](tavo_hw *) {
            Calls().push_back("nvm");
            return TAVO_E_NVM;
        };
    });
    Calls().clear();
    EXPECT_EQ(tavo_setup_init_funcs(&hw_, true), TAVO_E_NVM);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"mac", "nvm"}));
    // An empty parameter slot is a configuration error.
    hw_.phy.ops.init_params = nullptr;
    EXPECT_EQ(tavo_init_phy_params(&hw_), TAVO_E_CONFIG);
}

TEST_F(SharedCode, AnUnknownDeviceOrUnmappedRegistersInstallNothing)
{
    tavo_hw unknown = hw_;
    unknown.device_id = 0x1FFF;
    unknown.mac.type = tavo_zq61;
    EXPECT_EQ(tavo_setup_init_funcs(&unknown, true), TAVO_E_MAC_INIT);
    EXPECT_EQ(unknown.mac.type, tavo_zq61) << "the type stays as it was";
    EXPECT_EQ(unknown.mac.ops.rar_set, nullptr);
    EXPECT_EQ(unknown.nvm.ops.reload, nullptr);

    tavo_hw unmapped = hw_;
    unmapped.register_base = nullptr;
    EXPECT_EQ(tavo_setup_init_funcs(&unmapped, true), TAVO_E_CONFIG);
    EXPECT_EQ(unmapped.mac.ops.rar_set, nullptr);
}

TEST_F(SharedCode, AFamilyWithoutCodeKeepsTheGenericNulls)
{
    tavo_replace_family_installer(tavo_zv15, nullptr);
    ASSERT_EQ(tavo_setup_init_funcs(&hw_, true), TAVO_OK);
    u16 word = 0x1234;
    EXPECT_EQ(tavo_read_nvm(&hw_, 0, 1, &word), TAVO_OK);
    EXPECT_EQ(word, 0x1234) << "the null read leaves the buffer";
    u16 speed = 9, duplex = 9;
    EXPECT_EQ(tavo_get_speed_and_duplex(&hw_, &speed, &duplex), TAVO_OK);
    EXPECT_EQ(speed, 9);
    EXPECT_FALSE(tavo_check_mng_mode(&hw_));
    EXPECT_EQ(tavo_replace_family_installer(tavo_undefined, TestFamily), nullptr) << "type 0 has no installer";
    EXPECT_EQ(tavo_get_family_installer(tavo_num_macs), nullptr);
}

TEST_F(SharedCode, GenericDefaultsInSlotOrder)
{
    ASSERT_EQ(tavo_setup_init_funcs(&hw_, false), TAVO_OK);
    tavo_replace_family_installer(tavo_zv15, nullptr);
    tavo_hw fresh = hw_;
    ASSERT_EQ(tavo_setup_init_funcs(&fresh, false), TAVO_OK);
    using Slot = void (*)();
    const Slot *mac = (const Slot *)&fresh.mac.ops;
    // Slots left empty by the MAC defaults: id_led_init, the two SerDes and
    // the two thermal slots, and the two software/firmware sync slots.
    const int empty_mac[] = {1, 16, 17, 28, 29, 30, 31};
    for (int slot = 0; slot < 32; slot++) {
        const bool empty = std::find(std::begin(empty_mac), std::end(empty_mac), slot) != std::end(empty_mac);
        EXPECT_EQ(mac[slot] == nullptr, empty) << "MAC slot " << slot;
    }
    EXPECT_EQ((Slot)fresh.mac.ops.config_collision_dist, (Slot)tavo_config_collision_dist_generic);
    EXPECT_EQ((Slot)fresh.mac.ops.read_mac_addr, (Slot)tavo_read_mac_addr_generic);
    EXPECT_EQ((Slot)fresh.mac.ops.validate_mdi_setting, (Slot)tavo_validate_mdi_setting_generic);
    EXPECT_EQ((Slot)fresh.mac.ops.get_mac_addr, (Slot)tavo_get_mac_addr_generic);
    const Slot *phy = (const Slot *)&fresh.phy.ops;
    for (int slot = 0; slot < 25; slot++)
        EXPECT_NE(phy[slot], nullptr) << "PHY slot " << slot;
    const Slot *nvm = (const Slot *)&fresh.nvm.ops;
    for (int slot = 0; slot < 13; slot++)
        EXPECT_EQ(nvm[slot] == nullptr, slot == 10) << "NVM slot " << slot;
    EXPECT_EQ((Slot)fresh.nvm.ops.reload, (Slot)tavo_reload_nvm_generic);
    const Slot *mbx = (const Slot *)&fresh.mbx.ops;
    for (int slot = 0; slot < 8; slot++)
        EXPECT_NE(mbx[slot], nullptr) << "mailbox slot " << slot;
    EXPECT_EQ((Slot)fresh.mbx.ops.read_posted, (Slot)tavo_read_posted_mbx);
}

TEST_F(SharedCode, EmptySlotsAnswerTheDispatchersDefaults)
{
    tavo_hw empty = hw_; // every table empty
    u16 word = 0x5A5A, speed = 7, duplex = 7;
    u8 address[6] = {};
    struct Case {
        const char *name;
        s32 answer;
        s32 expected;
    };
    const Case cases[] = {
        {"get_bus_info", tavo_get_bus_info(&empty), TAVO_OK},
        {"check_for_link", tavo_check_for_link(&empty), TAVO_E_CONFIG},
        {"reset_hw", tavo_reset_hw(&empty), TAVO_E_CONFIG},
        {"init_hw", tavo_init_hw(&empty), TAVO_E_CONFIG},
        {"setup_link", tavo_setup_link(&empty), TAVO_E_CONFIG},
        {"get_speed_and_duplex", tavo_get_speed_and_duplex(&empty, &speed, &duplex), TAVO_E_CONFIG},
        {"setup_led", tavo_setup_led(&empty), TAVO_OK},
        {"blink_led", tavo_blink_led(&empty), TAVO_OK},
        {"rar_set", tavo_rar_set(&empty, address, 0), TAVO_OK},
        {"validate_mdi_setting", tavo_validate_mdi_setting(&empty), TAVO_OK},
        {"get_mac_addr", tavo_get_mac_addr(&empty, address), TAVO_OK},
        {"set_obff_timer", tavo_set_obff_timer(&empty, 1), TAVO_OK},
        {"get_thermal_sensor_data", tavo_get_thermal_sensor_data(&empty), TAVO_OK},
        {"write_vfta", tavo_write_vfta(&empty, 3, 1), TAVO_OK},
        {"check_reset_block", tavo_check_reset_block(&empty), TAVO_OK},
        {"read_phy_reg", tavo_read_phy_reg(&empty, 1, &word), TAVO_OK},
        {"write_phy_reg", tavo_write_phy_reg(&empty, 1, 0), TAVO_OK},
        {"set_d3_lplu_state", tavo_set_d3_lplu_state(&empty, true), TAVO_OK},
        {"validate_nvm_checksum", tavo_validate_nvm_checksum(&empty), TAVO_E_CONFIG},
        {"update_nvm_checksum", tavo_update_nvm_checksum(&empty), TAVO_E_CONFIG},
        {"read_nvm", tavo_read_nvm(&empty, 0, 1, &word), TAVO_E_CONFIG},
        {"write_nvm", tavo_write_nvm(&empty, 0, 1, &word), TAVO_OK},
        {"get_protected_blocks", tavo_get_protected_blocks(&empty, nullptr, nullptr, 0, nullptr, 0), TAVO_E_CONFIG},
        {"power_up_phy (runs setup_link)", tavo_power_up_phy(&empty), TAVO_E_CONFIG},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.name;
    EXPECT_EQ(word, 0x5A5A);
    EXPECT_EQ(speed, 7);
    EXPECT_FALSE(tavo_check_mng_mode(&empty));
    tavo_clear_vfta(&empty); // the void dispatchers do nothing
    tavo_update_mc_addr_list(&empty, address, 1);
    tavo_release_phy(&empty);
    tavo_reload_nvm(&empty);

    // The station-address read falls back to the generic body (a record of
    // MAC type 0 would have its registers translated for the oldest part).
    empty.mac.type = tavo_zv15;
    EXPECT_EQ(tavo_read_mac_addr(&empty), TAVO_OK);
    const u8 expected[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
    EXPECT_EQ(memcmp(empty.mac.addr, expected, 6), 0);

    // Power-up with an empty power_up slot still sets up the link.
    SetUpSharedCode();
    hw_.phy.ops.power_up = nullptr;
    hw_.fc.requested_mode = tavo_fc_none;
    EXPECT_EQ(tavo_power_up_phy(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_FCT), 0x8808u) << "the link set-up ran";
}

TEST_F(SharedCode, LatencyValuesInNanoseconds)
{
    EXPECT_EQ(tavo_ltr2ns(0x0C05), 163840u); // 5 << 15
    EXPECT_EQ(tavo_ltr2ns(0x03FF), 1023u);
    EXPECT_EQ(tavo_ltr2ns(0x1401), 1u << 25);
}

TEST_F(SharedCode, OldestMacTypeRegistersAreTranslated)
{
    EXPECT_EQ(tavo_translate_register_zq62(0x5400), 0x0040u);
    EXPECT_EQ(tavo_translate_register_zq62(0x2160), 0x0168u);
    EXPECT_EQ(tavo_translate_register_zq62(0x2168), 0x0160u);
    EXPECT_EQ(tavo_translate_register_zq62(0x0008), 0x0008u);
    // Arrays are translated by their base: entry 3 of the multicast table.
    hw_.mac.type = tavo_zq62;
    tavo_write_reg_array(&hw_, TAVO_MTA, 3, 0xCAFE);
    EXPECT_EQ(regs().Peek(0x0200 + 12), 0xCAFEu);
    EXPECT_EQ(regs().Peek(TAVO_MTA + 12), 0u);
    hw_.mac.type = tavo_zv15;
    tavo_write_reg_array(&hw_, TAVO_MTA, 3, 0xBEEF);
    EXPECT_EQ(regs().Peek(TAVO_MTA + 12), 0xBEEFu);
}

TEST_F(SharedCode, PciConfigurationWords)
{
    u16 value = 0;
    tavo_read_pci_cfg(&hw_, 0x00, &value);
    EXPECT_EQ(value, zel::gbe::kVendorId) << "an aligned offset gives the low word";
    tavo_read_pci_cfg(&hw_, 0x02, &value);
    EXPECT_EQ(value, zel::gbe::kDefaultDeviceId);
    tavo_read_pci_cfg(&hw_, 0x0E, &value);
    EXPECT_EQ(value & 0xFF, 0x80) << "header type of a multi-function device";
    // The access layer's configuration reads end at dword 63: from 0x100 on
    // a read would be refused, so the caller's value is left, not zeroed.
    sim().Function("01:00.2")->config().Set(0x100, 2, 0xA5C3);
    for (u32 offset : {0x100u, 0x104u}) {
        value = 0x1234;
        tavo_read_pci_cfg(&hw_, offset, &value);
        EXPECT_EQ(value, 0x1234) << "outside the header the value is left, at " << offset;
    }

    // The command word is written only when the open allowed it (the
    // function hardwires memory write and invalidate to 0, as PCI Express
    // functions do; parity-error response shows the write).
    u16 before = 0;
    tavo_read_pci_cfg(&hw_, 0x04, &before);
    hw_.bus.pci_command = (u16)(before | 0x0040);
    tavo_pci_set_mwi(&hw_);
    tavo_read_pci_cfg(&hw_, 0x04, &value);
    EXPECT_EQ(value, before);
    _ZelHandleToStructurePtr(handle_)->InitFlags |= ZEL_INIT_PCI_COMMAND;
    tavo_pci_set_mwi(&hw_);
    tavo_read_pci_cfg(&hw_, 0x04, &value);
    EXPECT_EQ(value, before | 0x0040);
    hw_.bus.pci_command = before;
    tavo_pci_clear_mwi(&hw_);
    tavo_read_pci_cfg(&hw_, 0x04, &value);
    EXPECT_EQ(value, before);
    EXPECT_EQ(tavo_read_pcie_cap_reg(&hw_, 0x12, &value), 1);
}

} // namespace
} // namespace zkt::test
