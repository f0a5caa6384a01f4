// The gigabit family's register tests: the five-pattern test over the
// constant register tables of the older parts, the reset-value matrix of
// ZV15 and later with its per-MAC-type working copy, and the PHY register
// test that ends both on copper ports.
#include <cstring>
#include <iterator>

#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kKzq6xDRegistersInfoMask = 0x100000;
// The failure mask contains the info bit 0x100000 plus 0x800000, so a failure line carries the
// info bit as well.
constexpr u32 kKzq6xDRegistersFailMask = 0x900000;

// Rows: offset, read mask, write mask, count.
const DORV_PATTERN_REGISTER_ROW kZq62Table[] = {
    {0x38, 0xFFFF, 0xFFFFFFFF, 1},           {0x2800, 0xFFFFF000, 0xFFFFFFFF, 1},
    {0x2900, 0xFFFFF000, 0xFFFFFFFF, 1},     {0x2804, 0xFFFFFFFF, 0xFFFFFFFF, 1},
    {0x2904, 0xFFFFFFFF, 0xFFFFF000, 1},     {0x2808, 0xFFF80, 0xFFFFF, 1},
    {0x2908, 0xFFF80, 0xFFFFF, 1},           {0x2810, 0xFFFF, 0xFFFF, 1},
    {0x2910, 0xFFFF, 0xFFFF, 1},             {0x2818, 0xFFFF, 0xFFFF, 1},
    {0x2918, 0xFFFF, 0xFFFF, 1},             {0x5200, 0xFFFFFFFF, 0xFFFFFFFF, 0x80},
    {0x2168, 0xFFF8, 0xFFF, 1},              {0x2160, 0x8000FFF8, 0x8000FFF8, 1},
    {0x170, 0xFFFF, 0xFFFF, 1},              {0x178, 0xC000FFFF, 0xC000FFFF, 1},
    {0x408, 0xFFFFFFC0, 0xFFFFFFF, 1},       {0x40C, 0xFFFFFFFF, 0xFFFFFFF, 1},
    {0x410, 0x3FFFFFFF, 0x3FFFFFFF, 1},      {0x3800, 0xFFFFF000, 0xFFFFFFF, 1},
    {0x3804, 0xFFFFFFFF, 0xFFFFFFF, 1},      {0x3808, 0xFFF80, 0xFFFFF, 1},
    {0x3810, 0xFFFF, 0xFFFF, 1},             {0x3818, 0xFFFF, 0xFFFF, 1},
    {0x3820, 0xFFFF, 0xFFFF, 1},
};
// The test loop takes its bound from std::size, so this number sizes nothing; it stops the build
// when a row is added or lost by accident. Change it together with the table.
static_assert(std::size(kZq62Table) == 25, "the ZQ62 table has 25 rows");

// Used for MAC types from 3 up to 49. It differs from the ZQ62 table in more than length: 0x2800
// is read back with 0xFFFFFFF0 instead of 0xFFFFF000, and 0x2168 is written with 0xFFF8 instead of
// 0xFFF, so a row can't be copied between the two without checking its masks.
const DORV_PATTERN_REGISTER_ROW kZq63Table[] = {
    {0x38, 0xFFFF, 0xFFFFFFFF, 1},          {0x2820, 0xFFFF, 0xFFFFFFFF, 1},
    {0x2800, 0xFFFFFFF0, 0xFFFFFFFF, 1},    {0x2804, 0xFFFFFFFF, 0xFFFFFFFF, 1},
    {0x2808, 0xFFF80, 0xFFFFF, 1},          {0x2810, 0xFFFF, 0xFFFF, 1},
    {0x2818, 0xFFFF, 0xFFFF, 1},            {0x5200, 0xFFFFFFFF, 0xFFFFFFFF, 0x80},
    {0x2168, 0xFFF8, 0xFFF8, 1},            {0x2160, 0x8000FFF8, 0x8000FFF8, 1},
    {0x170, 0xFFFF, 0xFFFF, 1},             {0x178, 0xC000FFFF, 0xC000FFFF, 1},
    {0x410, 0x3FFFFFFF, 0x3FFFFFFF, 1},     {0x3800, 0xFFFFFFF0, 0xFFFFFFFF, 1},
    {0x3804, 0xFFFFFFFF, 0xFFFFFFFF, 1},    {0x3808, 0xFFF80, 0xFFFFF, 1},
    {0x3810, 0xFFFF, 0xFFFF, 1},            {0x3818, 0xFFFF, 0xFFFF, 1},
    {0x3820, 0xFFFF, 0xFFFF, 1},
};
static_assert(std::size(kZq63Table) == 19, "the ZQ63 table has 19 rows");

