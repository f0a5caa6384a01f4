// Receive addresses of the chipset LANs: which shared entries the firmware
// leaves to this system, the copies in the PHY's wake-up page, the
// destination-address CRC seeds and the jumbo-frame workaround.
#include "chipset_test_support.h"

namespace zkt::test {
namespace {

// Writes receive addresses through the shared code and checks where they end up: the MAC's address
// registers, the PHY's wake-up page and the CRC seed registers. Low and High pack a byte address
// the way a register pair holds it, first byte lowest, so 02:5A:1E:00:19:00 gives 0x001E5A02 and
// 0x0019. The copy and jumbo tests fill the entries before calling the routine under test, because
// their expectations are derived from those entries. The CRC test needs no port and checks the
// calculation alone, with two addresses the jumbo test uses again.
u32 Low(const u8 *a)
{
    return (u32)a[0] | (u32)a[1] << 8 | (u32)a[2] << 16 | (u32)a[3] << 24;
}

// Only the low 16 bits are filled, which leaves the upper half free for the valid bit that the
// expectations add. For 02:11:22:33:44:55 the result is 0x5544.
u32 High(const u8 *a)
{
    return (u32)a[4] | (u32)a[5] << 8;
}

// A firmware value of 0 locks nothing, so indexes 1 to 11 are accepted and 12 falls outside the
// table. A value of 1 locks every shared entry, and a larger value n leaves indexes 1 to n, so 3
// accepts up to index 3 and refuses 4. Index 0 is not a shared entry and is accepted in each
// round.
TEST_F(ChipsetTest, SharedEntriesTheFirmwareLeavesWritable)
{
    Open(Chipset::Gwq);
    SetUpSharedCode();
    u8 address[6] = {0x02, 0x5A, 0x1E, 0x77, 0x00, 0x00};
    struct Case {
        u32 writable; // FWSM bits 7-9
        u32 first_refused;
    } cases[] = {{0, 12}, {3, 4}, {1, 1}, {7, 8}};
    for (const Case &c : cases) {
        model().SetShraWritable(c.writable);
        for (u32 index = 0; index < 13; index++) {
            SCOPED_TRACE(index);
            // Makes the address unique to the round and index, for example 0x32 for index 2 with
            // value 3, so an entry left from an earlier round cannot satisfy the check.
            address[5] = (u8)(index + 0x10 * c.writable);
            const bool accepted = index == 0 || index < c.first_refused;
            EXPECT_EQ(tavo_rar_set(&hw_, address, index), accepted ? TAVO_OK : TAVO_E_CONFIG) << c.writable;
            if (accepted && index > 0) {
                // Shared entries are numbered one below the receive address index and take 8 bytes
                // each: index 3 has its low dword at offset 16 and its high dword at 20.
                EXPECT_EQ(regs().Peek(TAVO_YKH_SHRA_GWQ + 8 * (index - 1)), Low(address));
                EXPECT_EQ(regs().Peek(TAVO_YKH_SHRA_GWQ + 8 * (index - 1) + 4), High(address) | TAVO_RAH_AV);
            }
        }
        // Holds after refused writes as well as accepted ones.
        EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u);
    }
}

// On this part a locked entry is noticed by reading it back after the write, so the model has to
// drop the write for the failure to appear. Five receive addresses exist, indexes 0 to 4, which
// makes index 5 a refusal that has nothing to do with the lock.
TEST_F(ChipsetTest, LockedSharedEntryOfTheWkh2Part)
{
    Open(Chipset::Wkh2);
    SetUpSharedCode();
    model().SetShraWritable(2); // entries 2 and 3 (indexes 3 and 4) are the firmware's
    u8 address[6] = {0x02, 0x5A, 0x1E, 0x00, 0x00, 0x01};
    EXPECT_EQ(tavo_rar_set(&hw_, address, 1), TAVO_OK);
    EXPECT_EQ(tavo_rar_set(&hw_, address, 2), TAVO_OK);
    EXPECT_EQ(tavo_rar_set(&hw_, address, 3), TAVO_E_CONFIG) << "read back differs";
    EXPECT_EQ(regs().Peek(TAVO_YKH_SHRA_WKH2 + 16), 0u) << "the firmware's entry kept";
    EXPECT_EQ(tavo_rar_set(&hw_, address, 5), TAVO_E_CONFIG) << "beyond the five entries";
    // An all-zero address goes in without the valid bit.
    u8 zero[6] = {};
    // Index 1 holds a valid address from above, so a high dword of 0 shows that the valid bit went
    // away with it.
    EXPECT_EQ(tavo_rar_set(&hw_, zero, 1), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_SHRA_WKH2 + 4), 0u);
    EXPECT_EQ(tavo_rar_set(&hw_, zero, 0), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_RA + 4), 0u);
}

