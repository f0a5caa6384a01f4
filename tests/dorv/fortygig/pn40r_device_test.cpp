// The switch host interface family's device tests on a simulated PEP: the
// flash test over a hand-built NVM image, the MSI-X test over the model's
// MSI-X block with its lost and mask-ignoring vectors, and the register
// script over the model's ring registers with stuck bits.
#include <gtest/gtest.h>

#include "../../zel/module6/pn40r_nvm_image.h"
#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "pn40r_port_support.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

class Pn40rDeviceTest : public Pn40rPortFixture {
protected:
    void Load(_ADAPTER_NODE *node, const NvmImage &image)
    {
        u16 id = 0;
        ASSERT_EQ(ZelGetFlashChipId(node->AdapterHandle, &id), ZEL_SUCCESS);
        for (size_t i = 0; i < image.bytes.size(); i++)
            Model().flash().store().Poke(i, image.bytes[i]);
    }
};

// The active pointer (word 0x01) must match the pointer of the image the
// select bit (byte 0x0B bit 0) names (word 0x15 or 0x19), in their low 24
// bits: the image's high bytes there are other fields.
TEST_F(Pn40rDeviceTest, FlashTestChecksThePointersOfTheActiveImage)
{
    const struct {
        const char *name;
        bool second_image;
        u32 active_pointer;
        bool unsealed;
        STATUS_CODE status;
        const char *line;
    } rows[] = {
        {"first image active", false, 0x10000, false, ZEL_SUCCESS, nullptr},
        {"second image active", true, 0x20000, false, ZEL_SUCCESS, nullptr},
        {"pointer of the other image", false, 0x20000, false, DORV_FLASH_TEST_FAILED,
         "Flash test failed because pointers were incorrect\n"},
        {"second image named, first pointed at", true, 0x10000, false, DORV_FLASH_TEST_FAILED,
         "Flash test failed because pointers were incorrect\n"},
        {"a bad checksum", false, 0x10000, true, DORV_FLASH_TEST_FAILED,
         "Flash test failed because checksums were incorrect\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort();
        NvmImage image;
        image.bytes[0x0B] |= row.second_image ? 1 : 0;
        image.Put24(1, row.active_pointer);
        image.Seal();
        if (row.unsealed)
            image.bytes[40] ^= 0x01;
        // The bytes above the pointers differ between the words compared.
        ASSERT_NE(image.bytes[4], image.bytes[0x18]);
        Load(node, image);
        STATUS_CODE status = 0;
        const std::string log = Logged([&] { status = DorvTestFlash(node); });
        EXPECT_EQ(status, row.status);
        if (row.line) {
            EXPECT_TRUE(Has(log, row.line)) << log;
        }
        TearDown();
    }
}

// A PEP without the switch's global register window (a VF's case) reaches
// no flash: the test is not supported, neither a pass nor a failed checksum.
TEST_F(Pn40rDeviceTest, FlashTestIsNotSupportedWithoutTheGlobalWindow)
{
    _ADAPTER_NODE *node = OpenPort("  setting bar4 off\n");
    STATUS_CODE status = 0;
    const std::string log = Logged([&] { status = DorvTestFlash(node); });
    EXPECT_EQ(status, DORV_TEST_NOT_SUPPORTED);
    EXPECT_TRUE(Has(log, "Flash test not run: this PEP reaches no flash\n")) << log;
    EXPECT_FALSE(Has(log, "checksums were incorrect")) << log;
}

// The flash read slot of a port whose image-select byte cannot be read.
ZEL_SLOT_FUNCTION g_real_read8 = nullptr;
STATUS_CODE FailSelectByte(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    if (offset == 0x0B)
        return ZEL_HARDWARE_FAILURE;
    return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u8 *)>(g_real_read8)(handle, offset, value);
}

// A pointer or select byte that cannot be read decides nothing: the test
// answers the failed read instead of comparing what it did not read (here a
// flash naming the second image but pointing at the first would pass). The
// checksum check reads the select byte too (it chooses the bank): its failed
// read is answered as such, not as checksums found incorrect.
TEST_F(Pn40rDeviceTest, FlashTestAnswersAnUnreadableSelectByte)
{
    _ADAPTER_NODE *node = OpenPort();
    NvmImage image;
    image.bytes[0x0B] |= 1;
    image.Put24(1, 0x10000);
    image.Seal();
    Load(node, image);
    ADAPTER_FUNCTION_TABLE *functions = FunctionsOf(node);
    g_real_read8 = functions->Slot[ZEL_SLOT_ReadFlash8];
    ASSERT_NE(g_real_read8, nullptr);
    functions->Slot[ZEL_SLOT_ReadFlash8] = reinterpret_cast<ZEL_SLOT_FUNCTION>(FailSelectByte);
    STATUS_CODE status = 0;
    const std::string log = Logged([&] { status = DorvTestFlash(node); });
    functions->Slot[ZEL_SLOT_ReadFlash8] = g_real_read8;
    EXPECT_EQ(status, ZEL_HARDWARE_FAILURE) << log;
    EXPECT_FALSE(Has(log, "checksums were incorrect")) << log;
}

