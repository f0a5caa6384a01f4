// The generic PHY operations of the shared 10-gigabit code against the
// model's clause-45 PHY: identification per identity and address, MDIO with
// and without the PHY semaphore, the generic reset with its veto, alarm and
// over-temperature rules, copper capabilities and link set-up, the TN link
// check, copper power and the firmware versions.
#include "dulme_phy_read_fault.h"
#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_phy {

using Identity = zkt::sim::DulmePhy::Identity;
constexpr u8 kZv59 = 0, kWq70 = 1, kWq72 = 3;
constexpr u32 kMmngc = 0x42D0, kFwsm = 0x10148, kSync = 0x10160;
constexpr u64 kMs = 1000000;

class DulmePhyTest : public DulmeHostTest {
protected:
    void OpenWith(u8 device, Identity identity, u32 address = 0)
    {
        Model(device).phy().SetIdentity(identity);
        Model(device).phy().SetAddress(address);
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        phy_ = &Model(device).phy();
        regs_ = &Model(device).registers();
        hw().phy.type = dulme_phy_unknown;
        hw().phy.id = 0;
        hw().phy.speeds_supported = 0;
    }
    zkt::sim::DulmePhy *phy_ = nullptr;
    zkt::sim::RegisterFile *regs_ = nullptr;
};

TEST_F(DulmePhyTest, IdentificationPerIdentityAndAddress)
{
    struct Case {
        const char *name;
        u8 device;
        Identity identity;
        u32 address;
        u32 selection; // the firmware's interface selection word
        s32 status;
        u32 type, found_at, id;
    } cases[] = {
        {"TN at 5", kZv59, Identity::Tn, 5, 0, DULME_OK, dulme_phy_tn, 5, 0x00A19410},
        {"integrated", kWq70, Identity::Aq, 0, 0, DULME_OK, dulme_phy_aq, 0, 0x03A1B420},
        {"NL", kZv59, Identity::Nl, 1, 0, DULME_OK, dulme_phy_nl, 1, 0x03429050},
        {"WQ79", kWq70, Identity::ExtT, 31, 0, DULME_OK, dulme_phy_ext_t, 31, 0x01540200},
        {"unlisted copper", kZv59, Identity::CuUnknown, 2, 0, DULME_OK, dulme_phy_cu_unknown, 2, 0x12345670},
        {"unlisted, no copper ability", kZv59, Identity::Generic, 2, 0, DULME_OK, dulme_phy_generic, 2, 0x12345670},
        {"all addresses 0xFFFF", kZv59, Identity::None, 0, 0, DULME_ERR_NO_PHY, dulme_phy_unknown, 0, 0},
        {"WQ72 assumes its default PHY", kWq72, Identity::None, 0, 0, DULME_OK, dulme_phy_aq, 0, 0x03A1B4A0},
        {"firmware names the address", kWq70, Identity::Aq, 9, 9 << 3, DULME_OK, dulme_phy_aq, 9, 0x03A1B420},
        {"firmware names another address", kWq70, Identity::Aq, 9, 4 << 3, DULME_ERR_NO_PHY, dulme_phy_unknown, 4,
         0},
    };
    for (const Case &c : cases) {
        OpenWith(c.device, c.identity, c.address);
        hw().phy.nw_mng_if_sel = c.selection;
        hw().phy.phy_semaphore_mask = 0;
        EXPECT_EQ(dulme_identify_phy_generic(&hw()), c.status) << c.name;
        EXPECT_EQ(hw().phy.type, c.type) << c.name;
        EXPECT_EQ(hw().phy.addr, c.found_at) << c.name;
        EXPECT_EQ(hw().phy.id, c.id) << c.name;
        EXPECT_EQ(hw().phy.phy_semaphore_mask, 0x2u) << c.name;
        Release();
    }
    EXPECT_EQ(dulme_get_phy_type_from_id(0x0043A400), (u32)dulme_phy_qt);
    EXPECT_EQ(dulme_get_phy_type_from_id(0x01410EA0), (u32)dulme_phy_ext_1g_t);
}

