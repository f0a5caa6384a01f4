// The ZQ62 family on the simulated gigabit port given a ZQ62 device ID: its
// operation tables, receive addresses at the older register offsets, the
// flow-control fix-up of the link set-up, the receiver held during the
// revision-2 address set-up, the LED and the MAC address from the NVM.
#include "../module0/kzq6x_test_support.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_osdep.h"

#include <vector>

namespace zkt::test {
namespace {

constexpr u16 kZq62DeviceId = 0x1110;

class Zq62 : public GbeAdapterTest {
protected:
    void SetUp() override
    {
        GbeAdapterTest::SetUp();
        SetDeviceId(kZq62DeviceId);
        // The family's 64-word Microwire EEPROM.
        std::string error;
        ASSERT_TRUE(model().Configure("nvm", "microwire6", &error)) << error;
        const u8 mac[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x62};
        model().eeprom().SetImage(zkt::sim::GigabitModel::DefaultImage(64, mac, "G12345-001"));
        ASSERT_EQ(Open(), ZEL_SUCCESS);
        ASSERT_EQ(hw().mac.type, tavo_zq62);
        ASSERT_EQ(tavo_init_nvm_params(&hw()), TAVO_OK);
        ASSERT_EQ(tavo_init_phy_params(&hw()), TAVO_OK);
        // The simulated EEPROM pins answer only under the request/grant.
        hw().nvm.ops.acquire = tavo_acquire_nvm_generic;
    }
};

TEST_F(Zq62, ParametersAndTables)
{
    EXPECT_EQ(hw().phy.media_type, tavo_media_type_fiber);
    EXPECT_EQ(hw().phy.type, tavo_phy_none);
    EXPECT_EQ(hw().mac.mcast_table_size, 128u);
    EXPECT_EQ(hw().mac.rx_addr_count, 15u);
    EXPECT_EQ(hw().nvm.type, tavo_nvm_eeprom_microwire);
    EXPECT_EQ(hw().nvm.word_size, 64u);
    EXPECT_EQ(hw().nvm.address_width, 6u);
    EXPECT_EQ(hw().nvm.ops.read, tavo_read_nvm_microwire);
    EXPECT_EQ(hw().mac.ops.setup_physical_interface, tavo_setup_fiber_serdes_link_generic);
    EXPECT_EQ(hw().mac.ops.check_for_link, tavo_check_for_fiber_link_generic);
    ASSERT_NE(hw().mac.ops.get_bus_info, nullptr);
    ASSERT_EQ(hw().mac.ops.get_bus_info(&hw()), TAVO_OK);
    EXPECT_EQ(hw().bus.type, tavo_bus_type_pci);
}

TEST_F(Zq62, ReceiveAddressesAtTheOlderOffsets)
{
    struct Case {
        u8 address[6];
        u32 index, low, high;
    } cases[] = {
        {{0x02, 0x5A, 0x1E, 0x00, 0x10, 0x07}, 0, 0x001E5A02u, 0x80000710u},
        {{0x02, 0x5A, 0x1E, 0x00, 0x10, 0x07}, 3, 0x001E5A02u, 0x80000710u},
        {{0, 0, 0, 0, 0, 0}, 2, 0, 0}, // all zero: not valid
    };
    for (Case &c : cases) {
        regs().Poke(0x0040 + 8 * c.index + 4, 0x12345678);
        ASSERT_EQ(hw().mac.ops.rar_set(&hw(), c.address, c.index), TAVO_OK);
        EXPECT_EQ(regs().Peek(0x0040 + 8 * c.index), c.low) << c.index;
        EXPECT_EQ(regs().Peek(0x0040 + 8 * c.index + 4), c.high) << c.index;
    }
    // The LED: on drives pin 0 high as an output, off drives it low.
    ASSERT_EQ(hw().mac.ops.led_on(&hw()), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & 0x00440000u, 0x00440000u);
    ASSERT_EQ(hw().mac.ops.led_off(&hw()), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & 0x00440000u, 0x00400000u);
}

TEST_F(Zq62, LinkSetUpDropsTransmitPause)
{
    // NVM word 0x0F of the default image asks for full flow control.
    u16 word = 0;
    ASSERT_EQ(tavo_read_nvm(&hw(), 0x0F, 1, &word), TAVO_OK);
    ASSERT_EQ(word & 0x3000, 0x3000);
    hw().fc.pause_time = 0x0680;
    hw().mac.ops.setup_physical_interface = [](tavo_hw *) -> s32 { return TAVO_OK; };
    ASSERT_EQ(hw().mac.ops.setup_link(&hw()), TAVO_OK);
    EXPECT_EQ(hw().fc.requested_mode, tavo_fc_rx_pause);
    EXPECT_EQ(hw().fc.current_mode, tavo_fc_rx_pause);
    EXPECT_EQ(regs().Peek(0x0028), 0x00C28001u);
    EXPECT_EQ(regs().Peek(0x002C), 0x0100u);
    EXPECT_EQ(regs().Peek(0x0030), 0x8808u);
    EXPECT_EQ(regs().Peek(0x0170), 0x0680u);
    // A failing interface set-up is the answer.
    hw().mac.ops.setup_physical_interface = [](tavo_hw *) -> s32 { return TAVO_E_PHY; };
    EXPECT_EQ(hw().mac.ops.setup_link(&hw()), TAVO_E_PHY);
}

TEST_F(Zq62, RevisionTwoHoldsTheReceiverWhileAddressesAreWritten)
{
    hw().revision_id = 2;
    hw().mac.ops.setup_physical_interface = [](tavo_hw *) -> s32 { return TAVO_OK; };
    std::vector<u32> receive_control_at_address_writes;
    regs().OnWrite(0x0040, [&](u64, u32, u32) { receive_control_at_address_writes.push_back(regs().Peek(0x0100)); });
    ASSERT_EQ(hw().mac.ops.init_hw(&hw()), TAVO_OK);
    ASSERT_FALSE(receive_control_at_address_writes.empty());
    for (u32 rctl : receive_control_at_address_writes)
        EXPECT_EQ(rctl, 1u);
    EXPECT_EQ(regs().Peek(0x0100), 0u) << "released afterwards";
    EXPECT_EQ(regs().Peek(0x0200), 0u) << "multicast table zeroed at its older offset";
}

TEST_F(Zq62, MacAddressFromTheFirstThreeWords)
{
    ASSERT_EQ(hw().mac.ops.read_mac_addr(&hw()), TAVO_OK);
    u16 words[3] = {};
    ASSERT_EQ(tavo_read_nvm(&hw(), 0, 3, words), TAVO_OK);
    EXPECT_EQ(words[2], 0x6210) << "the address of the image";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(hw().mac.permanent_addr[2 * i], (u8)words[i]);
        EXPECT_EQ(hw().mac.permanent_addr[2 * i + 1], (u8)(words[i] >> 8));
        EXPECT_EQ(hw().mac.addr[2 * i], (u8)words[i]);
    }
}

} // namespace
} // namespace zkt::test
