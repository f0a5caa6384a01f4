// The 100-megabit family's IP-security test on the simulated port: the
// capability byte, the table chosen by revision, both table formats and their
// bad sizes, 3DES skipped on a DES-only engine, and the configure map,
// loopback mode and adapter put back on every path; and the frame copy.
#include <cstring>
#include <vector>

#include "kzq7x_port_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

class Kzq7xIpSecTest : public Kzq7xPortTest {
protected:
    // Appends a u16 and a length-prefixed field to a table being built.
    static void Put16(std::vector<u8> *table, u16 value)
    {
        table->push_back((u8)value);
        table->push_back((u8)(value >> 8));
    }
    static void PutField(std::vector<u8> *table, u16 size, u8 fill = 0x11)
    {
        Put16(table, size);
        table->insert(table->end(), size, fill);
    }
    // One test of a table: description, type, packet (and the encrypted
    // offset of a cipher), header and security record sizes.
    static void PutTest(std::vector<u8> *table, const std::string &description, u16 type, u16 packet = 40,
                        u16 header = 16, u16 security = 40)
    {
        Put16(table, (u16)description.size());
        table->insert(table->end(), description.begin(), description.end());
        Put16(table, type);
        PutField(table, packet, 0x5A);
        if (type <= 1)
            Put16(table, 28);
        PutField(table, header);
        PutField(table, security);
    }
    static std::vector<u8> Table(u16 adapter_type, u16 count)
    {
        std::vector<u8> table;
        Put16(&table, adapter_type);
        Put16(&table, count);
        return table;
    }
    // The configuration every path leaves: the default map in the module and
    // in the controller, no loopback and the adapter stopped.
    void ExpectRestored(_ADAPTER_NODE *node, const u8 (&map)[32])
    {
        EXPECT_EQ(std::vector<u8>(Record(node).ConfigureMap, Record(node).ConfigureMap + 32),
                  std::vector<u8>(map, map + 32));
        EXPECT_EQ(Model().configure_bytes(), configured_);
        EXPECT_EQ(Record(node).LoopbackMode, 0u);
        EXPECT_EQ(Model().phy_register(0) & 0x4000, 0);
        EXPECT_EQ(Record(node).AdapterStarted, 0);
    }
    // The default configuration as a reset adapter has it.
    void SaveMap(_ADAPTER_NODE *node, u8 (&map)[32])
    {
        ZelResetAdapter(node->AdapterHandle);
        std::memcpy(map, Record(node).ConfigureMap, sizeof(map));
        configured_ = Model().configure_bytes();
        ZelStopAdapter(node->AdapterHandle);
    }
    std::vector<u8> configured_;
};

TEST_F(Kzq7xIpSecTest, ControllersWithoutATable)
{
    const struct {
        const char *name;
        u8 revision;
        const char *security;
        STATUS_CODE status;
        const char *line;
    } kCases[] = {
        {"no security features", 0x0C, "none", KZQ7X_D_IPSEC_FAILED,
         "_DorvKzq7xPerformIpSecurityTest: Security features are not available on this adapter.\n"},
        {"a revision without a table", 0x0A, "des", ZEL_NOT_IMPLEMENTED,
         "_DorvKzq7xPerformIpSecurityTest: Invalid IPSec data.\n"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(c.revision, std::string("  setting security ") + c.security + "\n");
        const std::string log = Logged([&] { EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, nullptr), c.status); });
        EXPECT_TRUE(Has(log, c.line)) << log;
        EXPECT_FALSE(Has(log, "Setting PHY LB Mode")) << "nothing configured";
        TearDown();
    }
}

