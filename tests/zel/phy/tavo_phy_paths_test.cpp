// The PHY register paths on the simulated gigabit port: the MDI control
// transaction (address encoding, ready time-out, error bit, a completion that
// echoes another register, register numbers out of range), the I2C PHY
// transaction and the SFP byte read-modify-write through the I2C command
// register, and the page handling of every paged scheme as the MDIO
// transactions show it.
#include "../module0/kzq6x_test_support.h"
#include "sim/gigabit/gbe_phy.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_phy_paths.h"

#include <map>
#include <vector>

namespace zkt::test {
namespace {

using zkt::sim::GbePhy;

class PhyPaths : public GbeAdapterTest {
protected:
    void SetUp() override
    {
        GbeAdapterTest::SetUp();
        ASSERT_EQ(Open(), ZEL_SUCCESS);
        // The MDI control register answered by the simulated PHY, faults included.
        regs().OnWrite(TAVO_MDIC, [this](u64, u32, u32 after) {
            regs().Poke(TAVO_MDIC, model().phy().Transact(after));
        });
    }
    GbePhy &phy() { return model().phy(); }
};

TEST_F(PhyPaths, MdioTransactionEncodesAddressAndRegister)
{
    std::vector<u32> commands;
    regs().OnWrite(TAVO_MDIC, [&](u64, u32, u32 after) {
        commands.push_back(after);
        regs().Poke(TAVO_MDIC, phy().Transact(after));
    });
    hw().phy.addr = 1;
    u16 value = 0;
    ASSERT_EQ(tavo_read_phy_reg_mdic(&hw(), 4, &value), TAVO_OK);
    EXPECT_EQ(value, phy().Peek(4));
    ASSERT_EQ(tavo_write_phy_reg_mdic(&hw(), 9, 0x0200), TAVO_OK);
    EXPECT_EQ(phy().Peek(9), 0x0200);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], 0x08000000u | 1u << 21 | 4u << 16);
    EXPECT_EQ(commands[1], 0x04000000u | 1u << 21 | 9u << 16 | 0x0200);
    // A register number that would spill into the address field is refused
    // before the register is written.
    EXPECT_EQ(tavo_read_phy_reg_mdic(&hw(), 32, &value), TAVO_E_PARAM);
    EXPECT_EQ(tavo_write_phy_reg_mdic(&hw(), 0x40, 0), TAVO_E_PARAM);
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(PhyPaths, MdioFaultsFailAndLeaveTheValue)
{
    struct Case {
        GbePhy::MdioFault fault;
        const char *what;
    } cases[] = {
        {GbePhy::MdioFault::NoReady, "ready never comes"},
        {GbePhy::MdioFault::ErrorBit, "error bit"},
        {GbePhy::MdioFault::WrongRegister, "completion of another register"},
    };
    for (const Case &c : cases) {
        phy().SetMdioFault(c.fault, 1);
        u16 value = 0x5A5A;
        EXPECT_EQ(tavo_read_phy_reg_mdic(&hw(), GbePhy::kAdvertisement, &value), TAVO_E_PHY) << c.what;
        EXPECT_EQ(value, 0x5A5A) << c.what;
        phy().SetMdioFault(c.fault, 1);
        EXPECT_EQ(tavo_write_phy_reg_mdic(&hw(), GbePhy::kAdvertisement, 0x01E1), TAVO_E_PHY) << c.what;
        // The fault was for one transaction: the next one works.
        ASSERT_EQ(tavo_read_phy_reg_mdic(&hw(), GbePhy::kAdvertisement, &value), TAVO_OK) << c.what;
    }
    // The time-out takes the whole poll budget: 1,920 reads of the register.
    const u32 before = phy().transactions();
    phy().SetMdioFault(GbePhy::MdioFault::NoReady, 1);
    const u64 start = sim().clock.Peek();
    u16 value = 0;
    EXPECT_EQ(tavo_read_phy_reg_mdic(&hw(), 1, &value), TAVO_E_PHY);
    EXPECT_GE(sim().clock.Peek() - start, 1920ull * 50 * 1000);
    EXPECT_EQ(phy().transactions(), before + 1);
    // Nobody at another address: the error bit.
    hw().phy.addr = 5;
    EXPECT_EQ(tavo_read_phy_reg_mdic(&hw(), 1, &value), TAVO_E_PHY);
}

// A recording MDIO bus: every transaction as (address, register, value), the
// registers of each address in a map.
class MdioBus {
public:
    struct Op {
        bool read;
        u32 address, reg;
        u16 value;
        bool operator==(const Op &) const = default;
    };
    explicit MdioBus(zkt::sim::RegisterFile &regs) : regs_(regs)
    {
        regs.OnWrite(TAVO_MDIC, [this](u64, u32, u32 after) {
            const u32 address = (after >> 21) & 0x1F, reg = (after >> 16) & 0x1F;
            const bool read = after & 0x08000000u;
            u16 value = (u16)after;
            if (read)
                value = cells[{address, reg}];
            else
                cells[{address, reg}] = value;
            ops.push_back({read, address, reg, value});
            regs_.Poke(TAVO_MDIC, (after & ~0xFFFFu) | value | 0x10000000u);
        });
    }
    std::vector<Op> ops;
    std::map<std::pair<u32, u32>, u16> cells;

private:
    zkt::sim::RegisterFile &regs_;
};

using Op = MdioBus::Op;

// A semaphore that counts.
struct Semaphore {
    static inline int acquired = 0, released = 0;
    static s32 Acquire(tavo_hw *)
    {
        acquired++;
        return TAVO_OK;
    }
    static void Release(tavo_hw *) { released++; }
};

class PagedSchemes : public PhyPaths {
protected:
    void SetUp() override
    {
        PhyPaths::SetUp();
        bus_ = std::make_unique<MdioBus>(regs());
        hw().phy.ops.acquire = &Semaphore::Acquire;
        hw().phy.ops.release = &Semaphore::Release;
        Semaphore::acquired = Semaphore::released = 0;
        hw().phy.addr = 1;
    }
    std::vector<Op> &ops() { return bus_->ops; }
    std::unique_ptr<MdioBus> bus_;
};

TEST_F(PagedSchemes, ZgqWritesThePageOnlyAboveFifteen)
{
    u16 value = 0;
    ASSERT_EQ(tavo_read_phy_reg_zgq(&hw(), 15, &value), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{true, 1, 15, 0}}));
    ops().clear();
    ASSERT_EQ(tavo_write_phy_reg_zgq(&hw(), 0x2F5B, 0x9018), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 31, 0x2F5B}, {false, 1, 0x1B, 0x9018}}));
    EXPECT_EQ(Semaphore::acquired, 2);
    EXPECT_EQ(Semaphore::released, 2);
    ASSERT_EQ(tavo_write_phy_reg_zgq_locked(&hw(), 16, 1), TAVO_OK);
    EXPECT_EQ(Semaphore::acquired, 2) << "the caller holds the semaphore";
    // Without an acquire slot the unlocked form does nothing.
    hw().phy.ops.acquire = nullptr;
    ops().clear();
    EXPECT_EQ(tavo_write_phy_reg_zgq(&hw(), 4, 1), TAVO_OK);
    EXPECT_TRUE(ops().empty());
}

