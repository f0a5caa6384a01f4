// The 10-gigabit open on every personality and register path, the fall-backs
// when the register BAR does not answer, the refusals before anything is
// allocated, the limits of the register paths, and the life cycle: start,
// reset and release.
#include "../debug_capture_support.h"
#include "dulme_test_support.h"
#include "sim/core/heap_shortage.h"
#include "../operation_fault_support.h"
#include "netdriver.h"
#include "zel_eeprom_calls.h"
#include "zel_offload_calls.h"
#include "zel_flash_calls.h"

#include <vector>
#include "zel_generic.h"

namespace zkt::test {
namespace {

class DulmeOpenTest : public DulmeHostTest {
protected:
    // Every personality: (device number, MAC type code).
    struct Personality {
        const char *name;
        u8 device;
        MAC_TYPE_CODE code;
    };
    static constexpr Personality kPersonalities[] = {
        {"ZV58", 2, 0x30001},     {"ZV59", 0, 0x30002},     {"WQ70", 1, 0x30003},
        {"WQ72", 3, 0x30004},     {"WQ72EM_x", 4, 0x30005}, {"WQ72EM_a", 5, 0x30006},
    };
    size_t Mappings() { return sim_->driver.mapping_count(); }
};

TEST_F(DulmeOpenTest, EveryPersonalityOpensOnEveryRegisterPath)
{
    struct Path {
        const char *name;
        INIT_FLAGS flags;
    };
    const Path paths[] = {{"memory", 0}, {"window asked", 0x2}, {"port I/O asked", 0x4}, {"base driver", 0x2000},
                          {"base driver, exclusive BAR", 0x4000}};
    for (const Personality &p : kPersonalities) {
        // The base driver reaches the MAC registers below its NVM; the first
        // two requests of each open find it busy and are tried again.
        sim_->netdrivers.Nvm(sim_->Function(Address(p.device))->address()).nvm_base = 0x40000;
        for (const Path &path : paths) {
            SCOPED_TRACE(std::string(p.name) + ", " + path.name);
            sim_->netdrivers.Nvm(sim_->Function(Address(p.device))->address()).busy_answers = 2;
            const size_t before = Mappings();
            ASSERT_EQ(Open(p.device, path.flags), ZEL_SUCCESS);
            EXPECT_EQ(adapter().MacType, p.code);
            INIT_FLAGS expected = path.flags & 0x6;
            // A port-I/O request gets the window where the part has one; the
            // window request falls back to port I/O where it has none.
            if (expected && path.flags != 0x2000 && path.flags != 0x4000)
                expected = p.code >= 0x30003 ? 0x2 : 0x4;
            EXPECT_EQ(adapter().InitFlags & 0x6, expected);
            // STATUS through whatever path the table holds: the LAN id of function 0.
            u32 status = 0xFFFFFFFF;
            EXPECT_EQ(ZelReadMacRegister32(handle_, 0x8, &status), ZEL_SUCCESS);
            EXPECT_EQ(status & 0xC, 0u);
            EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x5400, 0x12345678), ZEL_SUCCESS);
            EXPECT_EQ(Model(p.device).registers().Peek(0x5400), 0x12345678u);
            EXPECT_NE(adapter().MsixTable, nullptr);
            Release();
            EXPECT_EQ(Mappings(), before);
        }
    }
}

TEST_F(DulmeOpenTest, MsixTableIsTheThirdMemoryResourceOnZv58)
{
    ASSERT_EQ(Open(2), ZEL_SUCCESS);
    EXPECT_EQ(adapter().MsixTablePhysical, sim_->Function(Address(2))->BarAddress(4));
    Release();
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(adapter().MsixTablePhysical, sim_->Function(Address(0))->BarAddress(3));
}

