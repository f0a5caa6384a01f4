// Operation set-up of the chipset LAN generations, the software flag and
// its time-outs against the firmware peer, the firmware's block on PHY
// resets, and the start-up flow that makes a WKH PHY reachable.
#include "../debug_capture_support.h"
#include "chipset_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kSwFlag = TAVO_EXTCNF_CTRL_SWFLAG;

TEST_F(ChipsetTest, ReceiveAddressCountsAndOperationsByGeneration)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    struct Case {
        tavo_mac_type type;
        u16 entries;
        s32 (*rar_set)(tavo_hw *, u8 *, u32);
        void (*update_mc)(tavo_hw *, u8 *, u32);
        bool obff;
    } cases[] = {
        {tavo_ykh8lan, 6, nullptr, tavo_update_mc_addr_list_generic, false},
        {tavo_ykh9lan, 7, nullptr, tavo_update_mc_addr_list_generic, false},
        {tavo_ykh10lan, 7, nullptr, tavo_update_mc_addr_list_generic, false},
        {tavo_wkhlan, 7, nullptr, tavo_update_mc_addr_list_generic, false},
        {tavo_wkh2lan, 5, tavo_rar_set_wkh2lan, tavo_update_mc_addr_list_wkh2lan, false},
        {tavo_wkh_gwq, 12, tavo_rar_set_wkh_gwq, tavo_update_mc_addr_list_wkh2lan, true},
        {tavo_wkh_twq, 12, tavo_rar_set_wkh_gwq, tavo_update_mc_addr_list_wkh2lan, true},
        {tavo_wkh7lan, 12, tavo_rar_set_wkh_gwq, tavo_update_mc_addr_list_wkh2lan, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        tavo_hw hw = hw_;
        hw.mac = {};
        hw.mac.type = c.type;
        tavo_init_mac_ops_generic(&hw);
        ASSERT_EQ(tavo_init_mac_params_ykh8lan(&hw), TAVO_OK);
        EXPECT_EQ(hw.mac.rx_addr_count, c.entries);
        if (c.rar_set)
            EXPECT_EQ(hw.mac.ops.rar_set, c.rar_set);
        else
            EXPECT_EQ(hw.mac.ops.rar_set, tavo_rar_set_generic);
        EXPECT_EQ(hw.mac.ops.update_mc_addr_list, c.update_mc);
        EXPECT_EQ(hw.mac.ops.set_obff_timer == tavo_set_obff_timer_wkh_gwq, c.obff);
        EXPECT_EQ(hw.mac.ops.setup_physical_interface,
                  c.type >= tavo_wkh_gwq ? tavo_setup_copper_link_wkh_gwq : tavo_setup_copper_link_ykh8lan);
        EXPECT_EQ(hw.family_data.ykh8lan.tlsk_lock_loss_fix_on, c.type == tavo_ykh8lan);
        EXPECT_EQ(hw.phy.media_type, tavo_media_type_copper);
        EXPECT_EQ(hw.mac.mcast_table_size, 32);
    }
}

// The two emulation platforms of the chipset LANs belong to their
// generations: the MAC type follows from the device ID and the set-up marks
// the platform.
TEST_F(ChipsetTest, TheEmulationPlatformsHaveTheirGenerations)
{
    const struct {
        u16 device_id;
        tavo_mac_type type;
        u32 code;
    } cases[] = {{0x12BE, tavo_wkh6lan, 59}, {0x12CE, tavo_wkh7lan, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device_id);
        tavo_hw hw = {};
        hw.vendor_id = 0x1E5A;
        hw.device_id = c.device_id;
        ASSERT_EQ(tavo_set_mac_type(&hw), TAVO_OK);
        EXPECT_EQ(hw.mac.type, c.type);
        tavo_init_mac_ops_generic(&hw);
        ASSERT_EQ(tavo_init_mac_params_ykh8lan(&hw), TAVO_OK);
        EXPECT_TRUE(hw.mac.emulation_device);
        PCI_DEVICE header = {};
        header.VendorId = 0x1E5A;
        header.DeviceId = c.device_id;
        EXPECT_EQ(_ZelKzq6xGetMacIdFromPci(&header, nullptr), c.code);
    }
}