TEST_F(PagedSchemes, Vt70qAndQzt)
{
    u16 value = 0;
    ASSERT_EQ(tavo_read_phy_reg_vt70q(&hw(), (7u << 16) | 17, &value), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 22, 7}, {true, 1, 17, 0}}));
    ops().clear();
    // qzt: a device address goes the five clause-45 steps through the slots,
    // which are the qzt routines again (one semaphore hold per step).
    hw().phy.ops.read_reg = tavo_read_phy_reg_qzt;
    hw().phy.ops.write_reg = tavo_write_phy_reg_qzt;
    Semaphore::acquired = Semaphore::released = 0;
    ASSERT_EQ(tavo_read_phy_reg_qzt(&hw(), 0x70020, &value), TAVO_OK);
    EXPECT_EQ(value, 0x20) << "this bus keeps what register 14 was last given";
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 13, 7},
                                      {false, 1, 14, 0x20},
                                      {false, 1, 13, 0x4007},
                                      {true, 1, 14, 0x20},
                                      {false, 1, 13, 0}}));
    EXPECT_EQ(Semaphore::acquired, 5);
    EXPECT_EQ(Semaphore::released, 5);
    ops().clear();
    ASSERT_EQ(tavo_write_phy_reg_qzt(&hw(), 9, 0x0200), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 9, 0x0200}}));
}