TEST_F(DulmeOpenTest, UnansweringRegisterBarFallsBackOrFailsWithNothingKept)
{
    struct Case {
        const char *name;
        u8 device;
        STATUS_CODE status;
        INIT_FLAGS path;
    };
    const Case cases[] = {
        {"WQ70 takes the configuration window", 1, ZEL_SUCCESS, 0x2},
        {"ZV59 takes port I/O", 0, ZEL_SUCCESS, 0x4},
        {"ZV59 without an I/O BAR has no road", 8, ZEL_ADAPTER_INIT_FAILED, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model(c.device).Configure("memory-window", "off", nullptr);
        const size_t before = Mappings();
        ASSERT_EQ(Open(c.device), c.status);
        if (c.status != ZEL_SUCCESS) {
            // The failed open gave back its private data and every mapping.
            EXPECT_EQ(handle_, nullptr);
            EXPECT_EQ(Mappings(), before);
            continue;
        }
        EXPECT_EQ(adapter().RegisterBase, nullptr);
        EXPECT_EQ(adapter().InitFlags & 0x6, c.path);
        u32 status = 0;
        EXPECT_EQ(ZelReadMacRegister32(handle_, 0x8, &status), ZEL_SUCCESS);
        EXPECT_NE(status, 0xFFFFFFFFu);
        EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x200, 0xE0E), ZEL_SUCCESS);
        EXPECT_EQ(Model(c.device).registers().Peek(0x200), 0xE0Eu);
        Release();
        // The mapping whose register test failed was given back too.
        EXPECT_EQ(Mappings(), before);
    }
}

// The I/O mode routes the register slots to the memory path whatever the
// open chose. On an adapter that runs on port I/O because its register set
// does not answer, nothing is mapped: the memory path answers the I/O
// failure, where it read and wrote at the offset from address 0 (a fault
// that ended the process), and the port path serves again once chosen.
TEST_F(DulmeOpenTest, TheMemoryPathOfAnUnmappedAdapterTouchesNothing)
{
    Model(0).Configure("memory-window", "off", nullptr);
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(adapter().RegisterBase, nullptr);
    ASSERT_EQ(ZelSetIoMode(handle_, 0, 0), ZEL_SUCCESS);
    u32 value = 0x5A5A5A5A;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x8, &value), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(value, 0x5A5A5A5Au);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x200, 0xE0E), ZEL_OS_IO_FAILURE);
    EXPECT_NE(Model(0).registers().Peek(0x200), 0xE0Eu);
    ASSERT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x200, 0xE0E), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).registers().Peek(0x200), 0xE0Eu);
}

// On port I/O the offset goes to the base port and the data to base + 4: a
// port write the driver failed is that failure, since the data then went
// nowhere or to the register the window held before.
TEST_F(DulmeOpenTest, ThePortPathAnswersAPortWriteThatFailed)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    ExpectPortWindowAnswersFailedPortWrites(handle_, 0x200);
}

// The flash window lies in the register BAR after the registers. When the
// registers do not answer, the open drops their mapping and its address;
// the window is still reckoned from the BAR, where it was reckoned from 0 and
// the full open mapped 2 MiB of host memory at 128 KiB as the flash.
TEST_F(DulmeOpenTest, AnUnansweringRegisterBarKeepsTheFlashWindowInTheBar)
{
    struct Case {
        const char *name;
        u8 device;
        u32 reg, bits; // the flash-present register and what it holds
        u64 offset;
    };
    const Case cases[] = {{"WQ70", 1, 0x110F4, 0x2000, 0x20000}, {"WQ72", 3, 0x11048, 0x4, 0x40000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model(c.device).Configure("memory-window", "off", nullptr);
        Model(c.device).registers().Poke(c.reg, c.bits);
        ASSERT_EQ(Open(c.device, 0x40000000), ZEL_SUCCESS);
        ASSERT_EQ(adapter().RegisterBasePhysical, 0u);
        EXPECT_EQ(adapter().Flash.FlashPhysicalAddress, sim_->Function(Address(c.device))->BarAddress(0) + c.offset);
        Release();
    }
}

// No memory for the queue records: the open fails with the allocation
// failure and leaves nothing behind, also when it was asked for traffic.
// The failed open gave back nothing itself, so the release that follows it
// stopped and reset the half-opened adapter and walked transmit queue records
// that were never allocated (a null dereference).
TEST_F(DulmeOpenTest, NoMemoryForTheQueueRecordsFailsTheOpenWithNothingKept)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const DULME_PRIVATE &data = *zel::dulme::PrivateOf(&adapter());
    const u32 sizes[] = {data.TxQueueCount * (u32)sizeof(TX_QUEUE_CONTROL),
                         data.RxQueueCount * (u32)sizeof(RX_QUEUE_CONTROL)};
    Release();
    for (INIT_FLAGS flags : {INIT_FLAGS{0}, INIT_FLAGS{0x80000000u}}) {
        for (u32 size : sizes) {
            SCOPED_TRACE(testing::Message() << std::hex << flags << " " << std::dec << size);
            const size_t before = Mappings();
            STATUS_CODE status = ZEL_SUCCESS;
            u32 refused = 0;
            {
                zkt::sim::HeapShortage shortage(size);
                status = Open(0, flags);
                refused = shortage.refused();
            }
            EXPECT_GE(refused, 1u);
            EXPECT_EQ(status, ZEL_RESOURCE_ALLOCATION_FAILED);
            EXPECT_EQ(handle_, nullptr);
            EXPECT_EQ(Mappings(), before);
        }
    }
    ASSERT_EQ(Open(0, 0x80000000u), ZEL_SUCCESS);
}

