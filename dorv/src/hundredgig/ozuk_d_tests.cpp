// The 100-gigabit family's tests that pass no traffic of their own: time to
// link with the firmware's link events masked, the responder, the register
// test over its five fixed rows and the NVM checksum test.
#include <iterator>

#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_responder.h"
#include "ozuk_d.h"
#include "../../zel/adapters/module7/ozuk_adapter.h"
#include "../../zel/adapters/module7/ozuk_common.h"
#include "../../zel/adapters/module7/ozuk_link.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_pci.h"
#include "zel_status.h"

namespace {

constexpr u32 kLinkMask = 0x2000;
constexpr u16 kMaskLinkEvents = 0xFFFD;

struct RegisterRow {
    u32 address;
    bool read_only;
    u32 mask;
    u32 expected; // the vendor row reads the maker's ID at run time
    u32 write_value;
    bool vendor;
};

const RegisterRow kRegisterRows[] = {
    {0x000B8100, true, 0x1, 0x1, 0, false},     {0x0009DA00, true, 0x1, 0x1, 0, false},
    {0x0009DEC8, true, 0xFFFF, 0, 0, true},     {0x001E30E0, true, 0x1, 0x1, 0, false},
    {0x00088000, false, 0xF, 0, 0xF, false},
};

// The register names are not printed.
constexpr const char *kHiddenName = "<PRIVATE-NAME>";

bool ValidNode(_ADAPTER_NODE *node, u32 mask)
{
    ADAPTER_STRUCTURE *adapter = node ? _ZelHandleToStructurePtr(node->AdapterHandle) : nullptr;
    if (node && adapter && _ZelIsAdapterStructureValid(adapter, __FILE__, __LINE__))
        return true;
    ZelMaskedDebugPrint(mask, "Adapter handle is not valid: %p, %p\n", (void *)node, (void *)adapter);
    return false;
}

const char *Text(STATUS_CODE status)
{
    return ZelGetStatusCodeDescription(status);
}

// One row; true when it passed.
bool TestRow(ADAPTER_HANDLE handle, const RegisterRow &row)
{
    u32 entry = 0;
    STATUS_CODE status = _ZelOzukReadMacRegister32(handle, row.address, &entry);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0xB00000, "Cannot read register '%s' (0x%08X): %s\n", kHiddenName, row.address,
                            Text(status));
        return false;
    }
    if (row.read_only) {
        const u32 expected = row.vendor ? ZelGetMakerVendorId() : row.expected;
        const bool ok = (entry & row.mask) == expected;
        ZelMaskedDebugPrint(ok ? 0x200000 : 0xB00000,
                            "Result of test of register '%s' (0x%08X): %s - READ: 0x%08X - EXPECTED: 0x%08X\n",
                            kHiddenName, row.address, ok ? "OK" : "FAILED", entry, expected);
        return ok;
    }
    bool ok = true;
    status = _ZelOzukWriteMacRegister32(handle, row.address, row.write_value);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0xB00000, "Cannot write register '%s' (0x%08X): %s\n", kHiddenName, row.address,
                            Text(status));
        ok = false;
    }
    u32 written = 0;
    status = _ZelOzukReadMacRegister32(handle, row.address, &written);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0xB00000, "Cannot read register '%s' (0x%08X) after write: %s\n", kHiddenName,
                            row.address, Text(status));
        ok = false;
    }
    status = _ZelOzukWriteMacRegister32(handle, row.address, entry);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0xB00000, "Cannot restore value 0x%08X of register '%s' (0x%08X): %s\n", entry,
                            kHiddenName, row.address, Text(status));
        ok = false;
    }
    ok = ok && (written & row.mask) == row.write_value;
    ZelMaskedDebugPrint(ok ? 0x200000 : 0xB00000,
                        "Result of test of register '%s' (0x%08X): %s - READ ON ENTRY: 0x%08X / EXPECTED: 0x%08X / "
                        "WRITE: 0x%08X / WRITTEN: 0x%08X\n",
                        kHiddenName, row.address, ok ? "OK" : "FAILED", entry, row.write_value, row.write_value,
                        written);
    return ok;
}

} // namespace

STATUS_CODE _DorvOzukTestTimeToLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *option, u32 *result)
{
    if (!node || !result)
        return ZEL_INVALID_PARAMETER;
    hw_100g *hw = zel::ozuk::HwOf(zel::ozuk::OpenAdapter(node->AdapterHandle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    u8 index = 0;
    _ZelOzukGetPhysicalFunctionIndex(node->AdapterHandle, &index);
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    if (ozuk_aq_set_event_mask(hw, index, kMaskLinkEvents, nullptr) != 0) {
        ZelMaskedDebugPrint(kLinkMask, "Could not set event mask.\n");
        return ZEL_INVALID_PARAMETER;
    }
    *result = _DorvGenericTestTimeToLink(node, settings, option);
    if (ozuk_aq_set_event_mask(hw, index, 0, nullptr) != 0)
        ZelMaskedDebugPrint(kLinkMask, "Could not set event mask. - CLEANUP \n");
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvOzukTestResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                   _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DorvStartAdapterForTest(node, parameters, settings, 1);
    return _DorvGenericActAsResponder(node, parameters, settings, stop);
}

STATUS_CODE _DorvOzukTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_register_tested, _DORV_EVENT *)
{
    if (!ValidNode(node, 0xB00000))
        return ZEL_INVALID_PARAMETER;
    if (!last_register_tested) {
        ZelMaskedDebugPrint(0xB00000, "LastRegisterTested cannot be NULL!\n");
        return ZEL_INVALID_PARAMETER;
    }
    bool all = true;
    for (const RegisterRow &row : kRegisterRows) {
        *last_register_tested = row.address;
        all = TestRow(node->AdapterHandle, row) && all;
    }
    if (!all)
        return OZUK_D_REGISTER_TEST_FAILED;
    *last_register_tested = 0xFFFFFFFF;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvOzukTestEeprom(_ADAPTER_NODE *node)
{
    if (!ValidNode(node, 0x940000))
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (_ZelOzukAcquireToolsAq(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x900000, "Cannot aquire Tools Q.\n");
        return OZUK_D_NVM_TEST_FAILED;
    }
    ADAPTER_STRUCTURE *adapter = zel::ozuk::OpenAdapter(handle);
    OZUK_PRIVATE *block = zel::ozuk::PrivateOf(adapter);
    const bool take = !(block && block->FlashOwnershipHeld);
    if (take && ZelAcquireFlashOwnership(handle, 0) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x80000, "ERROR: Failed to acquire flash ownership\n");
        _ZelOzukReleaseToolsAq(handle);
        return OZUK_D_FLASH_OWNERSHIP_REFUSED;
    }
    STATUS_CODE result = ZEL_SUCCESS;
    const s32 checked = block ? ozuk_nvm_validate_checksum(&block->Hw) : -1;
    if (checked != 0) {
        ZelMaskedDebugPrint(0x900000, "Checksum validation failed. Error: %s.\n", _ZelOzukGetStatusString(checked));
        result = OZUK_D_NVM_TEST_FAILED;
    }
    if (take) {
        ZelReleaseFlashOwnership(handle);
        ZelMaskedDebugPrint(0x100000, "Releasing FLASH ownership\n");
    }
    _ZelOzukReleaseToolsAq(handle);
    return result;
}
