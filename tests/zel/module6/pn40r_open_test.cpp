// The switch host interface PEPs through the core's module switch: the
// module's entries and names, the opening with its flags and windows, the
// start, stop, reset and release of adapters opened with and without
// transmit/receive, and what failed openings leave behind.
#include "pn40r_test_support.h"

#include <string.h>

#include <set>

#include "module_table.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module6/pn40r_module.h"
#include "zel/adapters/module6/pn40r_queues.h"
#include "zel/adapters/module6/pn40r_txrx.h"
#include "zel_branding.h"
#include "zel_flash_calls.h"
#include "zel_txrx_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

u8 _ZelIsSupportedDeviceModule6(const DEVICE_LOCATION *location);
u8 _ZelIsSupportedDeviceModule6FromVendorInfo(const VENDOR_INFORMATION *information);
STATUS_CODE _ZelGetMacTypeFromPciModule6(const DEVICE_LOCATION *location, u64 *mac_type);
STATUS_CODE _ZelGetDeviceBrandingStringModule6FromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                             u32 *length);

namespace zkt::test {
namespace {

constexpr u32 kBar4Control = 3 * 4; // BAR4 register 3, by byte offset
constexpr u32 kModeratorCtrl = 0x12000, kDmaControl = 0x20C7, kVlanTable = 0x14000;
constexpr u32 kTxQueueControl = 0x8006, kPushMode = 0x10000000;

class Pn40rOpenTest : public Pn40rHostTest {
protected:
    void SetUp() override {}
    void Start(const std::string &pf_settings = "") { StartHostFromText(Pn40rDefaultTopology(pf_settings)); }
    STATUS_CODE OpenWith(const std::string &address, INIT_FLAGS flags)
    {
        ADAPTER_HANDLE &handle = handles_[address];
        const STATUS_CODE status = ZelInitializeAdapter(Location(address), nullptr, &handle, flags);
        if (status != ZEL_SUCCESS)
            handles_.erase(address);
        return status;
    }
    ADAPTER_STRUCTURE &Adapter(const std::string &address) { return *_ZelHandleToStructurePtr(handles_[address]); }
    size_t Mappings() { return sim_->driver.mapping_count(); }
};

// Each family device ID is claimed with its MAC type whatever its subsystem
// and revision; another vendor's device with a family ID is not.
TEST_F(Pn40rOpenTest, RecognitionByVendorAndDeviceId)
{
    Start();
    struct Case {
        u16 vendor, device, subsystem;
        u8 claimed;
    } cases[] = {
        {PN40R_VENDOR_ID, 0x6A40, 0x0001, 1}, {PN40R_VENDOR_ID, 0x6A41, 0x7777, 1},
        {PN40R_VENDOR_ID, 0x6A42, 0xFFFF, 1}, {PN40R_VENDOR_ID, 0x6A4F, 0x0000, 1},
        {PN40R_VENDOR_ID, 0x6A43, 0x0001, 0}, {0x8086, 0x6A40, 0x0001, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
        const VENDOR_INFORMATION information = {c.vendor, c.device, c.vendor, c.subsystem, 0x5A};
        EXPECT_EQ(_ZelIsSupportedDeviceModule6FromVendorInfo(&information), c.claimed);
    }
    struct Function {
        const char *address;
        u64 mac_type;
    } functions[] = {{kPf, PN40R_MAC_TYPE_PF}, {kVf0, PN40R_MAC_TYPE_VF}};
    for (const Function &f : functions) {
        SCOPED_TRACE(f.address);
        const DEVICE_LOCATION location = Location(f.address);
        EXPECT_EQ(_ZelIsSupportedDeviceModule6(&location), 1);
        u64 mac_type = 7;
        EXPECT_EQ(_ZelGetMacTypeFromPciModule6(&location, &mac_type), ZEL_SUCCESS);
        EXPECT_EQ(mac_type, f.mac_type);
        ASSERT_EQ(OpenWith(f.address, 0), ZEL_SUCCESS);
        EXPECT_EQ(Adapter(f.address).MacType, f.mac_type);
        EXPECT_EQ(ZelGetAdapterFamily(handles_[f.address]), PN40R_ADAPTER_FAMILY);
        char name[96] = {};
        u32 length = sizeof(name);
        EXPECT_EQ(ZelGetDeviceBrandingString(&location, name, &length), ZEL_SUCCESS);
        EXPECT_NE(strstr(name, "PN40R"), nullptr) << name;
    }
}

// The first row that matches names the device: a subsystem row before its
// device ID's wildcard. A buffer that holds the name but not its zero gets
// the name less its last character and the length needed.
TEST_F(Pn40rOpenTest, BrandingRowsAndShortBuffers)
{
    Start();
    const VENDOR_INFORMATION named = {PN40R_VENDOR_ID, 0x6A40, PN40R_VENDOR_ID, 0x0002, 3};
    const VENDOR_INFORMATION other = {PN40R_VENDOR_ID, 0x6A40, 0x1234, 0x0002, 3};
    char name[96] = {};
    u32 length = sizeof(name);
    ASSERT_EQ(_ZelGetDeviceBrandingStringModule6FromVendorInfo(&named, name, &length), ZEL_SUCCESS);
    const std::string full = name;
    EXPECT_EQ(full, Global_Module6AdapterLookupTable[1].BrandingName);
    length = sizeof(name);
    ASSERT_EQ(_ZelGetDeviceBrandingStringModule6FromVendorInfo(&other, name, &length), ZEL_SUCCESS);
    EXPECT_EQ(std::string(name), Global_Module6AdapterLookupTable[2].BrandingName);

    struct Case {
        u32 length;
        STATUS_CODE status;
        std::string text;
    } cases[] = {
        {(u32)full.size(), ZEL_NOT_ENOUGH_SPACE, full.substr(0, full.size() - 1)},
        {(u32)full.size() + 1, ZEL_SUCCESS, full},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        memset(name, 'x', sizeof(name));
        length = c.length;
        EXPECT_EQ(_ZelGetDeviceBrandingStringModule6FromVendorInfo(&named, name, &length), c.status);
        EXPECT_EQ(std::string(name), c.text);
    }
}

// The opening fills the family's 125 slots and no other; the VF table's
// slot 26 gives the original ETrack ID's offset.
TEST_F(Pn40rOpenTest, TheOperationTableHoldsTheFamilysSlots)
{
    const std::set<u32> expected = {
        0,   1,   2,   3,   4,   223, 20,  21,  24,                                  // life cycle, registers
        6,   30,  32,  65,  83,  84,  85,  88,  89,  183, 184, 191, 236, 237, 241,  // operations
        242, 243, 244, 247, 251, 257, 262, 269, 273, 275, 277, 278, 279,            //
        28,  29,  166, 235,                                                         // the core's generics
        118, 119, 121, 145, 146, 164, 165, 179, 270,                                // flash controller
        140, 141, 142, 143, 147, 148, 149, 150, 151, 159, 160,                      // flash data
        102, 103, 115, 116, 124, 127, 128, 129, 130, 132, 144, 154, 169, 170, 171, 288, // NVM
        152, 155, 156, 161,                                                         // NVM update
        55,  57,  58,  59,  62,  63,  64,  75,  76,  77,  79,  81,  82,  92,  185,  // queues
        186, 194, 195, 196, 197, 201, 202, 204, 205, 206, 207, 209, 210, 211, 230, 258, 282,
        66,  67,  68,  69,  70,  71,  72,  73,  74,  214, 216, 266, // packets
    };
    ASSERT_EQ(expected.size(), 125u);
    Start();
    for (INIT_FLAGS flags : {0u, ZEL_INIT_TXRX}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(OpenWith(kPf, flags), ZEL_SUCCESS);
        const ADAPTER_STRUCTURE &adapter = Adapter(kPf);
        std::set<u32> filled;
        for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++)
            if (adapter.Functions.Slot[slot])
                filled.insert(slot);
        for (u32 slot : expected)
            EXPECT_TRUE(filled.count(slot)) << "slot " << slot << " (" << _ZelGetFunctionTableSlotName(slot) << ") empty";
        for (u32 slot : filled)
            EXPECT_TRUE(expected.count(slot)) << "slot " << slot << " (" << _ZelGetFunctionTableSlotName(slot) << ") filled";
        EXPECT_EQ(adapter.Functions.Slot[223], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelPn40rInitAdapterFunctions));
        ASSERT_NE(adapter.VfOperations, nullptr);
        u32 offset = 0;
        auto slot26 = reinterpret_cast<STATUS_CODE (*)(u32 *)>(
            adapter.VfOperations->Slot[ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET]);
        ASSERT_NE(slot26, nullptr);
        EXPECT_EQ(slot26(&offset), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleaseAdapter(handles_[kPf]), ZEL_SUCCESS);
        handles_.clear();
    }
}

// Register access through the PCI configuration window or I/O ports is
// refused before the module allocates anything.
TEST_F(Pn40rOpenTest, ConfigurationWindowAndIoFlagsAreRefusedFirst)
{
    Start();
    for (INIT_FLAGS flags : {0x2u, 0x4u, 0x4u | ZEL_INIT_TXRX}) {
        SCOPED_TRACE(flags);
        zkt::sim::HeapShortage shortage(sizeof(pn40r_family_record));
        EXPECT_EQ(OpenWith(kPf, flags), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(shortage.refused(), 0u);
    }
}

// Without transmit/receive no queue records exist, BAR4 register 3 is left
// alone, the stop does nothing and the start only aligns the transmit mode.
TEST_F(Pn40rOpenTest, OpeningWithoutTransmitAndReceive)
{
    Start();
    ASSERT_EQ(OpenWith(kPf, 0), ZEL_SUCCESS);
    ADAPTER_STRUCTURE &adapter = Adapter(kPf);
    pn40r_family_record &family = Family(kPf);
    EXPECT_EQ(family.tx_queue_count, 0u);
    EXPECT_EQ(family.rx_queue_count, 0u);
    EXPECT_EQ(family.tx_queues, nullptr);
    EXPECT_EQ(family.rx_queues, nullptr);
    EXPECT_NE(adapter.RegisterBase, nullptr);
    EXPECT_NE(adapter.MsixTable, nullptr);
    EXPECT_NE(adapter.Bar4Base, nullptr);
    EXPECT_EQ(family.bar4_available, 1);
    EXPECT_EQ(family.hw.mac_type, (u32)PN40R_MAC_PF);
    EXPECT_EQ(family.hw.queue_count, PN40R_QUEUE_COUNT);
    EXPECT_EQ(family.hw.pcie_link.speed, 8000u);
    EXPECT_EQ(adapter.EepromInfo.eeprom_type, ZEL_EEPROM_TYPE_NONE);
    EXPECT_EQ(Model(kPf).bar4_writes(), 0u);
    EXPECT_EQ(Model(kPf).flash().transactions().size(), 0u);

    const ADAPTER_HANDLE handle = handles_[kPf];
    family.hw.queues_started = 1;
    EXPECT_EQ(ZelStopAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(family.hw.queues_started, 1) << "no hardware stop without transmit/receive";
    Model(kPf).SetReg(kDmaControl, 0);
    EXPECT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kDmaControl), 0u) << "no queue set-up";
    EXPECT_EQ(ZelResetAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kDmaControl) & 0x80, 0u) << "the reset's start sets up no queues either";
}

