// The 40-gigabit family's register test: the module's register diagnostic
// through the mapped BAR (only logged), the register test through the admin
// queue's debug commands, and the PHY register matrices of the BASE-T and
// QSM ports.
#include <iterator>

#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "../../zel/adapters/module5/ulvo_common.h"
#include "../../zel/adapters/module5/ulvo_glue.h"
#include "../../zel/adapters/module5/ulvo_nvm.h"
#include "zel_debug.h"
#include "zel_phy_calls.h"
#include "zel_status.h"

namespace {

constexpr u32 kUlvoDRegistersTestMask = 0x100000;
constexpr u32 kBeginMask = 0x110000;
constexpr u32 kUlvoDRegistersFailMask = 0x800000;
constexpr u32 kUlvoDRegistersErrorMask = 0x900000;
constexpr u32 kPatterns[] = {0x5A5A5A5A, 0xA5A5A5A5, 0x00000000, 0xFFFFFFFF};
constexpr u32 kMatrixRows = 20;

// A PHY matrix row: page (MMD), register, write value, mask, expected, write first.
struct PhyRow {
    u16 page, reg, write, mask, expected;
    u8 write_first;
};
constexpr PhyRow kMatrixA[] = {
    {1, 0x0009, 0xAAAA, 0x001F, 0x000A, 1},  {1, 0x0009, 0x5555, 0x001F, 0x0015, 1},
    {4, 0xD401, 0xAAAA, 0x2FFF, 0x2AAA, 1},  {4, 0xD401, 0x5555, 0x2FFF, 0x0555, 1},
    {30, 0x0103, 0xAAAA, 0xFFFF, 0xAAAA, 1}, {30, 0x0103, 0x5555, 0xFFFF, 0x5555, 1},
    {30, 0x0105, 0xAAAA, 0xFFFF, 0xAAAA, 1}, {30, 0x0105, 0x5555, 0xFFFF, 0x5555, 1},
};
constexpr PhyRow kMatrixB[] = {{1, 0x0002, 0, 0xFFFF, 0x002B, 0}};

// The matrix of the port's role (adapter-structure device ID), or none.
bool MatrixOf(u16 id, const PhyRow **rows, u32 *count)
{
    if (id == ULVO_DEVICE_BASET_A || id == ULVO_DEVICE_BASET_B || id == ULVO_DEVICE_SOC_BASET) {
        *rows = kMatrixA;
        *count = (u32)std::size(kMatrixA);
        return true;
    }
    if (_DorvUlvoIsQsm(id)) {
        *rows = kMatrixB;
        *count = (u32)std::size(kMatrixB);
        return true;
    }
    return false;
}

// One register through the debug commands: the four patterns, the value read
// through the BAR before written back through it however the test ends. The
// commands reach this function's copy of the register (4 bytes a PF past the
// list's address): that copy is the one saved and put back, else a PF other
// than 0 would keep the last pattern in it.
bool AqRegisterPasses(ADAPTER_HANDLE handle, hw_40g *hw, u32 listed, u32 mask, u32 function_offset)
{
    const u32 reg = listed + function_offset;
    // A value that cannot be saved cannot be put back: the register is left
    // alone and fails.
    u32 saved = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, reg, &saved);
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDRegistersErrorMask, "Cannot read register 0x%05X to save it: %s\n", reg,
                            ZelGetStatusCodeDescription(read));
        return false;
    }
    bool passed = true;
    for (u32 pattern : kPatterns) {
        u64 read = 0;
        if (ulvo_aq_debug_write_register(hw, reg, pattern & mask, nullptr) != ULVO_SUCCESS ||
            ulvo_aq_debug_read_register(hw, reg, &read, nullptr) != ULVO_SUCCESS ||
            ((u32)read & mask) != (pattern & mask)) {
            passed = false;
            break;
        }
    }
    // A register left holding a pattern is no pass, whatever the patterns
    // read back.
    const STATUS_CODE restored = ZelWriteMacRegister32(handle, reg, saved);
    if (restored != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDRegistersErrorMask, "Cannot restore register 0x%05X to 0x%08X: %s\n", reg, saved,
                            ZelGetStatusCodeDescription(restored));
        return false;
    }
    return passed;
}