TEST_F(DulmeOpenTest, RefusalsComeBeforeAnyAllocation)
{
    const size_t before = Mappings();
    EXPECT_EQ(Open(0, 0x6), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(handle_, nullptr);
    EXPECT_EQ(Mappings(), before);
    ZEL_DEVICE device = {};
    EXPECT_EQ(_ZelDulmeInitializeAdapter(At(0), &device, nullptr, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelDulmeInitializeAdapter(At(0), nullptr, &handle_, 0), ZEL_INVALID_PARAMETER);
    ADAPTER_HANDLE stale = &device;
    EXPECT_EQ(_ZelDulmeInitializeAdapter(At(0), &device, &stale, 0), ZEL_INVALID_ADAPTER_HANDLE);
    // The release takes an adapter the open never finished.
    EXPECT_EQ(_ZelDulmeReleaseAdapter(nullptr), ZEL_SUCCESS);
}

TEST_F(DulmeOpenTest, OpenFlagsFollowTheDevice)
{
    // A VF device ID opened as a physical function keeps the low eight bits.
    ASSERT_EQ(Open(7, 0x80000002), ZEL_SUCCESS);
    EXPECT_EQ(adapter().InitFlags & ~0xFFu, 0u);
    EXPECT_EQ(adapter().MacType, 0x30064u);
    EXPECT_EQ(adapter().Functions.Slot[4], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeVfResetAdapter));
    Release();
    // Either NVM bit turns both on from WQ70 on, not before.
    ASSERT_EQ(Open(1, 0x20000000), ZEL_SUCCESS);
    EXPECT_EQ(adapter().InitFlags & 0x60000000u, 0x60000000u);
    Release();
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    EXPECT_EQ(adapter().InitFlags & 0x60000000u, 0x20000000u);
}

TEST_F(DulmeOpenTest, RegisterOffsetsStopAtTheRegisterSpace)
{
    struct Case {
        u8 device;
        INIT_FLAGS flags;
        u32 offset;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {1, 0, 0x1FFFC, ZEL_SUCCESS},      {1, 0, 0x1FFFD, DULME_INVALID_REGISTER},
        {1, 0, 0x20000, DULME_INVALID_REGISTER}, {3, 0, 0x3FFFC, ZEL_SUCCESS},
        {3, 0, 0x40000, DULME_INVALID_REGISTER}, {0, 0x4, 0x1FFFC, ZEL_SUCCESS},
        {0, 0x4, 0x1FFFE, DULME_INVALID_REGISTER}, {0, 0x4, 0x20000, DULME_INVALID_REGISTER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << int(c.device) << " offset 0x" << std::hex << c.offset);
        ASSERT_EQ(Open(c.device, c.flags), ZEL_SUCCESS);
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(handle_, c.offset, &value), c.status);
        EXPECT_EQ(ZelWriteMacRegister32(handle_, c.offset, 0x5A5A5A5A), c.status);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(ZelReadMacRegister32(handle_, c.offset, &value), ZEL_SUCCESS);
            EXPECT_EQ(value, 0x5A5A5A5Au);
        }
        Release();
    }
    // Port I/O without an I/O base fails before any port is touched.
    ASSERT_EQ(Open(0, 0x4), ZEL_SUCCESS);
    const u16 base = adapter().IoBase;
    adapter().IoBase = 0;
    u32 value = 0;
    EXPECT_EQ(_ZelDulmeReadMacRegisterIo32(handle_, 0x8, &value), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(_ZelDulmeWriteMacRegisterIo32(handle_, 0x8, 0), ZEL_OS_IO_FAILURE);
    adapter().IoBase = base;
    EXPECT_EQ(_ZelDulmeReadMacRegisterIo32(handle_, 0x8, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DulmeOpenTest, StartTwiceTouchesNothingTheSecondTime)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::RegisterFile &regs = Model(0).registers();
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    // The start set no-snoop disable (CTRL_EXT bit 16).
    EXPECT_NE(regs.Peek(0x18) & 0x10000u, 0u);
    regs.Poke(0x18, 0);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(regs.Peek(0x18), 0u);
    // A stop makes the next start start the hardware again.
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_NE(regs.Peek(0x18) & 0x10000u, 0u);
}

// A reset whose reset bit cannot be written never reset the hardware: it
// answers 0xC86A2005, where it answered the following start's success and
// the agent printed "Adapter Reset Successfully." for a part every write of
// which failed. Only the control register fails, so the start still works.
// The WQ70's full open probes whether register 0x5010 takes a write. A probe
// read that was not made wrote the complement of a value never read over the
// register, left 0 in it and took the register for writable; a read-back
// that was not made took it for writable too. The register now keeps its
// value, and only a probe that read both times sets the bypass.
TEST_F(DulmeOpenTest, AWritableProbeThatCannotReadLeavesTheRegisterAndSetsNoBypass)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u8 kWq70 = 1;
    constexpr u32 kProbe = 0x5010, kValue = 0x12345678;
    const struct {
        const char *name;
        u32 skip; // probe reads let through first
        u8 bypass;
    } cases[] = {{"no fault", ~0u, 1}, {"first read", 0, 0}, {"read-back", 1, 0}};
    for (const auto &c : cases) {
        Model(kWq70).registers().Poke(kProbe, kValue);
        if (c.skip != ~0u)
            Model(kWq70).injected_faults().FailRegisters(0, kProbe, kProbe + 3, Access::Read, 1, c.skip);
        ASSERT_EQ(Open(kWq70, 0x40000000u), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(hw().mac.smbi_bypass, c.bypass) << c.name;
        EXPECT_EQ(Model(kWq70).registers().Peek(kProbe), kValue) << c.name;
        Model(kWq70).injected_faults().Clear();
        Release();
    }
}

TEST_F(DulmeOpenTest, AResetWhoseResetBitCannotBeWrittenFails)
{
    struct Case {
        const char *name;
        u8 device;
        u32 skip; // control-register writes let through first
    };
    // ZV59: the module's device reset, or the MAC reset after it; the other
    // families' MAC reset in the shared code.
    const Case cases[] = {{"ZV59 device reset", 0, 0}, {"ZV59 MAC reset", 0, 1}, {"WQ70", 1, 0}, {"ZV58", 2, 0},
                          {"WQ72", 3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        Model(c.device).injected_faults().FailRegisters(0, 0x0, 0x0, zkt::sim::Faults::Access::Write,
                                                        zkt::sim::Faults::kEvery, c.skip);
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_ADAPTER_RESET_FAILED);
        Model(c.device).injected_faults().Clear();
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS) << "the next reset reaches the hardware";
        Release();
    }
}