// A transmit/receive opening allocates 128 records of each kind, takes the
// family's packet size and offloads and adjusts BAR4 register 3 unless its
// bit 3 is already set, or the register cannot be read (its other bits
// would go as 0).
TEST_F(Pn40rOpenTest, OpeningWithTransmitAndReceive)
{
    struct Case {
        u32 control_before, control_after;
        size_t writes;
        bool unreadable = false;
    } cases[] = {{0x4, 0x8, 2}, {0x5, 0x9, 2}, {0xC, 0xC, 0}, {0x5, 0x5, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control_before);
        Start();
        Model(kPf).SetBar4(kBar4Control, c.control_before);
        if (c.unreadable)
            Model(kPf).injected_faults().FailRegisters(4, kBar4Control, kBar4Control + 3,
                                                       zkt::sim::Faults::Access::Read);
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
        if (c.unreadable) {
            EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(4, kBar4Control), 0u) << "not reached";
        }
        ADAPTER_STRUCTURE &adapter = Adapter(kPf);
        pn40r_family_record &family = Family(kPf);
        EXPECT_EQ(family.tx_queue_count, 128u);
        EXPECT_EQ(family.rx_queue_count, 128u);
        EXPECT_NE(family.tx_queues, nullptr);
        EXPECT_NE(family.rx_queues, nullptr);
        EXPECT_EQ(adapter.MaxPacketSize, PN40R_MAX_PACKET_BYTES);
        EXPECT_EQ(adapter.OffloadCapabilities, PN40R_OFFLOAD_CAPABILITIES);
        EXPECT_EQ(adapter.LinkSettings.Size, 36u);
        EXPECT_EQ(Model(kPf).bar4(kBar4Control), c.control_after);
        EXPECT_EQ(Model(kPf).bar4_writes(), c.writes);
        TearDown();
    }
}

