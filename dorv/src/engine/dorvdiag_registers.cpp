// The table-driven register tests: the MAC register matrix, the PHY register
// matrix with its restore, the five-pattern register test with its block
// test, and the two bit operations under a mask.
#include <cstdlib>

#include "dorv.h"
#include "dorv_internal.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kInfoMask = 0x100000;
constexpr u32 kFailMask = 0x900000;
constexpr u32 kPatternRounds = 50;

u32 WidthMask(u32 width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

} // namespace

u32 _DorvScaleRandomTo16Bits(int draw)
{
    // Single-precision product, scaled down in double precision, truncated.
    const float product = static_cast<float>(draw) * 65535.0f;
    return static_cast<u32>(static_cast<double>(product) * (1.0 / 2147483648.0));
}

u32 _DorvRandomPattern(void)
{
    const u32 high = _DorvScaleRandomTo16Bits(std::rand());
    const u32 low = _DorvScaleRandomTo16Bits(std::rand());
    return high << 16 | low;
}

u32 dorv::PatternForRound(u32 round)
{
    static const u32 kFixed[5] = {0x5A5A5A5Au, 0xA5A5A5A5u, 0, 0x00000000u, 0xFFFFFFFFu};
    const u32 index = round % 5;
    return index == 2 ? _DorvRandomPattern() : kFixed[index];
}

u32 _DorvSetBitsWithMask(u32 current, u32 value, u32 mask, u32 width)
{
    return ((value & mask) | (current & ~mask)) & WidthMask(width);
}

u8 _DorvCompareBitsWithMask(u32 read, u32 expected, u32 mask, u32 width)
{
    for (u32 bit = 0; bit < width && bit < 32; bit++) {
        const u32 one = 1u << bit;
        if ((mask & one) && (read & one) != (expected & one)) {
            ZelMaskedDebugPrint(kInfoMask, "Bit %d mismatch error", bit);
            return 0;
        }
    }
    return 1;
}

STATUS_CODE _DorvGenericTestAdapterRegistersWithMatrix(_ADAPTER_NODE *node, DORV_REGISTER_MATRIX_ENTRY *entries,
                                                       u32 count, _DORV_EVENT *stop)
{
    if (!node || !entries)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    bool failed = false;
    for (u32 i = 0; i < count && !dorv::StopRequested(stop); i++) {
        DORV_REGISTER_MATRIX_ENTRY &row = entries[i];
        if (row.WriteFirst == 1) {
            ZelWriteMacRegister32(handle, row.Address, row.WriteValue & (row.WriteMask ? row.WriteMask : row.Mask));
            ZelDelayMicroseconds(row.DelayMicroseconds);
        }
        if (row.Passed)
            continue;
        // A register that cannot be read fails its row: the value left in
        // the row is no register's, even where it matches the expected one.
        const STATUS_CODE read = ZelReadMacRegister32(handle, row.Address, &row.ReadValue);
        const u32 masked = row.ReadValue & row.Mask;
        row.Passed = read == ZEL_SUCCESS && masked == row.ExpectedValue ? 1 : 0;
        if (read != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kFailMask, "Can't read register 0x%08x (status 0x%08x).\n", row.Address, read);
            failed = true;
        } else if (!row.Passed) {
            ZelMaskedDebugPrint(kFailMask,
                                "Offset 0x%08x not expected value. Expected/Masked = 0x%08x/0x%08x, Register = 0x%08x\n",
                                row.Address, row.ExpectedValue, masked, row.ReadValue);
            failed = true;
        }
    }
    return failed ? DORV_REGISTER_TEST_FAILED : ZEL_SUCCESS;
}