// The integrated LANs: the ZQ63 rows without 0x38 and 0x178, 32 table entries.
const DORV_PATTERN_REGISTER_ROW kPelioTable[] = {
    {0x2820, 0xFFFF, 0xFFFFFFFF, 1},        {0x2800, 0xFFFFFFF0, 0xFFFFFFFF, 1},
    {0x2804, 0xFFFFFFFF, 0xFFFFFFFF, 1},    {0x2808, 0xFFF80, 0xFFFFF, 1},
    {0x2810, 0xFFFF, 0xFFFF, 1},            {0x2818, 0xFFFF, 0xFFFF, 1},
    {0x5200, 0xFFFFFFFF, 0xFFFFFFFF, 0x20}, {0x2168, 0xFFF8, 0xFFF8, 1},
    {0x2160, 0x8000FFF8, 0x8000FFF8, 1},    {0x170, 0xFFFF, 0xFFFF, 1},
    {0x410, 0x3FFFFFFF, 0x3FFFFFFF, 1},     {0x3800, 0xFFFFFFF0, 0xFFFFFFFF, 1},
    {0x3804, 0xFFFFFFFF, 0xFFFFFFFF, 1},    {0x3808, 0xFFF80, 0xFFFFF, 1},
    {0x3810, 0xFFFF, 0xFFFF, 1},            {0x3818, 0xFFFF, 0xFFFF, 1},
    {0x3820, 0xFFFF, 0xFFFF, 1},
};
static_assert(std::size(kPelioTable) == 17, "the integrated-LAN table has 17 rows");

// The values after a device reset: address, mask, expected value; the rows
// preset as passed are checked only where the MAC type enables them.
constexpr u32 kKzq6xDRegistersMatrixRows = 19;
// Builds one row from a zeroed entry, so fields that aren't set here start at 0. The last argument
// lands in Passed: 1 marks the row as settled before the test starts, 0 leaves it to be compared.
DORV_REGISTER_MATRIX_ENTRY MatrixRow(u32 address, u32 mask, u32 expected, u8 skipped)
{
    DORV_REGISTER_MATRIX_ENTRY row = {};
    row.Address = address;
    row.Mask = mask;
    row.ExpectedValue = expected;
    row.Passed = skipped;
    return row;
}
// The matrix builder picks rows by index, so their order is part of the contract: 0 is address
// 0x0000, 1 is 0x0018, 2 is 0x0010, 3 is 0x0014, 4 is 0x001C, 11 is 0x103C, and 12 to 18 are the
// rows preset as passed. Inserting a row in the middle would shift the per-type changes onto other
// registers; add new ones at the end and raise the row count.
const DORV_REGISTER_MATRIX_ENTRY kResetMatrix[kKzq6xDRegistersMatrixRows] = {
    MatrixRow(0x0000, 0xE403F706, 0x00000200, 0), MatrixRow(0x0018, 0xE923B03F, 0x00000000, 0),
    MatrixRow(0x0010, 0xFFFF80F0, 0x00000010, 0), MatrixRow(0x0014, 0x00000001, 0x00000000, 0),
    MatrixRow(0x001C, 0xFFFFFFB0, 0x00000000, 0), MatrixRow(0x0028, 0xFFFFFFFF, 0x00C28001, 0),
    MatrixRow(0x002C, 0xFFFFFFFF, 0x00000100, 0), MatrixRow(0x0030, 0xFFFFFFFF, 0x00008808, 0),
    MatrixRow(0x0038, 0xFFFFFFFF, 0x81008100, 0), MatrixRow(0x0170, 0xFFFFFFFF, 0x00000000, 0),
    MatrixRow(0x0178, 0x7FFF0000, 0x00000000, 0), MatrixRow(0x103C, 0xFFFF0000, 0x00000000, 0),
    MatrixRow(0x5800, 0xFFFFFFFF, 0x00000000, 1), MatrixRow(0x5B00, 0xFFFFFFFF, 0x00041804, 1),
    MatrixRow(0x4200, 0xFFFFFFFF, 0x00000008, 1), MatrixRow(0x0100, 0xFFFFFFFF, 0x00400000, 1),
    MatrixRow(0x0400, 0xFFFFFFFF, 0xA40400F8, 1), MatrixRow(0x5CB0, 0xFFFFFFFF, 0x00000000, 1),
    MatrixRow(0x5820, 0xFFFFFFFF, 0x62004003, 1),
};