// The first start after a transmit/receive opening sets the queues up: the
// opening marks the adapter stopped. Were it left clear, that start would
// set up nothing and transmitting would fail until a reset.
TEST_F(Pn40rOpenTest, FirstStartAfterATransmitAndReceiveOpeningSetsUpTheQueues)
{
    Start();
    ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
    const ADAPTER_HANDLE handle = handles_[kPf];
    EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 1);
    Model(kPf).SetReg(kDmaControl, 0x1);
    EXPECT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 0);
    EXPECT_EQ(Family(kPf).hw.queues_started, 1);
    EXPECT_EQ(Model(kPf).reg(kDmaControl), 0x81u);
    for (u32 word : {0u, 1u, 64u, 127u})
        EXPECT_EQ(Model(kPf).reg(kVlanTable + word), 0xFFFFFFFFu) << word;

    // A second start, with the queues up, programs nothing again but brings
    // the queues' transmit mode into line with the adapter's.
    Model(kPf).SetReg(kVlanTable, 0);
    Model(kPf).SetReg(kTxQueueControl, kPushMode);
    Model(kPf).SetReg(kTxQueueControl + 64 * 127, kPushMode);
    EXPECT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kVlanTable), 0u);
    EXPECT_EQ(Model(kPf).reg(kTxQueueControl) & kPushMode, 0u);
    EXPECT_EQ(Model(kPf).reg(kTxQueueControl + 64 * 127) & kPushMode, 0u);
    // A stop marks it for the next start.
    EXPECT_EQ(ZelStopAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(Family(kPf).hw.queues_started, 0);
    EXPECT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kVlanTable), 0xFFFFFFFFu);
}

