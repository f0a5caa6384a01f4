// MAC operations of the WQ72 family against the model: the driver version
// sent with its string (at most 39 bytes, refused before anything is sent),
// Ethertype anti-spoofing and source-address pruning.
#include <string>

#include "dulme_test_support.h"

namespace zkt::test {
namespace {

constexpr u8 kWq72Device = 3;

TEST_F(DulmeHostTest, Wq72DriverVersionCarriesItsString)
{
    ASSERT_EQ(Open(kWq72Device), ZEL_SUCCESS);
    zkt::sim::DulmeFirmware &firmware = Model(kWq72Device).firmware();
    const std::string longest(39, 'v'), too_long(40, 'v');
    struct Case {
        const char *name;
        const char *text;
        u16 length;
        s32 status;
        bool sent;
    } cases[] = {
        {"39 bytes", longest.c_str(), 39, DULME_OK, true},
        {"short", "drv-1.2", 7, DULME_OK, true},
        {"40 bytes", too_long.c_str(), 40, DULME_ERR_BAD_ARGUMENT, false},
        {"empty", "", 0, DULME_ERR_BAD_ARGUMENT, false},
        {"no string", nullptr, 5, DULME_ERR_BAD_ARGUMENT, false},
    };
    for (const Case &c : cases) {
        const size_t before = firmware.log().size();
        EXPECT_EQ(dulme_set_fw_drv_ver(&hw(), 4, 3, 2, 1, c.length, c.text), c.status) << c.name;
        ASSERT_EQ(firmware.log().size(), before + (c.sent ? 1 : 0)) << c.name;
        if (!c.sent)
            continue;
        const zkt::sim::DulmeFirmware::Command sent = firmware.log().back();
        ASSERT_EQ(sent.bytes.size(), 9u + c.length) << c.name;
        EXPECT_TRUE(sent.checksum_ok) << c.name;
        EXPECT_EQ(sent.bytes[1], 5 + c.length) << c.name;
        EXPECT_EQ(std::vector<u8>(sent.bytes.begin() + 5, sent.bytes.begin() + 9), (std::vector<u8>{1, 2, 3, 4}));
        EXPECT_EQ(std::string(sent.bytes.begin() + 9, sent.bytes.end()), std::string(c.text, c.length)) << c.name;
    }
    // The firmware answering another status: -33 after one send.
    firmware.SetCommandStatus(0xDD, 3);
    const size_t before = firmware.log().size();
    EXPECT_EQ(dulme_set_fw_drv_ver(&hw(), 4, 3, 2, 1, 7, "drv-1.2"), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(firmware.log().size(), before + 1);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

TEST_F(DulmeHostTest, Wq72AntiSpoofingAndPruningBits)
{
    ASSERT_EQ(Open(kWq72Device), ZEL_SUCCESS);
    zkt::sim::RegisterFile &regs = Model(kWq72Device).registers();
    // Ethertype anti-spoofing: bit (vf mod 8) + 16 of register vf / 8; other bits stay.
    regs.Poke(0x8204, 0x000000FF);
    dulme_set_ethertype_anti_spoofing(&hw(), true, 13);
    EXPECT_EQ(regs.Peek(0x8204), 0x002000FFu);
    dulme_set_ethertype_anti_spoofing(&hw(), false, 13);
    EXPECT_EQ(regs.Peek(0x8204), 0x000000FFu);

    // Pruning: one 64-bit mask over both registers; pools above 63 ignored.
    struct Case {
        bool on;
        u32 pool, low, high;
    } cases[] = {{true, 0, 0x1, 0}, {true, 63, 0x1, 0x80000000u}, {true, 64, 0x1, 0x80000000u},
                 {true, 32, 0x1, 0x80000001u}, {false, 0, 0, 0x80000001u}, {false, 63, 0, 0x1}};
    for (const Case &c : cases) {
        dulme_set_source_address_pruning(&hw(), c.on, c.pool);
        EXPECT_EQ(regs.Peek(0x50B0), c.low) << c.pool;
        EXPECT_EQ(regs.Peek(0x50B4), c.high) << c.pool;
    }

    // A filter word that could not be read is not written: the other VFs'
    // and pools' bits would be cleared with it.
    struct Unread {
        u32 reg;
        void (*call)(dulme_hw *);
    } unread[] = {
        {0x8204, [](dulme_hw *hw) { dulme_set_ethertype_anti_spoofing(hw, true, 13); }},
        {0x50B0, [](dulme_hw *hw) { dulme_set_source_address_pruning(hw, true, 40); }},
        {0x50B4, [](dulme_hw *hw) { dulme_set_source_address_pruning(hw, true, 2); }},
    };
    for (const Unread &u : unread) {
        regs.Poke(0x8204, 0x00C000FF);
        regs.Poke(0x50B0, 0x00000011);
        regs.Poke(0x50B4, 0x00000110);
        Model(kWq72Device).injected_faults().FailRegisters(0, u.reg, u.reg + 3, zkt::sim::Faults::Access::Read,
                                                           zkt::sim::Faults::kEvery);
        u.call(&hw());
        Model(kWq72Device).injected_faults().Clear();
        EXPECT_EQ(regs.Peek(0x8204), 0x00C000FFu) << std::hex << u.reg;
        EXPECT_EQ(regs.Peek(0x50B0), 0x00000011u) << std::hex << u.reg;
        EXPECT_EQ(regs.Peek(0x50B4), 0x00000110u) << std::hex << u.reg;
    }
}

} // namespace
} // namespace zkt::test