// Takes row indexes, not register addresses, and doesn't check them against the matrix size.
void Skip(DORV_REGISTER_MATRIX_ENTRY *rows, std::initializer_list<u32> which)
{
    for (u32 i : which)
        rows[i].Passed = 1;
}
// The reverse of Skip: it puts a preset row back among those to be compared. When both name the
// same row, the later call wins.
void Enable(DORV_REGISTER_MATRIX_ENTRY *rows, std::initializer_list<u32> which)
{
    for (u32 i : which)
        rows[i].Passed = 0;
}

// Returns 0xFFFF when the flash information can't be read. The matrix builder compares with that
// same value, so a failed query counts there as no flash identifier.
u16 FlashId(ADAPTER_HANDLE handle)
{
    ZEL_FLASH_INFORMATION information = {};
    u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    if (ZelGetFlashInfoStructure(handle, block) != ZEL_SUCCESS)
        return 0xFFFF;
    // Copies the smaller of the two sizes, so neither the block is read nor the structure written
    // past its end. Both start zeroed, which leaves any part not covered at 0.
    std::memcpy(&information, block, sizeof(information) < sizeof(block) ? sizeof(information) : sizeof(block));
    return information.FlashId;
}

// The reset's answer: a reset that failed (a register it read, the station
// address among them) leaves the register set unchecked by the reset.
STATUS_CODE ResetAndStop(ADAPTER_HANDLE handle)
{
    // The status is kept before the stop, because the stop has to happen after a failed reset too
    // and must not hide its answer.
    const STATUS_CODE status = ZelResetAdapter(handle);
    ZelStopAdapter(handle);
    return status;
}

// Media type 0 is copper here; with any other value the register tests end without the PHY part.
bool Copper(ADAPTER_HANDLE handle)
{
    return ZelGetMediaType(handle) == 0;
}

} // namespace

// Fills the caller's array, which must have room for all 19 rows, from the constant matrix and
// then adapts it to the MAC type. The blocks below build on each other: a type above 67 passes
// through several of them, so their order matters.
void _DorvKZV15BuildRegisterMatrix(_ADAPTER_NODE *node, DORV_REGISTER_MATRIX_ENTRY *rows)
{
    std::memcpy(rows, kResetMatrix, sizeof(kResetMatrix));
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 code = _DorvKzq6xMacType(node);
    // Type 65 changes the expected value of 0x0010 and keeps the row; type 67 does the same and
    // also drops 0x001C and 0x103C.
    if (code == 65 || code == 67) {
        rows[2].ExpectedValue = 0x00080010;
        if (code == 67)
            Skip(rows, {4, 11});
    }
    // Takes bit 24 out of the comparison of 0x0018, turning the mask 0xE923B03F into 0xE823B03F.
    if (code > 64)
        rows[1].Mask &= ~0x01000000u;
    // From type 68 on, 0x0010 and 0x103C aren't compared, and 0x0014 must come out of reset with
    // both low bits set, instead of with bit 0 clear.
    if (code > 67) {
        Skip(rows, {2, 11});
        rows[3].Mask = 3;
        rows[3].ExpectedValue = 3;
        rows[4].Mask = 0;
        rows[4].ExpectedValue = 0;
        Skip(rows, {4}); // a mask of 0 leaves nothing to compare
    }
    // The flash identifier is queried on type 68 alone, since the test for 69 short-circuits it.
    if (code == 69 || (code == 68 && FlashId(handle) == 0xFFFF)) {
        // Copies the whole entry, Passed included. Row 2 was skipped a few lines above, so row 3
        // becomes a second, already passed entry for 0x0010, and 0x0014 is no longer compared.
        // This depends on the Skip having run first.
        rows[3] = rows[2];
        const u16 device_id = ((const PCI_DEVICE *)node->DeviceInfo)->DeviceId;
        // The second device decides by its identifier alone; the first, on type 68, by bit 0x80 of
        // register 0x5B78, read live from the adapter. When either holds, 0x5800, 0x5B00 and
        // 0x4200 are compared as well.
        bool management = device_id == KZQ6X_DEVICE_JQ40_B;
        if (code == 68 && device_id == KZQ6X_DEVICE_JQ40_A)
            management = (_DorvKzq6xReadRegister(node, 0x5B78) & 0x80) != 0;
        if (management)
            Enable(rows, {12, 13, 14});
    }
    // Type 70 has also taken the branch for types above 67. Here the control register gets its own
    // expected value with bit 7 left out of the comparison, and 0x0100, 0x0400 and 0x5CB0 are
    // switched on.
    if (code == 70) {
        rows[0].Mask = 0xFFFFFF7F;
        rows[0].ExpectedValue = 0x081C0641;
        Enable(rows, {15, 16, 17});
    }
}

