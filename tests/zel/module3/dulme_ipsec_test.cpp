// The IPsec security-association tables against the model's tables: two
// associations of one address share an IP entry until both are deleted, a
// full IP table refuses a new address without touching the SPI and key
// tables, the transmit update, the enable bits kept by the commands, a stuck
// command that only logs, and the association counts.
#include <vector>

#include "dulme_test_support.h"
#include "sim/core/operation_faults.h"
#include "zel/adapters/module3/dulme_ipsec.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

constexpr u8 kIpsecZv59 = 0;
constexpr u32 kIp = 1, kSpi = 2, kKey = 3;

class DulmeIpsecTest : public DulmeHostTest {
protected:
    void SetUp() override
    {
        DulmeHostTest::SetUp();
        table_.assign(DULME_IPSEC_MAX_SA, DULME_IPSEC_SA{});
        ASSERT_EQ(Open(kIpsecZv59), ZEL_SUCCESS);
        adapter().IpSec.SecurityAssociations = table_.data();
        Model(kIpsecZv59).ipsec().SetCommandTimeNs(0);
    }
    void TearDown() override
    {
        if (handle_)
            adapter().IpSec.SecurityAssociations = nullptr;
        DulmeHostTest::TearDown();
    }
    static DULME_IPSEC_SA Sa(u32 address, u32 spi, u32 mode)
    {
        DULME_IPSEC_SA sa = {};
        sa.Key[0] = 0x11111111;
        sa.Key[3] = 0x44444444;
        sa.Salt = 0x5A5A;
        sa.IpAddress[3] = address; // an IPv4 address in the record's last word
        sa.Spi = spi;
        sa.Mode = mode;
        return sa;
    }
    zkt::sim::DulmeIpsec &Tables() { return Model(kIpsecZv59).ipsec(); }
    std::vector<DULME_IPSEC_SA> table_;
};

TEST_F(DulmeIpsecTest, AssociationsOfOneAddressShareItsEntry)
{
    u32 used = 0;
    DULME_IPSEC_SA first = Sa(0x0A000001, 0x100, 2), second = Sa(0x0A000001, 0x200, 1);
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &first), ZEL_SUCCESS);
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &second), ZEL_SUCCESS);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(Tables().Get(kIp, 0)[0], 0x0100000Au) << "the address byte-swapped";
    struct Row {
        u32 entry, spi, mode;
    } rows[] = {{0, 0x00010000, 0xD}, {1, 0x00020000, 0x5}}; // the second without the first's decrypt bit
    for (const Row &r : rows) {
        EXPECT_EQ(Tables().Get(kSpi, r.entry)[0], r.spi) << r.entry;
        EXPECT_EQ(Tables().Get(kSpi, r.entry)[1], 0u) << "IP entry 0";
        EXPECT_EQ(Tables().Get(kKey, r.entry)[0], 0x11111111u) << r.entry;
        EXPECT_EQ(Tables().Get(kKey, r.entry)[4], 0x5A5Au) << r.entry;
        EXPECT_EQ(Tables().Get(kKey, r.entry)[5] & 0x1D, r.mode) << r.entry;
    }
    // The same association again only rewrites its key.
    DULME_IPSEC_SA again = Sa(0x0A000001, 0x100, 2);
    again.Key[0] = 0x99;
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &again), ZEL_SUCCESS);
    EXPECT_EQ(Tables().Get(kKey, 0)[0], 0x99u);
    EXPECT_EQ(Tables().Get(kSpi, 2)[0], 0u) << "no third SPI entry";

    // Deleting one leaves the address; deleting the second clears it.
    DULME_IPSEC_SA gone = Sa(0x0A000001, 0x100, 2);
    ASSERT_EQ(_ZelDulmeIpSecDeleteRxSaTableEntry(handle_, &used, &gone), ZEL_SUCCESS);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(Tables().Get(kIp, 0)[0], 0x0100000Au);
    EXPECT_EQ(Tables().Get(kSpi, 0)[0], 0u);
    EXPECT_EQ(Tables().Get(kKey, 0)[5], 0u);
    EXPECT_EQ(gone.Spi, 0u) << "the software record is cleared";
    gone = Sa(0x0A000001, 0x200, 1);
    ASSERT_EQ(_ZelDulmeIpSecDeleteRxSaTableEntry(handle_, &used, &gone), ZEL_SUCCESS);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(Tables().Get(kIp, 0)[0], 0u);
    // An address nobody holds: nothing to do.
    DULME_IPSEC_SA absent = Sa(0x0A0000FF, 0x300, 1);
    EXPECT_EQ(_ZelDulmeIpSecDeleteRxSaTableEntry(handle_, &used, &absent), ZEL_SUCCESS);
    EXPECT_EQ(absent.Spi, 0x300u);
}