TEST_F(ChipsetTest, ReceiveAddressesReachThePhyCopy)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    u8 first[6] = {0x02, 0x5A, 0x1E, 0x00, 0x19, 0x00};
    u8 second[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    u8 zero[6] = {};
    ASSERT_EQ(tavo_rar_set(&hw_, first, 0), TAVO_OK);
    ASSERT_EQ(tavo_rar_set(&hw_, second, 1), TAVO_OK);
    ASSERT_EQ(tavo_rar_set(&hw_, zero, 2), TAVO_OK);
    tavo_copy_rx_addrs_to_phy_ykh8lan(&hw_);
    const u8 *expected[] = {first, second, zero};
    for (u32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // Each entry takes four 16-bit registers starting at 16: the two halves of the low dword,
        // the last two address bytes, then the valid flag. The second address sits at 20 to 23 as
        // 0x1102, 0x3322, 0x5544 and 0x8000.
        EXPECT_EQ(phy().Wakeup(16 + 4 * i), (u16)Low(expected[i]));
        EXPECT_EQ(phy().Wakeup(17 + 4 * i), (u16)(Low(expected[i]) >> 16));
        EXPECT_EQ(phy().Wakeup(18 + 4 * i), (u16)High(expected[i]));
        EXPECT_EQ(phy().Wakeup(19 + 4 * i), i < 2 ? 0x8000 : 0);
    }
    EXPECT_EQ(phy().PageRegister(769, 17) & 0x0004, 0) << "wake-up access closed again";
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u);

    // The multicast table is mirrored the same way.
    u8 group[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0xFB};
    // Each of the 32 table dwords is split over two registers, low half first, so dword 31 lands
    // in 190 and 191.
    tavo_update_mc_addr_list(&hw_, group, 1);
    bool mirrored = false;
    for (u32 k = 0; k < 32; k++) {
        const u32 mta = regs().Peek(TAVO_MTA + 4 * k);
        EXPECT_EQ(phy().Wakeup(128 + 2 * k), (u16)mta) << k;
        EXPECT_EQ(phy().Wakeup(129 + 2 * k), (u16)(mta >> 16)) << k;
        mirrored |= mta != 0;
    }
    // Two empty tables would also match, so at least one dword must be nonzero for the comparison
    // to mean anything.
    EXPECT_TRUE(mirrored);
}

// The all-zero address has a nonzero seed too. The jumbo test expects the first two values in the
// seed registers, so a change to the calculation affects both tests.
TEST(ChipsetCrc, DestinationAddressSeed)
{
    struct Case {
        u8 address[6];
        u32 crc;
    } cases[] = {
        {{0x02, 0x5A, 0x1E, 0x00, 0x19, 0x00}, 0xA56F5E76u},
        {{0x00, 0x1B, 0x21, 0x19, 0x00, 0x01}, 0xDA8C6702u},
        {{0, 0, 0, 0, 0, 0}, 0xB1C2A1A3u},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x41D9ED00u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tavo_calc_rx_da_crc(c.address), c.crc);
}

