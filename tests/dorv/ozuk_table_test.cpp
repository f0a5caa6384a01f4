// The 100-gigabit family's test table and tests on a simulated 100-gigabit
// function: the slots and supported list, the register test's rows, the NVM
// checksum test, time to link with the link events masked, the MAC loopback
// test and the external loopback test's argument and module checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "dorv_tests.h"
#include "ozuk_d.h"
#include "sim/ozuk/ozuk_model.h"
#include "ulvo_d.h"
#include "zel/adapters/module7/ozuk_device_data.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

class OzukTableTest : public SimulatedHostFixture {
protected:
    _ADAPTER_NODE *OpenPort(const std::string &settings = "", u32 flags = DORV_INIT_TXRX)
    {
        char head[256];
        snprintf(head, sizeof(head),
                 "function 00:05.0\n  ids 0x%04x 0x1592 0x%04x 0x0001\n  class 0x020000\n  revision 0x01\n"
                 "  bar 0 mem64 32M\n  capability pm\n  model ozuk\n",
                 zel::ozuk::kVendorId, zel::ozuk::kVendorId);
        StartHost(head + settings);
        return OpenNode(Location(0, 5, 0), flags);
    }
    static zkt::sim::OzukModel &Model()
    {
        return *static_cast<zkt::sim::OzukModel *>(zkt::sim::Current()->Function("00:05.0")->model());
    }
    static std::vector<u32> Supported(_ADAPTER_NODE *node)
    {
        u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
        u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
        EXPECT_EQ(_DorvOzukGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
        return std::vector<u32>(ids, ids + count);
    }
    // The event masks the firmware was sent (command 0x0613, bytes 24-25).
    static std::vector<u16> EventMasks()
    {
        std::vector<u16> masks;
        for (const auto &command : Model().firmware().commands()) {
            if (zkt::sim::DescGet16(command.request, 2) == 0x0613)
                masks.push_back(zkt::sim::DescGet16(command.request, 24));
        }
        return masks;
    }
};

TEST_F(OzukTableTest, SlotsListAndPreferredLoopback)
{
    _ADAPTER_NODE *node = OpenPort();
    EXPECT_EQ(node->TestTable.TestMacLoopback, _DorvOzukTestMacLoopback);
    EXPECT_EQ(node->TestTable.ExternalLoopbackTest, _DorvOzukTestExternalLoopback);
    EXPECT_EQ(node->TestTable.TestTimeToLink, _DorvOzukTestTimeToLink);
    // The family loop is called directly, never through the table.
    EXPECT_EQ(node->TestTable.Loopback, nullptr);
    EXPECT_EQ(node->TestTable.TestLoopback, nullptr);
    EXPECT_EQ(node->PreferredLoopbackMode, 1u);
    EXPECT_EQ(Supported(node), (std::vector<u32>{3, 1, 5, 8, 12, 11, 46}));
    _DORV_TXRX_PARAMETERS parameters = {};
    _DORV_EVENT stop = {};
    EXPECT_EQ(DorvTestLoopback(node, nullptr, 0, nullptr, &stop, parameters), 0xC86A0003u);

    // Without the kernel driver the list is shorter but not empty.
    _ZelForceDriverlessModeOs();
    ASSERT_EQ(ZelIsDriverlessMode(), 1);
    EXPECT_EQ(Supported(node), (std::vector<u32>{3, 1, 12, 11, 46}));

    // A small capacity keeps the first ids and counts them all.
    u32 ids[2] = {};
    u32 count = 2;
    EXPECT_EQ(_DorvOzukGetSupportedTests(node, &count, ids), 0xC86A0002u);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(ids[0], 3u);
    EXPECT_EQ(ids[1], 1u);
}

TEST_F(OzukTableTest, RegisterTestRowsAndTheWritableRowsRestore)
{
    _ADAPTER_NODE *node = OpenPort();
    auto &registers = Model().registers();
    u32 lost_bits = 0; // bits of PFGEN_STATE that do not hold a write
    registers.OnRead(0x00088000, [&lost_bits](u64, u32 value) { return value & ~lost_bits; });
    const struct {
        const char *name;
        u32 status, pci_status, vendor, rx_enable;
        u32 state_mask; // bits of PFGEN_STATE that do not hold a write
        u32 expected_status;
        u32 expected_last;
    } rows[] = {
        {"all pass", 1, 1, zel::ozuk::kVendorId, 1, 0, ZEL_SUCCESS, 0xFFFFFFFF},
        {"vendor ID wrong", 1, 1, 0x1234, 1, 0, 0xC86B8001, 0x00088000},
        {"PFGEN_STATE loses bit 3", 1, 1, zel::ozuk::kVendorId, 1, 0x8, 0xC86B8001, 0x00088000},
        {"first row fails, the rest still run", 0, 1, zel::ozuk::kVendorId, 1, 0, 0xC86B8001, 0x00088000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        registers.Poke(0x000B8100, row.status);
        registers.Poke(0x0009DA00, row.pci_status);
        registers.Poke(0x0009DEC8, row.vendor);
        registers.Poke(0x001E30E0, row.rx_enable);
        registers.Poke(0x00088000, 0x30);
        lost_bits = row.state_mask;
        u32 last = 0;
        EXPECT_EQ(DorvTestAdapterRegisters(node, &last, nullptr), row.expected_status);
        EXPECT_EQ(last, row.expected_last);
        EXPECT_EQ(registers.Peek(0x00088000) & ~row.state_mask, 0x30u) << "the entry value is written back";
    }
    EXPECT_EQ(_DorvOzukTestAdapterRegisters(node, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(OzukTableTest, NvmChecksumTestPassesAndFailsReleasingOwnership)
{
    _ADAPTER_NODE *node = OpenPort("", DORV_INIT_TXRX | 0x40000000u); // with flash access
    Model().firmware().nvm.FixChecksum();
    EXPECT_EQ(DorvTestEeprom(node), ZEL_SUCCESS);
    Model().firmware().nvm.SetWord(0x3F, Model().firmware().nvm.Checksum() ^ 0x1111);
    Model().firmware().ClearCommands();
    EXPECT_EQ(DorvTestEeprom(node), 0xC86B8006u);
    // The checksum command went out inside a request and release of the
    // NVM resource (0x0008 then 0x0009).
    const std::vector<u16> opcodes = Model().firmware().Opcodes();
    const auto at = [&](u16 opcode) { return std::find(opcodes.begin(), opcodes.end(), opcode) - opcodes.begin(); };
    ASSERT_LT(at(0x0706), (long)opcodes.size());
    EXPECT_LT(at(0x0008), at(0x0706));
    EXPECT_LT(at(0x0706), at(0x0009)) << "flash ownership released after the failure";
    EXPECT_EQ(_DorvOzukTestEeprom(nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(OzukTableTest, TimeToLinkMasksLinkEventsAndUnmasksAfter)
{
    _ADAPTER_NODE *node = OpenPort();
    Model().firmware().ClearCommands();
    LINK_SETTINGS settings = {};
    _DorvOzukGetDefaultLinkSettings(node, &settings);
    u32 result = 0xDEAD;
    _DORV_EVENT stop = {};
    EXPECT_EQ(_DorvOzukTestTimeToLink(node, &settings, &stop, &result), ZEL_SUCCESS);
    EXPECT_NE(result, 0xDEADu);
    const std::vector<u16> masks = EventMasks();
    ASSERT_GE(masks.size(), 2u);
    EXPECT_EQ(masks.front(), 0xFFFD);
    EXPECT_EQ(masks.back(), 0);
}

TEST_F(OzukTableTest, MacLoopbackRunsThroughTheFamilyLoop)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = {};
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, DORV_TEST_MAC_LOOPBACK, &stop, nullptr, nullptr),
              ZEL_SUCCESS);
    EXPECT_GT(node->DiagsStats.PacketsReceived, 0u);
}

TEST_F(OzukTableTest, ExternalLoopbackArgumentsAndTheQsfp28Module)
{
    _ADAPTER_NODE *node = OpenPort();
    ULVO_EXTERNAL_LOOPBACK_COUNTS counts = {};
    char message[256] = "old";
    _DORV_EVENT stop = {};
    EXPECT_EQ(_DorvOzukTestExternalLoopback(node, nullptr, message, &stop), ZEL_INVALID_PARAMETER);
    // Counts of speeds this family does not read do not count.
    counts.Packets1G = 100;
    EXPECT_EQ(_DorvOzukTestExternalLoopback(node, &counts, message, &stop), ZEL_INVALID_PARAMETER);

    // A QSFP28 module (identifier 0x11) with only a 10 Gb/s count: nothing
    // left to run, and the caller sees the count cleared.
    std::vector<u8> image(256, 0);
    image[0] = 0x11;
    const std::string path = WriteScratchFile("qsfp28.bin", std::string(image.begin(), image.end()));
    std::string error;
    ASSERT_TRUE(Model().Configure("module-image", path, &error)) << error;
    counts.Packets10G = 50;
    EXPECT_EQ(_DorvOzukTestExternalLoopback(node, &counts, message, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(counts.Packets10G, 0u);
    EXPECT_STREQ(message, "");
}

} // namespace
} // namespace zkt::test