// The reset sets its bits into registers it shares with others (the device
// reset into the control register, the driver-loaded bit into the extended
// control register) as they read: one that cannot be read is not written
// back with its other bits cleared, and the reset answers 0xC86A2005, where
// it answered the start's success. Only that register's reads fail.
TEST_F(DulmeOpenTest, AResetThatCannotReadWhereItSetsABitFails)
{
    struct Case {
        const char *name;
        u32 reg;
        INIT_FLAGS flags;
        u32 count; // reads that fail
    };
    const Case cases[] = {{"ZV59 device reset", 0x0, 0, 1},
                          {"driver-loaded bit", 0x18, 0x80000000u, zkt::sim::Faults::kEvery}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(0, c.flags), ZEL_SUCCESS);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, zkt::sim::Faults::Access::Read, c.count);
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_ADAPTER_RESET_FAILED);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS) << "the next reset reaches the hardware";
        Release();
    }
}

// The start's last steps change registers as they read: the packet-buffer
// sizes, then the transmit defaults (MAC control, MHADD) and the receive
// defaults (filter control, SRRCTL, VMOLR). A register that cannot be read is
// the start's answer, where the start answered success with the register
// left unwritten or written with its other bits cleared; the adapter stays
// stopped, so the next start writes them again.
TEST_F(DulmeOpenTest, AStartWhoseDefaultsCannotBeReadFails)
{
    struct Case {
        const char *name;
        u32 reg;
    };
    const Case cases[] = {{"transmit packet buffer 0", 0xCC00}, {"receive packet buffer 0", 0x3C00},
                          {"MAC control", 0x4240},           {"MHADD", 0x4268},
                          {"filter control", 0x5080},        {"SRRCTL0", 0x2100},
                          {"VMOLR0", 0xF000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(0, 0x80000000u), ZEL_SUCCESS);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, zkt::sim::Faults::Access::Read,
                                                 zkt::sim::Faults::kEvery);
        EXPECT_NE(ZelStartAdapter(handle_), ZEL_SUCCESS);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS) << "the next start writes them";
        Release();
    }
}