TEST_F(DulmePhyTest, MdioWithAndWithoutTheSemaphore)
{
    OpenWith(kWq70, Identity::Aq);
    ASSERT_EQ(dulme_identify_phy(&hw()), DULME_OK);
    ASSERT_EQ(dulme_write_phy_reg(&hw(), 0x1234, 7, 0xBEEF), DULME_OK);
    EXPECT_EQ(phy_->Peek(7, 0x1234), 0xBEEF);
    u16 value = 0;
    ASSERT_EQ(dulme_read_phy_reg(&hw(), 0x1234, 7, &value), DULME_OK);
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(regs_->Peek(kSync), 0u) << "the PHY bit is given back";

    // The PHY bit held by the firmware's register semaphore: -16, no MDIO.
    Model(kWq70).firmware().HoldSync(0x80000000u, 2000 * kMs);
    EXPECT_EQ(dulme_write_phy_reg(&hw(), 0x1234, 7, 0x1111), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(phy_->Peek(7, 0x1234), 0xBEEF);
    sim_->clock.Advance(2000 * kMs);

    // A command that never completes: -3 after 100 polls of 10 us.
    phy_->SetMdioStuck(true);
    const u64 before = Now();
    EXPECT_EQ(dulme_read_phy_reg_mdi(&hw(), 1, 1, &value), DULME_ERR_PHY);
    EXPECT_GE(Now() - before, 1 * kMs);
    EXPECT_EQ(dulme_write_phy_reg_mdi(&hw(), 1, 1, 0), DULME_ERR_PHY);
}

// An MDIO command or data register access the OS layer could not make ends
// the clause-45 access with that access's status: a poll that did not read
// says nothing about the command, a data register that did not read holds no
// register value, and a command or data write that did not land starts no
// cycle (or one of stale data). The caller's value is left as it was and the
// PHY register is not written, unless the write cycle had started before its
// poll failed; the fault spent, the next access works. This is an answer of
// its own beside success and the time-out's -3: a register access that
// failed used to pass as a completed command and a register of 0.
TEST_F(DulmePhyTest, FailedMdioRegisterAccessEndsTheAccessWithItsStatus)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kMsca = 0x425C, kMsrwd = 0x4260;
    constexpr s32 kFailed = (s32)ZEL_OS_IO_FAILURE;
    struct Case {
        const char *name;
        bool write; // the PHY access
        u32 failing;
        Access access;
        u32 skip; // accesses of that register let through first
        u16 register_after; // the PHY register once the access ends
    } cases[] = {
        {"read: the address cycle's poll", false, kMsca, Access::Read, 0, 0xBEEF},
        {"read: the read cycle's poll", false, kMsca, Access::Read, 1, 0xBEEF},
        {"read: the data register", false, kMsrwd, Access::Read, 0, 0xBEEF},
        {"read: the address command", false, kMsca, Access::Write, 0, 0xBEEF},
        {"read: the read command", false, kMsca, Access::Write, 1, 0xBEEF},
        {"write: the data register", true, kMsrwd, Access::Write, 0, 0xBEEF},
        {"write: the address cycle's poll", true, kMsca, Access::Read, 0, 0xBEEF},
        {"write: the write cycle's poll", true, kMsca, Access::Read, 1, 0x1111},
        {"write: the address command", true, kMsca, Access::Write, 0, 0xBEEF},
        {"write: the write command", true, kMsca, Access::Write, 1, 0xBEEF},
    };
    OpenWith(kWq70, Identity::Aq);
    ASSERT_EQ(dulme_identify_phy(&hw()), DULME_OK);
    for (const Case &c : cases) {
        phy_->Poke(7, 0x1234, 0xBEEF);
        Model(kWq70).injected_faults().FailRegisters(0, c.failing, c.failing, c.access, 1, c.skip);
        u16 value = 0xA5A5;
        if (c.write) {
            EXPECT_EQ(dulme_write_phy_reg_mdi(&hw(), 0x1234, 7, 0x1111), kFailed) << c.name;
        } else {
            EXPECT_EQ(dulme_read_phy_reg_mdi(&hw(), 0x1234, 7, &value), kFailed) << c.name;
        }
        EXPECT_EQ(value, 0xA5A5) << c.name << ": the value is left as it was";
        EXPECT_EQ(phy_->Peek(7, 0x1234), c.register_after) << c.name;
        ASSERT_EQ(dulme_read_phy_reg_mdi(&hw(), 0x1234, 7, &value), DULME_OK) << c.name;
        EXPECT_EQ(value, c.register_after) << c.name;
    }

    // Through the semaphore and the public call: the semaphore is given back,
    // and the caller gets the hardware failure instead of a register of 0.
    Model(kWq70).injected_faults().FailRegisters(0, kMsrwd, kMsrwd, Access::Read);
    u16 value = 0xA5A5;
    EXPECT_EQ(dulme_read_phy_reg(&hw(), 0x1234, 7, &value), kFailed);
    EXPECT_EQ(regs_->Peek(kSync), 0u) << "the PHY bit is given back";
    Model(kWq70).injected_faults().FailRegisters(0, kMsrwd, kMsrwd, Access::Read);
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 7, 0x1234, &value), DULME_HARDWARE_FAILURE);
    EXPECT_EQ(value, 0xA5A5);
    Model(kWq70).injected_faults().FailRegisters(0, kMsca, kMsca, Access::Read);
    EXPECT_EQ(ZelWritePhyRegister16Ex(handle_, 7, 0x1234, 0x1111), DULME_HARDWARE_FAILURE);
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 7, 0x1234, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);
}