TEST_F(Kzq7xIpSecTest, OwnTablesRunAndRestore)
{
    const struct {
        const char *name;
        u8 revision;
        const char *adapter_type;
        bool crowhollow;
    } kCases[] = {
        {"the later controllers", 0x0C, "AdapterType=1\n", false},
        {"CrowHollow", 0x09, "AdapterType=0\n", true},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(c.revision, "  setting security 3des\n");
        u8 map[32];
        SaveMap(node, map);
        const std::string log = Logged([&] {
            // The command block never reaches the adapter, so the result
            // record stays as the test left it and the first cipher's
            // decryption check fails.
            EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, nullptr), KZQ7X_D_IPSEC_FAILED);
        });
        EXPECT_TRUE(Has(log, c.adapter_type)) << log;
        EXPECT_TRUE(Has(log, "NumTests=5\n"));
        EXPECT_TRUE(Has(log, "_DorvKzq7xConfigureIpSecTest: Setting PHY LB Mode\n"));
        EXPECT_TRUE(Has(log, "_DorvKzq7xPerformIpSecurityTest: DES-ECB encryption known answer"));
        EXPECT_TRUE(Has(log, "Calling _DorvKzq7xTransmitIpSec to decrypt\n"));
        EXPECT_TRUE(Has(log, "Decryption probably didn't work.\n"));
        EXPECT_TRUE(Has(log, "_DorvKzq7xRestoreConfigFromIpSecState: Returning from PHY LB Mode\n"));
        // CrowHollow's mode was switched on for its table.
        EXPECT_EQ((Model().csr(KZQ7X_GENERAL_CONTROL) & 0x04) != 0, c.crowhollow);
        ExpectRestored(node, map);
        TearDown();
    }
}

TEST_F(Kzq7xIpSecTest, TablesOfBothFormatsAndTheirSizes)
{
    const struct {
        const char *name;
        u16 adapter_type;
        u16 packet, header, security;
        STATUS_CODE status;
    } kCases[] = {
        // Digest tests only get as far as the result record's status byte.
        {"later format", 1, 40, 16, 40, KZQ7X_D_IPSEC_FAILED},
        {"CrowHollow format", 0, 128, 32, 106, KZQ7X_D_IPSEC_FAILED},
        {"packet too long", 1, 129, 16, 40, ZEL_INVALID_PARAMETER},
        {"empty packet", 1, 0, 16, 40, ZEL_INVALID_PARAMETER},
        {"header too long", 1, 40, 33, 40, ZEL_INVALID_PARAMETER},
        {"security record too long", 0, 40, 16, 107, ZEL_INVALID_PARAMETER},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(0x09, "  setting security 3des\n");
        u8 map[32];
        SaveMap(node, map);
        std::vector<u8> table = Table(c.adapter_type, 1);
        PutTest(&table, "SHA1 digest", 3, c.packet, c.header, c.security);
        const std::string log = Logged([&] { EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, table.data()), c.status); });
        EXPECT_EQ(Has(log, "Invalid data doesn't allow runnung IPSec test.\n"), c.status == ZEL_INVALID_PARAMETER);
        EXPECT_EQ(Has(log, "Authentication probably didn't work.\n"), c.status == KZQ7X_D_IPSEC_FAILED);
        ExpectRestored(node, map);
        TearDown();
    }
}

TEST_F(Kzq7xIpSecTest, TripleDesSkippedOnADesOnlyEngine)
{
    const struct {
        const char *security;
        bool runs_3des;
    } kCases[] = {{"des", false}, {"3des", true}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.security);
        _ADAPTER_NODE *node = OpenPort(0x0C, std::string("  setting security ") + c.security + "\n");
        std::vector<u8> table = Table(1, 2);
        PutTest(&table, "3DES block", 1);
        PutTest(&table, "MD-5 digest", 2);
        const std::string log =
            Logged([&] { EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, table.data()), KZQ7X_D_IPSEC_FAILED); });
        EXPECT_EQ(Has(log, "_DorvKzq7xPerformIpSecurityTest: 3DES block\n"), c.runs_3des);
        EXPECT_EQ(Has(log, "_DorvKzq7xPerformIpSecurityTest: MD-5 digest\n"), !c.runs_3des);
        TearDown();
    }
}

TEST_F(Kzq7xIpSecTest, TablesThatRunNothing)
{
    const struct {
        const char *name;
        u8 revision;
        u16 adapter_type, count;
    } kCases[] = {
        {"no tests", 0x0C, 1, 0},
        // The CrowHollow format belongs to revision 9 alone.
        {"CrowHollow format elsewhere", 0x0C, 0, 1},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        _ADAPTER_NODE *node = OpenPort(c.revision, "  setting security 3des\n");
        u8 map[32];
        SaveMap(node, map);
        std::vector<u8> table = Table(c.adapter_type, c.count);
        if (c.count)
            PutTest(&table, "MD-5 digest", 2);
        const std::string log =
            Logged([&] { EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, table.data()), ZEL_NOT_IMPLEMENTED); });
        EXPECT_TRUE(Has(log, "Adapter Does not support IPSec Testing.\n"));
        ExpectRestored(node, map);
        TearDown();
    }
}

