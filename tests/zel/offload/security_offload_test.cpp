// Offload capabilities per MAC kind and their defaults at open; the security
// offloads end to end on the simulated port: IPsec associations added to and
// deleted from the receive table (empty and full tables, a table that stays
// busy), MACsec and CM-tag registers, the offload-mode switch's refusals, and
// keys kept out of the debug output.
#include <string.h>

#include <cstdio>

#include "offload_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::GbeSecurity;

// One IPsec association as the parameter table holds it.
struct SaRecord {
    u32 key[4];
    u32 salt;
    u32 address[4];
    u32 spi;
    u32 mode;
    u32 counters[2];
    u8 remove;
    u8 receive_bit4;
    u8 reserved[2];
};
static_assert(sizeof(SaRecord) == ZEL_IPSEC_SA_BYTES);

u32 Swap32(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

SaRecord Association(u32 seed, u32 mode = 2)
{
    SaRecord r = {};
    for (u32 i = 0; i < 4; i++) {
        r.key[i] = 0xA1000000u + seed * 16 + i;
        r.address[i] = 0xC0A80000u + seed * 4 + i;
    }
    r.salt = 0x5A170000u + seed;
    r.spi = 0x1000u + seed;
    r.mode = mode;
    return r;
}

class SecurityOffloadTest : public OffloadUnitTest {
protected:
    // Hands the adapter an association table (the adapter copies it).
    void SetAssociations(const std::vector<SaRecord> &records)
    {
        std::vector<SaRecord> table(256);
        std::copy(records.begin(), records.end(), table.begin());
        ZEL_IPSEC_PARAMETERS parameters = {};
        parameters.SecurityAssociations = table.data();
        parameters.Flags[3] = 1; // both enable bits of the IPsec control register
        parameters.Flags[4] = 1;
        ASSERT_EQ(ZelSetIpSecParams(handle_, &parameters), ZEL_SUCCESS);
    }
    SaRecord &Stored(u32 index)
    {
        return static_cast<SaRecord *>(adapter().IpSec.SecurityAssociations)[index];
    }
    GbeSecurity &security() { return units().security(); }
};

TEST_F(SecurityOffloadTest, CapabilitiesAndDefaultsFollowTheMacKind)
{
    struct Case {
        u16 device_id;
        u32 capabilities;
        bool link_sec;
        u32 max_associations;
        u64 resolution_exponent;
    };
    const Case cases[] = {
        {kZv15Id, 0x2055, false, 0, 0},
        {kZv16Id, 0x809E055, true, 256, 0},
        {kZv20Id, 0xD652055, true, 256, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device_id);
        OpenAs(c.device_id);
        EXPECT_EQ(ZelGetOffloadCapabilities(handle_), c.capabilities);
        EXPECT_EQ(_ZelKzq6xIsLinkSecCapable(handle_), c.link_sec ? 1 : 0);
        EXPECT_EQ(ZelGetIpSecMaxSecurityAssociations(handle_), c.max_associations);
        ZEL_TSO_PARAMETERS tso = 0;
        ASSERT_EQ(ZelGetTsoParams(handle_, &tso), ZEL_SUCCESS);
        EXPECT_EQ(tso, ZEL_TSO_DEFAULT_PARAMETER);
        const bool macsec = (c.capabilities & KZQ6X_OFFLOAD_MACSEC) != 0;
        EXPECT_EQ(adapter().Offload.MacSec.TransmitMode, macsec ? 2u : 0u);
        if (macsec) {
            EXPECT_EQ(memcmp(adapter().Offload.MacSec.TransmitKey, zel::module0::MacSecDefaultSettings().key, 16), 0);
            EXPECT_EQ(adapter().Offload.MacSec.SecureChannelAddressLow, 0x001E5A02u) << "the port's MAC address";
        }
        const bool ipsec = (c.capabilities & KZQ6X_OFFLOAD_IPSEC) != 0;
        EXPECT_EQ(adapter().IpSec.SecurityAssociations != nullptr, ipsec);
        if (c.capabilities & KZQ6X_OFFLOAD_TIMESYNC) {
            TIMESYNC_TIME resolution = {};
            ASSERT_EQ(ZelGetTimesyncSystemTimerResolution(handle_, &resolution), ZEL_SUCCESS);
            EXPECT_EQ(resolution.Value, 1u);
            EXPECT_EQ(resolution.Exponent, c.resolution_exponent);
        }
        // Tuple-filter defaults: record 0 disables filter 0.
        const bool tuples = (c.capabilities & 0x4000000u) != 0;
        ASSERT_EQ(adapter().Offload.Tuple.Filters != nullptr, tuples);
        if (tuples) {
            EXPECT_EQ(adapter().Offload.Tuple.DisableAllFirst, 1);
            EXPECT_EQ(adapter().Offload.Tuple.Filters[0].Action, 1);
            EXPECT_EQ(adapter().Offload.Tuple.Filters[0].DestinationPort, 21);
        }
        Release();
    }
    // Codes below 20 have no offloads: the slot answers "not implemented".
    OpenAs(kZv15Id);
    adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, 13);
    EXPECT_EQ(ZelInitializeOffloadCapabilities(handle_), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelGetOffloadCapabilities(handle_), 0u);
}