// Makes up to three attempts, each of which resets the PHY, checks register 4 for its reset value,
// then writes a pattern and reads it back. The first attempt that passes ends the test with
// success; otherwise the failure of the last attempt is returned, so two reset failures followed
// by a write failure give DORV_PHY_WRITE_FAILED.
STATUS_CODE _DorvKzq6xTestPhyRegisters(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Testing PHY registers\n");
    // Type 50 gets a full reset and half a second of rest before the first attempt; a failure of
    // that reset isn't reported, as the attempts judge the PHY themselves.
    if (_DorvKzq6xMacType(node) == 50) {
        ResetAndStop(handle);
        ZelDelayMilliseconds(500);
    }
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < 3; attempt++) {
        // Read again on each attempt, because the detection further down may have run since and
        // the type selects the kind of reset.
        const u32 phy_type = _DorvKzq6xPhyType(node);
        // The value left in register 4 after a passed test: 0x01E0 following a full adapter reset,
        // 0x0DE1 following a soft reset.
        u16 advertisement = 0x01E0;
        if (phy_type == 3 || phy_type == 4 || phy_type == 6 || phy_type == 8) {
            ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Soft reset the PHY\n");
            // The reset bit goes into the control word as it stands: one that
            // could not be read is not written from 0 (autonegotiation and
            // speed wiped), and the attempt fails.
            u16 control = 0;
            if (ZelReadPhyRegister16(handle, 0, &control) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kKzq6xDRegistersFailMask, "PHY Reset Test FAILED - PHY reg %d cannot be read\n", 0);
                result = DORV_PHY_REGISTER_TEST_FAILED;
                continue;
            }
            ZelWritePhyRegister16(handle, 0, (u16)(control | 0x8000));
            advertisement = 0x0DE1;
        } else {
            ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Perform full adapter RESET to reset PHY\n");
            ResetAndStop(handle);
        }
        // The PHY gets a full second after either kind of reset before it is detected and read
        // again.
        ZelDelayMilliseconds(1000);
        if (adapter)
            _ZelKzq6xDetectPhy(adapter);
        // Starting from 0 makes a read that delivers nothing fail the check below.
        u16 value = 0;
        ZelReadPhyRegister16(handle, 4, &value);
        // Bits 5 to 8 of register 4, the 10 and 100 Mb/s abilities in half and full duplex, must
        // all be set after a reset.
        if ((value & 0x1E0) != 0x1E0) {
            ZelMaskedDebugPrint(kKzq6xDRegistersFailMask, "PHY Reset Test FAILED - PHY reg %d read 0x%04x after reset\n", 4, value);
            result = DORV_PHY_REGISTER_TEST_FAILED;
            continue;
        }
        // The pattern 0x0C61 has just 0x60 of the 0x1E0 bits, so it can't equal a value that
        // passed the check above. A read-back that leaves the old value in place is therefore seen
        // as a failure.
        ZelWritePhyRegister16(handle, 4, 0x0C61);
        ZelReadPhyRegister16(handle, 4, &value);
        if (value == 0x0C61) {
            ZelWritePhyRegister16(handle, 4, advertisement);
            return ZEL_SUCCESS;
        }
        ZelMaskedDebugPrint(kKzq6xDRegistersFailMask, "PHY Read/Write Test FAILED - PHY reg %d wrote 0x%04x but read 0x%04x\n", 4,
                            0x0C61, value);
        result = DORV_PHY_WRITE_FAILED;
    }
    return result;
}

