// RegHelper: bit operations on 32-bit register images (single bits, bit
// ranges, fields given by their most and least significant bit) and the
// binary printing of a value on the output channels.
#ifndef AGENT_PHY_REG_HELPER_H
#define AGENT_PHY_REG_HELPER_H

#include "zel_types.h"

class RegHelper {
public:
    // msb - lsb + 1 one-bits at the low end; all ones for a width of 32 or
    // more (computed unsigned, so lsb > msb + 1 gives all ones too).
    static u32 setMask(u32 msb, u32 lsb);
    static u32 getField(u32 value, u32 msb, u32 lsb);
    // The field value is not masked: bits above the field's width land above it.
    static void setField(u32 &image, u32 msb, u32 lsb, u32 field);
    // Bit numbers are taken modulo 32.
    static void setBit(u32 &image, u32 bit);
    static void clearBit(u32 &image, u32 bit);
    static void toggleBit(u32 &image, u32 bit);
    // Every bit from lsb up to msb; nothing when lsb > msb.
    static void setBits(u32 &image, u32 msb, u32 lsb);
    static void clearBits(u32 &image, u32 msb, u32 lsb);
    static void toggleBits(u32 &image, u32 msb, u32 lsb);
    // (value >> bit) & 1, the bit taken modulo 32.
    static u32 checkBit(u32 value, u32 bit);
    // The width-bit two's-complement reading of a non-negative field value:
    // the value minus 2^width when bit width - 1 is set. Widths outside 1 to
    // 31 give the value unchanged.
    static int vtqmTwosComp(int field, int width);
    // The 32 bits, bit 31 first, each digit its own text at priority 1, then
    // "\r\n"; the grouped forms put a blank before bits 27, 23, ... 3 (four)
    // or 29, 24, ... 4 (five).
    static void printBin(u32 value);
    static void printBinGroupOfFour(u32 value);
    static void printBinGroupOfFive(u32 value);
};

#endif