STATUS_CODE _DorvGenericTestPhyRegistersWithMatrix(_ADAPTER_NODE *node, DORV_REGISTER_MATRIX_ENTRY *entries,
                                                   u32 count, _DORV_EVENT *stop)
{
    if (!node || !entries)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    bool failed = false;
    for (u32 i = 0; i < count && !dorv::StopRequested(stop); i++) {
        DORV_REGISTER_MATRIX_ENTRY &row = entries[i];
        const u32 page = row.Address >> 16, reg = row.Address & 0xFFFF;
        u16 value = 0;
        if (row.WriteFirst == 1) {
            if (ZelReadPhyRegister16Ex(handle, page, reg, &value) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kFailMask, "Can't read PHY register %x.%04x initial value.\n", page, reg);
                row.Passed = 0;
                return DORV_REGISTER_TEST_FAILED;
            }
            row.ReadValue = value;
            if (ZelWritePhyRegister16Ex(handle, page, reg, static_cast<u16>(row.WriteValue & row.Mask)) !=
                ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kFailMask, "Can't write PHY register %x.%04x.\n", page, reg);
                row.Passed = 0;
                return DORV_REGISTER_TEST_FAILED;
            }
            ZelDelayMicroseconds(row.DelayMicroseconds);
        }
        if (ZelReadPhyRegister16Ex(handle, page, reg, &value) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kFailMask, "Can't read PHY register %x.%04x.\n", page, reg);
            row.Passed = 0;
            // The test value written above does not stay behind in the PHY.
            if (row.WriteFirst == 1)
                ZelWritePhyRegister16Ex(handle, page, reg, static_cast<u16>(row.ReadValue));
            return DORV_REGISTER_TEST_FAILED;
        }
        const u16 masked = static_cast<u16>(value & row.Mask);
        row.Passed = masked == static_cast<u16>(row.ExpectedValue) ? 1 : 0;
        if (!row.Passed) {
            ZelMaskedDebugPrint(kFailMask,
                                "Offset %x.%04x not expected value. Expected/Masked = 0x%04x/0x%04x, Register = 0x%04x\n",
                                page, reg, static_cast<u16>(row.ExpectedValue), masked, value);
            failed = true;
        }
        if (row.WriteFirst == 1 &&
            ZelWritePhyRegister16Ex(handle, page, reg, static_cast<u16>(row.ReadValue)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kFailMask, "Can't write PHY register %x.%04x initial value.\n", page, reg);
            row.Passed = 0;
            failed = true;
        }
    }
    return failed ? DORV_REGISTER_TEST_FAILED : ZEL_SUCCESS;
}

u32 _DorvBlockMemoryTest(_ADAPTER_NODE *node, u32 address, u32 value, u32 pattern_mask, u32 count, u32 stride,
                         _DORV_EVENT *stop)
{
    if (!node)
        return 0;
    const u32 expected = value & pattern_mask;
    u32 mismatches = 0;
    for (u32 index = 0; index < count && !dorv::StopRequested(stop); index++, address += stride) {
        ZelWriteMacRegister32(node->AdapterHandle, address, value);
        u32 read = 0;
        // A read that failed is a mismatch whatever the pattern.
        if (ZelReadMacRegister32(node->AdapterHandle, address, &read) == ZEL_SUCCESS && read == expected)
            continue;
        mismatches++;
        ZelMaskedDebugPrint(kFailMask, "_DorvBlockMemoryTest:\n");
        ZelMaskedDebugPrint(kFailMask, "Error occurred at address: %lX\n", static_cast<unsigned long>(address));
        ZelMaskedDebugPrint(kFailMask, "Index:  %d\n", index);
        ZelMaskedDebugPrint(kFailMask, "StartValue:  %lX\n", static_cast<unsigned long>(value));
        ZelMaskedDebugPrint(kFailMask, "PatternMask: %lX\n", static_cast<unsigned long>(pattern_mask));
        ZelMaskedDebugPrint(kFailMask, "ReadValue:   %lX\n", static_cast<unsigned long>(read));
        ZelMaskedDebugPrint(kFailMask, "(StartValue & PatternMask): %lX\n", static_cast<unsigned long>(expected));
    }
    return mismatches;
}

u32 _DorvPatternTest(_ADAPTER_NODE *node, u32 offset, u32 read_mask, u32 write_mask, u32 count, _DORV_EVENT *stop)
{
    _DorvSeedRandomNumberGenerator();
    for (u32 round = 0; round < kPatternRounds; round++) {
        if (dorv::StopRequested(stop))
            return 0;
        const u32 pattern = dorv::PatternForRound(round);
        ZelMaskedDebugPrint(kInfoMask, "Running pattern test with pattern 0x%08x\n", pattern);
        const u32 errors = _DorvBlockMemoryTest(node, offset, pattern & write_mask, read_mask, count, 4, stop);
        if (errors) {
            ZelMaskedDebugPrint(kFailMask, "Error count at %d, quitting test\n", errors);
            return errors;
        }
    }
    return 0;
}
