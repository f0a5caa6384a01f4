// Register bit helpers.
#include "reg_helper.h"

#include "io_controller.h"

namespace {

// Prints the bits with a blank before each bit of the group mask.
void PrintBits(u32 value, u32 blank_before)
{
    for (int bit = 31; bit >= 0; bit--) {
        if (blank_before & (1u << bit))
            vexasend(" ", PRI_SILENT);
        vexasend((value >> bit) & 1 ? "1" : "0", PRI_SILENT);
    }
    vexasend("\r\n", PRI_SILENT);
}

// Applies a one-bit operation to bits lsb..msb.
template <typename Op> void ForRange(u32 &image, u32 msb, u32 lsb, Op op)
{
    for (u32 bit = lsb; bit <= msb && bit < 32; bit++)
        op(image, bit);
}

} // namespace

u32 RegHelper::setMask(u32 msb, u32 lsb)
{
    const u32 width = msb - lsb + 1;
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

u32 RegHelper::getField(u32 value, u32 msb, u32 lsb)
{
    return (value >> (lsb % 32)) & setMask(msb, lsb);
}

void RegHelper::setField(u32 &image, u32 msb, u32 lsb, u32 field)
{
    const u32 shift = lsb % 32;
    image = (image & ~(setMask(msb, lsb) << shift)) | (field << shift);
}

void RegHelper::setBit(u32 &image, u32 bit)
{
    image |= 1u << (bit % 32);
}

void RegHelper::clearBit(u32 &image, u32 bit)
{
    image &= ~(1u << (bit % 32));
}

void RegHelper::toggleBit(u32 &image, u32 bit)
{
    image ^= 1u << (bit % 32);
}

void RegHelper::setBits(u32 &image, u32 msb, u32 lsb)
{
    ForRange(image, msb, lsb, setBit);
}

void RegHelper::clearBits(u32 &image, u32 msb, u32 lsb)
{
    ForRange(image, msb, lsb, clearBit);
}

void RegHelper::toggleBits(u32 &image, u32 msb, u32 lsb)
{
    ForRange(image, msb, lsb, toggleBit);
}

u32 RegHelper::checkBit(u32 value, u32 bit)
{
    return (value >> (bit % 32)) & 1;
}

int RegHelper::vtqmTwosComp(int field, int width)
{
    if (width <= 0 || width > 31)
        return field;
    return (field >> (width - 1)) & 1 ? field - (1 << width) : field;
}

void RegHelper::printBin(u32 value)
{
    PrintBits(value, 0);
}

void RegHelper::printBinGroupOfFour(u32 value)
{
    PrintBits(value, 1u << 27 | 1u << 23 | 1u << 19 | 1u << 15 | 1u << 11 | 1u << 7 | 1u << 3);
}

void RegHelper::printBinGroupOfFive(u32 value)
{
    PrintBits(value, 1u << 29 | 1u << 24 | 1u << 19 | 1u << 14 | 1u << 9 | 1u << 4);
}
