// The gigabit module's smaller operations on the simulated host: the
// packet-buffer split and the largest packet, the reset of a tv3lan part,
// the oldest MAC's register map, the circuit-breaker window, link-change
// interrupts, the manageability firmware's commands, traceability data,
// the part number and the virtual-function mailbox.
#include <vector>

#include "kzq6x_test_support.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

constexpr u64 kMillisecond = 1000000ull;

using GbeFeatures = GbeAdapterTest;

TEST_F(GbeFeatures, PacketBufferSplitByMacType)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        u32 code;
        u32 pba; // 0xFFFF: left as it was
    };
    const Case cases[] = {{3, 40}, {6, 40}, {7, 40}, {11, 40}, {13, 24}, {20, 32}, {40, 32}, {61, 32},
                          {30, 16}, {31, 20}, {50, 10}, {51, 6}, {52, 6}, {54, 18}, {55, 18}, {57, 19},
                          {60, 19}, {53, 0xFFFF}, {1, 0xFFFF}, {62, 0xFFFF}, {8, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        regs().Poke(0x1000, 0xFFFF);
        regs().Poke(0x2008, 0);
        AsCode as(adapter(), c.code);
        EXPECT_EQ(_ZelKzq6xPartitionFifo(handle_, 0), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(0x1000) & 0xFFFF, c.pba) << "the receive share";
        EXPECT_EQ(regs().Peek(0x2008), c.code == 51 || c.code == 52 ? 256u : 0u) << "early receive threshold";
    }
    // The minimum and the special platform.
    EXPECT_EQ(_ZelKzq6xPartitionFifo(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x1000), (56u << 16) | 8u) << "the transmit share is what the 64 KB buffer leaves";
    hw().mac.special_platform = true;
    regs().Poke(0x1000, 0x30);
    EXPECT_EQ(_ZelKzq6xPartitionFifo(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x1000), 0x30u);
}

TEST_F(GbeFeatures, LargestPacketFollowsThePacketBuffer)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    // 8 KiB receive, 24 KiB transmit: the smaller share less 17 bytes.
    regs().Poke(0x1000, (24u << 16) | 8u);
    EXPECT_EQ(_ZelKzq6xCalculateMaxPacketSize(handle_), 16367u);
    EXPECT_EQ(adapter().MaxPacketSize, 8192u - 17);
    u32 size = 0;
    EXPECT_EQ(ZelGetMaxPacketSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 8192u - 17);
    // Large shares: capped at 9216 from code 50 on.
    regs().Poke(0x1000, (40u << 16) | 40u);
    _ZelKzq6xCalculateMaxPacketSize(handle_);
    EXPECT_EQ(adapter().MaxPacketSize, 9216u);
}

// A split that cannot be read gives no shares: the largest packet stays what
// it was (taken as 0 shares it would be 0, and every frame too large), and
// the next read that comes through sets it again.
TEST_F(GbeFeatures, APacketBufferThatCannotBeReadLeavesTheLargestPacket)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    regs().Poke(0x1000, (24u << 16) | 8u);
    u32 size = 0;
    ASSERT_EQ(ZelGetMaxPacketSize(handle_, &size), ZEL_SUCCESS);
    ASSERT_EQ(size, 8192u - 17);
    regs().Poke(0x1000, (24u << 16) | 4u);
    model().injected_faults().FailRegisters(0, 0x1000, 0x1003, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(_ZelKzq6xCalculateMaxPacketSize(handle_), 16367u) << "the limit does not rest on the split";
    EXPECT_EQ(adapter().MaxPacketSize, 8192u - 17) << "the split not read leaves the size as it was";
    EXPECT_EQ(ZelGetMaxPacketSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 4096u - 17) << "the next read sets it again";
    model().injected_faults().Clear();
}