TEST_F(DulmeOpenTest, ResetRunsTheDeviceResetAndWaitsLongerOnEmulationParts)
{
    struct Case {
        const char *name;
        u8 device;
        u32 device_resets;
        bool long_wait;
    };
    // ZV59: the module's device reset, then the MAC reset's link reset.
    const Case cases[] = {{"ZV59", 0, 2, false}, {"ZV59 emulation part", 6, 2, true}, {"WQ70", 1, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        const u64 start = Now();
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
        const u64 waited = Now() - start;
        EXPECT_EQ(Model(c.device).device_resets(), c.device_resets);
        if (c.long_wait)
            EXPECT_GE(waited, 1000000000ull);
        else
            EXPECT_LT(waited, 1000000000ull);
        // The device reset cleared itself; the adapter was started again.
        EXPECT_EQ(Model(c.device).registers().Peek(0x0) & 0x8u, 0u);
        EXPECT_EQ(hw().adapter_stopped, 0);
        Release();
    }
}

TEST_F(DulmeOpenTest, SecondPortReportsItsLanIdAndAddress)
{
    ASSERT_EQ(Open(0, 0, 1), ZEL_SUCCESS);
    u32 status = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, 0x8, &status), ZEL_SUCCESS);
    EXPECT_EQ((status >> 2) & 0x3, 1u);
    EXPECT_EQ(hw().bus.lan_id, 1);
    EXPECT_EQ(hw().bus.type, 3u);
    EXPECT_EQ(hw().bus.width, 8u);
    EXPECT_EQ(hw().bus.speed, 5000u);
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
    const u8 expected[6] = {0x02, 0x5a, 0x1e, 0x2a, 0x10, 0x01};
    EXPECT_EQ(memcmp(mac, expected, 6), 0);
}