TEST_F(DulmeIpsecTest, AFullAddressTableTakesNothingOver)
{
    u32 used = 0;
    DULME_IPSEC_SA held = Sa(0x0A000001, 0x100, 2);
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &held), ZEL_SUCCESS);
    // The table counted full: a 129th address is refused and the entries of
    // the address already there stay its own.
    used = DULME_IPSEC_IP_ENTRIES;
    DULME_IPSEC_SA extra = Sa(0x0A000002, 0x999, 1);
    EXPECT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &extra), (STATUS_CODE)0xC86A0002);
    EXPECT_EQ(used, DULME_IPSEC_IP_ENTRIES);
    EXPECT_EQ(Tables().Get(kSpi, 0)[0], 0x00010000u);
    EXPECT_EQ(Tables().Get(kKey, 0)[0], 0x11111111u);
    EXPECT_EQ(Tables().Get(kSpi, 1)[0], 0u);
}

// Every SPI entry in use (the rest by another address): a new association
// of a known address finds no free entry and is refused with 0xC86A0002,
// taking over none of the other address's entries.
TEST_F(DulmeIpsecTest, AFullSpiTableTakesNoFurtherAssociation)
{
    u32 used = 0;
    DULME_IPSEC_SA held = Sa(0x0A000001, 0x100, 2);
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &held), ZEL_SUCCESS);
    for (u32 k = 1; k < DULME_IPSEC_MAX_SA; k++)
        Tables().Set(kSpi, k, {0x00400000u + k, 1, 0, 0, 0, 0});
    DULME_IPSEC_SA extra = Sa(0x0A000001, 0x200, 1);
    extra.Key[0] = 0x99999999;
    EXPECT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &extra), (STATUS_CODE)0xC86A0002);
    EXPECT_EQ(used, 1u) << "the address was known";
    EXPECT_EQ(Tables().Get(kSpi, 0)[0], 0x00010000u);
    EXPECT_EQ(Tables().Get(kKey, 0)[0], 0x11111111u);
    for (u32 k : {1u, 512u, 1023u}) {
        EXPECT_EQ(Tables().Get(kSpi, k)[0], 0x00400000u + k) << k;
        EXPECT_EQ(Tables().Get(kKey, k)[0], 0u) << k;
    }
}

TEST_F(DulmeIpsecTest, TransmitUpdateEnableBitsAndCounts)
{
    table_[5] = Sa(0x0A000001, 0x100, 2);
    ASSERT_EQ(_ZelDulmeIpSecUpdateTxSaTable(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(Tables().Get(0, 5)[0], 0x5A5Au);
    EXPECT_EQ(Tables().Get(0, 5)[1], 0x11111111u);
    EXPECT_EQ(Tables().Get(0, 5)[4], 0x44444444u);
    table_[5].Action = 1; // delete: key and salt zeroed
    ASSERT_EQ(_ZelDulmeIpSecUpdateTxSaTable(handle_, 5), ZEL_SUCCESS);
    EXPECT_EQ(Tables().Get(0, 5), (zkt::sim::DulmeIpsec::Entry{}));
    EXPECT_EQ(table_[5].Salt, 0u);
    EXPECT_EQ(_ZelDulmeIpSecUpdateTxSaTable(handle_, DULME_IPSEC_MAX_SA), ZEL_INVALID_PARAMETER);

    // The enable bits survive the table commands.
    zkt::sim::RegisterFile &regs = Model(kIpsecZv59).registers();
    _ZelDulmeIpSecSetEnableBit(handle_, 1, 1);
    _ZelDulmeIpSecStoreTxSaTableEntry(handle_, 7);
    _ZelDulmeIpSecLoadRxSaTableEntry(handle_, 3, DULME_IPSEC_SELECT_KEY);
    EXPECT_EQ(regs.Peek(0x8900), 0x1u | 7 << 3);
    EXPECT_EQ(regs.Peek(0x8E00), 0x1u | 3 << 3 | 6);
    _ZelDulmeIpSecSetEnableBit(handle_, 0, 1);
    EXPECT_EQ(regs.Peek(0x8900) & 0x1, 0u);
    EXPECT_EQ(regs.Peek(0x8E00) & 0x1, 1u);

    // A command that never completes: the polls end, only a log line.
    Tables().SetCommandTimeNs(~0ull);
    const u64 before = Now();
    _ZelDulmeIpSecStoreTxSaTableEntry(handle_, 1);
    EXPECT_GE(Now() - before, 100000000ull) << "10000 polls 10 us apart";
    Tables().SetCommandTimeNs(0);

    // Counts: 1024 on the ZV59; the first empty entry's position.
    EXPECT_EQ(ZelGetIpSecMaxSecurityAssociations(handle_), 1024u);
    table_.assign(DULME_IPSEC_MAX_SA, DULME_IPSEC_SA{});
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(handle_), 1u);
    table_[0] = Sa(1, 1, 0);
    table_[1].Salt = 1;
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(handle_), 3u);
    for (DULME_IPSEC_SA &sa : table_)
        sa.Salt = 7; // the key and the salt tell an entry in use
    EXPECT_EQ(_ZelGetUsedIpSecSaCount(handle_), 1024u);
}

