// The ZV59's MAC operations against the model: media, capabilities and
// physical layers, the AN-control set-up per link mode (SFI switches,
// backplane speeds, refused speeds, unchanged values), SmartSpeed against a
// partner without KR, the protected AN control under LESM, the MAC reset
// with its second reset and saved AN control, the SFP set-up, the shared
// QSFP bus and the analog registers.
#include <functional>
#include <vector>

#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_zv59 {

constexpr u32 kEsdp = 0x20, kAutoc = 0x42A0, kLinks = 0x42A4, kAutoc2 = 0x42A8, kSync = 0x10160;
constexpr u32 kKr = 0x10000, kKx = 0x40000000, kKx4 = 0x80000000;
constexpr u64 kMs = 1000000;

class DulmeZv59Test : public DulmeHostTest {
protected:
    void OpenAs(u16 device_id, u8 device = 0)
    {
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        regs_ = &Model(device).registers();
        hw().device_id = device_id;
        hw().phy.type = dulme_phy_unknown;
        hw().phy.sfp_type = 0xFFFF;
        hw().phy.multispeed_fiber = 0;
        hw().mac.orig_link_settings_stored = false;
        dulme_init_mac_link_ops_ZV59(&hw());
    }
    zkt::sim::RegisterFile *regs_ = nullptr;
};