TEST_F(DulmeOpenTest, InvalidHandlesAreRefusedPerPath)
{
    ZEL_DEVICE device = {};
    ADAPTER_HANDLE stale = &device;
    u8 byte = 0;
    u16 word = 0;
    // PHY accesses answer the invalid handle; I2C and analog accesses answer 1.
    EXPECT_EQ(_ZelDulmeReadPhyRegister16(stale, 2, &word), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelDulmeReadI2CByte(stale, 0, 0xA0, &byte), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelDulmeReadAnalogReg8Ex(stale, 0, 1, &byte), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelDulmeStartAdapter(stale), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelDulmeResetAdapter(stale), ZEL_INVALID_ADAPTER_HANDLE);
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelDulmeReadPhyRegister16(handle_, 2, nullptr), ZEL_INVALID_PARAMETER);
    // Every read refuses a missing out value before the hardware is reached.
    EXPECT_EQ(_ZelDulmeReadI2CByte(handle_, 0, 0xA0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelDulmeReadI2CEeprom8(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelDulmeReadI2CCombined(handle_, 0, nullptr, 0xB0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelDulmeReadAnalogReg8(handle_, 1, nullptr), ZEL_INVALID_PARAMETER);
    // The port's module answers its identifier; an I2C access whose
    // shared-code operation is missing is a hardware failure.
    EXPECT_EQ(_ZelDulmeReadI2CByte(handle_, 0, 0xA0, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x03);
    hw().phy.ops.read_i2c_byte = nullptr;
    EXPECT_EQ(_ZelDulmeReadI2CByte(handle_, 0, 0xA0, &byte), DULME_HARDWARE_FAILURE);
    // A page above 14 is refused before anything is touched.
    EXPECT_EQ(_ZelDulmeReadAnalogReg8Ex(handle_, 15, 1, &byte), ZEL_INVALID_PARAMETER);
}

// Analog accesses through the shared code's slots, recorded by fakes.
std::vector<std::pair<u32, u32>> analog_writes;

TEST_F(DulmeOpenTest, PagedAnalogAccessSelectsThePageFirst)
{
    struct Case {
        const char *name;
        u8 device;
        u32 page;
        STATUS_CODE status;
        std::vector<std::pair<u32, u32>> writes; // (register, value)
    };
    const Case cases[] = {
        {"ZV59 page 14", 0, 14, ZEL_SUCCESS, {{1, 14}, {5, 0x33}}},
        {"ZV59 page 15 touches nothing", 0, 15, ZEL_INVALID_PARAMETER, {}},
        {"ZV58 ignores the page", 2, 15, ZEL_SUCCESS, {{5, 0x33}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        analog_writes.clear();
        hw().mac.ops.write_analog_reg8 = [](dulme_hw *, u32 reg, u8 value) {
            analog_writes.emplace_back(reg, value);
            return DULME_OK;
        };
        hw().mac.ops.acquire_swfw_sync = [](dulme_hw *, u32) { return DULME_OK; };
        EXPECT_EQ(ZelWriteAnalogReg8(handle_, c.page, 5, 0x33), c.status);
        EXPECT_EQ(analog_writes, c.writes);
        Release();
    }
}

TEST_F(DulmeOpenTest, PhyResetStatusesAreMapped)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    // No PHY on the port: it cannot be identified (the module is not asked).
    hw().phy.type = 0;
    hw().phy.ops.identify = dulme_identify_phy_generic;
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_ADAPTER_RESET_FAILED);
    hw().phy.type = 3;
    hw().phy.ops.reset = nullptr;
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_NOT_IMPLEMENTED);
    hw().phy.ops.reset = [](dulme_hw *h) { return h->phy.skip_overtemp_check ? DULME_OK : DULME_ERR_PHY; };
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
    EXPECT_EQ(hw().phy.skip_overtemp_check, 0);
    // While reset-flow lines are on, the shared code's own lines come along
    // for the PHY reset, and only for it.
    hw().phy.ops.reset = [](dulme_hw *) {
        ZelMaskedDebugPrint(0x40, "phy reset line\n");
        return DULME_OK;
    };
    const std::string text = CaptureDebug(0x800, [&] {
        EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0x800u);
    });
    EXPECT_NE(text.find("Calling into shared code to reset the PHY\n"), std::string::npos) << text;
    EXPECT_NE(text.find("phy reset line\n"), std::string::npos) << text;
    EXPECT_EQ(CaptureDebug(0x1000, [&] { ZelResetPhy(handle_); }).find("phy reset line"), std::string::npos);
}

TEST_F(DulmeOpenTest, CommandRegisterAndDriverLoadedFlags)
{
    // 0x8000000 sets up the command register before the BARs are used.
    sim_->Function(Address(0))->config().Set(0x04, 2, 0);
    ASSERT_EQ(Open(0, 0x8000000), ZEL_SUCCESS);
    EXPECT_EQ(sim_->Function(Address(0))->config().Get(0x04, 2) & 0x7u, 0x7u);
    Release();
    // With transmit and receive the driver-loaded bit is set at open and
    // cleared at release, after a stop and a reset.
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    EXPECT_NE(Model(0).registers().Peek(0x18) & 0x10000000u, 0u);
    const u32 resets = Model(0).device_resets();
    const std::string lines = CaptureDebug(0x400, [&] { Release(); });
    size_t at = 0;
    for (const char *line : {"Stopping adapter\n", "Resetting adapter\n", "Freeing tx/rx resources\n",
                             "Unmapping register set\n", "Unmapping flash BAR\n", "Freed IpSec Sa Info structures.\n",
                             "Freeing Adapter Interface\n"}) {
        at = lines.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << lines;
    }
    EXPECT_EQ(Model(0).registers().Peek(0x18) & 0x10000000u, 0u);
    EXPECT_EQ(Model(0).device_resets(), resets + 2) << "the device reset and the MAC reset's link reset";
    // Without it the release leaves the hardware alone.
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Release();
    EXPECT_EQ(Model(0).device_resets(), resets + 2);
}

TEST_F(DulmeOpenTest, QueriesAnswerForTheFamily)
{
    struct Case {
        const char *name;
        u8 device;
        u32 reg, bits; // the flash-present register and what it holds
        int flash_bar;   // the BAR the flash window lies in (-1 none)
        u64 offset;
    };
    const Case cases[] = {
        {"ZV58: the second memory resource", 2, 0, 0, 3, 0},
        {"ZV59 without flash", 0, 0x110F4, 0, -1, 0},
        {"WQ70 with flash", 1, 0x110F4, 0x2000, 0, 0x20000},
        {"WQ72 with flash", 3, 0x11048, 0x4, 0, 0x40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reg)
            Model(c.device).registers().Poke(c.reg, c.bits);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        const u64 expected = c.flash_bar < 0 ? 0 : sim_->Function(Address(c.device))->BarAddress(c.flash_bar) + c.offset;
        EXPECT_EQ(adapter().Flash.FlashPhysicalAddress, expected);
        EXPECT_EQ(ZelGetAdapterFamily(handle_), 3u);
        EXPECT_EQ(ZelGetMsixMemorySize(handle_), 0x4000u);
        Release();
    }
    // The I/O mode switches the register slots; option 1 is not there.
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    EXPECT_EQ(adapter().Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeReadMacRegisterIo32));
    u32 status = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x8, &status), ZEL_SUCCESS);
    EXPECT_EQ(status & 0x80000u, 0x80000u);
    EXPECT_EQ(ZelSetIoMode(handle_, 0, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter().Functions.Slot[24], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeWriteMacRegister32));
}