TEST_F(DulmePhyTest, GenericReset)
{
    struct Case {
        const char *name;
        u8 device;
        Identity identity;
        bool stuck, veto, hot, reset_if_hot;
        s32 status;
        u32 resets;
        u64 min_ms, max_ms;
    } cases[] = {
        {"integrated PHY", kWq70, Identity::Aq, false, false, false, false, DULME_OK, 1, 100, 100},
        {"never completes", kWq70, Identity::Aq, true, false, false, false, DULME_ERR_RESET_TIMEOUT, 1, 3000, 3000},
        {"WQ79 ends on its alarm bits", kWq70, Identity::ExtT, false, false, false, false, DULME_OK, 1, 100, 100},
        {"WQ79 alarm bits never set: its bit 15 decides", kWq70, Identity::ExtT, true, false, false, false, DULME_OK,
         1, 3000, 3000},
        {"manageability veto", kWq70, Identity::Aq, false, true, false, false, DULME_OK, 0, 0, 0},
        {"TN over temperature", kZv59, Identity::Tn, false, false, true, false, DULME_OK, 0, 0, 0},
        {"TN over temperature, reset anyway", kZv59, Identity::Tn, false, false, true, true, DULME_OK, 1, 100, 100},
    };
    for (const Case &c : cases) {
        OpenWith(c.device, c.identity);
        phy_->SetResetStuck(c.stuck);
        regs_->Poke(kMmngc, c.veto ? 1 : 0);
        hw().device_id = 0x2A1C; // the ZV59 part with the TN alarm check
        phy_->Poke(1, 0x9005, c.hot ? 0x8 : 0);
        hw().phy.reset_if_overtemp = c.reset_if_hot;
        const u64 before = Now();
        const u32 resets = phy_->resets();
        EXPECT_EQ(hw().phy.ops.reset(&hw()), c.status) << c.name;
        EXPECT_EQ(phy_->resets() - resets, c.resets) << c.name;
        EXPECT_GE(Now() - before, c.min_ms * kMs) << c.name;
        EXPECT_LE(Now() - before, (c.max_ms + 5) * kMs) << c.name;
        phy_->SetResetStuck(false);
        Release();
    }
}