TEST_F(ChipsetTest, PhySetUpOfEachKindOfGeneration)
{
    struct Case {
        Chipset port;
        tavo_mac_type type;
        tavo_phy_type phy;
        u8 revision;
        s32 (*read_reg)(tavo_hw *, u32, u16 *);
    } cases[] = {
        {Chipset::Twq, tavo_wkh_twq, tavo_phy_zv17_c, 0x04, tavo_read_phy_reg_ekw},
        {Chipset::Gwq, tavo_wkh_gwq, tavo_phy_zv17_c, 0x03, tavo_read_phy_reg_ekw},
        {Chipset::Wkh2, tavo_wkh2lan, tavo_phy_zv17_b, 0x02, tavo_read_phy_reg_ekw},
        {Chipset::Wkh, tavo_wkhlan, tavo_phy_zv17, 0x02, tavo_read_phy_reg_ekw},
        {Chipset::Ykh8, tavo_ykh8lan, tavo_phy_zgq_3, 0x01, tavo_read_phy_reg_zgq},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(AddressOf(c.port));
        TearDown();
        hw_ = {};
        handle_ = nullptr;
        flash_window_ = nullptr;
        SetUp();
        Open(c.port);
        SetUpSharedCode();
        EXPECT_EQ(hw_.mac.type, c.type);
        EXPECT_EQ(hw_.phy.type, c.phy);
        EXPECT_EQ(hw_.revision_id, c.revision);
        EXPECT_EQ(hw_.phy.ops.read_reg, c.read_reg);
        EXPECT_EQ(hw_.phy.ops.acquire, tavo_acquire_swflag_ykh8lan);
        EXPECT_EQ(hw_.phy.ops.check_reset_block, tavo_check_reset_block_ykh8lan);
        EXPECT_EQ(hw_.phy.autoneg_speed_mask, 0x2F);
        EXPECT_EQ(hw_.nvm.word_size, 2048);
        EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & kSwFlag, 0u) << "the flag is given back";
        u16 word = 0;
        EXPECT_EQ(tavo_read_nvm(&hw_, 0, 1, &word), TAVO_OK);
        EXPECT_EQ(word, model().chipset_flash().Word((unsigned)model().chipset_flash().ValidBank(), 0));
    }
}

TEST_F(ChipsetTest, BankSizeFromTheStraps)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    EXPECT_EQ(hw_.nvm.flash_bank_words, model().chipset_flash().bank_words());
    EXPECT_EQ(hw_.nvm.flash_base, 0u);
    for (u32 field : {0u, 31u}) {
        regs().Define({.offset = TAVO_YKH_HW_STRAPS, .reset = field << 1, .write_mask = 0}, nullptr);
        ASSERT_EQ(tavo_init_nvm_params_ykh8lan(&hw_), TAVO_OK);
        EXPECT_EQ(hw_.nvm.flash_bank_words, (field + 1) * 1024) << field;
    }
}

// The firmware peer and the software flag: what the strict acquire answers
// and how long it takes on the virtual clock. A flag the firmware never
// gives up is a failure: going on without it would touch the PHY and the
// NVM while the firmware owns them.
TEST_F(ChipsetTest, SoftwareFlagAgainstTheFirmwarePeer)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    using Flag = zkt::sim::GigabitModel::SoftwareFlag;
    struct Case {
        const char *name;
        Flag flag;
        u64 hold_ns; // a firmware hold that ends, 0 for none
        s32 status;
        u64 min_ns, max_ns;
    } cases[] = {
        {"free", Flag::Free, 0, TAVO_OK, 0, kMillisecond},
        {"held for 30 ms", Flag::Free, 30 * kMillisecond, TAVO_OK, 30 * kMillisecond, 40 * kMillisecond},
        {"held for ever", Flag::HeldByFirmware, 0, TAVO_E_CONFIG, 100 * kMillisecond, 110 * kMillisecond},
        {"refused", Flag::Refused, 0, TAVO_E_CONFIG, 1000 * kMillisecond, 1010 * kMillisecond},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model().SetSoftwareFlag(c.flag);
        if (c.hold_ns)
            model().HoldSoftwareFlag(c.hold_ns);
        regs().Poke(TAVO_EXTCNF_CTRL, 0);
        const u64 start = Now();
        EXPECT_EQ(tavo_acquire_swflag_ykh8lan(&hw_), c.status);
        EXPECT_GE(Now() - start, c.min_ns);
        EXPECT_LE(Now() - start, c.max_ns);
        if (c.status == TAVO_OK) {
            EXPECT_NE(regs().Peek(TAVO_EXTCNF_CTRL) & kSwFlag, 0u);
            tavo_release_swflag_ykh8lan(&hw_);
        }
        EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & kSwFlag, 0u) << "no request left behind";
        model().SetSoftwareFlag(Flag::Free);
    }
}