// The register window through configuration space: there from the WQ70 on;
// a write through it the host refuses answers "not supported", with the
// message of the step that failed.
TEST_F(DulmeOpenTest, TheConfigurationWindowTestFailsOnARefusedWrite)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *name;
        u8 device;
        u32 refused, spared; // configuration writes of the window's data dword refused
        u8 supported;
        const char *message;
    } cases[] = {
        {"ZV59: no window", 0, 0, 0, 0, "Access to CSR vis I/O PCI is not supported for this device\n"},
        {"WQ70", 1, 0, 0, 1, "Checking if the access to CSR via PCI I/O Configuration Space is allowed\n"},
        {"WQ70, the first write refused", 1, 1, 0, 0, "CSR via PCI I/O: PCIe Gen Config WR error #"},
        {"WQ70, the second write refused", 1, 1, 1, 0, "CSR via PCI I/O: PCIe Config Word 2 WR error #"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS) << c.name;
        if (c.refused)
            Model(c.device).injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, 39 * 4, 39 * 4,
                                                            Access::Write, c.refused, c.spared);
        u8 supported = 2;
        const std::string printed = CaptureDebug(0x200, [&] { supported = _ZelDulmeIsPciCsrSupported(handle_); });
        Model(c.device).injected_faults().Clear();
        EXPECT_EQ(supported, c.supported) << c.name;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.name << ": " << printed;
        Release();
    }
}