TEST_F(GbeFeatures, HardwareResetKeepsTheSplitWhenAsked)
{
    ASSERT_EQ(Open(0x10000000u), ZEL_SUCCESS);
    regs().Poke(0x1000, 0x22);
    ZelSetSkipFifoPartitionOnReset(handle_, 1);
    EXPECT_EQ(_ZelKzq6xPerformHardwareReset(&adapter(), 0), ZEL_SUCCESS);
    // The device reset brings the register file to its reset values; the
    // split is written only when not skipped.
    const u32 after_skip = regs().Peek(0x1000);
    EXPECT_NE(after_skip, 32u);
    ZelSetSkipFifoPartitionOnReset(handle_, 0);
    EXPECT_EQ(_ZelKzq6xPerformHardwareReset(&adapter(), 0), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x1000) & 0xFFFF, 32u) << "code 61: 32 KiB receive";
}

TEST_F(GbeFeatures, ResetOfATv3lanPartClearsItsPacketBuffer)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    for (u32 offset = 0x10000; offset < 0x18000; offset += 0x1000)
        regs().Poke(offset, 0xDEADBEEF);
    regs().Poke(0x17FFC, 0x1234);
    regs().Poke(0x18000, 0x5678);
    {
        AsCode as(adapter(), 40);
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    }
    for (u32 offset = 0x10000; offset < 0x18000; offset += 0x1000)
        EXPECT_EQ(regs().Peek(offset), 0u) << offset;
    EXPECT_EQ(regs().Peek(0x17FFC), 0u);
    EXPECT_EQ(regs().Peek(0x18000), 0x5678u) << "past the buffer";
}

TEST_F(GbeFeatures, OldestMacRegisterMapAndRefusedRange)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    regs().Poke(0x40, 0x1111);
    regs().Poke(0x5400, 0x2222);
    u32 value = 0;
    {
        AsCode as(adapter(), 1);
        EXPECT_EQ(ZelReadMacRegister32(handle_, 0x5400, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, 0x1111u) << "receive address 0 sits at 0x40";
        EXPECT_EQ(_ZelKZQ62TranslateMacRegister(handle_, 0x3800), 0x420u);
        EXPECT_EQ(_ZelKZQ62TranslateMacRegister(handle_, 0x8), 0x8u);
    }
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x5400, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x2222u);
    // Codes up to 5 refuse 0x5800-0xFFFF on the memory path, not on port I/O.
    for (u32 code : {1u, 3u}) {
        AsCode as(adapter(), code);
        EXPECT_EQ(_ZelKzq6xReadMacRegister32(handle_, 0x5800, &value), 0xC86A2006u);
        EXPECT_EQ(_ZelKzq6xWriteMacRegister32(handle_, 0xFFFC, 0), 0xC86A2006u);
        EXPECT_EQ(_ZelKzq6xReadMacRegisterIo32(handle_, 0x5820, &value), ZEL_SUCCESS);
        EXPECT_EQ(_ZelKzq6xReadMacRegister32(handle_, 0x10000, &value), ZEL_SUCCESS);
    }
    EXPECT_EQ(_ZelKzq6xReadMacRegisterIo32(handle_, 0x20000, &value), 0xC86A2006u);
}

TEST_F(GbeFeatures, CircuitBreakerWindow)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    // Outside the chipset LAN parts: plain register calls.
    EXPECT_EQ(_ZelWriteCircuitBreakerReg32(handle_, TAVO_VFTA, 0x77), ZEL_SUCCESS);
    u32 value = 0;
    EXPECT_EQ(_ZelReadCircuitBreakerReg32(handle_, TAVO_VFTA, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x77u);
    // A chipset LAN part: command, done bit, data. The window answers each
    // command at once.
    AsCode as(adapter(), 54);
    regs().OnWrite(0x5B60, [this](u64, u32, u32 after) { regs().Poke(0x5B60, after | 0x4); });
    regs().Poke(0x5B68, 0xCAFE);
    EXPECT_EQ(_ZelReadCircuitBreakerReg32(handle_, 0x100, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xCAFEu);
    EXPECT_EQ(regs().Peek(0x5B64), 0x100u);
    EXPECT_EQ(_ZelWriteCircuitBreakerReg32(handle_, 0x104, 0xBEEF), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x5B6C), 0xBEEFu);
    EXPECT_EQ(regs().Peek(0x5B60) & 0x3, 0x3u) << "the write command";
    // No done bit in 50 polls: time-out, nothing read.
    regs().OnWrite(0x5B60, [this](u64, u32, u32 after) { regs().Poke(0x5B60, after & ~0x4u); });
    value = 1;
    EXPECT_EQ(_ZelReadCircuitBreakerReg32(handle_, 0x100, &value), 0xC86A0004u);
    EXPECT_EQ(value, 1u);
}