// A reset the OS layer could not write leaves bit 15 of the PHY XS control
// clear, which the poll would take for a reset done: the reset answers the
// write's failure and no reset happened.
TEST_F(DulmePhyTest, AResetThatWasNotWrittenFails)
{
    // The MDIO data register, then the command register.
    for (const u32 reg : {0x04260u, 0x0425Cu}) {
        OpenWith(kWq70, Identity::Aq);
        ASSERT_EQ(dulme_identify_phy(&hw()), DULME_OK) << std::hex << reg;
        const u32 resets = phy_->resets();
        Model(kWq70).injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Write);
        EXPECT_EQ(hw().phy.ops.reset(&hw()), (s32)ZEL_OS_IO_FAILURE) << std::hex << reg;
        EXPECT_EQ(phy_->resets(), resets) << std::hex << reg;
        EXPECT_EQ(hw().phy.ops.reset(&hw()), DULME_OK) << std::hex << reg << ": the fault is spent";
        EXPECT_EQ(phy_->resets(), resets + 1) << std::hex << reg;
        Release();
    }
}

TEST_F(DulmePhyTest, CopperCapabilitiesAndLinkSetUp)
{
    struct Case {
        const char *name;
        u8 device;
        u32 advertise;
        bool veto;
        u32 speeds;
        u16 ten_g, provisioning, advertisement; // 7.0x20, 7.0xC400, 7.0x10 afterwards
        u32 restarts;
    } cases[] = {
        {"10G and 1G exactly", kWq70, 0xA0, false, 0xA8, 0x1000, 0x8000, 0x0000, 1},
        {"100M only", kWq70, 0x08, false, 0xA8, 0x0000, 0x0000, 0x0100, 1},
        {"veto: no restart", kWq70, 0xA0, true, 0xA8, 0x1000, 0x8000, 0x0000, 0},
        {"WQ72 5G and 2.5G", kWq72, 0xC00 | 0x1000, false, 0xCA8, 0x0000, 0x0C00, 0x0000, 1},
    };
    for (const Case &c : cases) {
        OpenWith(c.device, Identity::Aq);
        regs_->Poke(kMmngc, c.veto ? 1 : 0);
        phy_->Poke(7, 0x10, 0x0180);
        phy_->Poke(7, 0xC400, 0x0001);
        u32 speeds = 0;
        bool autoneg = false;
        ASSERT_EQ(dulme_get_copper_link_capabilities_generic(&hw(), &speeds, &autoneg), DULME_OK) << c.name;
        EXPECT_EQ(speeds, c.speeds) << c.name;
        EXPECT_TRUE(autoneg) << c.name;
        const u32 restarts = phy_->autoneg_restarts();
        EXPECT_EQ(dulme_setup_phy_link_speed(&hw(), c.advertise, false), DULME_OK) << c.name;
        EXPECT_EQ(hw().phy.autoneg_advertised, c.advertise & 0xCAA) << c.name;
        EXPECT_EQ(phy_->Peek(7, 0x20), c.ten_g) << c.name;
        EXPECT_EQ(phy_->Peek(7, 0xC400), c.provisioning | 0x0001) << c.name;
        EXPECT_EQ(phy_->Peek(7, 0x10), c.advertisement) << c.name;
        EXPECT_EQ(phy_->autoneg_restarts() - restarts, c.restarts) << c.name;
        Release();
    }

    // TN: the 1G bit lives in the next-page register.
    OpenWith(kZv59, Identity::Tn);
    hw().phy.autoneg_advertised = 0x20;
    EXPECT_EQ(dulme_setup_phy_link_tnx(&hw()), DULME_OK);
    EXPECT_EQ(phy_->Peek(7, 0x17), 0x4000);
    EXPECT_EQ(phy_->Peek(7, 0x20), 0);
}