// Every one of the 256 vectors sends its message when enabled; a vector
// that never sends stops the test there (the vectors before it masked
// again); a masked vector that still sends does not fail it; without DMA
// memory for a vector's message, or without the capability to enable, the
// test fails at once.
TEST_F(Pn40rDeviceTest, MsiXTestOverEveryVector)
{
    const struct {
        const char *name;
        const char *settings;
        bool refuse_dma, refuse_config;
        STATUS_CODE status;
        const char *line;
    } rows[] = {
        {"every vector", "", false, false, ZEL_SUCCESS, nullptr},
        {"a masked vector still sends", "  setting msix-ignores-mask on\n", false, false, ZEL_SUCCESS, nullptr},
        {"vector 77 never sends", "  setting msix-lost-vector 77\n", false, false, DORV_INTERRUPT_TEST_FAILED,
         "_DorvPn40rTestMsiXInterrupts: MSIx Interrupt Test (vector enabled): Failed. (Vector: 77)\n"},
        {"no DMA memory", "", true, false, DORV_INTERRUPT_TEST_FAILED,
         "_DorvPn40rTestAdapterMsiXSingleInterrupt: Could not allocate DMA memory to save current MSIx vector\n"},
        {"the capability's enable refused", "", false, true, DORV_INTERRUPT_TEST_FAILED,
         "_DorvPn40rTestMsiXInterrupts: Failed to write to PCI config space\n"},
        {"a function without the MSI-X capability", "  setting msix-capability off\n", false, false,
         DORV_INTERRUPT_TEST_FAILED, "_DorvPn40rTestMsiXInterrupts: Could not find MSIx capability\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.settings);
        if (row.refuse_dma)
            Model().injected_faults().RefuseAllocations(1);
        if (row.refuse_config)
            zkt::sim::Current()->driver.InjectFailure(0x802, 5, zkt::sim::SimulatedDriver::Failure::Status,
                                                      ZEL_PCI_CONFIG_NOT_AVAILABLE, 1); // the configuration write
        STATUS_CODE status = 0;
        const std::string log = Logged([&] { status = DorvTestAdapterMsiXInterrupt(node); });
        EXPECT_EQ(status, row.status) << log;
        if (row.line) {
            EXPECT_TRUE(Has(log, row.line)) << log;
        }
        // Each vector tried is left masked without an address.
        for (u32 v = 0; v < 256; v++) {
            EXPECT_EQ(Model().reg(0x11000 + 4 * v + 3), 1u) << v;
            EXPECT_EQ(Model().reg(0x11000 + 4 * v), 0u) << v;
        }
        TearDown();
    }
}

// One vector on its own: enabled it sends, masked it does not.
TEST_F(Pn40rDeviceTest, SingleVectorEnabledAndBlocked)
{
    _ADAPTER_NODE *node = OpenPort();
    ZelWriteMacRegister32(node->AdapterHandle, 0x12000, 0x400);
    EXPECT_EQ(_DorvPn40rTestAdapterMsiXSingleInterrupt(node, 200, 1), ZEL_SUCCESS);
    EXPECT_EQ(_DorvPn40rTestAdapterMsiXSingleInterrupt(node, 200, 0), DORV_INTERRUPT_TEST_FAILED);
    EXPECT_EQ(Model().reg(0x12000) & 0xFF, 200u);
    EXPECT_EQ(_DorvPn40rTestAdapterMsiXSingleInterrupt(nullptr, 0, 1), ZEL_INVALID_PARAMETER);
}

// The vector is set into the select word as read. A select word that could
// not be read had the vector written over 0 (its upper byte dropped) and
// the vector's message passed the test; it now fails the test and the word
// is left as it was.
TEST_F(Pn40rDeviceTest, SingleVectorWithASelectWordThatCannotBeReadFails)
{
    _ADAPTER_NODE *node = OpenPort();
    constexpr u32 kSelect = 0x12000, kBefore = 0x3400;
    ZelWriteMacRegister32(node->AdapterHandle, kSelect, kBefore);
    constexpr u64 kSelectAt = 4ull * kSelect; // registers are numbered in dwords
    Model().injected_faults().FailRegisters(0, kSelectAt, kSelectAt + 3, zkt::sim::Faults::Access::Read, 1);
    EXPECT_EQ(_DorvPn40rTestAdapterMsiXSingleInterrupt(node, 200, 1), DORV_INTERRUPT_TEST_FAILED);
    EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, kSelectAt), 0u) << "the fault was not reached";
    EXPECT_EQ(Model().reg(kSelect), kBefore);
}

// The script writes and compares both patterns on eight ring registers of
// each of 256 queues, each under its mask: the model's ring registers pass;
// a stuck bit fails the script with its register's address, the first in
// script order when there are two (queue by queue, 0x8001 before 0x400E).
TEST_F(Pn40rDeviceTest, RegisterScriptOverEveryQueue)
{
    const struct {
        const char *name;
        const char *settings;
        STATUS_CODE status;
        u32 address;
    } rows[] = {
        {"every register keeps its bits", "", ZEL_SUCCESS, 0},
        {"a stuck bit of the last queue", "  setting stuck-bit 0xbfcd:0\n", DORV_REGISTER_TEST_FAILED, 0xBFCD},
        {"two stuck bits of one queue", "  setting stuck-bit 0x408e:1\n  setting stuck-bit 0x8081:30\n",
         DORV_REGISTER_TEST_FAILED, 0x8081},
        // A stuck bit outside a register's mask is not tested.
        {"a stuck bit outside the mask", "  setting stuck-bit 0x8002:3\n", ZEL_SUCCESS, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(row.settings);
        u32 address = 0xFFFFFFFF;
        const std::string log = Logged([&] { EXPECT_EQ(DorvTestAdapterRegisters(node, &address, nullptr), row.status); });
        EXPECT_EQ(address, row.address);
        EXPECT_TRUE(Has(log, "Entering _DorvPn40rTestAdapterRegisters.\n"));
        EXPECT_EQ(node->RegisterScript, nullptr) << "the script is freed";
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