TEST_F(GbeFeatures, LinkChangeIsAnInterruptCause)
{
    ASSERT_EQ(Open(0x10000000u), ZEL_SUCCESS);
    regs().Read32(TAVO_ICR); // clear what the open left
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0);
    model().phy().SetLink(false);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 1);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0) << "reading clears it";
    model().phy().SetLink(true);
    LINK_STATE state = {};
    EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
}

TEST_F(GbeFeatures, HostInterfaceCommandsToTheFirmware)
{
    EXPECT_EQ(_ZelKzq6xUpdateHostInterfaceChecksum(nullptr, 0), 0);
    const u8 block[4] = {0x2F, 0, 0, 0};
    EXPECT_EQ(_ZelKzq6xUpdateHostInterfaceChecksum(block, 4), 0xD1);
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKzq6xHostInterfaceCommand(handle_, 0x2F), ZEL_SUCCESS);
    ASSERT_FALSE(model().commands().empty());
    EXPECT_EQ(model().commands().back().bytes[0], 0x2F);
    EXPECT_EQ(model().commands().back().bytes[3], 0xD1);
    EXPECT_EQ(_ZelKzq6xHostInterfaceClockOff(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model().commands().back().bytes[0], 0x2F) << "command 0, then 0x2F";
    hw().mac.mng_firmware_present = false;
    EXPECT_EQ(_ZelKzq6xHostInterfaceCommand(handle_, 1), 0xC86A201Cu);
}

// The receive switch on the FPGA boards: the ZV20's emulation platform
// waits and lays receive queue 0's tail, the ZV15's validation board clears
// bit 12 of queue 0's register 0x2814 both ways.
TEST_F(GbeFeatures, ReceiveUnitStepsOfTheFpgaBoards)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const u32 count = zel::module0::PrivateOf(&adapter())->RxQueues[0].DescriptorCount;
    ASSERT_GT(count, 1u);
    {
        AsCode as(adapter(), 64);
        hw().mac.emulation_device = true;
        regs().Poke(0x2818, 0);
        const u64 before = sim().clock.Peek();
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
        EXPECT_GE(sim().clock.Peek() - before, 500000000ull);
        EXPECT_EQ(regs().Peek(0x2818), count - 1);
        hw().mac.emulation_device = false;
    }
    for (u8 on : {1, 0}) {
        SCOPED_TRACE(on);
        const u16 own = adapter().DeviceId;
        regs().Poke(0x2814, 0x1001);
        adapter().DeviceId = 0x12D6;
        ASSERT_EQ(ZelSetReceiveUnit(handle_, on), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(0x2814), 0x0001u);
        adapter().DeviceId = own;
        regs().Poke(0x2814, 0x1001);
        ASSERT_EQ(ZelSetReceiveUnit(handle_, on), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(0x2814), 0x1001u) << "other boards keep it";
    }
}

TEST_F(GbeFeatures, TraceabilityData)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    ZEL_ULT_DATA data = {};
    EXPECT_EQ(ZelGetUltData(handle_, &data), ZEL_NOT_IMPLEMENTED) << "no data in the registers";
    // Bits 5:2 = 0b0110 reverse to 0b0110 = 6: valid.
    regs().Poke(0x5B7C, (0x6u << 2) | 0x1u | (0x3Fu << 6));
    regs().Poke(0x5B80, 0);
    EXPECT_EQ(ZelGetUltData(handle_, &data), ZEL_SUCCESS);
    EXPECT_EQ(data.Valid, 1);
    EXPECT_EQ(data.Field1, 0x2) << "bits 1:0 = 01 reversed";
    EXPECT_EQ(data.Field2, 0x6);
    EXPECT_EQ(data.Field3, 0x3F);
    EXPECT_EQ(data.Bit50, 0);
    regs().Poke(0x5B80, 1u << (50 - 32));
    EXPECT_EQ(ZelGetUltData(handle_, &data), ZEL_SUCCESS);
    EXPECT_EQ(data.Bit50, 1);
    regs().Poke(0x5B80, 0);
    // Bits 5:2 = 0b1010 reverse to 0b0101 = 5: fields filled, not valid.
    data = {};
    regs().Poke(0x5B7C, (0xAu << 2) | (1u << 12));
    EXPECT_EQ(ZelGetUltData(handle_, &data), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(data.Valid, 0);
    EXPECT_EQ(data.Field2, 5);
    EXPECT_EQ(data.Field4, 0x200) << "bit 12 reversed over 10 bits";
    AsCode as(adapter(), 60);
    EXPECT_EQ(ZelGetUltData(handle_, &data), ZEL_NOT_IMPLEMENTED) << "codes up to 60 have none";
}