// Every chipset routine that takes the flag gives it back on its failure
// paths, and a firmware that never lets go ends them with the flag's status.
TEST_F(ChipsetTest, FlagHeldForEverEndsTheRoutinesThatNeedIt)
{
    Open(Chipset::Gwq);
    SetUpSharedCode();
    model().SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::HeldByFirmware);
    u8 address[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(tavo_rar_set_wkh_gwq(&hw_, address, 1), TAVO_E_CONFIG);
    EXPECT_EQ(tavo_set_eee_wkhlan(&hw_), TAVO_E_CONFIG);
    EXPECT_EQ(tavo_oem_bits_config_ykh8lan(&hw_, true), TAVO_E_CONFIG);
    EXPECT_EQ(tavo_init_phy_workarounds_wkhlan(&hw_), TAVO_E_CONFIG);
    EXPECT_LT(Now(), 2000 * kMillisecond * 10) << "bounded";
    model().SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::Free);
    EXPECT_EQ(tavo_rar_set_wkh_gwq(&hw_, address, 1), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & kSwFlag, 0u);
}

// On generation 23 an SHRA entry that reads back different is named with
// the firmware's lock register before the failure line; when the software
// flag could not be taken nothing was written, so only the failure line is
// logged: FWSM says nothing about that entry.
TEST_F(ChipsetTest, SharedAddressLockLineOnlyForAnEntryThatWasWritten)
{
    Open(Chipset::Wkh2);
    SetUpSharedCode();
    u8 address[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    model().SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::HeldByFirmware);
    s32 status = TAVO_OK;
    std::string said = CaptureDebug(ZEL_DEBUG_SHARED_CODE, [&] { status = tavo_rar_set_wkh2lan(&hw_, address, 1); });
    EXPECT_EQ(status, TAVO_E_CONFIG);
    EXPECT_NE(said.find("Failed to write receive address at index 1"), std::string::npos) << said;
    EXPECT_EQ(said.find("might be locked by ME"), std::string::npos) << said;
    model().SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::Free);

    // An entry the firmware keeps: the write does not stick.
    regs().OnRead(TAVO_YKH_SHRA_WKH2, [](u64, u32) { return 0u; });
    said = CaptureDebug(ZEL_DEBUG_SHARED_CODE, [&] { status = tavo_rar_set_wkh2lan(&hw_, address, 1); });
    EXPECT_EQ(status, TAVO_E_CONFIG);
    EXPECT_NE(said.find("SHRA[0] might be locked by ME"), std::string::npos) << said;
    EXPECT_NE(said.find("Failed to write receive address at index 1"), std::string::npos) << said;
}

TEST_F(ChipsetTest, ResetBlockByTheFirmware)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    struct Case {
        bool reset_disable;
        bool blocked;
        s32 status;
        u64 min_ns, max_ns;
    } cases[] = {
        {false, false, TAVO_OK, 0, kMillisecond},
        {false, true, TAVO_BLK_PHY_RESET, 310 * kMillisecond, 311 * kMillisecond}, // 31 polls of 10 ms
        {true, true, TAVO_BLK_PHY_RESET, 0, 0},                                      // FWSM not even read
    };
    for (const Case &c : cases) {
        hw_.phy.reset_disable = c.reset_disable;
        model().SetPhyResetBlocked(c.blocked);
        const u64 start = Now();
        EXPECT_EQ(tavo_check_reset_block_ykh8lan(&hw_), c.status);
        EXPECT_GE(Now() - start, c.min_ns);
        EXPECT_LE(Now() - start, c.max_ns);
    }
}