// Tests the MAC registers, resets the adapter to undo the patterns and goes on to the PHY on
// copper ports of type 6 and above. last_offset may be null; otherwise it receives the offset of
// the failing row, or 0xFFFFFFFF once the MAC part has passed.
STATUS_CODE _DorvKzq6xTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_offset, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 code = _DorvKzq6xMacType(node);
    ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Entering Gigabit ZQ6x register test\n");
    ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Stopping the adapter\n");
    // The adapter is stopped first because the pattern test writes over registers that a running
    // device is using.
    ZelStopAdapter(handle);
    if (code == 53 || code == 54) {
        // No table: the control register must merely answer. One that
        // never does in three reads fails the test like a bad row.
        bool answered = false;
        for (u32 i = 0; i < 3 && !answered; i++) {
            u32 control = 0;
            ZelReadMacRegister32(handle, 0, &control);
            // All ones is what a PCI device that doesn't respond reads as, and 0 is the value the
            // variable started with, so neither counts as an answer.
            answered = control != 0 && control != 0xFFFFFFFF;
            if (!answered)
                ZelMaskedDebugPrint(kKzq6xDRegistersFailMask, "CTRL Reg read: 0x%08x\n", control);
        }
        if (!answered) {
            if (last_offset)
                *last_offset = 0;
            ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Resetting the adapter to clear bad values in registers\n");
            ResetAndStop(handle);
            return DORV_REGISTER_TEST_FAILED;
        }
    } else {
        const bool integrated = code >= 50 && code <= 60;
        // Type 2 runs the 25 ZQ62 rows, type 31 the 19 ZQ63 rows and type 55 the 17 integrated-LAN
        // rows. The row count below repeats the same choice and must be changed along with it.
        const DORV_PATTERN_REGISTER_ROW *table = integrated ? kPelioTable : code < 3 ? kZq62Table : kZq63Table;
        const u32 rows = integrated ? (u32)std::size(kPelioTable)
                                    : code < 3 ? (u32)std::size(kZq62Table) : (u32)std::size(kZq63Table);
        const u32 fail_mask = integrated ? kKzq6xDRegistersInfoMask : kKzq6xDRegistersFailMask;
        for (u32 i = 0; i < rows; i++) {
            const DORV_PATTERN_REGISTER_ROW &row = table[i];
            ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Testing register %08x\n", row.Offset);
            // The result is an error count, and the first row with a nonzero count ends the test,
            // so later rows remain untested.
            const u32 errors = _DorvPatternTest(node, row.Offset, row.ReadMask, row.WriteMask, row.Count, stop);
            if (errors == 0)
                continue;
            if (last_offset)
                *last_offset = row.Offset;
            ZelMaskedDebugPrint(fail_mask, "MAC register test failed with %d errors\n", errors);
            ZelMaskedDebugPrint(fail_mask, "Last register tested CSR offset %08x\n", row.Offset);
            ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Resetting the adapter to clear bad values in registers\n");
            // The status of this reset is dropped, since the register failure is the result to
            // report.
            ResetAndStop(handle);
            return DORV_REGISTER_TEST_FAILED;
        }
    }
    // Set before the reset and the PHY test, so a failure in either still returns with 0xFFFFFFFF
    // here: no MAC row was at fault.
    if (last_offset)
        *last_offset = 0xFFFFFFFF;
    ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Resetting the adapter to clear bad values in registers\n");
    if (const STATUS_CODE reset = ResetAndStop(handle); reset != ZEL_SUCCESS)
        return reset;
    if (!Copper(handle) || code < 6)
        return ZEL_SUCCESS;
    return _DorvKzq6xTestPhyRegisters(node);
}

// Resets the device through its control register, compares the registers with the matrix built for
// this MAC type, then resets again and runs the PHY test on copper. Each stage runs only if the
// one before it succeeded, and result carries the first failure to the end.
STATUS_CODE _DorvKZV15TestAdapterRegisters(_ADAPTER_NODE *node, u32 *, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    DORV_REGISTER_MATRIX_ENTRY rows[kKzq6xDRegistersMatrixRows];
    // Built before the reset below, because on some types it queries the flash and reads a
    // register of the adapter.
    _DorvKZV15BuildRegisterMatrix(node, rows);
    ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Entering Gigabit ZV15 register test rows = %d\n", kKzq6xDRegistersMatrixRows);
    u32 depth = 0;
    // There is no return between this push and the pop at the end, and the pop runs only when
    // depth came back nonzero, so the mask stack stays balanced. An early return added in between
    // would break that.
    ZelDebugPrintCheckAndPushMask(0, 6, &depth, 1);
    ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Issuing a ctrl.reset to reset the register set\n");
    u32 control = 0;
    // A control word that could not be read is not written back with the
    // reset bit over it, and a reset write that did not land leaves the
    // register set as it was: the matrix would judge values no reset gave.
    // Either fails the test with its status.
    STATUS_CODE result = ZelReadMacRegister32(handle, 0, &control);
    if (result == ZEL_SUCCESS)
        result = ZelWriteMacRegister32(handle, 0, control | 0x4000000);
    if (result == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDRegistersInfoMask, "Checking register set after reset for expected values\n");
        ZelDelayMilliseconds(100);
        result = _DorvGenericTestAdapterRegistersWithMatrix(node, rows, kKzq6xDRegistersMatrixRows, stop);
    }
    if (result == ZEL_SUCCESS) {
        // The matrix stage leaves the device freshly reset but not stopped by this function; this
        // call brings it to the reset and stopped state in which the other register test also
        // hands over to the PHY test.
        result = ResetAndStop(handle);
        if (result == ZEL_SUCCESS && Copper(handle))
            result = _DorvKzq6xTestPhyRegisters(node);
    }
    if (depth)
        ZelDebugPrintPopMask();
    return result;
}