// A restart of autonegotiation is written over the AUTOC as read: one that
// could not be read is left as it was (its link mode and speeds would be
// cleared), and the read's failure is the answer.
TEST_F(DulmeZv59Test, ARestartOverAnUnreadAutocWritesNothing)
{
    struct Case {
        const char *what;
        u8 device;
        s32 (*call)(dulme_hw *);
    } cases[] = {
        {"ZV59 pipeline reset", 0, dulme_reset_pipeline_ZV59},
        {"ZV58 link start", 2, [](dulme_hw *hw) { return dulme_start_mac_link_ZV58(hw, false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        zkt::sim::RegisterFile &regs = Model(c.device).registers();
        regs.Poke(kAutoc, 0x0000C080);
        auto &faults = Model(c.device).injected_faults();
        faults.FailRegisters(0, kAutoc, kAutoc + 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        EXPECT_EQ(c.call(&hw()), (s32)ZEL_OS_IO_FAILURE);
        faults.Clear();
        EXPECT_EQ(regs.Peek(kAutoc), 0x0000C080u);
        Release();
    }
    // The link set-up takes its capabilities and builds its new AUTOC from the
    // one read: an unread AUTOC is answered as the access failure it is (not
    // as a speed the port lacks), and nothing is written.
    constexpr u16 kSfpDevice = 0x2A10;
    OpenAs(kSfpDevice);
    regs_->Poke(kAutoc, 0x4080);
    regs_->Poke(kAutoc2, 0x20000);
    hw().phy.type = dulme_phy_sfp_corvane;
    Model(0).injected_faults().FailRegisters(0, kAutoc, kAutoc + 3, zkt::sim::Faults::Access::Read,
                                             zkt::sim::Faults::kEvery);
    EXPECT_EQ(dulme_setup_mac_link_ZV59(&hw(), 0x80, false), (s32)ZEL_OS_IO_FAILURE);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(regs_->Peek(kAutoc), 0x4080u);
}

TEST_F(DulmeZv59Test, MediaByDeviceAndPhy)
{
    struct Case {
        u16 id;
        u32 phy;
        u32 media;
        bool multispeed;
    } cases[] = {
        {0x2A10, dulme_phy_unknown, dulme_media_fiber, false},  {0x2A17, dulme_phy_unknown, dulme_media_backplane, false},
        {0x2A20, dulme_phy_unknown, dulme_media_cx4, false},    {0x2A1F, dulme_phy_unknown, dulme_media_copper, false},
        {0x2A21, dulme_phy_unknown, dulme_media_fiber_qsfp, false},
        {0x2A15, dulme_phy_unknown, dulme_media_fiber_fixed, true},
        {0x2A22, dulme_phy_unknown, dulme_media_fiber, false},  {0x2A17, dulme_phy_tn, dulme_media_copper, false},
        {0x2A30, dulme_phy_unknown, dulme_media_unknown, false},
    };
    OpenAs(0x2A10);
    for (const Case &c : cases) {
        hw().device_id = c.id;
        hw().phy.type = c.phy;
        hw().phy.multispeed_fiber = 0;
        EXPECT_EQ(dulme_get_media_type_ZV59(&hw()), c.media) << std::hex << c.id;
        EXPECT_EQ(hw().phy.multispeed_fiber, c.multispeed ? 1 : 0) << std::hex << c.id;
    }
}

TEST_F(DulmeZv59Test, CapabilitiesAndLayersPerLinkMode)
{
    struct Case {
        const char *name;
        u32 autoc, autoc2;
        u32 sfp_type;
        s32 status;
        u32 speeds;
        bool autoneg;
        u64 layers;
    } cases[] = {
        {"1G without AN, KX PMA", 0x0200, 0, 0xFFFF, DULME_OK, 0x20, false, 0x600},
        {"10G parallel CX4", 0x2100, 0, 0xFFFF, DULME_OK, 0x80, false, 0x100},
        {"10G parallel KX4", 0x2080, 0, 0xFFFF, DULME_OK, 0x80, false, 0x80},
        {"10G parallel XAUI", 0x2000, 0, 0xFFFF, DULME_OK, 0x80, false, 0x1000},
        {"1G with AN", 0x4200, 0, 0xFFFF, DULME_OK, 0x20, true, 0x600},
        {"10G serial KR", 0x6000, 0, 0xFFFF, DULME_OK, 0x80, false, 0x800},
        {"backplane KR and KX", 0x8000 | kKr | kKx, 0, 0xFFFF, DULME_OK, 0xA0, true, 0xA00},
        {"backplane KX4 only", 0xC000 | kKx4, 0, 0xFFFF, DULME_OK, 0x80, true, 0x80},
        {"backplane SGMII", 0xE000 | kKx, 0, 0xFFFF, DULME_OK, 0x28, true, 0},
        {"SGMII", 0xA000, 0, 0xFFFF, DULME_OK, 0x28, false, 0},
        {"a 1G module wins over AN control", 0x6000, 0x20000, 11, DULME_OK, 0x20, true, 0},
    };
    OpenAs(0x2A17);
    for (const Case &c : cases) {
        regs_->Poke(kAutoc, c.autoc);
        regs_->Poke(kAutoc2, c.autoc2);
        hw().phy.sfp_type = c.sfp_type;
        hw().phy.type = dulme_phy_none;
        u32 speeds = 0;
        bool autoneg = !c.autoneg;
        EXPECT_EQ(dulme_get_link_capabilities(&hw(), &speeds, &autoneg), c.status) << c.name;
        EXPECT_EQ(speeds, c.speeds) << c.name;
        EXPECT_EQ(autoneg, c.autoneg) << c.name;
        if (c.sfp_type == 0xFFFF) {
            EXPECT_EQ(dulme_get_supported_physical_layer(&hw()), c.layers) << c.name;
        }
    }
    // Multispeed fibre adds both speeds; QSFP media do not autonegotiate.
    regs_->Poke(kAutoc, 0x6000);
    hw().phy.sfp_type = 5;
    hw().phy.multispeed_fiber = 1;
    u32 speeds = 0;
    bool autoneg = false;
    hw().device_id = 0x2A21;
    ASSERT_EQ(dulme_get_link_capabilities(&hw(), &speeds, &autoneg), DULME_OK);
    EXPECT_EQ(speeds, 0xA0u);
    EXPECT_FALSE(autoneg);
    // The slow platform: 1G without autonegotiation whatever AN control says.
    hw().mac.slow_platform = 1;
    regs_->Poke(kAutoc, 0x8000 | kKr | kKx);
    ASSERT_EQ(dulme_get_link_capabilities(&hw(), &speeds, &autoneg), DULME_OK);
    EXPECT_EQ(speeds, 0x20u);
    EXPECT_FALSE(autoneg);
}

TEST_F(DulmeZv59Test, MacLinkSetUpPerMode)
{
    constexpr u16 kSfp = 0x2A10, kQsfp = 0x2A21, kBackplane = 0x2A17;
    struct Case {
        const char *name;
        u16 device_id;
        bool multispeed;
        u32 autoc, autoc2;
        u32 phy;
        u32 speed;
        s32 status;
        u32 after;
        bool waited; // the 50 ms after a change
    } cases[] = {
        {"SFI 10G to 1G without AN", kQsfp, true, 0x6000, 0x20000, dulme_phy_qsfp_unknown, 0x20, DULME_OK,
         0x0000 | 0x1000, true},
        {"SFI 10G to 1G, QSFP module of the maker", kQsfp, true, 0x6000, 0x20000, dulme_phy_qsfp_corvane, 0x20,
         DULME_OK, 0x4000 | 0x1000, true},
        {"SFI 10G to 1G with AN", kSfp, true, 0x6000, 0x20000, dulme_phy_sfp_corvane, 0x20, DULME_OK,
         0x4000 | 0x1000, true},
        {"SFI 1G to 10G serial", kSfp, true, 0x0000, 0x20000, dulme_phy_sfp_corvane, 0x80, DULME_OK, 0x6000 | 0x1000,
         true},
        {"not SFI: nothing to switch", kSfp, true, 0x6000, 0x00000, dulme_phy_sfp_corvane, 0x20, DULME_OK, 0x6000,
         false},
        {"unchanged: no wait", kSfp, false, 0x6000, 0x20000, dulme_phy_sfp_corvane, 0x80, DULME_OK, 0x6000, false},
        {"speed outside the capabilities", kSfp, false, 0x6000, 0x20000, dulme_phy_sfp_corvane, 0x20,
         DULME_ERR_LINK_SPEED, 0x6000, false},
        {"backplane 1G only drops KR and KX4", kBackplane, false, 0x8000 | kKr | kKx | kKx4, 0, dulme_phy_none, 0x20,
         DULME_OK, 0x8000 | kKx | 0x1000, true},
    };
    for (const Case &c : cases) {
        OpenAs(c.device_id);
        regs_->Poke(kAutoc, c.autoc);
        regs_->Poke(kAutoc2, c.autoc2);
        hw().phy.type = c.phy;
        hw().phy.multispeed_fiber = c.multispeed;
        const u64 before = Now();
        EXPECT_EQ(dulme_setup_mac_link_ZV59(&hw(), c.speed, false), c.status) << c.name;
        EXPECT_EQ(regs_->Peek(kAutoc), c.after) << c.name;
        if (c.waited)
            EXPECT_GE(Now() - before, 50 * kMs) << c.name;
        else
            EXPECT_LT(Now() - before, 1 * kMs) << c.name;
        Release();
    }
}

TEST_F(DulmeZv59Test, BackplaneLinksAndSmartSpeedDropsKrOnce)
{
    // A partner of 10G and 1G links at 10G.
    Model(0).link().SetPartnerSpeeds(true, true);
    OpenAs(0x2A17);
    regs_->Write32(kAutoc, 0x8000 | kKr | kKx);
    hw().phy.smart_speed = 0;
    dulme_init_mac_link_ops_ZV59(&hw());
    ASSERT_EQ(hw().mac.ops.setup_link, dulme_setup_mac_link_smartspeed);
    EXPECT_EQ(dulme_setup_link(&hw(), 0xA0, true), DULME_OK);
    u32 speed = 0;
    bool up = false;
    ASSERT_EQ(dulme_check_link(&hw(), &speed, &up, false), DULME_OK);
    EXPECT_TRUE(up);
    EXPECT_EQ(speed, 0x80u);
    Release();

    // A partner that never links at 10G: three tries, one with KR off, then KR back.
    Model(0).link().SetPartnerSpeeds(false, false);
    OpenAs(0x2A17);
    regs_->Poke(kAutoc, 0x8000 | kKr | kKx);
    regs_->Poke(kLinks, 0);
    hw().phy.smart_speed = 0;
    dulme_init_mac_link_ops_ZV59(&hw());
    hw().mac.orig_autoc = 0x8000 | kKr | kKx;
    hw().mac.orig_link_settings_stored = true;
    const u64 before = Now();
    EXPECT_EQ(dulme_setup_link(&hw(), 0xA0, false), DULME_OK);
    EXPECT_FALSE(hw().phy.smart_speed_active);
    EXPECT_EQ(regs_->Peek(kAutoc) & (kKr | kKx), kKr | kKx) << "KR restored";
    // Three tries of five checks, then six checks with KR off, then KR back.
    EXPECT_GE(Now() - before, (1500 + 600) * kMs);
    EXPECT_LT(Now() - before, 3000 * kMs);
}

TEST_F(DulmeZv59Test, ProtectedAnControlUnderLesm)
{
    // LESM on: word 0x0F points at 0x300, whose word 2 points at 0x310, whose word 1 has bit 15.
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x0F] = 0x300;
    image[0x302] = 0x310;
    image[0x311] = 0x8000;
    Model(0).nvm().eeprom().SetImage(image);
    OpenAs(0x2A17);
    EXPECT_TRUE(dulme_verify_lesm_fw_enabled_ZV59(&hw()));
    bool locked = false;
    u32 value = 0;
    regs_->Poke(kAutoc, 0x8000 | kKx);
    ASSERT_EQ(hw().mac.ops.prot_autoc_read(&hw(), &locked, &value), DULME_OK);
    EXPECT_TRUE(locked);
    EXPECT_EQ(value, 0x8000u | kKx);
    EXPECT_EQ(regs_->Peek(kSync) & 0x8, 0x8u) << "the MAC-register bit is held until the write";
    ASSERT_EQ(hw().mac.ops.prot_autoc_write(&hw(), 0x8000 | kKx | kKr, locked), DULME_OK);
    EXPECT_EQ(regs_->Peek(kSync) & 0x8, 0u);
    EXPECT_EQ(regs_->Peek(kAutoc), 0x8000u | kKx | kKr | 0x1000);
    // The firmware holding it: -16 and AN control unchanged.
    Model(0).firmware().HoldSync(0x8 << 5, ~0ull);
    EXPECT_EQ(hw().mac.ops.prot_autoc_write(&hw(), 0x8000, false), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(regs_->Peek(kAutoc), 0x8000u | kKx | kKr | 0x1000);
}

TEST_F(DulmeZv59Test, MacResetTwiceAndSavedAnControl)
{
    OpenAs(0x2A10);
    regs_->Poke(kAutoc, 0x6000);
    regs_->Poke(kAutoc2, 0x20000 | 0x50000000);
    hw().force_full_reset = 1;
    hw().mac.flags |= DULME_FLAGS_DOUBLE_RESET_REQUIRED;
    const u32 resets = Model(0).device_resets();
    ASSERT_EQ(hw().mac.ops.reset_hw(&hw()), DULME_OK);
    EXPECT_EQ(Model(0).device_resets() - resets, 2u);
    EXPECT_EQ(hw().mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED, 0);
    EXPECT_TRUE(hw().mac.orig_link_settings_stored);
    EXPECT_EQ(hw().mac.orig_autoc, 0x6000u);
    EXPECT_EQ(regs_->Peek(kAutoc2), 0x20000u) << "link disable cleared";
    // A later reset puts the saved AN control back.
    regs_->Poke(kAutoc, 0x4000);
    ASSERT_EQ(hw().mac.ops.reset_hw(&hw()), DULME_OK);
    EXPECT_EQ(regs_->Peek(kAutoc) & ~0x1000u, 0x6000u);
    EXPECT_EQ(Model(0).device_resets() - resets, 3u);
    // A reset that never completes.
    Model(0).SetResetStuck(true);
    EXPECT_EQ(hw().mac.ops.reset_hw(&hw()), DULME_ERR_RESET_TIMEOUT);
    Model(0).SetResetStuck(false);
}

TEST_F(DulmeZv59Test, SfpSetUpFromTheInitSequence)
{
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x2B] = 0x200;
    const u16 list[] = {0, 5, 0x220, 0xFFFF};
    for (u32 i = 0; i < 4; i++)
        image[0x200 + i] = list[i];
    const u16 sequence[] = {3, 0x1234, 0x5678, 0xFFFF};
    for (u32 i = 0; i < 4; i++)
        image[0x220 + i] = sequence[i];
    Model(0).nvm().eeprom().SetImage(image);
    OpenAs(0x2A10);
    zkt::sim::CoreAnalog &analog = Model(0).analog();
    hw().mac.orig_autoc = 0x0200;
    regs_->Poke(kAutoc, 0x4000);
    struct Case {
        const char *name;
        u32 sfp_type;
        s32 status;
        std::vector<std::pair<u8, u8>> writes;
        u32 autoc;
    } cases[] = {
        {"unknown module: nothing", 0xFFFF, DULME_OK, {}, 0x4000},
        {"SR: the sequence, then SFI", 5, DULME_OK, {{0x12, 0x34}, {0x56, 0x78}}, 0x6200 | 0x1000},
        {"no sequence for the type: untouched", 3, DULME_ERR_MODULE_UNSUPPORTED, {}, 0x4000},
    };
    for (const Case &c : cases) {
        const size_t before = analog.writes().size();
        regs_->Poke(kAutoc, 0x4000);
        hw().phy.sfp_type = c.sfp_type;
        EXPECT_EQ(dulme_setup_sfp_modules_ZV59(&hw()), c.status) << c.name;
        const std::vector<std::pair<u8, u8>> written(analog.writes().begin() + before, analog.writes().end());
        EXPECT_EQ(written, c.writes) << c.name;
        EXPECT_EQ(regs_->Peek(kAutoc), c.autoc) << c.name;
    }
    // No list in the EEPROM at all: success without touching AN control.
    Model(0).nvm().eeprom().SetWord(0x2B, 0);
    hw().phy.sfp_type = 5;
    regs_->Poke(kAutoc, 0x4000);
    EXPECT_EQ(dulme_setup_sfp_modules_ZV59(&hw()), DULME_OK);
    EXPECT_EQ(regs_->Peek(kAutoc), 0x4000u);
}

TEST_F(DulmeZv59Test, SharedQsfpBusAndAnalogRegisters)
{
    OpenAs(0x2A10);
    hw().phy.qsfp_shared_i2c_bus = true;
    u8 byte = 0;
    struct Case {
        const char *name;
        u64 grant_ns;
        s32 status;
    } cases[] = {{"granted at once", 0, DULME_OK}, {"granted late", 300 * kMs, DULME_OK},
                 {"never granted", ~0ull, DULME_ERR_I2C_TRANSFER}};
    for (const Case &c : cases) {
        Model(0).link().SetGrantDelayNs(c.grant_ns);
        const u64 before = Now();
        EXPECT_EQ(dulme_read_i2c_byte_ZV59(&hw(), 0, 0xA0, &byte), c.status) << c.name;
        EXPECT_EQ(regs_->Peek(kEsdp) & 0x3, 0u) << c.name << ": the request is given back";
        if (c.status != DULME_OK) {
            EXPECT_GE(Now() - before, 1000 * kMs) << c.name;
        }
    }
    EXPECT_EQ(byte, 0x03);

    ASSERT_EQ(dulme_write_analog_reg8(&hw(), 0x24, 0x5A), DULME_OK);
    EXPECT_EQ(Model(0).analog().Peek(0x24), 0x5A);
    Model(0).analog().Poke(0x25, 0xC3);
    u8 value = 0;
    ASSERT_EQ(dulme_read_analog_reg8(&hw(), 0x25, &value), DULME_OK);
    EXPECT_EQ(value, 0xC3);
    ASSERT_EQ(dulme_read_analog_reg8(&hw(), 0x24, &value), DULME_OK);
    EXPECT_EQ(value, 0x5A);
}

// The bus request and release are read-modify-writes of the SDP register,
// which also holds the laser-disable and rate-select pins. An unread pin word
// starts no request (the transfer answers the failure); an unread word at the
// release still gives the request back over the word the request wrote.
TEST_F(DulmeZv59Test, SharedQsfpBusOverAnUnreadPinWord)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kOtherPins = 0x8 | 0x20 | 0x2000;
    OpenAs(0x2A10);
    hw().phy.qsfp_shared_i2c_bus = true;
    Model(0).link().SetGrantDelayNs(0);
    const struct {
        const char *name;
        u32 skip; // pin-word reads let through before the failing one
        s32 status;
    } cases[] = {{"request", 0, (s32)ZEL_OS_IO_FAILURE}, {"release", 2, DULME_OK}};
    for (const auto &c : cases) {
        regs_->Poke(kEsdp, kOtherPins);
        Model(0).injected_faults().FailRegisters(0, kEsdp, kEsdp + 3, Access::Read, 1, c.skip);
        u8 byte = 0;
        EXPECT_EQ(dulme_read_i2c_byte_ZV59(&hw(), 0, 0xA0, &byte), c.status) << c.name;
        EXPECT_EQ(regs_->Peek(kEsdp) & (kOtherPins | 0x1), kOtherPins) << c.name;
    }
    // The QSFP part's pin set-up at PHY initialisation likewise.
    hw().device_id = zel::dulme::kZv59QsfpId;
    regs_->Poke(kEsdp, kOtherPins | 0x1);
    Model(0).injected_faults().FailRegisters(0, kEsdp, kEsdp + 3, Access::Read);
    (void)dulme_init_phy_ops_ZV59(&hw());
    EXPECT_EQ(regs_->Peek(kEsdp) & (kOtherPins | 0x100), kOtherPins) << "set-up over an unread word";
    (void)dulme_init_phy_ops_ZV59(&hw());
    EXPECT_EQ(regs_->Peek(kEsdp) & (kOtherPins | 0x301), kOtherPins | 0x100) << "set-up";
}

// The D3 link stop and the laser controls are for ports without
// manageability firmware: firmware registers that could not be read do not
// rule it out, and its link is left alone.
TEST_F(DulmeZv59Test, FirmwareThatCouldNotBeRuledOutKeepsItsLink)
{
    constexpr u32 kFwsm = 0x10148, kManc = 0x05820;
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x01] = 0x2; // the link stops on D3
    Model(0).nvm().eeprom().SetImage(image);
    for (u32 reg : {kFwsm, kManc}) {
        SCOPED_TRACE(reg);
        OpenAs(0x2A10);
        // Firmware in pass-through that the port's manageability control
        // serves: each register unread in turn.
        regs_->Poke(kFwsm, 0x4);
        regs_->Poke(kManc, 0x20000);
        regs_->Poke(kAutoc2, 0x20000);
        Model(0).injected_faults().FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        if (reg == kFwsm) {
            dulme_stop_mac_link_on_d3_ZV59(&hw());
            EXPECT_EQ(regs_->Peek(kAutoc2), 0x20000u) << "the link stop";
        }
        hw().mac.ops.disable_tx_laser = nullptr;
        dulme_init_mac_link_ops_ZV59(&hw());
        EXPECT_EQ(hw().mac.ops.disable_tx_laser, nullptr) << "the laser controls";
        Model(0).injected_faults().Clear();
        // Read, the registers show no firmware: the lasers are the host's.
        regs_->Poke(kFwsm, 0);
        dulme_init_mac_link_ops_ZV59(&hw());
        EXPECT_NE(hw().mac.ops.disable_tx_laser, nullptr);
        Release();
    }
}

// The laser and rate-select pins share the SDP register with the other pins:
// each change is made over the word read, and over a word that could not be
// read nothing is written (it would switch the laser or the rate with it).
TEST_F(DulmeZv59Test, LaserAndRateSelectPinsOverAnUnreadPinWord)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kPins = 0x8 | 0x20 | 0x2000; // laser off, rate select and its direction
    OpenAs(0x2A10);
    const struct {
        const char *name;
        std::function<void()> change;
        u32 before, after;
    } cases[] = {
        {"laser off", [&] { dulme_disable_tx_laser_multispeed_fiber(&hw()); }, 0x2020, 0x2028},
        {"laser on", [&] { dulme_enable_tx_laser_multispeed_fiber(&hw()); }, 0x2028, 0x2020},
        {"10G rate", [&] { dulme_set_hard_rate_select_speed(&hw(), DULME_LINK_SPEED_10GB_FULL); }, 0x8, 0x2028},
        {"1G rate", [&] { dulme_set_hard_rate_select_speed(&hw(), DULME_LINK_SPEED_1GB_FULL); }, 0x28, 0x2008},
    };
    for (const auto &c : cases) {
        regs_->Poke(kEsdp, c.before);
        Model(0).injected_faults().FailRegisters(0, kEsdp, kEsdp + 3, Access::Read);
        c.change();
        EXPECT_EQ(regs_->Peek(kEsdp), c.before) << c.name << ": unread word";
        c.change();
        EXPECT_EQ(regs_->Peek(kEsdp) & kPins, c.after) << c.name;
    }
}