TEST_F(SecurityOffloadTest, AnAssociationIsAddedAndDeleted)
{
    OpenAs(kZv16Id);
    SaRecord sa = Association(1, 2);
    sa.receive_bit4 = 1;
    SetAssociations({sa});
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_IPSEC), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB430) & 0x3u, 0x3u) << "both enable bits";
    std::vector<GbeSecurity::Association> table = security().ReceiveTable();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].salt, sa.salt);
    EXPECT_EQ(table[0].spi, Swap32(sa.spi)) << "the SPI goes in byte-swapped";
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(table[0].key[i], sa.key[i]);
        EXPECT_EQ(table[0].address[i], Swap32(sa.address[i]));
    }
    EXPECT_EQ(table[0].control, 0x1Cu) << "bit 4 flag, ESP (mode non-zero) and encryption (mode 2)";
    EXPECT_EQ(security().TransmitEntry(0).key[0], sa.key[0]);
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(handle_), 1u);

    // Deleting the association: the record's key and salt are wiped, the
    // transmit entry cleared and the receive entry that matched it removed.
    sa.remove = 1;
    SetAssociations({sa});
    ASSERT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_TRUE(security().ReceiveTable().empty());
    EXPECT_EQ(security().TransmitEntry(0).key[0], 0u);
    EXPECT_EQ(Stored(0).key[0] | Stored(0).salt, 0u);
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(handle_), 0u);
}

TEST_F(SecurityOffloadTest, DeletingFromAnEmptyOrNonMatchingTableAnswersOne)
{
    OpenAs(kZv16Id);
    SaRecord gone = Association(7);
    gone.remove = 1;
    SetAssociations({gone});
    std::string log = CaptureDebug(ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP, [&] {
        EXPECT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 1), ZEL_INVALID_PARAMETER);
        // The register-write class the set-up adds is taken away again, even on failure.
        EXPECT_EQ(ZelGetCurrentDebugPrintMask(), ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP);
    });
    EXPECT_NE(log.find("Error Found no match in Rx table\n"), std::string::npos) << log;
    // A delete matches what its transmit entry held: entry 1 held nothing, so
    // none of the two receive entries matches and none is removed.
    SetAssociations({Association(8)});
    ASSERT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    SaRecord other = Association(9);
    other.remove = 1;
    SetAssociations({Association(10), other});
    EXPECT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(security().ReceiveTable().size(), 2u);
}

TEST_F(SecurityOffloadTest, FullTablesAndABusyTableAreRefused)
{
    OpenAs(kZv16Id);
    // A caller's table with every one of its 256 records in use: all are
    // added and the walk stops at the table's end (no terminating record).
    std::vector<SaRecord> all;
    for (u32 j = 0; j < 256; j++)
        all.push_back(Association(j + 1, j % 3));
    SetAssociations(all);
    ASSERT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(security().ReceiveTable().size(), 256u);
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(handle_), 256u);
    // One more association does not fit the full receive table.
    SetAssociations({Association(999)});
    const std::string log = CaptureDebug(ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP, [&] {
        EXPECT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 1), ZEL_INVALID_PARAMETER);
    });
    EXPECT_NE(log.find("Error Rx SA table is full\n"), std::string::npos) << log;
    EXPECT_EQ(security().ReceiveTable().size(), 256u);

    // A receive table that never leaves busy: the wait ends in a time-out.
    security().Reset();
    security().SetBusyStuck(true);
    SetAssociations({Association(3)});
    EXPECT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 1), ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(security().ReceiveTable().empty());
}

TEST_F(SecurityOffloadTest, OffloadModeRefusalsTouchNothing)
{
    // IPsec and the CM tag exist on the ZV16 alone.
    OpenAs(kZv15Id);
    adapter().OffloadCapabilities = 0xFFFFFFFFu;
    for (u32 mode : {KZQ6X_OFFLOAD_IPSEC, KZQ6X_OFFLOAD_CM_TAG}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(ZelSetOffloadMode(handle_, mode), ZEL_FEATURE_NOT_SUPPORTED);
        EXPECT_EQ(ZelGetOffloadMode(handle_), 0u);
    }
    EXPECT_EQ(Reg(0xB430) | Reg(0x35A4) | Reg(0xB200), 0u);
    EXPECT_EQ(_ZelKzq6xSetupIpSecOffload(handle_, 0, 0), ZEL_SUCCESS) << "switching off is never refused";
    Release();
    // IPsec together with MACsec is refused on the ZV16 too.
    OpenAs(kZv16Id);
    SetAssociations({Association(1)});
    EXPECT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_MACSEC | KZQ6X_OFFLOAD_IPSEC), ZEL_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(ZelGetOffloadMode(handle_), 0u);
    EXPECT_TRUE(security().ReceiveTable().empty());
}