// The free-entry search loads each SPI entry and takes the first whose SPI
// reads 0. A load the OS layer could not make left the register with what
// the last load put there (0 after a walk that ended on a free entry), and a
// failed SPI read counted as 0: either handed a used entry to the next
// association, whose SPI then wrote over the other's. Such an entry is now
// passed over.
TEST_F(DulmeIpsecTest, AnSpiEntryThatCouldNotBeLoadedIsNotTakenAsFree)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    u32 used = 0;
    DULME_IPSEC_SA first = Sa(0x0A000001, 0x100, 2);
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &first), ZEL_SUCCESS);
    ASSERT_EQ(_ZelDulmeIpSecGetAvailableSpiTableEntry(handle_), 1u);
    struct Case {
        const char *step;
        OperationKind kind;
        u64 nth; // entry 0's load: the index read (1) and command (1); its SPI read (3, after one poll)
    } cases[] = {{"load command", OperationKind::RegisterWrite, 1},
                 {"index register read", OperationKind::RegisterRead, 1},
                 {"SPI read", OperationKind::RegisterRead, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        Model(kIpsecZv59).registers().Poke(0x8E14, 0); // what a load of a free entry leaves
        OperationFaults::FailNth(c.nth, c.kind);
        const u32 entry = _ZelDulmeIpSecGetAvailableSpiTableEntry(handle_);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(entry, 1u);
    }
}

// An association's words reach the tables through data registers before
// each store: a word that was not written left the entry with what the
// register held (the last association's key, say), and the transmit update
// and the add answered 0 all the same, so a frame under that association
// failed its check with nothing to tell why. The write's failure is now the
// answer, of the transmit update and of the add (a new address and an
// association added again to its own entry).
TEST_F(DulmeIpsecTest, AWordNotWrittenToItsTableIsTheAnswer)
{
    using zkt::sim::Faults;
    struct Case {
        const char *word;
        u32 offset;
        bool transmit; // the transmit update, else the add
    } cases[] = {
        {"transmit key word 0", 0x8908, true}, {"transmit key word 3", 0x8914, true},
        {"transmit salt", 0x8904, true},       {"receive address", 0x8E04, false},
        {"IP-table index", 0x8E18, false},     {"receive SPI", 0x8E14, false},
        {"receive key word 1", 0x8E20, false}, {"receive salt", 0x8E2C, false},
        {"receive mode", 0x8E30, false},
    };
    u32 address = 0x0A000001, used = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        address++;
        table_[5] = Sa(address, address & 0xFFFF, 2); // a new address and SPI each time
        Model(kIpsecZv59).injected_faults().FailRegisters(0, c.offset, c.offset, Faults::Access::Write, 1);
        if (c.transmit)
            EXPECT_NE(_ZelDulmeIpSecUpdateTxSaTable(handle_, 5), ZEL_SUCCESS);
        else
            EXPECT_NE(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &table_[5]), ZEL_SUCCESS);
        Model(kIpsecZv59).injected_faults().Clear();
    }
    // Added again, the association's key is written over its own entry.
    DULME_IPSEC_SA again = Sa(0x0B000001, 0x300, 1);
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &again), ZEL_SUCCESS);
    Model(kIpsecZv59).injected_faults().FailRegisters(0, 0x8E1C, 0x8E1C, Faults::Access::Write, 1);
    EXPECT_NE(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &again), ZEL_SUCCESS);
    Model(kIpsecZv59).injected_faults().Clear();
    EXPECT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &again), ZEL_SUCCESS);
    EXPECT_EQ(_ZelDulmeIpSecUpdateTxSaTable(handle_, 5), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