TEST_F(ChipsetTest, EmiRegistersThroughTheLockedPhyAccess)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    ASSERT_EQ(hw_.phy.ops.acquire(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_write_emi_reg_locked(&hw_, 0x4805, 0x1387), TAVO_OK);
    u16 value = 0;
    EXPECT_EQ(tavo_read_emi_reg_locked(&hw_, 0x4805, &value), TAVO_OK);
    hw_.phy.ops.release(&hw_);
    EXPECT_EQ(value, 0x1387);
    EXPECT_EQ(phy().Emi(0x4805), 0x1387);
    // The PCS status clears when read.
    phy().PokeEmi(0x9401, 0x00FF);
    ASSERT_EQ(hw_.phy.ops.acquire(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_read_emi_reg_locked(&hw_, 0x9401, &value), TAVO_OK);
    EXPECT_EQ(value, 0x00FF);
    EXPECT_EQ(tavo_read_emi_reg_locked(&hw_, 0x9401, &value), TAVO_OK);
    EXPECT_EQ(value, 0);
    hw_.phy.ops.release(&hw_);
}

// The start-up flow: a PHY left in SMBus mode is power cycled through the
// LANPHYPC unless the firmware forbids it; generation 22 with valid firmware
// never toggles; the reset-disable flag leaves the PHY unreset.
TEST_F(ChipsetTest, StartUpFlowAndTheLanphypcToggle)
{
    struct Case {
        const char *name;
        Chipset port;
        bool smbus;
        bool blocked;
        bool reset_disable;
        bool firmware;
        s32 status;
        u32 toggles;
        bool phy_reset;
    } cases[] = {
        {"reachable PHY", Chipset::Twq, false, false, false, true, TAVO_OK, 0, true},
        {"PHY in SMBus mode", Chipset::Twq, true, false, false, true, TAVO_OK, 1, true},
        {"toggle blocked by the firmware", Chipset::Twq, true, true, false, true, TAVO_E_PHY, 0, false},
        {"reset disabled", Chipset::Twq, false, false, true, true, TAVO_OK, 0, false},
        {"WKH2 PHY in SMBus mode, no firmware", Chipset::Wkh2, true, false, false, false, TAVO_OK, 1, true},
        {"WKH with valid firmware", Chipset::Wkh, true, false, false, true, TAVO_OK, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        hw_ = {};
        handle_ = nullptr;
        flash_window_ = nullptr;
        SetUp();
        Open(c.port);
        SetUpSharedCode();
        model().SetPhySmbusMode(c.smbus);
        model().SetPhyResetBlocked(c.blocked);
        model().SetFirmwarePresent(c.firmware);
        hw_.phy.reset_disable = c.reset_disable;
        const u32 resets = model().phy_resets();
        const u32 cycles = model().lanphypc_cycles();
        EXPECT_EQ(tavo_init_phy_workarounds_wkhlan(&hw_), c.status);
        EXPECT_EQ(model().lanphypc_cycles() - cycles, c.toggles);
        EXPECT_EQ(model().phy_resets() - resets > 0, c.phy_reset);
        EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & kSwFlag, 0u);
        // The gate exists from generation 23 on; generation 23 without valid
        // firmware lifts it again, otherwise it is the firmware's to lift.
        const bool lifted = c.port == Chipset::Wkh2 && !c.firmware;
        EXPECT_EQ((regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_YKH_EXTCNF_CTRL_GATE_PHY_CFG) != 0,
                  c.port != Chipset::Wkh && !lifted);
    }
}

TEST_F(ChipsetTest, LanphypcToggleWaitsForDoneThenThirtyMilliseconds)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    const u64 start = Now();
    tavo_toggle_lanphypc_wkh_gwq(&hw_);
    // 1 ms, then polls of 5 ms until the model's done (10 ms after the power
    // cycle), then 30 ms.
    EXPECT_GE(Now() - start, 41 * kMillisecond);
    EXPECT_LE(Now() - start, 48 * kMillisecond);
    EXPECT_NE(regs().Peek(TAVO_CTRL_EXT) & TAVO_YKH_CTRL_EXT_LANPHYPC_DONE, 0u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_NVM_EXT_CONFIG3) & TAVO_YKH_NVM_EXT_CONFIG3_PHY_CFG_MASK,
              TAVO_YKH_NVM_EXT_CONFIG3_PHY_CFG_50MS);
}

TEST_F(ChipsetTest, ADifferentPhyIdCountsAsReachableFromGeneration24On)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    hw_.phy.id = TAVO_PHY_ID_WVQ; // not what the PHY answers
    ASSERT_EQ(hw_.phy.ops.acquire(&hw_), TAVO_OK);
    EXPECT_TRUE(tavo_phy_is_accessible_wkhlan(&hw_));
    model().SetPhySmbusMode(true);
    EXPECT_FALSE(tavo_phy_is_accessible_wkhlan(&hw_));
    hw_.phy.ops.release(&hw_);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The PHY's locked read with its identifier registers unanswered, so the
// start-up flow finds the PHY unreachable while its other registers answer.
s32 (*g_locked_read)(tavo_hw *, u32, u16 *) = nullptr;
s32 ReadWithoutTheId(tavo_hw *hw, u32 offset, u16 *data)
{
    return offset == 2 || offset == 3 ? TAVO_E_PHY : g_locked_read(hw, offset, data);
}

// Without valid firmware the start-up flow of generation 24 and later lifts
// the PHY's LPI disable bit whether or not the PHY came back: the bit is
// the host's to clear, as no firmware will, and the flow's own failure
// still ends it.
TEST_F(ChipsetTest, StartUpFlowLiftsTheLpiDisableAlsoWhenThePhyStaysUnreachable)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    model().SetFirmwarePresent(false);
    model().SetPhyResetBlocked(true); // no toggle
    g_locked_read = hw_.phy.ops.read_reg_locked;
    hw_.phy.ops.read_reg_locked = ReadWithoutTheId;
    hw_.phy.id = 0;
    phy().PokePageRegister(772, 20, 0x1000 | 0x0003);
    const u32 cycles = model().lanphypc_cycles();
    EXPECT_EQ(tavo_init_phy_workarounds_wkhlan(&hw_), TAVO_E_PHY);
    EXPECT_EQ(model().lanphypc_cycles(), cycles);
    EXPECT_EQ(phy().PageRegister(772, 20), 0x0003);
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & kSwFlag, 0u);
}

} // namespace
} // namespace zkt::test