TEST_F(SecurityOffloadTest, MacSecAndCmTagProgramTheirRegisters)
{
    OpenAs(kZv16Id);
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_MACSEC), ZEL_SUCCESS);
    const u8 *key = zel::module0::MacSecDefaultSettings().key;
    const u32 key_word = (u32)key[0] | (u32)key[1] << 8 | (u32)key[2] << 16 | (u32)key[3] << 24;
    EXPECT_EQ(Reg(0xB004), 0xFFFFFF22u) << "threshold, add-SCI, transmit mode 2";
    EXPECT_EQ(Reg(0xB008), 0x001E5A02u);
    EXPECT_EQ(Reg(0xB00C), 0x0010u);
    EXPECT_EQ(Reg(0xB010), 0x8u);
    EXPECT_EQ(Reg(0xB018), 0x01000000u) << "packet number 1, byte-swapped";
    EXPECT_EQ(Reg(0xB304), 0xB8u) << "bits 4, 5, validation mode 2, bit 7";
    EXPECT_EQ(Reg(0xB310), 0x4u);
    EXPECT_EQ(Reg(0xB314), 1u);
    EXPECT_EQ(Reg(0xB330), 0x01000000u);
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(Reg(0xB020 + 4 * i), key_word);
        EXPECT_EQ(Reg(0xB350 + 4 * i), key_word);
    }
    // A second set-up programs the same threshold: the parameter block keeps it.
    ASSERT_EQ(_ZelKzq6xSetupMacSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB004), 0xFFFFFF22u);
    EXPECT_EQ(adapter().Offload.MacSec.PacketNumberThreshold, 0xFFFFFFu);
    // Off clears the modes only.
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB004), 0xFFFFFF20u);
    EXPECT_EQ(Reg(0xB304), 0xB0u);

    // The record's receive SA number, SCI port and bit-6 flag, and its skip
    // flag that leaves the registers alone.
    ZEL_MACSEC_PARAMETERS &p = adapter().Offload.MacSec;
    p.ReceiveAssociationNumber = 2;
    p.SecureChannelPort = 0x1234;
    p.ReceiveControlBit6 = 1;
    ASSERT_EQ(_ZelKzq6xSetupMacSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB310), 0x6u);
    EXPECT_EQ(Reg(0xB3E0), 0x12340000u | p.SecureChannelAddressHigh);
    EXPECT_EQ(Reg(0xB304), 0xF8u);
    p.SkipSetup = 1;
    p.ReceiveAssociationNumber = 1;
    ASSERT_EQ(_ZelKzq6xSetupMacSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB310), 0x6u) << "skipped";
    p = {};

    // The test key is a setting: the defaults take whatever it holds.
    zel::module0::MacSecDefaults saved = zel::module0::MacSecDefaultSettings();
    memset(zel::module0::MacSecDefaultSettings().key, 0x42, 16);
    ASSERT_EQ(_ZelKzq6xSetupMacSecOffload(handle_, 1, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB020), 0x42424242u);
    zel::module0::MacSecDefaultSettings() = saved;

    // CM tag on and off.
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_CM_TAG), ZEL_SUCCESS);
    EXPECT_NE(Reg(0x18) & (1u << 29), 0u);
    EXPECT_EQ(Reg(0x35A4), 0x3u);
    EXPECT_EQ(Reg(0xB200), 0x88860000u);
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x18) & (1u << 29), 0u);
    EXPECT_EQ(Reg(0x35A4), 0u);
}

TEST_F(SecurityOffloadTest, KeysNeverReachTheDebugOutput)
{
    OpenAs(kZv16Id);
    SaRecord sa = Association(5);
    SetAssociations({sa});
    const u32 trace = ZEL_DEBUG_MAC_READS | ZEL_DEBUG_MAC_WRITES | ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP;
    const std::string log = CaptureDebug(trace, [&] {
        EXPECT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_IPSEC), ZEL_SUCCESS);
        EXPECT_EQ(_ZelKzq6xSetupMacSecOffload(handle_, 0, 1), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetCurrentDebugPrintMask(), trace);
    });
    EXPECT_NE(log.find("Write MAC Register offset 0x0000b430"), std::string::npos) << "other registers are traced";
    EXPECT_EQ(log.find("offset 0x0000b460"), std::string::npos) << "no transmit key register";
    EXPECT_EQ(log.find("offset 0x0000b410"), std::string::npos) << "no receive key register";
    EXPECT_EQ(log.find("offset 0x0000b020"), std::string::npos) << "no MACsec key register";
    char word[16];
    for (u32 i = 0; i < 4; i++) {
        snprintf(word, sizeof(word), "%08x", sa.key[i]);
        EXPECT_EQ(log.find(word), std::string::npos) << word;
    }
    const u8 *key = zel::module0::MacSecDefaultSettings().key;
    snprintf(word, sizeof(word), "%02x%02x%02x%02x", key[3], key[2], key[1], key[0]);
    EXPECT_EQ(log.find(word), std::string::npos) << word;
}

} // namespace
} // namespace zkt::test