// The two opening lines of a register test and the adapter stopped.
hw_40g *StopForTest(ADAPTER_HANDLE handle, const char *entering_line)
{
    ZelMaskedDebugPrint(kUlvoDRegistersTestMask, "%s", entering_line);
    ZelMaskedDebugPrint(kUlvoDRegistersTestMask, "Stopping the adapter\n");
    ZelStopAdapter(handle);
    return _ZelUlvoHwFromHandle(handle);
}

} // namespace

void _DorvUlvoFillTestRegisterMatrixEntry(u16 page, u16 reg, u32 expected, u32 mask, u32 write_value, u8 write_first,
                                          DORV_REGISTER_MATRIX_ENTRY *entry)
{
    if (!entry)
        return;
    entry->Address = (u32)page << 16 | reg;
    entry->ExpectedValue = expected & 0xFFFF;
    entry->Mask = mask & 0xFFFF;
    entry->WriteValue = write_value & 0xFFFF;
    entry->WriteFirst = write_first;
}

STATUS_CODE _DorvUlvoTestAdapterRegistersAq(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    hw_40g *hw = StopForTest(handle, "Entering ulvo register test via AQ command\n");
    if (!hw || _ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS)
        return DORV_REGISTER_TEST_FAILED;
    // The second row of the module's register list: the block the admin
    // queue may reach.
    const ulvo_diag_reg_test_info &row = ulvo_diag_reg_test_list()[1];
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 k = 0; k < row.elements && status == ZEL_SUCCESS; k++) {
        if (!AqRegisterPasses(handle, hw, row.offset + row.stride * k, row.mask, 4u * hw->pf_id))
            status = DORV_REGISTER_TEST_FAILED;
    }
    _ZelUlvoReleaseToolsAq(handle);
    return status;
}

STATUS_CODE _DorvUlvoTestPhyRegisters(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const PhyRow *rows = nullptr;
    u32 count = 0;
    if (!MatrixOf(_DorvUlvoAdapterDeviceId(node), &rows, &count)) {
        ZelReleasePhyInterfaceOwnership(handle);
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kBeginMask, "Entering %s\n", __func__);
    DORV_REGISTER_MATRIX_ENTRY matrix[kMatrixRows] = {};
    for (u32 i = 0; i < count; i++)
        _DorvUlvoFillTestRegisterMatrixEntry(rows[i].page, rows[i].reg, rows[i].expected, rows[i].mask, rows[i].write,
                                             rows[i].write_first, &matrix[i]);
    if (ZelAcquirePhyInterfaceOwnership(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDRegistersErrorMask, "Can't disable link manageability for PHY registers test.\n");
        return DORV_REGISTER_TEST_FAILED;
    }
    const STATUS_CODE status = _DorvGenericTestPhyRegistersWithMatrix(node, matrix, count, stop);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoDRegistersErrorMask, "PHY registers test failed.\n");
    ZelReleasePhyInterfaceOwnership(handle);
    return status;
}

STATUS_CODE _DorvUlvoTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_register_tested, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    hw_40g *hw = StopForTest(handle, "Entering ulvo register test\n");
    // A register the BAR diagnostic finds wrong fails the register test; the
    // other roads still run, and the first failure is the answer.
    STATUS_CODE result = ZEL_SUCCESS;
    if (!hw || ulvo_diag_reg_test(hw) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDRegistersFailMask, "Registers test via mapped BAR failed.\n");
        result = DORV_REGISTER_TEST_FAILED;
    }
    const ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (interface && interface->aq_initialized) {
        const STATUS_CODE status = _DorvUlvoTestAdapterRegistersAq(node);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoDRegistersErrorMask, "Registers test via AQ failed.\n");
            return result != ZEL_SUCCESS ? result : status;
        }
    }
    const STATUS_CODE status = _DorvUlvoTestPhyRegisters(node, stop);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDRegistersErrorMask, "PHY registers test failed.\n");
        return result != ZEL_SUCCESS ? result : status;
    }
    if (result != ZEL_SUCCESS)
        return result;
    if (last_register_tested)
        *last_register_tested = 0xFFFFFFFFu;
    return ZEL_SUCCESS;
}