TEST_F(Kzq7xIpSecTest, CommandBlockNotAllocated)
{
    _ADAPTER_NODE *node = OpenPort(0x0C, "  setting security 3des\n");
    u8 map[32];
    SaveMap(node, map);
    Model().injected_faults().RefuseAllocations(1);
    const std::string log = Logged([&] { EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, nullptr), KZQ7X_D_IPSEC_FAILED); });
    EXPECT_TRUE(Has(log, "IPCB resource allocation failed.\n")) << log;
    EXPECT_FALSE(Has(log, "Test # 1\n"));
    ExpectRestored(node, map);
}

// The security and result records come after the command block: either
// refused ends the test with the security record's message, the blocks
// taken given back and the configuration restored.
TEST_F(Kzq7xIpSecTest, SecurityOrResultRecordNotAllocated)
{
    for (const u32 spared : {1u, 2u}) {
        SCOPED_TRACE(spared == 1 ? "the security record" : "the result record");
        _ADAPTER_NODE *node = OpenPort(0x0C, "  setting security 3des\n");
        u8 map[32];
        SaveMap(node, map);
        const size_t blocks = zkt::sim::Current()->memory.BlockCount();
        Model().injected_faults().RefuseAllocations(1, spared);
        const std::string log =
            Logged([&] { EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, nullptr), KZQ7X_D_IPSEC_FAILED); });
        EXPECT_TRUE(Has(log, "Security Record resource allocation failed.\n")) << log;
        EXPECT_FALSE(Has(log, "IPCB resource allocation failed.\n"));
        EXPECT_FALSE(Has(log, "Test # 1\n"));
        EXPECT_EQ(zkt::sim::Current()->memory.BlockCount(), blocks);
        ExpectRestored(node, map);
        TearDown();
    }
}

// Without memory for the copy of the configure map the test stops before
// anything is configured and still puts the configuration back.
TEST_F(Kzq7xIpSecTest, ConfigureMapNotAllocated)
{
    _ADAPTER_NODE *node = OpenPort(0x0C, "  setting security 3des\n");
    u8 map[32];
    SaveMap(node, map);
    std::string log;
    {
        zkt::sim::HeapShortage shortage(32);
        log = Logged([&] { EXPECT_EQ(_DorvKzq7xTestIpSecurity(node, nullptr), ZEL_RESOURCE_ALLOCATION_FAILED); });
        EXPECT_GE(shortage.refused(), 1u);
    }
    EXPECT_TRUE(Has(log, "_DorvKzq7xConfigureIpSecTest: Failed to allocate memory\n")) << log;
    EXPECT_FALSE(Has(log, "Setting PHY LB Mode"));
    EXPECT_FALSE(Has(log, "Test # 1\n"));
    ExpectRestored(node, map);
}

TEST_F(Kzq7xIpSecTest, OwnTablesHoldTheirSizes)
{
    EXPECT_EQ(TiverlIPSecDataBytes, 1021u);
    EXPECT_EQ(CrowHollowIPSecDataBytes, 1217u);
    // Adapter type, then five tests.
    EXPECT_EQ(TiverlIPSecData[0] | TiverlIPSecData[1] << 8, 1);
    EXPECT_EQ(CrowHollowIPSecData[0] | CrowHollowIPSecData[1] << 8, 0);
    EXPECT_EQ(TiverlIPSecData[2] | TiverlIPSecData[3] << 8, 5);
}

TEST_F(Kzq7xIpSecTest, FrameCopyKeepsTheLinkWord)
{
    _ADAPTER_NODE *node = OpenPort();
    std::vector<u8> block(2048, 0), frame(1600, 0xA5);
    const u8 link[4] = {0x10, 0x20, 0x30, 0x40};
    std::memcpy(block.data() + 4, link, sizeof(link));
    // A frame of 1600 bytes is cut to 1518.
    EXPECT_EQ(_DorvKzq7xTransmitIpSecFrame(node, block.data(), frame.data(), 1600), KZQ7X_D_PACKET_TOO_LARGE);
    EXPECT_EQ(std::memcmp(block.data() + 4, link, sizeof(link)), 0);
    EXPECT_EQ(block[1517], 0xA5);
    EXPECT_EQ(block[1518], 0x00);
    EXPECT_EQ(_DorvKzq7xTransmitIpSecFrame(node, block.data(), frame.data(), 64), ZEL_SUCCESS);
    EXPECT_EQ(std::memcmp(block.data() + 4, link, sizeof(link)), 0);
}

} // namespace
} // namespace zkt::test