TEST_F(ChipsetTest, JumboFrameWorkaround)
{
    Open(Chipset::Twq);
    SetUpSharedCode();
    u8 first[6] = {0x02, 0x5A, 0x1E, 0x00, 0x19, 0x00};
    u8 second[6] = {0x00, 0x1B, 0x21, 0x19, 0x00, 0x01};
    u8 zero[6] = {};
    ASSERT_EQ(tavo_rar_set(&hw_, first, 0), TAVO_OK);
    ASSERT_EQ(tavo_rar_set(&hw_, second, 1), TAVO_OK);
    ASSERT_EQ(tavo_rar_set(&hw_, zero, 2), TAVO_OK);
    // A marker in the third seed register shows whether the entry without the valid bit is
    // skipped; a zero there could not be told from an untouched register.
    regs().Poke(TAVO_YKH_RX_ADDR_CRC + 8, 0xDEADBEEFu);
    // These starting values make later changes visible: bit 0x2000 must be cleared when the
    // work-around goes on, register 20 must end as it began, and the 0xF0 in interconnect register
    // 16 must survive beside the new bits.
    phy().PokePageRegister(769, 16, 0x2000);
    phy().PokePageRegister(769, 20, 0x0001);
    model().oldmac().SetInterconnect(16, 0x00F0);

    ASSERT_EQ(tavo_wvq_jumbo_workaround_ykh8lan(&hw_, true), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_RX_ADDR_CRC), 0xA56F5E76u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_RX_ADDR_CRC + 4), 0xDA8C6702u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_RX_ADDR_CRC + 8), 0xDEADBEEFu) << "no seed for an entry without the valid bit";
    // Register 20 is the first word of entry 1, whose bytes 00 and 1B read as 0x1B00.
    EXPECT_EQ(phy().Wakeup(20), 0x1B00) << "addresses copied to the PHY";
    EXPECT_EQ(regs().Peek(TAVO_YKH_FILTER_DEBUG) & 0x3C000u, 0x38000u);
    EXPECT_NE(regs().Peek(TAVO_YKH_RCTL) & TAVO_YKH_RCTL_STRIP_CRC, 0u);
    EXPECT_EQ(model().oldmac().Interconnect(2) & 1, 1);
    EXPECT_EQ(model().oldmac().Interconnect(16), 0x0BF0);
    // The mask covers the seven bits from bit 5 up, so 0x37 appears as 0x06E0.
    EXPECT_EQ(phy().PageRegister(769, 23) & 0x0FE0, 0x37 << 5);
    EXPECT_EQ(phy().PageRegister(769, 16) & 0x2000, 0);
    EXPECT_EQ(phy().PageRegister(776, 20) & 0x0FFC, 0x1F << 2);
    EXPECT_EQ(phy().PageRegister(776, 23), 0xF100);
    EXPECT_NE(phy().PageRegister(770, 17) & 0x0400, 0);
    EXPECT_EQ(phy().PageRegister(769, 20), 0x0001) << "receive path on again";

    // Turning the work-around off does not return everything to the seeded state: interconnect
    // register 16 keeps 0x0BF0, and page 776 gets its own values for off rather than zeros.
    ASSERT_EQ(tavo_wvq_jumbo_workaround_ykh8lan(&hw_, false), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_FILTER_DEBUG) & 0x3C000u, 0u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_RCTL) & TAVO_YKH_RCTL_STRIP_CRC, 0u);
    EXPECT_EQ(model().oldmac().Interconnect(2) & 1, 0);
    EXPECT_EQ(model().oldmac().Interconnect(16), 0x0BF0);
    EXPECT_EQ(phy().PageRegister(769, 23) & 0x0FE0, 0);
    EXPECT_NE(phy().PageRegister(769, 16) & 0x2000, 0);
    EXPECT_EQ(phy().PageRegister(776, 20) & 0x0FFC, 8 << 2);
    EXPECT_EQ(phy().PageRegister(776, 23), 0x7E00);
    EXPECT_EQ(phy().PageRegister(770, 17) & 0x0400, 0);
    EXPECT_EQ(phy().PageRegister(769, 20), 0x0001);

    // The YKH parts have no such workaround.
    hw_.mac.type = tavo_ykh10lan;
    // Zeroed so that a CRC strip bit set by the call would show; the call itself reports success
    // although it does nothing for this MAC type.
    regs().Poke(TAVO_YKH_RCTL, 0);
    EXPECT_EQ(tavo_wvq_jumbo_workaround_ykh8lan(&hw_, true), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_RCTL), 0u);
}

} // namespace
} // namespace zkt::test