TEST_F(DulmeOpenTest, OffloadCapabilitiesFollowTheTypeAndRevision)
{
    struct Case {
        const char *name;
        u8 device;
        const char *revision;
        u32 capabilities;
    };
    const Case cases[] = {{"ZV58", 2, "1", 0x10205D},
                          {"ZV59", 0, "1", 0xFFFE05D},
                          {"ZV59 revision 2", 0, "2", 0x7FFFE05D},
                          {"WQ70", 1, "1", 0xFFFE05D},
                          {"WQ72", 3, "1", 0x5FFFE05D},
                          {"WQ72EM_a", 5, "1", 0xFFFE05D}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(Model(c.device).Configure("revision", c.revision, &error)) << error;
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        EXPECT_EQ(adapter().RevisionId, (u8)std::stoul(c.revision));
        EXPECT_EQ(ZelGetOffloadCapabilities(handle_), c.capabilities);
        Release();
    }
}

TEST_F(DulmeOpenTest, FlashAccessByRegistersBringsTheMappedSlotsBack)
{
    ASSERT_EQ(Open(1, 0x40000002), ZEL_SUCCESS);
    ASSERT_EQ(adapter().Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelGenericReadMacRegister32Pci));
    // Without a flash window the refill does not happen.
    Model(1).registers().Poke(0x110F4, 0);
    EXPECT_EQ(_ZelForceAccessToFlashByRegisters(handle_, adapter().InitFlags), 0xC86A200Du);
    EXPECT_EQ(adapter().Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelGenericReadMacRegister32Pci));
    Model(1).registers().Poke(0x110F4, 0x2000);
    EXPECT_EQ(_ZelForceAccessToFlashByRegisters(handle_, adapter().InitFlags), ZEL_SUCCESS);
    EXPECT_EQ(adapter().Functions.Slot[21], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeReadMacRegister32));
    EXPECT_EQ(adapter().Functions.Slot[309], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeIsPciCsrSupported));
    EXPECT_EQ(adapter().Flash.FlashPhysicalAddress, sim_->Function(Address(1))->BarAddress(0) + 0x20000);
    u32 status = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x8, &status), ZEL_SUCCESS);
    EXPECT_EQ(status & 0x80000u, 0x80000u);
    EXPECT_EQ(_ZelDulmeForceAccessToFlashByRegisters(nullptr, 0), ZEL_INVALID_PARAMETER);
}

// The register set here is mapped through the kernel driver (user-space
// mapping is off on this host); switching the mapping mode under it would
// make every later register read go to a stale address.
TEST_F(DulmeOpenTest, FlashAccessByRegistersKeepsTheDriversRegisterMapping)
{
    ASSERT_EQ(Open(0, 0x40000000), ZEL_SUCCESS);
    ASSERT_NE(adapter().RegisterBase, nullptr);
    Model(0).registers().Poke(0x110F4, 0x2000);
    // This port's flash window lies past its 128 KiB register BAR: nothing
    // answers the identification there.
    EXPECT_EQ(_ZelForceAccessToFlashByRegisters(handle_, 0), ZEL_FLASH_DOES_NOT_EXIST);
    u32 status = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x8, &status), ZEL_SUCCESS);
    EXPECT_EQ(status & 0x80000u, 0x80000u);
}

} // namespace
} // namespace zkt::test
