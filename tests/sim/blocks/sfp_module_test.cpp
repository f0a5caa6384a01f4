// The simulated SFP module's memory on the generic I2C slave interface:
// addresses answered, byte pointers per page, write protection, checksums.
#include <gtest/gtest.h>

#include "sim/blocks/sfp_module.h"

namespace zkt::sim {
namespace {

// Drives the simulated module as an I2C master would: Start with an address and a read flag, then
// bytes, then Stop, while I2cReadAt and I2cWrite cover whole transfers. Peek looks at the memory
// without a bus transaction and takes the serial-ID page from 0 and the diagnostics page from 256.
// Every test builds its own module, so pointers, protection and contents do not carry over.
TEST(SfpModule, AnswersItsTwoAddressesOnlyWhilePlugged)
{
    SfpModule module;
    struct Case {
        u8 address;
        bool present;
        bool acked;
    } cases[] = {
        {0x50, true, true}, {0x51, true, true}, {0x52, true, false}, {0x00, true, false},
        {0x50, false, false}, {0x51, false, false},
    };
    for (const Case &c : cases) {
        module.SetPresent(c.present);
        EXPECT_EQ(module.Start(c.address, true), c.acked) << std::hex << (int)c.address << " " << c.present;
        if (!c.acked) {
            EXPECT_EQ(module.ReadByte(), 0xFF) << "nobody drives the line";
        }
        module.Stop();
    }
}

TEST(SfpModule, SerialIdReadsWithItsChecksums)
{
    SfpModule module;
    u8 id[96] = {};
    ASSERT_TRUE(I2cReadAt(module, SfpModule::kIdAddress, 0, id, sizeof id));
    EXPECT_EQ(id[0], 0x03);
    EXPECT_EQ(id[SfpModule::kCompliance], SfpModule::k1000BaseSx);
    u8 base = 0, extended = 0;
    // A checksum is the low 8 bits of a sum: bytes 0 to 62 for the one at 63, bytes 64 to 94 for
    // the one at 95, so neither counts itself.
    for (int i = 0; i < 63; i++)
        base = (u8)(base + id[i]);
    for (int i = 64; i < 95; i++)
        extended = (u8)(extended + id[i]);
    EXPECT_EQ(id[63], base);
    EXPECT_EQ(id[95], extended);

    module.SetCompliance(SfpModule::k1000BaseT);
    // The byte lands in id[0], and base still holds the sum from before the change, which the last
    // check adjusts by the difference modulo 256.
    ASSERT_TRUE(I2cReadAt(module, SfpModule::kIdAddress, 6, id, 1));
    EXPECT_EQ(id[0], SfpModule::k1000BaseT);
    EXPECT_EQ(module.Peek(63), (u8)(base - SfpModule::k1000BaseSx + SfpModule::k1000BaseT));
}

TEST(SfpModule, PointersArePerPageAndWrapWithinIt)
{
    SfpModule module;
    const u8 write[] = {0xFE, 0x11, 0x22, 0x33}; // offset 0xFE, three bytes: the last wraps to 0
    ASSERT_TRUE(I2cWrite(module, SfpModule::kDiagnosticsAddress, write, sizeof write));
    EXPECT_EQ(module.Peek(256 + 0xFE), 0x11);
    EXPECT_EQ(module.Peek(256 + 0xFF), 0x22);
    EXPECT_EQ(module.Peek(256 + 0x00), 0x33);
    EXPECT_EQ(module.Peek(0x00), 0x03) << "the serial-ID page is not touched";

    // A read without an offset goes on from the page's own pointer.
    ASSERT_TRUE(module.Start(SfpModule::kIdAddress, false));
    ASSERT_TRUE(module.WriteByte(2));
    module.Stop();
    // The write above left this page's pointer at 1 (0xFE, 0xFF, 0, then 1); setting the other
    // page's to 2 must not move it.
    ASSERT_TRUE(module.Start(SfpModule::kDiagnosticsAddress, true));
    EXPECT_EQ(module.ReadByte(), module.Peek(256 + 1));
    module.Stop();
    ASSERT_TRUE(module.Start(SfpModule::kIdAddress, true));
    EXPECT_EQ(module.ReadByte(), 0x07) << "connector byte at the serial-ID pointer";
    module.Stop();
}

TEST(SfpModule, WriteProtectionKeepsTheBytesButAcknowledges)
{
    SfpModule module;
    const u8 write[] = {SfpModule::kVendorName, 'X'};
    // Success means only that the bytes were acknowledged, so the stored name has to be checked
    // separately.
    EXPECT_TRUE(I2cWrite(module, SfpModule::kIdAddress, write, sizeof write));
    EXPECT_EQ(module.Peek(SfpModule::kVendorName), 'Z');
    module.SetWriteProtected(SfpModule::kIdAddress, false);
    EXPECT_TRUE(I2cWrite(module, SfpModule::kIdAddress, write, sizeof write));
    EXPECT_EQ(module.Peek(SfpModule::kVendorName), 'X');
    // Writing during a read transaction is refused.
    ASSERT_TRUE(module.Start(SfpModule::kIdAddress, true));
    EXPECT_FALSE(module.WriteByte(0));
    module.Stop();
}

} // namespace
} // namespace zkt::sim