TEST_F(PagedSchemes, YqdAddressAndPageByOffset)
{
    struct Case {
        u32 offset;
        std::vector<Op> expected;
    } cases[] = {
        {25, {{false, 1, 31, 0}, {true, 1, 25, 0}}},                   // page 0 register 25: address 1
        {31, {{false, 1, 31, 0}, {true, 1, 31, 0}}},                   // register 31 of page 0: page 0 selected
        {24, {{false, 2, 22, 0}, {true, 2, 24, 0}}},                   // other page-0 registers: address 2
        {5, {{true, 2, 5, 0}}},                                        // up to 15 no page select
        {(2u << 5) | 17, {{false, 2, 22, 2}, {true, 2, 17, 0}}},       // page 2 through register 22
        {(770u << 5) | 20, {{false, 1, 31, 770 << 5}, {true, 1, 20, 0}}}, // from page 768 on: register 31
    };
    for (const Case &c : cases) {
        ops().clear();
        u16 value = 0;
        ASSERT_EQ(tavo_read_phy_reg_yqd(&hw(), c.offset, &value), TAVO_OK) << c.offset;
        EXPECT_EQ(ops(), c.expected) << c.offset;
    }
    // yqd2: always address 1, page through register 22.
    ops().clear();
    ASSERT_EQ(tavo_write_phy_reg_yqd2(&hw(), (3u << 5) | 18, 0x1234), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 22, 3}, {false, 1, 18, 0x1234}}));
}

TEST_F(PagedSchemes, WakeupPageOpensAndClosesPortControl)
{
    bus_->cells[{1, 17}] = 0x0033; // port control before
    bus_->cells[{1, 18}] = 0xCAFE;
    u16 value = 0;
    const u32 offset = (800u << 5) | 1;
    ASSERT_EQ(tavo_read_phy_reg_yqd(&hw(), offset, &value), TAVO_OK);
    EXPECT_EQ(value, 0xCAFE);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 31, 769 << 5},
                                      {true, 1, 17, 0x0033},
                                      {false, 1, 17, 0x0007},
                                      {false, 1, 31, 800 << 5},
                                      {false, 1, 17, 1},
                                      {true, 1, 18, 0xCAFE},
                                      {false, 1, 31, 769 << 5},
                                      {false, 1, 17, 0x0033}}));
    EXPECT_EQ(tavo_enable_phy_wakeup_reg_access_yqd(&hw(), nullptr), TAVO_E_PARAM);
    EXPECT_EQ(tavo_disable_phy_wakeup_reg_access_yqd(&hw(), nullptr), TAVO_E_PARAM);
}

TEST_F(PagedSchemes, EkwPagesDebugPortsAndTheWakeupPageForm)
{
    hw().phy.type = tavo_phy_ekw;
    hw().phy.revision = 1;
    u16 value = 0;
    // Page 768 is page 0 at address 1.
    ASSERT_EQ(tavo_read_phy_reg_ekw(&hw(), (768u << 5) | 20, &value), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 31, 0}, {true, 1, 20, 0}}));
    // Pages 1-767 are debug registers: address 2, ports 29 and 30, never register 31.
    ops().clear();
    ASSERT_EQ(tavo_write_phy_reg_ekw(&hw(), (5u << 5) | 3, 0x0042), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 2, 29, (5 << 5 | 3) & 0x3F}, {false, 2, 30, 0x0042}}));
    // A power-down write of register 0 at address 2 first gates the debug register 0x43.
    ops().clear();
    ASSERT_EQ(tavo_write_phy_reg_ekw(&hw(), 0, 0x0800), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 2, 29, 0x03}, {false, 2, 30, 0x7EFF}, {false, 2, 0, 0x0800}}));
    ops().clear();
    ASSERT_EQ(tavo_write_phy_reg_page_ekw(&hw(), 0, 0x0800), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 2, 0, 0x0800}})) << "the page form does not";
    // The wake-up page in the page form leaves port control alone.
    ops().clear();
    ASSERT_EQ(tavo_write_phy_reg_page_ekw(&hw(), (800u << 5) | 2, 0x00AA), TAVO_OK);
    EXPECT_EQ(ops(), (std::vector<Op>{{false, 1, 17, 2}, {false, 1, 18, 0x00AA}}));
    EXPECT_EQ(Semaphore::acquired, 3) << "only the three unlocked calls took the semaphore";
}