// A reset stops, resets and initialises the hardware and starts again. The
// initialisation after the hardware reset brings the interrupt moderator
// back to running, which the reset alone leaves stopped.
TEST_F(Pn40rOpenTest, ResetInitialisesTheHardwareAndSetsTheQueuesUpAgain)
{
    Start();
    ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
    const ADAPTER_HANDLE handle = handles_[kPf];
    ASSERT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
    Model(kPf).SetReg(kVlanTable + 5, 0);
    Model(kPf).SetReg(kModeratorCtrl, 0);
    Model(kPf).SetReg(PN40R_DGLORTMAP, 0);
    _ZelPn40rHardwareInitialized(&Adapter(kPf)) = 1;
    EXPECT_EQ(ZelResetAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).reg(kModeratorCtrl), 0x400u);
    EXPECT_EQ(Model(kPf).reg(PN40R_DGLORTMAP), 0xFFFF0000u) << "the queues are programmed after the initialisation";
    EXPECT_EQ(Model(kPf).reg(kVlanTable + 5), 0xFFFFFFFFu);
    EXPECT_EQ(_ZelPn40rHardwareInitialized(&Adapter(kPf)), 0);
    EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 0);
}

TEST_F(Pn40rOpenTest, ResetAnswersTheFailingStep)
{
    Start("  setting reset-completes no\n");
    ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
    EXPECT_EQ(ZelResetAdapter(handles_[kPf]), ZEL_ADAPTER_RESET_FAILED);
    EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 1) << "the queues wait for the next start";
}

// The hardware reset looks at the DMA busy bits before it resets the DMA; a
// read of them that fails is not taken for idle DMA: the reset answers
// Adapter reset failed, where it answered success and reset the DMA
// without knowing whether it was busy.
TEST_F(Pn40rOpenTest, AResetThatCannotReadTheDmaBusyBitsFails)
{
    Start();
    ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
    Model(kPf).injected_faults().FailRegisters(0, 4ull * PN40R_UNIT_CONTROL, 4ull * PN40R_UNIT_CONTROL + 3,
                                               zkt::sim::Faults::Access::Read);
    EXPECT_EQ(ZelResetAdapter(handles_[kPf]), ZEL_ADAPTER_RESET_FAILED);
    Model(kPf).injected_faults().Clear();
    EXPECT_EQ(ZelResetAdapter(handles_[kPf]), ZEL_SUCCESS);
}