// The link set-up sets and clears its bits in the PHY registers as read: a
// register that could not be read is left as it is (its other bits would be
// lost) and the set-up goes on with the next. An unread manageability veto
// counts as set: nothing is reset or restarted under a veto that may hold.
TEST_F(DulmePhyTest, ARegisterItCouldNotReadIsNotWrittenOverOrReset)
{
    struct Case {
        const char *name;
        u8 device;
        Identity identity;
        u32 reg; // of device 7
        u16 held;
    } cases[] = {
        {"10G control", kWq70, Identity::Aq, 0x20, 0x0A0A},
        {"provisioning", kWq70, Identity::Aq, 0xC400, 0x0001},
        {"advertisement", kWq70, Identity::Aq, 0x10, 0x0180},
        {"autonegotiation control", kWq70, Identity::Aq, 0x0, 0x2040},
        {"TN next page", kZv59, Identity::Tn, 0x17, 0x0101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(c.device, c.identity);
        regs_->Poke(kMmngc, 0);
        phy_->Poke(7, c.reg, c.held);
        {
            FailedPhyRead unread(hw(), 7, c.reg);
            EXPECT_EQ(dulme_setup_phy_link_speed(&hw(), 0xA8, false), DULME_OK);
        }
        EXPECT_EQ(phy_->Peek(7, c.reg), c.held);
        Release();
    }

    OpenWith(kWq70, Identity::Aq);
    const u32 resets = phy_->resets(), restarts = phy_->autoneg_restarts();
    Model(kWq70).injected_faults().FailRegisters(0, kMmngc, kMmngc + 3, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
    EXPECT_TRUE(dulme_check_reset_blocked(&hw()));
    EXPECT_EQ(hw().phy.ops.reset(&hw()), DULME_OK);
    EXPECT_EQ(dulme_setup_phy_link_speed(&hw(), 0xA8, false), DULME_OK);
    Model(kWq70).injected_faults().Clear();
    EXPECT_EQ(phy_->resets(), resets);
    EXPECT_EQ(phy_->autoneg_restarts(), restarts);
}

TEST_F(DulmePhyTest, TnLinkPowerAndFirmware)
{
    OpenWith(kZv59, Identity::Tn);
    struct Link {
        bool up, gigabit;
        u32 speed;
    } links[] = {{true, false, 0x80}, {true, true, 0x20}, {false, false, 0x80}};
    for (const Link &l : links) {
        phy_->SetLink(l.up, l.gigabit);
        u32 speed = 0;
        bool up = !l.up;
        EXPECT_EQ(dulme_check_phy_link_tnx(&hw(), &speed, &up), DULME_OK);
        EXPECT_EQ(up, l.up);
        EXPECT_EQ(speed, l.speed);
    }
    u16 version = 0;
    ASSERT_EQ(dulme_get_phy_firmware_version_tnx(&hw(), &version), DULME_OK);
    EXPECT_EQ(version, 0x0105);
    ASSERT_EQ(dulme_get_phy_firmware_version_generic(&hw(), &version), DULME_OK);
    EXPECT_EQ(version, 0x0203);
    Release();

    struct Power {
        const char *name;
        bool on, veto, manageability;
        u16 after; // 30.0 from 0x0100 (powered) or 0x0900 (down)
        bool firmware_unread = false;
    } powers[] = {
        {"down", false, false, false, 0x0900},
        {"down under the veto stays powered", false, true, false, 0x0100},
        {"down with manageability firmware stays powered", false, false, true, 0x0100},
        // Firmware that could not be ruled out may be using the link.
        {"down with the firmware state unread stays powered", false, false, false, 0x0100, true},
        {"up", true, true, true, 0x0100},
    };
    for (const Power &p : powers) {
        OpenWith(kWq70, Identity::Aq);
        regs_->Poke(kMmngc, p.veto ? 1 : 0);
        regs_->Poke(kFwsm, p.manageability ? 0x4 : 0);
        phy_->Poke(30, 0, p.on ? 0x0900 : 0x0100);
        if (p.firmware_unread)
            Model(kWq70).injected_faults().FailRegisters(0, kFwsm, kFwsm + 3, zkt::sim::Faults::Access::Read,
                                                         zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_set_phy_power(&hw(), p.on), DULME_OK) << p.name;
        Model(kWq70).injected_faults().Clear();
        EXPECT_EQ(phy_->Peek(30, 0), p.after) << p.name;
        Release();
    }
}

} // namespace dulme_phy
} // namespace zkt::test