TEST_F(GbeFeatures, PartNumberText)
{
    ASSERT_EQ(Open(0x20000000u), ZEL_SUCCESS);
    char text[32] = {};
    u32 length = sizeof(text);
    EXPECT_EQ(_ZelKzq6xReadPartNumberString(handle_, text, &length), ZEL_SUCCESS);
    EXPECT_STREQ(text, "G12345-001");
    char small[4] = {};
    length = sizeof(small);
    EXPECT_EQ(_ZelKzq6xReadPartNumberString(handle_, small, &length), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, 11u);
    // The JQ41 has none, and its NVM is not read.
    AsCode as(adapter(), 69);
    length = sizeof(text);
    EXPECT_EQ(_ZelKzq6xReadPartNumberString(handle_, text, &length), ZEL_SUCCESS);
    EXPECT_STREQ(text, "N/A");
}

TEST_F(GbeFeatures, MailboxWaitsForTheFunctionsBit)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct {
        u16 vf;
        u16 length;
        u32 words[4];
    } mail = {33, 4, {}};
    // Virtual function 33 waits for bit 1 of 0xC80, 1000 polls 1 ms apart.
    regs().Poke(0xC80, 0x1);
    u64 before = sim().clock.Peek();
    EXPECT_EQ(_ZelKzq6xRcvPhysicalFunctionMail(handle_, &mail), 0xC86A0004u);
    EXPECT_GE(sim().clock.Peek() - before, 1000 * kMillisecond);
    regs().Poke(0xC80, 0x2);
    before = sim().clock.Peek();
    EXPECT_EQ(_ZelKzq6xRcvPhysicalFunctionMail(handle_, &mail), ZEL_SUCCESS);
    EXPECT_LT(sim().clock.Peek() - before, kMillisecond) << "the bit was there at once";
    EXPECT_EQ(_ZelKzq6xGetVfNumber(0x1400), 2);
    EXPECT_EQ(_ZelKzq6xGetVfNumber(0x0E00), -1);
}

TEST_F(GbeFeatures, OverheatingOfTheJq80Family)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        u32 status, threshold0, threshold1, threshold2;
        u32 mitigation;
        u8 overheated;
    };
    const Case cases[] = {
        {0x1, 0, 0, 0, 2, 0},
        {0x2, 0, 0, 0, 1, 0},
        {1u << 13, 0, 0, 1u << 24, 3, 1},
        {1u << 21, 0, 1u << 24, 0, 3, 1},
        {1u << 29, 1u << 24, 0, 0, 3, 1},
        {1u << 13, 1u << 24, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 0},
    };
    AsCode as(adapter(), 65);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        regs().Poke(0x8110, c.status);
        regs().Poke(0x8104, c.threshold0);
        regs().Poke(0x8108, c.threshold1);
        regs().Poke(0x810C, c.threshold2);
        u32 mitigation = 99;
        EXPECT_EQ(_ZelJQ80GetOverheatingMitigation(handle_, &mitigation), ZEL_SUCCESS);
        EXPECT_EQ(mitigation, c.mitigation);
        u8 overheated = 9;
        EXPECT_EQ(_ZelJQ80CheckOverheating(handle_, &overheated), ZEL_SUCCESS);
        EXPECT_EQ(overheated, c.overheated);
        EXPECT_EQ(regs().Peek(TAVO_SWSM) & 0x3, 0u) << "the semaphore is given back";
    }
}