// The hardware reset and the initialisation after it write the queue maps,
// the reset request, the decoders, the moderator chain, the queue words and
// the DMA control, and read the reset's completion. A write the device never
// took or a completion that cannot be read is Adapter reset failed, where the
// reset answered success over a request never made or decoders and DMA
// control left at their power-on values.
TEST_F(Pn40rOpenTest, AResetWhoseHardwareStepsDoNotReachTheRegistersFails)
{
    using Access = zkt::sim::Faults::Access;
    // The skips count the register's accesses in the reset before the
    // failing one.
    const RegisterFaultAfter cases[] = {
        {"first reset write", 0x7, Access::Write, 0},
        {"queue map cleared", 0x3000 + 5, Access::Write, 0},
        {"reset request", PN40R_UNIT_CONTROL, Access::Write, 0},
        {"reset completion", 0x13000, Access::Read, 0},
        {"decoder 0", 0x38, Access::Write, 0},
        {"moderator link of vector 5", 0x12800 + 2 * 5, Access::Write, 0},
        {"queue 5 word", 0x8003 + 64 * 5, Access::Write, 0},
        {"DMA control programmed", PN40R_UNIT_CONTROL, Access::Write, 1},
    };
    for (const RegisterFaultAfter &c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handles_[kPf]), ZEL_SUCCESS);
        Model(kPf).injected_faults().FailRegisters(0, 4ull * c.reg, 4ull * c.reg + 3, c.access, 1, c.skip);
        EXPECT_EQ(ZelResetAdapter(handles_[kPf]), ZEL_ADAPTER_RESET_FAILED);
        EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(0, 4ull * c.reg), 0u) << "the fault was not reached";
        Model(kPf).injected_faults().Clear();
        EXPECT_EQ(ZelResetAdapter(handles_[kPf]), ZEL_SUCCESS);
        TearDown();
    }
}

// Setting a queue up sets its transmit mode to the adapter's: a mode that
// cannot be read, or a push mode that could not be written, fails the start
// and leaves it stopped, where the queue was enabled in whatever mode it had.
TEST_F(Pn40rOpenTest, AQueueWhoseModeCannotBeSetFailsTheStart)
{
    using Access = zkt::sim::Faults::Access;
    const u32 control = kTxQueueControl + 64 * 5;
    struct Case {
        const char *what;
        u32 mode;
        Access access;
    } cases[] = {{"mode read", 0, Access::Read}, {"push mode written", 1, Access::Write}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetTxMode(handles_[kPf], c.mode), ZEL_SUCCESS);
        Model(kPf).injected_faults().FailRegisters(0, 4ull * control, 4ull * control + 3, c.access);
        EXPECT_EQ(ZelStartAdapter(handles_[kPf]), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Model(kPf).injected_faults().RegisterFaultsLeft(0, 4ull * control), 0u) << "the fault was not reached";
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 1) << "the queues wait for the next start";
        Model(kPf).injected_faults().Clear();
        EXPECT_EQ(ZelStartAdapter(handles_[kPf]), ZEL_SUCCESS);
        EXPECT_EQ(Model(kPf).reg(control) & kPushMode, c.mode ? kPushMode : 0u);
        TearDown();
    }
}

// A start that cannot allocate its rings, and a stop whose queues never
// drain, answer their failure; the stopped flag keeps what happened, so the
// next start still sets the queues up. A reset answers its stop's failure.
TEST_F(Pn40rOpenTest, FailedStartsAndStopsAnswerTheirStatus)
{
    {
        SCOPED_TRACE("ring allocation refused");
        Start();
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
        Model(kPf).injected_faults().RefuseAllocations(1000);
        EXPECT_EQ(ZelStartAdapter(handles_[kPf]), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 1) << "the queues wait for the next start";
        Model(kPf).injected_faults().Clear();
        EXPECT_EQ(ZelStartAdapter(handles_[kPf]), ZEL_SUCCESS);
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 0);
        TearDown();
    }
    {
        SCOPED_TRACE("queues that never stop");
        Start("  setting queue-stop-us never\n");
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handles_[kPf]), ZEL_SUCCESS);
        EXPECT_EQ(ZelStopAdapter(handles_[kPf]), PN40R_ADAPTER_STOP_FAILED);
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 0);
        EXPECT_EQ(ZelResetAdapter(handles_[kPf]), PN40R_ADAPTER_STOP_FAILED);
        TearDown();
    }
}

