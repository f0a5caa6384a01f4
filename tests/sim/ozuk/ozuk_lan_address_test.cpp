// The 100-gigabit NVM's LAN address entries as the firmware takes them at
// power-up: worked out for a built image not made yet, read from an image
// once made or loaded, where a changed entry is the address taken.
#include <gtest/gtest.h>

#include <array>

#include "sim/ozuk/ozuk_nvm.h"

namespace zkt::sim {
namespace {

using Address = std::array<u8, 6>;

TEST(OzukLanAddress, TheBuiltImageWorkedOutAgreesWithItsEntriesOnceMade)
{
    OzukNvm unmade, made;
    made.image();
    for (const u32 port : {0u, 1u, 7u, 20u}) {
        SCOPED_TRACE(port);
        Address worked_out{}, read{};
        ASSERT_TRUE(unmade.LanAddress(port, &worked_out));
        ASSERT_TRUE(made.LanAddress(port, &read));
        EXPECT_EQ(worked_out, read);
        EXPECT_EQ(read, (Address{0x02, 0x0F, 0x00, 0x00, (u8)port, 0x01}));
    }
    // The TLV holds 21 entries.
    Address none{};
    EXPECT_FALSE(unmade.LanAddress(21, &none));
    EXPECT_FALSE(made.LanAddress(21, &none));
}

TEST(OzukLanAddress, AChangedEntryIsTheAddressTaken)
{
    OzukNvm nvm;
    u32 offset = 0, size = 0;
    ASSERT_TRUE(nvm.Tlv(0x10F, &offset, &size));
    // Entry 1's three words (four words an entry), from the valid bank.
    const u32 entry = (offset - nvm.valid_bank()) / 2 + 1 + 4 * 1;
    nvm.SetWord(entry, 0xAA02);
    nvm.SetWord(entry + 1, 0xCCBB);
    nvm.SetWord(entry + 2, 0xEEDD);
    Address address{};
    ASSERT_TRUE(nvm.LanAddress(1, &address));
    EXPECT_EQ(address, (Address{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
    ASSERT_TRUE(nvm.LanAddress(0, &address));
    EXPECT_EQ(address, (Address{0x02, 0x0F, 0x00, 0x00, 0x00, 0x01})) << "the other entries as built";
}

} // namespace
} // namespace zkt::sim