// ---- The I2C command register ----

class I2cCommand : public PhyPaths {
protected:
    void SetUp() override
    {
        PhyPaths::SetUp();
        regs().OnWrite(0x1028, [this](u64, u32, u32 after) {
            commands.push_back(after);
            if (silent)
                return;
            u32 answer = after | 0x20000000u;
            if (error)
                answer |= 0x80000000u;
            else if (after & 0x08000000u)
                answer = (answer & ~0xFFFFu) | word;
            regs().Poke(0x1028, answer);
        });
    }
    std::vector<u32> commands;
    bool silent = false, error = false;
    u16 word = 0;
};

TEST_F(I2cCommand, PhyRegisterOverI2c)
{
    hw().phy.addr = 3;
    word = 0x3412;
    u16 value = 0;
    ASSERT_EQ(tavo_read_phy_reg_i2c(&hw(), 2, &value), TAVO_OK);
    EXPECT_EQ(value, 0x1234) << "the bytes come swapped";
    ASSERT_EQ(tavo_write_phy_reg_i2c(&hw(), 4, 0xABCD), TAVO_OK);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], 3u << 24 | 2u << 16 | 0x08000000u);
    EXPECT_EQ(commands[1], 3u << 24 | 4u << 16 | 0xCDABu);
    // The write wants an I2C address 1-7; the read does not check.
    for (u32 address : {0u, 8u}) {
        hw().phy.addr = address;
        EXPECT_EQ(tavo_write_phy_reg_i2c(&hw(), 4, 1), TAVO_E_CONFIG) << address;
    }
    EXPECT_EQ(commands.size(), 2u);
    hw().phy.addr = 3;
    EXPECT_EQ(tavo_read_phy_reg_i2c(&hw(), 0x100, &value), TAVO_E_PARAM);
    // Error bit and time-out.
    error = true;
    value = 0x7777;
    EXPECT_EQ(tavo_read_phy_reg_i2c(&hw(), 2, &value), TAVO_E_PHY);
    EXPECT_EQ(value, 0x7777);
    error = false;
    silent = true;
    regs().Poke(0x1028, 0);
    const u64 start = sim().clock.Peek();
    EXPECT_EQ(tavo_write_phy_reg_i2c(&hw(), 4, 1), TAVO_E_PHY);
    EXPECT_GE(sim().clock.Peek() - start, 200ull * 50 * 1000);
}

TEST_F(I2cCommand, SfpByteWriteKeepsTheOtherByte)
{
    word = 0xAB55; // the byte at the offset is 0x55, the other one 0xAB
    u8 byte = 0;
    ASSERT_EQ(tavo_read_sfp_data_byte(&hw(), 300, &byte), TAVO_OK);
    EXPECT_EQ(byte, 0x55);
    EXPECT_EQ(commands.back(), 300u << 16 | 0x08000000u) << "nine offset bits";
    commands.clear();
    ASSERT_EQ(tavo_write_sfp_data_byte(&hw(), 300, 0x12), TAVO_OK);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], 300u << 16 | 0x08000000u);
    EXPECT_EQ(commands[1], 300u << 16 | 0xAB12u);
    // Offsets above 511 never reach the register.
    commands.clear();
    EXPECT_EQ(tavo_read_sfp_data_byte(&hw(), 512, &byte), TAVO_E_PHY);
    EXPECT_EQ(tavo_write_sfp_data_byte(&hw(), 512, 0), TAVO_E_PHY);
    EXPECT_TRUE(commands.empty());
    // A read that fails is not followed by a write of a made-up word.
    error = true;
    EXPECT_EQ(tavo_write_sfp_data_byte(&hw(), 7, 0x12), TAVO_E_PHY);
    EXPECT_EQ(commands.size(), 1u);
}

} // namespace
} // namespace zkt::test