// The start sets bit 7 into DMA control and programs each queue, setting
// bits into the receive unit control and the queues' enable registers as it
// reads them. A register that cannot be read or written is the start's
// answer, where the start answered success with DMA control written back as
// 0x80 (its other bits cleared) or a queue left half programmed; the
// stopped flag stays set, so the next start programs them again.
TEST_F(Pn40rOpenTest, AStartWhoseRegistersCannotBeReachedFails)
{
    using Access = zkt::sim::Faults::Access;
    const RegisterFaultCase cases[] = {
        {"DMA control read", kDmaControl, Access::Read},
        {"DMA control write", kDmaControl, Access::Write},
        {"receive unit control read", PN40R_UNIT_CONTROL, Access::Read},
        {"receive queue 0 ring address write", PN40R_RX_REG(0, 0), Access::Write},
        {"receive queue 0 enable read", PN40R_RX_REG(0, 6), Access::Read},
        {"DGLORT map write", PN40R_DGLORTMAP, Access::Write},
        {"transmit queue 0 ring address write", PN40R_TX_REG(0, 0), Access::Write},
        {"transmit queue 127 enable read", PN40R_TX_REG(127, 6), Access::Read},
    };
    for (const RegisterFaultCase &c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
        const ADAPTER_HANDLE handle = handles_[kPf];
        Model(kPf).SetReg(kDmaControl, 0x1);
        Model(kPf).injected_faults().FailRegisters(0, 4ull * c.reg, 4ull * c.reg + 3, c.access,
                                                   zkt::sim::Faults::kEvery);
        EXPECT_NE(ZelStartAdapter(handle), ZEL_SUCCESS);
        Model(kPf).injected_faults().Clear();
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 1) << "the queues wait for the next start";
        EXPECT_EQ(Model(kPf).reg(kDmaControl) & 0x1, 0x1u) << "DMA control keeps its other bits";
        EXPECT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
        EXPECT_EQ(Model(kPf).reg(kDmaControl), 0x81u);
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 0);
        TearDown();
    }
}

// The stop reads each queue's transmit and receive control and writes it
// back with the enable cleared, flushes with a read of register 0 and polls
// the queues until they stop. A control register that cannot be read is not
// written back as 0 (its other bits cleared), an enable that could not be
// cleared is not waited out and a poll that cannot be read is not taken for
// a stopped queue: the stop answers Adapter stop failed at once and the
// adapter stays started, where it answered success or polled a thousand times.
TEST_F(Pn40rOpenTest, AStopThatCannotReadTheQueuesFails)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *what;
        u32 reg;
        Access access;
        u32 skip; // accesses of the register before the failing one
    } cases[] = {
        {"transmit control", kTxQueueControl, Access::Read, 0},
        {"transmit enable cleared", kTxQueueControl, Access::Write, 0},
        {"receive control", 0x4006, Access::Read, 0},
        {"receive enable cleared", 0x4006, Access::Write, 0},
        {"flush", 0, Access::Read, 0},
        {"transmit poll", kTxQueueControl, Access::Read, 1},
        {"receive poll", 0x4006, Access::Read, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
        const ADAPTER_HANDLE handle = handles_[kPf];
        ASSERT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
        // A lost write to a queue whose enable is already clear: the poll
        // alone would take it for stopped.
        if (c.access == Access::Write)
            Model(kPf).SetReg(c.reg, 0);
        const u32 transmit = Model(kPf).reg(kTxQueueControl);
        Model(kPf).injected_faults().FailRegisters(0, 4ull * c.reg, 4ull * c.reg + 3, c.access, 1, c.skip);
        EXPECT_EQ(ZelStopAdapter(handle), PN40R_ADAPTER_STOP_FAILED);
        Model(kPf).injected_faults().Clear();
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 0);
        if (c.reg == kTxQueueControl && c.access == Access::Read && c.skip == 0) {
            EXPECT_EQ(Model(kPf).reg(kTxQueueControl), transmit) << "nothing is written over it";
        }
        EXPECT_EQ(ZelStopAdapter(handle), ZEL_SUCCESS);
        EXPECT_EQ(_ZelPn40rStopped(&Adapter(kPf)), 1);
        TearDown();
    }
}

