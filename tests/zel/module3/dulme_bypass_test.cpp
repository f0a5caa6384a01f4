// The bypass controller's serial link through the shared code's slots
// against the model's controller on the SDP pins of a ZV59 and a WQ70: the
// exchange, the read-back test, verified and unverified setting writes, the
// controller's EEPROM byte, and the refusals.
#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_bypass {

constexpr u64 kMs = 1000000;
// One exchange: three steps before the bits, three per bit plus its wait.
constexpr u64 kExchangeMs = 3 + 32 * 4;

class DulmeBypassTest : public DulmeHostTest {
protected:
    void OpenWithController(u8 device)
    {
        std::string error;
        ASSERT_TRUE(Model(device).Configure("bypass-controller", "on", &error)) << error;
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
    }
};

TEST_F(DulmeBypassTest, ReadBackTest)
{
    struct Case {
        u32 cmd, status;
        bool valid;
    } cases[] = {
        {0x00012340, 0x40012340, false}, // pages differ
        {0x20012340, 0x00012344, true},  // page 0: fields agree, status bit 2
        {0x20012340, 0x00012348, true},  // status bit 3
        {0x20012340, 0x00012340, false}, // neither status bit
        {0x20012340, 0x00022344, false}, // bits 18:16 differ
        {0x20012340, 0x1FF8C00F, false},
        {0x2000000F, 0x1FF8C00F & ~0x73FF0u, true}, // only bits outside the compared set differ
        {0x63FFFFFF, 0x43FFFFFF, true},  // page 1: bits 25:0 agree
        {0x60000001, 0x40000000, false},
        {0x84000000, 0x80000000, true},  // pages 2 and 3 always pass
        {0xC0000000, 0xFFFFFFFF, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dulme_bypass_valid_rd_generic(c.cmd, c.status), c.valid) << std::hex << c.cmd << " " << c.status;
}

// ZV59 and WQ70 pin sets: a page-0 write verified by read-back, a page-1
// write that is only waited for, the page bits of the status, the EEPROM.
TEST_F(DulmeBypassTest, SettingsAndEepromOnBothPinSets)
{
    for (u8 device : {u8(0), u8(1)}) {
        OpenWithController(device);
        zkt::sim::DulmeBypass &controller = Model(device).bypass();
        controller.SetPage(1, 0x00ABCDEF);
        controller.SetEeprom(0x37, 0x5C);

        u32 status = 0;
        ASSERT_EQ(dulme_bypass_rw(&hw(), 0x40000000, &status), DULME_OK) << device;
        EXPECT_EQ(status, 0x40ABCDEFu) << "page 1's register with the command's page, not the controller's ones";

        u64 start = Now();
        u32 commands = controller.commands();
        ASSERT_EQ(dulme_bypass_set(&hw(), 0, 0x00070FF0, 0x00050A50), DULME_OK) << device;
        EXPECT_EQ(controller.page(0), 0x00050A54u) << "fields written, status bits kept";
        EXPECT_EQ(controller.commands() - commands, 3u) << "read, write, one read-back";
        EXPECT_EQ(controller.last_command(), 0u);

        start = Now();
        commands = controller.commands();
        ASSERT_EQ(dulme_bypass_set(&hw(), 0x40000000, 0x00FF0000, 0x00120000), DULME_OK) << device;
        EXPECT_EQ(controller.page(1), 0x0012CDEFu);
        EXPECT_EQ(controller.commands() - commands, 2u) << "no read-back on page 1";
        EXPECT_GE(Now() - start, (2 * kExchangeMs + 100) * kMs) << "the 100 ms wait";

        u8 byte = 0;
        ASSERT_EQ(dulme_bypass_rd_eep(&hw(), 0x37, &byte), DULME_OK) << device;
        EXPECT_EQ(byte, 0x5C) << device;
        EXPECT_EQ(controller.last_command(), 0x80003700u) << "the second command without write enable";
        Release();
    }
}

TEST_F(DulmeBypassTest, RefusalsAndASilentController)
{
    OpenWithController(0);
    zkt::sim::DulmeBypass &controller = Model(0).bypass();
    // A null status pointer: -5 before any pin moves.
    Model(0).registers().Poke(0x20, 0x12345600);
    EXPECT_EQ(dulme_bypass_rw(&hw(), 0x40000000, nullptr), DULME_ERR_RANGE);
    EXPECT_EQ(Model(0).registers().Peek(0x20), 0x12345600u);
    Model(0).registers().Poke(0x20, 0);

    // A controller whose status bits never pass: six read-backs, then -35.
    controller.SetPage(0, 0);
    const u32 commands = controller.commands();
    EXPECT_EQ(dulme_bypass_set(&hw(), 0, 0x10, 0x10), DULME_ERR_BYPASS_WRITE);
    EXPECT_EQ(controller.commands() - commands, 2u + 6u);
    // Nobody on the pins: the status reads all zero bits, so the same.
    controller.SetPresent(false);
    EXPECT_EQ(dulme_bypass_set(&hw(), 0, 0x10, 0x10), DULME_ERR_BYPASS_WRITE);
    u32 status = 0xFFFF;
    EXPECT_EQ(dulme_bypass_rw(&hw(), 0x80000000, &status), DULME_OK);
    EXPECT_EQ(status, 0x80000000u);
    Release();

    // WQ72 inherits the slots but has no pins for them; the embedded
    // variants have emptied slots.
    ASSERT_EQ(Open(3), ZEL_SUCCESS);
    EXPECT_EQ(dulme_bypass_rw(&hw(), 0, &status), DULME_ERR_UNSUPPORTED_DEVICE);
    EXPECT_EQ(dulme_bypass_set(&hw(), 0, 0, 0), DULME_ERR_BAD_ARGUMENT);
    u8 byte = 0;
    EXPECT_EQ(dulme_bypass_rd_eep(&hw(), 1, &byte), DULME_ERR_BAD_ARGUMENT);
    Release();
    ASSERT_EQ(Open(4), ZEL_SUCCESS);
    EXPECT_EQ(hw().mac.ops.bypass_rw, nullptr);
    EXPECT_EQ(dulme_bypass_rw(&hw(), 0, &status), DULME_OP_ABSENT);
}

// The pins are driven as read-modify-writes of the whole SDP register, which
// also holds the laser-disable and rate-select pins: a pin word the OS layer
// could not read must not become the base of the next write. A failed first
// read starts nothing; a failed read during the bits leaves the other pins as
// they were, still ends the exchange with its stop condition, and answers the
// failure, which the setting write reports as its own.
TEST_F(DulmeBypassTest, UnreadPinWordTouchesNoOtherPin)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kEsdp = 0x20, kOtherPins = 0x8 | 0x20 | 0x2000; // laser off, rate select 10G
    constexpr s32 kFailed = (s32)ZEL_OS_IO_FAILURE;
    OpenWithController(0);
    zkt::sim::DulmeBypass &controller = Model(0).bypass();
    const struct {
        const char *name;
        u32 skip; // reads of the pin word let through before the failing one
        u32 commands;
    } cases[] = {{"first read", 0, 0}, {"read of the sixth bit", 6, 1}};
    for (const auto &c : cases) {
        Model(0).registers().Poke(kEsdp, kOtherPins);
        const u32 before = controller.commands();
        Model(0).injected_faults().FailRegisters(0, kEsdp, kEsdp + 3, Access::Read, 1, c.skip);
        u32 status = 0;
        EXPECT_EQ(dulme_bypass_rw(&hw(), 0x40000000, &status), kFailed) << c.name;
        EXPECT_EQ(Model(0).registers().Peek(kEsdp) & kOtherPins, kOtherPins) << c.name;
        EXPECT_EQ(controller.commands() - before, c.commands) << c.name;
    }
    Model(0).registers().Poke(kEsdp, kOtherPins);
    Model(0).injected_faults().FailRegisters(0, kEsdp, kEsdp + 3, Access::Read, 1, 3);
    EXPECT_EQ(dulme_bypass_set(&hw(), 0x40000000, 0xFF, 0x12), DULME_ERR_BAD_ARGUMENT);
    EXPECT_EQ(Model(0).registers().Peek(kEsdp) & kOtherPins, kOtherPins);
}

} // namespace dulme_bypass
} // namespace zkt::test