TEST_F(GbeFeatures, AnswersByMacTypeCode)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        u32 code;
        u32 tx, rx;         // queue counts
        u32 loaded_reg;     // driver-loaded bit: register (0 none) and bit
        u32 loaded_bit;
        u32 msix_size, msix_mask;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {8, 1, 1, 0, 0, 0, 0},
        {11, 1, 1, 0x5820, 0x08000000, 0, 0},
        {13, 1, 1, 0x5820, 0x08000000, 0, 0},
        {20, 2, 1, 0x18, 0x10000000, 0, 0},
        {30, 2, 1, 0x5B50, 0x8, 0, 0},
        {31, 2, 2, 0x5B50, 0x8, 0x4000, 0x1F},
        {40, 2, 1, 0x18, 0x10000000, 0, 0},
        {52, 2, 2, 0x18, 0x10000000, 0, 0},
        {61, 4, 4, 0x18, 0x10000000, 0x4000, 0xC0000F0F},
        {62, 16, 16, 0x18, 0x10000000, 0x4000, 0x1FFFFFF},
        {64, 8, 8, 0x18, 0x10000000, 0x4000, 0x1FFFFFF},
        {67, 8, 8, 0x18, 0x10000000, 0x4000, 0x1FFFFFF},
        {68, 4, 4, 0x18, 0x10000000, 0x4000, 0x1F},
        {69, 2, 2, 0x18, 0x10000000, 0x4000, 0x1F},
        {70, 4, 4, 0x18, 0x10000000, 0x4000, 0x1F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        AsCode as(adapter(), c.code);
        _ZelKzq6xDetermineQueueCounts(&adapter(), 0);
        EXPECT_EQ(PrivateOf(&adapter())->TxQueueCount, c.tx);
        EXPECT_EQ(PrivateOf(&adapter())->RxQueueCount, c.rx);
        EXPECT_EQ(_ZelKzq6xGetMsixMemorySize(handle_), c.msix_size);
        EXPECT_EQ(_ZelKzq6xGetAdapterMsiXInterruptMask(handle_), c.msix_mask);
        for (u32 reg : {0x5820u, 0x18u, 0x5B50u})
            regs().Poke(reg, 0);
        _ZelKzq6xSetDriverLoadedBit(handle_, 1);
        for (u32 reg : {0x5820u, 0x18u, 0x5B50u})
            EXPECT_EQ(regs().Peek(reg), reg == c.loaded_reg ? c.loaded_bit : 0u) << reg;
        _ZelKzq6xSetDriverLoadedBit(handle_, 0);
        if (c.loaded_reg) {
            EXPECT_EQ(regs().Peek(c.loaded_reg) & c.loaded_bit, 0u);
        }
    }
    // The boards with a single transmit queue.
    adapter().DeviceId = 0x1260;
    {
        AsCode as(adapter(), 53);
        _ZelKzq6xDetermineQueueCounts(&adapter(), 0);
        EXPECT_EQ(PrivateOf(&adapter())->TxQueueCount, 1u);
        EXPECT_EQ(PrivateOf(&adapter())->RxQueueCount, 1u);
    }
    adapter().DeviceId = 0x12D1;
}

// The driver-loaded bit shares its register with bits of other holders: the
// manageability firmware's control word (codes 11 and 13), the software
// semaphore word (codes 30 and 31, its semaphore bits held by whoever took
// them) and the extended control register. A read of it that failed gave 0,
// and the bit was written over 0: the other bits were cleared behind their
// holders' backs while nothing was answered. A read that fails is made
// again; a register that can never be read is not written at all.
TEST_F(GbeFeatures, TheDriverLoadedBitLeavesTheOtherBitsOfARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        u32 code, reg, bit, other;
    };
    const Case cases[] = {
        {11, 0x5820, 0x08000000, 0x00020000},
        {30, 0x5B50, 0x8, 0x1},
        {62, 0x18, 0x10000000, 0x00400000},
    };
    const struct {
        u32 failed_reads;
        bool changed;
    } roads[] = {{1, true}, {3, false}};
    for (const Case &c : cases) {
        for (const auto &road : roads) {
            for (const u8 on : {1, 0}) {
                SCOPED_TRACE(testing::Message() << "code " << c.code << ", reads failed " << road.failed_reads
                                                << ", bit " << (on ? "set" : "cleared"));
                AsCode as(adapter(), c.code);
                const u32 before = c.other | (on ? 0 : c.bit);
                regs().Poke(c.reg, before);
                model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read,
                                                        road.failed_reads);
                _ZelKzq6xSetDriverLoadedBit(handle_, on);
                model().injected_faults().Clear();
                EXPECT_EQ(regs().Peek(c.reg), road.changed ? c.other | (on ? c.bit : 0) : before);
            }
        }
    }
}