// An opening whose register window cannot be mapped, or whose MAC type
// cannot be worked out for want of memory, fails as an initialisation and
// keeps no window.
TEST_F(Pn40rOpenTest, OpeningsThatCannotReachTheDevice)
{
    Start();
    const size_t mapped = Mappings();
    {
        SCOPED_TRACE("register window");
        Model(kPf).injected_faults().RefuseMappings(1, 0);
        EXPECT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_ADAPTER_INIT_FAILED);
        EXPECT_EQ(Mappings(), mapped);
    }
    {
        SCOPED_TRACE("hardware record for the MAC type");
        zkt::sim::HeapShortage shortage(sizeof(hw_switch_host));
        EXPECT_EQ(OpenWith(kPf, 0), ZEL_ADAPTER_INIT_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
        EXPECT_EQ(Mappings(), mapped);
    }
    ASSERT_EQ(OpenWith(kPf, 0), ZEL_SUCCESS);
}

// Flag 0x8000000 enables memory space, bus master and I/O space in the
// command register before the windows are mapped.
TEST_F(Pn40rOpenTest, CommandRegisterFlag)
{
    struct Case {
        INIT_FLAGS flags;
        u32 command;
    } cases[] = {{ZEL_INIT_PCI_COMMAND, 0x7}, {0, 0x2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        Start("  command 0x2\n");
        ASSERT_EQ(OpenWith(kPf, c.flags), ZEL_SUCCESS);
        u32 value = 0;
        ASSERT_EQ(ZelReadPciConfig32(Location(kPf), 1, &value), ZEL_SUCCESS);
        EXPECT_EQ(value & 0x7, c.command);
        TearDown();
    }
}

// BAR4 is mapped only for a PEP whose register 0 allows it; without it the
// flash is not identified even when asked, and register 3 is not touched.
TEST_F(Pn40rOpenTest, Bar4AndFlashIdentificationAtOpen)
{
    struct Case {
        const char *settings;
        bool bar4;
        u16 flash_id;
    } cases[] = {{"", true, 0xEF40}, {"  setting bar4 off\n", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        ASSERT_EQ(OpenWith(kPf, ZEL_INIT_FULL | ZEL_INIT_TXRX), ZEL_SUCCESS);
        EXPECT_EQ(Adapter(kPf).Bar4Base != nullptr, c.bar4);
        EXPECT_EQ(Family(kPf).bar4_available, c.bar4 ? 1 : 0);
        EXPECT_EQ(Adapter(kPf).Flash.FlashId, c.flash_id);
        if (!c.bar4) {
            EXPECT_EQ(Model(kPf).bar4_writes(), 0u);
        }
        TearDown();
    }
}

// A failed opening gives back its records and the windows it mapped: the
// handle it leaves is not released by anyone.
TEST_F(Pn40rOpenTest, FailedOpeningLeavesNothingBehind)
{
    Start();
    const size_t mapped = Mappings();
    for (u32 size : {PN40R_QUEUE_COUNT * PN40R_TX_QUEUE_RECORD_BYTES, PN40R_QUEUE_COUNT * PN40R_RX_QUEUE_RECORD_BYTES}) {
        SCOPED_TRACE(size);
        zkt::sim::HeapShortage shortage(size);
        EXPECT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GT(shortage.refused(), 0u);
        EXPECT_EQ(Mappings(), mapped);
    }
    {
        zkt::sim::HeapShortage shortage(sizeof(pn40r_family_record));
        EXPECT_EQ(OpenWith(kPf, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(Mappings(), mapped);
    }
    ASSERT_EQ(OpenWith(kPf, ZEL_INIT_TXRX), ZEL_SUCCESS);
    EXPECT_EQ(Mappings(), mapped + 3);
}

// Release gives back the three windows (only those mapped) and, with
// transmit/receive, the queue records; the sanitizer's leak check sees the
// rest.
TEST_F(Pn40rOpenTest, ReleaseUnmapsWhatWasMapped)
{
    struct Case {
        const char *settings;
        INIT_FLAGS flags;
        size_t windows;
    } cases[] = {{"", 0, 3}, {"", ZEL_INIT_TXRX, 3}, {"  setting bar4 off\n", 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings << c.flags);
        Start(c.settings);
        const size_t before = Mappings();
        ASSERT_EQ(OpenWith(kPf, c.flags), ZEL_SUCCESS);
        EXPECT_EQ(Mappings(), before + c.windows);
        EXPECT_EQ(ZelReleaseAdapter(handles_[kPf]), ZEL_SUCCESS);
        handles_.clear();
        EXPECT_EQ(Mappings(), before);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
