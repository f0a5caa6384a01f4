// The fibre PHY's EEPROM model over a long life: its log of written bytes
// keeps the most recent ones, while the write fault still counts every byte.
#include <gtest/gtest.h>

#include "sim/blocks/ext_phy_eeprom.h"
#include "sim/blocks/model_log.h"

namespace {

using zkt::sim::PhyEepromModel;

// One byte written through the EEPROM command registers; true when the
// command showed done.
bool WriteByte(PhyEepromModel &eeprom, u16 address, u8 value)
{
    eeprom.Write(0x5007, address);
    eeprom.Write(0x5009, value);
    eeprom.Write(0x5005, 2);
    return eeprom.Read(0x5006) == 1;
}

// A write fault set past the log's limit must count the bytes themselves:
// counted from the log, it would fire late (the log lost its older half).
TEST(PhyEepromModel, StuckAfterWritesCountsBytesPastTheLogLimit)
{
    PhyEepromModel eeprom;
    const u32 stuck_after = (u32)zkt::sim::kModelLogEntries + 1000;
    eeprom.SetStuckAfterWrites(stuck_after);
    for (u32 i = 0; i < stuck_after; i++)
        ASSERT_TRUE(WriteByte(eeprom, (u16)i, (u8)i)) << i;
    EXPECT_FALSE(WriteByte(eeprom, 0x1234, 0x56));
    EXPECT_EQ(eeprom.bytes_written(), stuck_after);
    EXPECT_LE(eeprom.writes().size(), zkt::sim::kModelLogEntries);
    const u16 last = (u16)(stuck_after - 1);
    EXPECT_EQ(eeprom.writes().back(), std::make_pair(last, (u8)last));
}

} // namespace