// The EEPROM reload of the hardware reset sets its bit in the extended
// control register, where the reset has just set the driver-loaded bit; a
// failed read of the register wrote the reload bit over 0 and cleared the
// driver-loaded bit with the others. The read is made again; a register
// that cannot be read is not written and the reload is left out.
TEST_F(GbeFeatures, AnEepromReloadThatCannotReadTheExtendedControlKeepsTheDriverLoadedBit)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    AsCode as(adapter(), 62); // the port's own code, 61, reloads nothing
    constexpr u32 kDriverLoaded = 0x10000000;
    // The reset reads the register twice: for the driver-loaded bit, then
    // for the reload.
    constexpr u32 kReadsBeforeTheReload = 1;
    for (const u32 failed_reads : {1u, 3u}) {
        SCOPED_TRACE(failed_reads);
        regs().Poke(TAVO_CTRL_EXT, 0);
        model().injected_faults().FailRegisters(0, TAVO_CTRL_EXT, TAVO_CTRL_EXT + 3, zkt::sim::Faults::Access::Read,
                                                failed_reads, kReadsBeforeTheReload);
        EXPECT_EQ(_ZelKzq6xPerformHardwareReset(&adapter(), 1), ZEL_SUCCESS);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT) & kDriverLoaded, kDriverLoaded);
    }
}