// An analog access whose command or byte the OS layer could not carry is no
// byte and no write: it answers that failure and leaves the caller's byte as
// it was (it once answered success, the byte of a failed read being 0).
TEST_F(DulmeZv59Test, AnalogAccessesThatFailAnswerTheirStatus)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kCoreAnalog = 0x14F00;
    OpenAs(0x2A10);
    ExpectFailedAnalogAccessesAnswerTheirStatus(0, kCoreAnalog);
    zkt::sim::Faults &faults = Model(0).injected_faults();
    // The paged public calls answer the failure too: the page write, then
    // the byte.
    const struct {
        const char *name;
        Access access;
        u32 spared;
    } paged[] = {{"the page select", Access::Write, 0}, {"the byte", Access::Read, 0}};
    for (const auto &p : paged) {
        faults.FailRegisters(0, kCoreAnalog, kCoreAnalog, p.access, 1, p.spared);
        u8 byte = 0xA5;
        EXPECT_EQ(ZelReadAnalogReg8(handle_, 1, 0x24, &byte), ZEL_OS_IO_FAILURE) << p.name;
        EXPECT_EQ(byte, 0xA5) << p.name;
    }
    faults.FailRegisters(0, kCoreAnalog, kCoreAnalog, Access::Write, 1, 1);
    EXPECT_EQ(ZelWriteAnalogReg8(handle_, 1, 0x24, 0x11), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(Model(0).analog().Peek(0x24), 0x5A);
    faults.Clear();
}

