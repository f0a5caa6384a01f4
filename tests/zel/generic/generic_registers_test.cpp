// Generic register, interrupt and offload operations: MAC registers through a
// window in configuration space, MSI-X discovery on functions whose table sits
// behind BARs 3, 4 and a 64-bit BAR, paged PHY registers, the small helpers,
// the TSO and IPsec defaults (the key is a setting and never printed) and the
// answers of the one-slot calls.
#include <string.h>

#include "../pci/pci_test_support.h"
#include "generic_family.h"
#include "generic_slots.h"
#include "sim/core/simulation.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

// Calls the generic operations directly on an open gigabit adapter and checks both their answers
// and what reaches the simulated function. The fixture opens the adapter anew for each test; the
// test then prepares what the operation reads, such as a slot with a fixed answer or the dwords of
// the configuration window, and makes the call. A slot is a function without captures, so one that
// has to report its arguments does so through a static variable. The helper test needs no adapter,
// and the MSI-X decoding test builds a host of its own.
class GenericRegistersTest : public GenericFamilyTest {
protected:
    void SetUp() override
    {
        GenericFamilyTest::SetUp();
        handle_ = Open(Gigabit());
        // Stops the setup before the adapter structure is looked up from a null handle. The base
        // fixture's TearDown releases the adapter, so no test here has to.
        ASSERT_NE(handle_, nullptr);
        adapter_ = GenericFamily::Adapter(handle_);
    }
    ADAPTER_HANDLE handle_ = nullptr;
    ADAPTER_STRUCTURE *adapter_ = nullptr;
};