TEST_F(GbeFeatures, InterruptMasksByMacTypeCode)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        u32 code;
        u32 clear, extended_clear, auto_mask;
    };
    const Case cases[] = {
        {1, 0xFFFFFFF7, 0, 0},
        {8, 0xFFFFFFFF, 0, 0},
        {31, 0xFFFFFFFF, 0, 0x1F},
        {61, 0xFFFFFFFF, 0xFFFFFFFF, 0x3FF},
        {64, 0xFFFFFFFF, 0xFFFFFFFF, 0x1FFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        for (u32 reg : {0xD0u, 0xD8u, 0x1528u, 0x5B68u})
            regs().Poke(reg, 0);
        AsCode as(adapter(), c.code);
        EXPECT_EQ(_ZelKzq6xSetInterrupts(handle_, 0), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(0xD8), c.clear);
        EXPECT_EQ(regs().Peek(0x1528), c.extended_clear);
        EXPECT_EQ(regs().Peek(0x5B68), c.auto_mask);
        EXPECT_EQ(_ZelKzq6xSetInterrupts(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(0xD0), 0xFFFFFFFFu);
        regs().Poke(0xD0, 0);
        EXPECT_EQ(_ZelKzq6xSetInterrupts(handle_, 2), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(0xD0), 0u) << "other values do nothing";
    }
}

TEST_F(GbeFeatures, MediaFromTheExternalPhysMode)
{
    UsePagedM88Phy();
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKzq6xWritePhyRegister16Ex(handle_, 1, 5, 0x8000), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xSetCurrentMediaType(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetMediaType(handle_), ZEL_MEDIA_FIBER);
    EXPECT_EQ(_ZelKzq6xGetSfpType(handle_), 2u) << "no module plugged";
    ASSERT_EQ(_ZelKzq6xWritePhyRegister16Ex(handle_, 1, 17, 0x0000), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xSetCurrentMediaType(handle_, 3), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetMediaType(handle_), ZEL_MEDIA_COPPER);
    EXPECT_EQ(_ZelKzq6xSetCurrentMediaType(handle_, 7), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetMediaType(handle_), ZEL_MEDIA_COPPER) << "unchanged";
    EXPECT_EQ(model().phy().Peek(22), 0) << "page 0 again";
}

TEST_F(GbeFeatures, AddressQueriesAndPauseTime)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    u64 physical = 1;
    EXPECT_EQ(ZelGetRegisterSetAddress(handle_, &physical), adapter().RegisterBase);
    EXPECT_NE(adapter().RegisterBase, nullptr);
    EXPECT_EQ(physical, function().BarAddress(0));
    EXPECT_EQ(ZelGetRegisterSetIoAddress(handle_), (u64)function().BarAddress(2));
    EXPECT_NE(ZelGetRegisterSetIoAddress(handle_), 0u);
    // The pause time is kept for the next link set-up, which writes it.
    EXPECT_EQ(ZelSetFlowControlPauseTime(handle_, 0x680), ZEL_SUCCESS);
    u32 pause = 0;
    EXPECT_EQ(ZelGetFlowControlPauseTime(handle_, &pause), ZEL_SUCCESS);
    EXPECT_NE(pause, 0x680u) << "not written yet";
    ZelResetLink(handle_, nullptr, nullptr);
    EXPECT_EQ(ZelGetFlowControlPauseTime(handle_, &pause), ZEL_SUCCESS);
    EXPECT_EQ(pause, 0x680u);
    EXPECT_EQ(ZelGetFlowControlPauseTime(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(GbeFeatures, SfpModuleEepromThroughTheI2cCommandRegister)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    u8 value = 0x5A;
    // Nobody answers: a time-out, the value untouched.
    EXPECT_EQ(_ZelKzq6xReadI2CEeprom8(handle_, 3, &value), 0xC86A100Au);
    EXPECT_EQ(value, 0x5A);
    // A module: two 256-byte pages at two device addresses.
    std::vector<u8> module(512);
    for (u32 i = 0; i < module.size(); i++)
        module[i] = (u8)(i * 7);
    regs().OnWrite(0x1028, [this, &module](u64, u32, u32 command) {
        const u32 offset = ((command >> 24) & 1) * 256 + ((command >> 16) & 0xFF);
        if (command & 0x08000000u) {
            regs().Poke(0x1028, (command & ~0xFFu) | module[offset] | 0x20000000u);
        } else {
            module[offset] = (u8)command;
            regs().Poke(0x1028, command | 0x20000000u);
        }
    });
    EXPECT_EQ(_ZelKzq6xReadI2CEeprom8(handle_, 3, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, (u8)21);
    EXPECT_EQ(_ZelKzq6xReadI2CEeprom8(handle_, 300, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, (u8)(300 * 7));
    EXPECT_EQ(_ZelKzq6xWriteI2CEeprom8(handle_, 257, 0xEE), ZEL_SUCCESS);
    EXPECT_EQ(module[257], 0xEE);
    EXPECT_EQ(_ZelKzq6xReadI2CEeprom8(handle_, 512, &value), 0xC86A100Au) << "past the module's two pages";
    EXPECT_EQ(_ZelKzq6xWriteI2CEeprom8(handle_, 600, 1), 0xC86A100Au);
    // The error bit.
    regs().OnWrite(0x1028, [this](u64, u32, u32 command) { regs().Poke(0x1028, command | 0xA0000000u); });
    EXPECT_EQ(_ZelKzq6xReadI2CEeprom8(handle_, 3, &value), 0xC86A100Au);
}

TEST_F(GbeFeatures, LinkCheckOnlyWithOptionsGiven)
{
    static int checks = 0;
    for (INIT_FLAGS flags : {0u, 0x10000000u}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(Open(flags), ZEL_SUCCESS);
        checks = 0;
        hw().mac.ops.check_for_link = [](tavo_hw *) {
            checks++;
            return (s32)TAVO_OK;
        };
        model().phy().SetLink(false);
        model().phy().SetLink(true); // a link change is pending
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(checks, flags ? 1 : 0) << "an adapter opened with top byte 0 never runs the check";
        EXPECT_EQ(hw().mac.get_link_status, true);
        Release();
    }
}

} // namespace
} // namespace zkt::test