TEST_F(DulmeZv59Test, FirmwareVersionD3RevisionZeroStartAndTables)
{
    // The pass-through patch version: word 0x0F -> p, p + 4 -> q, q + 7 is the version.
    struct Case {
        const char *name;
        u16 first, second, version;
        s32 status;
    } cases[] = {{"version 6", 0x300, 0x320, 6, DULME_OK},
                 {"version 5 is too old", 0x300, 0x320, 5, DULME_ERR_NVM_TOO_OLD},
                 {"no patch block", 0x300, 0xFFFF, 9, DULME_ERR_NVM_TOO_OLD},
                 {"no firmware block", 0, 0x320, 9, DULME_ERR_NVM_TOO_OLD}};
    for (const Case &c : cases) {
        std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
        image[0x0F] = c.first;
        image[0x304] = c.second;
        image[0x327] = c.version;
        image[0x01] = 0x2; // the link stops on D3
        Model(0).nvm().eeprom().SetImage(image);
        OpenAs(0x2A10);
        EXPECT_EQ(dulme_verify_fw_version_ZV59(&hw()), c.status) << c.name;
        Release();
    }
    OpenAs(0x2A17);
    EXPECT_EQ(dulme_verify_fw_version_ZV59(&hw()), DULME_OK) << "only fibre ports are checked";
    regs_->Poke(kAutoc2, 0x20000);
    dulme_stop_mac_link_on_d3_ZV59(&hw());
    EXPECT_EQ(regs_->Peek(kAutoc2), 0x50020000u);
    hw().wol_enabled = 1;
    regs_->Poke(kAutoc2, 0x20000);
    dulme_stop_mac_link_on_d3_ZV59(&hw());
    EXPECT_EQ(regs_->Peek(kAutoc2), 0x20000u) << "wake-on-LAN keeps the link";

    // Revision 0 starts differently: no-snoop off, 0x2F08 cleared, PCIe word 0xC8 bits 0x5.
    regs_->Poke(0x2F08, 0x1234);
    regs_->Poke(0x18, 0);
    hw().mac.adapter_stopped = 1;
    Model(0).SetDeviceControl2(0x0410);
    ASSERT_EQ(dulme_start_hw_rev_0_ZV59(&hw()), DULME_OK);
    EXPECT_EQ(regs_->Peek(0x2F08), 0u);
    EXPECT_EQ(regs_->Peek(0x18) & 0x10000, 0x10000u);
    EXPECT_EQ(hw().mac.adapter_stopped, 0);
    EXPECT_EQ(Model(0).DeviceControl2(), 0x0415u);
    // A device control 2 that could not be read keeps its other bits.
    Model(0).SetDeviceControl2(0x0410);
    Model(0).injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, 0xC8, 0xCB,
                                             zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    ASSERT_EQ(dulme_start_hw_rev_0_ZV59(&hw()), DULME_OK);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(Model(0).DeviceControl2(), 0x0410u);
    // The regular start asks for a laser flap.
    hw().mac.laser_flap_pending = false;
    ASSERT_EQ(dulme_start_hw_ZV59(&hw()), DULME_OK);
    EXPECT_TRUE(hw().mac.laser_flap_pending);

    // Receive DMA goes through the security path.
    EXPECT_EQ(dulme_enable_rx_dma_ZV59(&hw(), 1), DULME_OK);
    EXPECT_EQ(regs_->Peek(0x3000) & 0x1, 0x1u);
    EXPECT_EQ(dulme_enable_rx_dma_ZV59(&hw(), 0), DULME_OK);
    EXPECT_EQ(regs_->Peek(0x3000) & 0x1, 0u);

    // The 15-row table: kind 0x40 is the plain block at word 0x30.
    dulme_nvm_protected_block blocks[15] = {};
    u16 count = 15;
    EXPECT_EQ(dulme_get_protected_blocks_ZV59(&hw(), blocks, nullptr, 0x40, nullptr, 0), DULME_ERR_BAD_ARGUMENT);
    ASSERT_EQ(dulme_get_protected_blocks_ZV59(&hw(), blocks, &count, 0x40, nullptr, 0), DULME_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(blocks[0].word, 0x30u);
    EXPECT_EQ(blocks[0].length, 7u);
}

} // namespace dulme_zv59
} // namespace zkt::test