TEST_F(GenericRegistersTest, TheConfigurationWindowSequence)
{
    u32 value = 0;
    const std::string text = DebugOutput(ZEL_DEBUG_MAC_READS | ZEL_DEBUG_MAC_WRITES, [&] {
        // Nothing has filled ConfigWindow yet, and both directions must refuse to work with an
        // unset window.
        EXPECT_EQ(_ZelGenericReadMacRegister32Pci(handle_, 0x10, &value), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(_ZelGenericWriteMacRegister32Pci(handle_, 0x10, 1), ZEL_INVALID_PARAMETER);
    });
    EXPECT_NE(text.find("Improper PCI I/O registers configuration\n"), std::string::npos);

    // The MSI capability's address and upper-address dwords stand in for the
    // window's address and data registers: both are plain writable dwords.
    const u32 msi = sim().Function("01:00.2")->config().FindCapability(zkt::sim::kCapMsi);
    // FindCapability gives a byte offset, while the window is described in dwords. A capability at
    // byte 0x50 would be dword 20, which makes 21 the address register and 22 the data register.
    adapter_->ConfigWindow.AddressDword = msi / 4 + 1;
    adapter_->ConfigWindow.DataDword = msi / 4 + 2;
    adapter_->ConfigWindow.EnableMask = 0x80000000u;
    ASSERT_EQ(_ZelGenericWriteMacRegister32Pci(handle_, 0x5C, 0x12345678), ZEL_SUCCESS);
    u32 address = 0, data = 0;
    // Read back by plain configuration reads, not through the window, so a mistake made alike in
    // the window's read and write cannot hide itself.
    ZelReadPciExConfig32(Gigabit(), msi / 4 + 1, &address);
    ZelReadPciExConfig32(Gigabit(), msi / 4 + 2, &data);
    EXPECT_EQ(address, 0x5Cu); // the enable bit cleared again
    EXPECT_EQ(data, 0x12345678u);
    // No register file stands behind the borrowed dwords: the data dword just returns what was
    // last written. This checks the sequence of accesses, not that the offset selects a register.
    ASSERT_EQ(_ZelGenericReadMacRegister32Pci(handle_, 0x5C, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(_ZelGenericReadMacRegister32Pci(nullptr, 0, &value), ZEL_INVALID_ADAPTER_HANDLE);

    // The kernel driver refuses the configuration write that opens the
    // window: the register access answers the driver's status (the caller
    // must not take the register as written or read) and touches no data.
    using Failure = zkt::sim::SimulatedDriver::Failure;
    // A status unlike the library's usual answers, so the check below shows that the driver's own
    // value comes through unchanged.
    constexpr STATUS_CODE kRefused = 0xC86A1234u;
    for (const bool write : {true, false}) {
        SCOPED_TRACE(write ? "write" : "read");
        sim().driver.InjectFailure(ZEL_GROUP_PCI, 5, Failure::Status, kRefused, 1);
        STATUS_CODE status = ZEL_SUCCESS;
        // A marker that must survive: a refused read may not store anything in the caller's
        // variable.
        value = 0xAAAAAAAAu;
        const std::string failed = DebugOutput(ZEL_DEBUG_MAC_READS | ZEL_DEBUG_MAC_WRITES, [&] {
            status = write ? _ZelGenericWriteMacRegister32Pci(handle_, 0x60, 0x55) :
                             _ZelGenericReadMacRegister32Pci(handle_, 0x60, &value);
        });
        EXPECT_EQ(status, kRefused);
        EXPECT_NE(failed.find("Setting address for the CSR register #00000060 failed (#C86A1234)\n"), std::string::npos);
        EXPECT_EQ(value, 0xAAAAAAAAu);
        // The refused write carried 0x55. Finding the earlier 0x12345678 here shows that the
        // operation stopped after the address step.
        ZelReadPciExConfig32(Gigabit(), msi / 4 + 2, &data);
        EXPECT_EQ(data, 0x12345678u);
    }
}

TEST_F(GenericRegistersTest, PagedPhyRegistersAndMacRegisterHelpers)
{
    // Keeps the combined register number that the slots receive, which is what this test is about;
    // the data is only passed through.
    static u32 phy_register;
    ZEL_SET_SLOT(&adapter_->Functions, ReadPhyRegister16, [](ADAPTER_HANDLE, u32 reg, u16 *value) {
        phy_register = reg;
        *value = 0xBEEF;
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(&adapter_->Functions, WritePhyRegister16, [](ADAPTER_HANDLE, u32 reg, u16) {
        phy_register = reg;
        return ZEL_SUCCESS;
    });
    u16 value = 0;
    ASSERT_EQ(_ZelGenericReadPhyRegister16Ex(handle_, 3, 0x2A, &value), ZEL_SUCCESS);
    // The page goes above bit 4, and only the low five bits of the register number are kept: 0x2A
    // becomes 0x0A, and with page 3 the result is 0x60 + 0x0A = 0x6A.
    EXPECT_EQ(phy_register, (3u << 5) | 0xA);
    EXPECT_EQ(value, 0xBEEF);
    ASSERT_EQ(_ZelGenericWritePhyRegister16Ex(handle_, 769, 17, 0), ZEL_SUCCESS);
    EXPECT_EQ(phy_register, (769u << 5) | 17);
    EXPECT_EQ(_ZelGenericReadPhyRegister16Ex(handle_, 0, 0, nullptr), ZEL_INVALID_PARAMETER);

    ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x100, 0x89ABCDEF), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x104, 0x01234567), ZEL_SUCCESS);
    EXPECT_EQ(_ZelReadMacReg(handle_, 0x100), 0x89ABCDEFu);
    // The dword at the given offset is the low half and the one 4 bytes further the high half.
    EXPECT_EQ(_ZelRead64BitMacReg(handle_, 0x100), 0x0123456789ABCDEFull);
    // This helper returns the value itself, so a null handle cannot be told from a register that
    // holds 0.
    EXPECT_EQ(_ZelReadMacReg(nullptr, 0x100), 0u);
}

TEST(GenericHelpers, MacAddressesBitSwapsAndUpperCase)
{
    const u8 base[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    u8 address[6] = {};
    ASSERT_EQ(_ZelComputeMacAddress(base, 3, address), ZEL_SUCCESS);
    // The index is added to the third byte, not the last: 0x22 + 3 = 0x25, and the other five stay
    // as they are.
    const u8 expected[6] = {0x00, 0x11, 0x25, 0x33, 0x44, 0x55};
    EXPECT_EQ(memcmp(address, expected, 6), 0);
    const u8 high[6] = {0, 0, 0xFF, 0, 0, 0};
    ASSERT_EQ(_ZelComputeMacAddress(high, 2, address), ZEL_SUCCESS);
    // The sum wraps within its byte: 0xFF + 2 = 0x101, of which 0x01 is kept.
    EXPECT_EQ(address[2], 0x01);
    // 254 is the highest index accepted; 255 is refused.
    EXPECT_EQ(_ZelComputeMacAddress(base, 254, address), ZEL_SUCCESS);
    EXPECT_EQ(_ZelComputeMacAddress(base, 255, address), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelComputeMacAddress(base, 1, nullptr), ZEL_INVALID_PARAMETER);

    EXPECT_EQ(_ZelBitSwap(0b0011, 4), 0b1100u);
    EXPECT_EQ(_ZelBitSwap(0b0011, 0), 0u);
    EXPECT_EQ(_ZelBitSwap(0x1, 32), 0x80000000u);
    EXPECT_EQ(_ZelBitSwap(0xF0, 4), 0u); // bits at and above the count are dropped
    // Mirrored positions past bit 31 do not exist in the answer and are dropped.
    const struct {
        // Bit i moves to position bits - 1 - i. Over 33 bits, bit 0 would land on 32 and is lost,
        // while bit 1 lands on 31; all ones therefore give 0xFFFFFFFE. Over 64 bits the 32 input
        // bits would land on 32 to 63, so nothing is left.
        u32 value, bits, swapped;
    } swaps[] = {
        {0xFFFFFFFFu, 0, 0},          {0x1, 1, 0x1},         {0x2, 1, 0},
        {0x01, 8, 0x80},              {0xA5, 8, 0xA5},       {0x0F, 8, 0xF0},
        {0x1, 32, 0x80000000u},       {0x12345678u, 32, 0x1E6A2C48u},
        {0x1, 33, 0},                 {0x2, 33, 0x80000000u}, {0xFFFFFFFFu, 33, 0xFFFFFFFEu},
        {0xFFFFFFFFu, 64, 0},
    };
    for (const auto &s : swaps)
        EXPECT_EQ(_ZelBitSwap(s.value, s.bits), s.swapped) << s.value << " over " << s.bits;

    // An array and not a pointer to a literal, because the text is changed in place. Digits, the
    // space and the hyphen must come out unchanged.
    char text[] = "eth0 Port-a";
    _ZelStrUpper(text);
    EXPECT_STREQ(text, "ETH0 PORT-A");
    _ZelStrUpper(nullptr);
}

TEST_F(GenericRegistersTest, TsoAndIpSecDefaults)
{
    ASSERT_EQ(_ZelSetupTsoDefaults(handle_), ZEL_SUCCESS);
    EXPECT_EQ(adapter_->TsoParameters, 560u);

    ZEL_SET_SLOT(&adapter_->Functions, GetIpSecMaxSecurityAssociations, [](ADAPTER_HANDLE) { return (u32)4; });
    zel::generic::IpSecDefaults &settings = zel::generic::IpSecDefaultSettings();
    // The settings are shared by the whole process. They are saved here and put back right after
    // the one call that reads them, so that other tests do not meet this key.
    const zel::generic::IpSecDefaults saved = settings;
    for (u8 i = 0; i < ZEL_IPSEC_KEY_SIZE; i++)
        settings.key[i] = (u8)(0xA0 + i);
    settings.salt = 0x01020304;
    // Captured with every debug mask on, so that the search for the key further down covers the
    // lines of all of them.
    std::string text = DebugOutput(ZEL_DEBUG_ALL, [&] { EXPECT_EQ(_ZelSetupIpSecDefaults(handle_), ZEL_SUCCESS); });
    settings = saved;

    u8 association[ZEL_IPSEC_SA_BYTES] = {};
    // The return value is the index of the current association; the buffer receives its record. In
    // that record the key starts at byte 0 and the salt at byte 16.
    EXPECT_EQ(_ZelGetCurrentIpSecSa(handle_, association), 0);
    EXPECT_EQ(association[0], 0xA0);
    EXPECT_EQ(association[15], 0xAF);
    u32 word = 0;
    memcpy(&word, association + 16, 4);
    EXPECT_EQ(word, 0x01020304u);
    memcpy(&word, association + 32, 4);
    EXPECT_EQ(word, 0xFFFFFFFFu);
    memcpy(&word, association + 36, 4);
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(adapter_->IpSec.Flags[0], 1);
    EXPECT_EQ(adapter_->IpSec.Flags[3], 1);
    EXPECT_EQ(adapter_->IpSec.Flags[4], 1);
    // No debug line carries the key, whatever its format.
    for (const char *key_text : {"A0A1A2A3", "a0a1a2a3", "A0 A1 A2", "a0 a1 a2", "0xa0"})
        EXPECT_EQ(text.find(key_text), std::string::npos) << key_text;

    // Another association becomes current; its copy comes out.
    u8 second[ZEL_IPSEC_SA_BYTES];
    // The filler makes the copy visible: association 1 was never set up, so its record is zero and
    // must replace the 0x77 bytes.
    memset(second, 0x77, sizeof(second));
    EXPECT_EQ(_ZelSetCurrentIpSecSa(handle_, 1, second), ZEL_SUCCESS);
    EXPECT_EQ(second[0], 0);
    // A null buffer is allowed and asks for the index alone.
    EXPECT_EQ(_ZelGetCurrentIpSecSa(handle_, nullptr), 1);
    EXPECT_EQ(_ZelSetCurrentIpSecSa(handle_, 9, second), ZEL_SUCCESS); // past the table: nothing changes
    EXPECT_EQ(_ZelGetCurrentIpSecSa(handle_, nullptr), 1);
    // A null handle answers success as well, so the status does not tell a caller whether anything
    // was changed.
    EXPECT_EQ(_ZelSetCurrentIpSecSa(nullptr, 0, second), ZEL_SUCCESS);
}

TEST_F(GenericRegistersTest, TransmitResourcesAreTheSmallerOfDescriptorsAndBuffers)
{
    // Reports 10 free descriptors on queues 0 and 1 and an error on others, so that with 4 buffers
    // the buffers are the limit.
    ZEL_SET_SLOT(&adapter_->Functions, GetTransmitDescriptorCountOnQueue, [](ADAPTER_HANDLE, u32 queue, u32 *count) {
        if (queue > 1)
            return ZEL_INVALID_PARAMETER;
        *count = 10;
        return ZEL_SUCCESS;
    });
    ASSERT_EQ(_ZelAllocateTransmitBuffers(adapter_, 4, 256, 0), ZEL_SUCCESS);
    u32 count = 0;
    ASSERT_EQ(_ZelGetTransmitResourceCountOnQueue(handle_, 0, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 4u);
    _ZelGetNextAvailableTransmitBuffer(adapter_, 0);
    ASSERT_EQ(_ZelGetTransmitResourceCountOnQueue(handle_, 1, &count), ZEL_SUCCESS);
    // One buffer taken leaves min(10, 3) = 3. The count was 4 on queue 0 and is now asked for on
    // queue 1: the buffers are one pool, not a share per queue.
    EXPECT_EQ(count, 3u);
    // The slot's own error has to reach the caller instead of a count.
    EXPECT_EQ(_ZelGetTransmitResourceCountOnQueue(handle_, 5, &count), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelGetTransmitResourceCountOnQueue(nullptr, 0, &count), ZEL_INVALID_ADAPTER_HANDLE);
    _ZelFreeTransmitBuffers(adapter_);
}

// The answers to a null handle and to an empty slot differ from call to call, so each pair is
// fixed here by itself; callers may depend on them.
TEST_F(GenericRegistersTest, OneSlotCallsAnswerBadHandlesAndEmptySlots)
{
    u32 a = 0, b = 0;
    u16 page = 0;
    // Bad handle, then empty slot.
    EXPECT_EQ(_ZelConfigureEcc(nullptr, 1), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelConfigureEcc(handle_, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelGetQueueFromRDTable(nullptr, 0), 0u);
    EXPECT_EQ(_ZelGetQueueFromRDTable(handle_, 0), 0u);
    EXPECT_EQ(_ZelConfigureRssForTest(nullptr, 1, 2, 3, 4), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelConfigureRssForTest(handle_, 1, 2, 3, 4), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelGetRssHwSpecs(nullptr, &a, &b), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelGetRssHwSpecs(handle_, &a, &b), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelStartInterruptThrottleTimer(nullptr, 1, 2), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelStartInterruptThrottleTimer(handle_, 1, 2), ZEL_NOT_IMPLEMENTED);
    // Unlike its neighbours, this call answers a null handle with success, and only the empty slot
    // with an error.
    EXPECT_EQ(_ZelGetTransmitDescriptorCountOnQueue(nullptr, 0, &a), ZEL_SUCCESS);
    EXPECT_EQ(_ZelGetTransmitDescriptorCountOnQueue(handle_, 0, &a), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(nullptr), 0u);
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(handle_), 0u);
    EXPECT_EQ(_ZelExtractPhyPage(nullptr, 0, &page), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelExtractPhyPage(handle_, 0, &page), 3u);

    // Filled slots get the handle and the arguments.
    ZEL_SET_SLOT(&adapter_->Functions, GetQueueFromRDTable, [](ADAPTER_HANDLE, u32 index) { return index * 2; });
    ZEL_SET_SLOT(&adapter_->Functions, ExtractPhyPage, [](ADAPTER_HANDLE, u16 reg, u16 *out) {
        *out = reg >> 5;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(_ZelGetQueueFromRDTable(handle_, 21), 42u);
    EXPECT_EQ(_ZelExtractPhyPage(handle_, 0x65, &page), ZEL_SUCCESS);
    // 0x65 >> 5 = 3, the same split into page and register that the paged PHY accesses use.
    EXPECT_EQ(page, 3);
}

// Functions whose MSI-X table sits behind BAR 4 (an indicator that needs the
// third bit) and behind a 64-bit BAR 2 above 4 GiB.
constexpr const char *kMsixHost = R"(
function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000

function 00:02.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  interrupt 1 10
  bar 0 mem32 64K
  bar 4 mem32 16K
  capability msi 1 64
  capability msix 4 4 0x1000 4 0x2000
  model registers

function 00:03.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  interrupt 1 10
  bar 0 mem32 64K
  bar 2 mem64 16K at 0x2000000000
  capability msix 4 2 0x800 2 0x3000
  model registers
)";

TEST(MsixDecoding, TheBarIndicatorIsThreeBitsAndTheOffsetTheRest)
{
    // Declared before the host, so the family is already in the module table when the host is
    // built, and it is destroyed after the host.
    GenericFamily family(ZEL_MODULE_PROGRAMMABLE, 0x1E5A, 0x0F01);
    PciHost host(Road::Driver, kMsixHost);
    zkt::sim::Simulation *simulation = &host.sim();
    struct Case {
        const char *location;
        int bar;
        u32 offset;
        bool above_4g;
    };
    for (const Case &c : {Case{"00:02.0", 4, 0x1000, false}, Case{"00:03.0", 2, 0x800, true}}) {
        SCOPED_TRACE(c.location);
        zkt::sim::SimFunction *function = simulation->Function(c.location);
        ASSERT_NE(function, nullptr);
        ADAPTER_HANDLE handle = nullptr;
        DEVICE_LOCATION location = {};
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(function->address().device, 0);
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle, 0), ZEL_SUCCESS);
        u32 mask = 0, table_offset = 0, capability = 0;
        u64 address = 0;
        u8 present = 0;
        ASSERT_EQ(_ZelGenericGetMsiXCapabilities(handle, &mask, &address, &table_offset, &capability, &present),
                  ZEL_SUCCESS);
        EXPECT_EQ(present, 1);
        EXPECT_EQ(table_offset, c.offset);
        // The reported address is the start of the BAR without the table offset; whoever maps the
        // table adds the two. For the second function the base is 0x2000000000, so both halves of
        // the 64-bit BAR have to be combined.
        EXPECT_EQ(address, function->BarAddress(c.bar));
        EXPECT_EQ(address > 0xFFFFFFFFull, c.above_4g);
        EXPECT_EQ(capability, (u32)function->config().FindCapability(zkt::sim::kCapMsiX));

        // The table the family mapped from it is the device's: a write lands in the BAR.
        ASSERT_EQ(ZelWriteMsixMemory32(handle, 2, 0xD00D), ZEL_SUCCESS);
        // The write took a dword index and the model takes a byte offset: index 2 is byte 8 of the
        // table, at 0x1008 in the first case and 0x808 in the second.
        EXPECT_EQ(function->model()->Read(c.bar, c.offset + 8, 4), 0xD00Du);
        // Released within the loop, because this test has no fixture whose TearDown would do it.
        EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    }
}

} // namespace
} // namespace zkt::test
