// Register bit helpers: masks, fields, bit ranges and the binary print forms.
#include <gtest/gtest.h>

#include "reg_helper.h"
#include "shell_test_support.h"

namespace {

TEST(RegHelper, MasksAndFields)
{
    struct Mask {
        u32 msb, lsb, mask;
    };
    const Mask masks[] = {{31, 0, 0xFFFFFFFFu}, {30, 0, 0x7FFFFFFFu}, {3, 3, 1}, {21, 16, 0x3F}, {2, 5, 0xFFFFFFFFu}};
    for (const Mask &m : masks)
        EXPECT_EQ(RegHelper::setMask(m.msb, m.lsb), m.mask) << m.msb << ".." << m.lsb;

    EXPECT_EQ(RegHelper::getField(0xFFFFFFBEu, 5, 0), 0x3Eu);
    EXPECT_EQ(RegHelper::getField(0xF0000000u, 31, 28), 0xFu);
    // msb below lsb - 1: the whole value shifted down.
    EXPECT_EQ(RegHelper::getField(0xABCD0000u, 2, 16), 0xABCDu);

    u32 image = 0xFFFFFFFFu;
    RegHelper::setField(image, 21, 16, 5);
    EXPECT_EQ(image, 0xFFC5FFFFu);
    // The field value is not masked: its bit 4 lands in bit 4 of the image.
    image = 0;
    RegHelper::setField(image, 3, 0, 0x12);
    EXPECT_EQ(image, 0x12u);
    image = 0;
    RegHelper::setField(image, 31, 0, 0xDEADBEEFu);
    EXPECT_EQ(image, 0xDEADBEEFu);
}

TEST(RegHelper, BitsAndRanges)
{
    u32 image = 0;
    RegHelper::setBit(image, 33);  // modulo 32
    EXPECT_EQ(image, 2u);
    RegHelper::toggleBit(image, 31);
    EXPECT_EQ(image, 0x80000002u);
    RegHelper::clearBit(image, 1);
    EXPECT_EQ(image, 0x80000000u);

    image = 0xFFFFFFDFu;
    RegHelper::clearBits(image, 3, 0);
    EXPECT_EQ(image, 0xFFFFFFD0u);
    RegHelper::toggleBits(image, 31, 0);
    EXPECT_EQ(image, 0x0000002Fu);
    // lsb above msb leaves the image alone.
    RegHelper::clearBits(image, 0, 3);
    RegHelper::toggleBits(image, 0, 3);
    RegHelper::setBits(image, 0, 3);
    EXPECT_EQ(image, 0x0000002Fu);
    RegHelper::setBits(image, 11, 8);
    EXPECT_EQ(image, 0x00000F2Fu);
    RegHelper::setBits(image, 31, 31);
    EXPECT_EQ(image, 0x80000F2Fu);

    struct Check {
        u32 value, bit, set;
    };
    const Check checks[] = {{0x40000000u, 30, 1}, {0xBFFFFFFFu, 30, 0}, {1, 0, 1}, {0x80000000u, 31, 1}, {2, 33, 1}};
    for (const Check &c : checks)
        EXPECT_EQ(RegHelper::checkBit(c.value, c.bit), c.set) << std::hex << c.value << " bit " << std::dec << c.bit;
}

TEST(RegHelper, TwosComplementOfAField)
{
    struct Case {
        int field, width, value;
    };
    const Case cases[] = {{0x1FF, 9, -1}, {0x0FF, 9, 255}, {0x100, 9, -256}, {0, 9, 0}, {0x80, 8, -128}, {1, 1, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(RegHelper::vtqmTwosComp(c.field, c.width), c.value) << std::hex << c.field << " width " << c.width;
}

class RegHelperPrint : public InterpreterTest {};

TEST_F(RegHelperPrint, BinaryFormsSendEveryDigitAtPrioritySilent)
{
    channel->mask = PRI_SILENT;
    RegHelper::printBinGroupOfFour(0x00083568);
    RegHelper::printBinGroupOfFive(0x00083568);
    RegHelper::printBin(0x80000001u);
    vexasend();
    EXPECT_EQ(channel->Take(), "0000 0000 0000 1000 0011 0101 0110 1000\r\n"
                               "00 00000 00000 10000 01101 01011 01000\r\n"
                               "10000000000000000000000000000001\r\n");
}

// REGTEST's fixed run: the helpers it uses keep what they print.
TEST_F(RegHelperPrint, RegtestPrintsItsFixedRun)
{
    channel->mask = PRI_SILENT;
    Eval("REGTEST");
    vexasend();
    EXPECT_EQ(Output(), "Before = 0xffffffff\r\nVal = 0xffc5ffff\r\nBefore = 0xffc5ffff\r\nAfter = 0xffc5fffe\r\n"
                        "After = 0x7fc5fffe\r\nNew Val = 0x3e\r\nVal = 0x7fc5ffff\r\nVal = 0xffc5ffff\r\n"
                        "Val = 0xffc5fff0\r\nVal = 0xffc5ff00\r\nval reset\r\nVal = 0xffffffdf\r\n"
                        "Val = 0xffffffff\r\nVal = 0xffffffdf\r\nVal = 0xffffffd0\r\n"
                        "01010101010101010101010101010101\r\n10101010101010101010101010101010\r\n"
                        "00 00000 00000 10000 01101 01011 01000\r\n0000 0000 0000 1000 0011 0101 0110 1000\r\n");
}

} // namespace
