// The gigabit family's management-firmware checks: the host interface's NULL
// command, the RVM firmware's self-test and the RVM status report with its
// diagnosis of a failed test.
#include "dorv_internal.h"
#include "dorv_tests.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "../../zel/adapters/module0/kzq6x_flash.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kInfoMask = 0x100000;
constexpr u32 kRvmCapable = 0x34;
constexpr u32 kRvmCapableBit = 1u << 27;
constexpr u32 kFirmwareStatus = 0x5B54;
constexpr u32 kHostResult = 0x5B6C;
constexpr u32 kFirmwareTick = 0x8F14;
constexpr u32 kFirmwareInterface = 0x8F00;
constexpr u32 kManagementControl = 0x5820;
constexpr u8 kNullCommand = 0;
constexpr u8 kSelfTestCommand = 0x42;
constexpr u32 kSelfTestPassed = 0x119;
constexpr u32 kRvmMode = 6;

enum RvmCode : u32 {
    DORV_RVM_ADAPTER_NOT_RVM = 1,
    DORV_RVM_WRONG_NVM_TYPE = 2,
    DORV_RVM_DISABLED = 3,
    DORV_RVM_FW_CLOCK_ERROR = 5,
    DORV_RVM_FW_RESET_LOOP = 6,
    DORV_RVM_LAN_CONNECTIVITY_ERROR = 8,
    DORV_RVM_PACKET_TYPE_FILTERS_ERROR = 9,
};

u32 Read(_ADAPTER_NODE *node, u32 offset)
{
    return _DorvKzq6xReadRegister(node, offset);
}

void Diagnosis(u32 *code, u32 value, const char *text)
{
    *code = value;
    ZelMaskedDebugPrint(kInfoMask, "%s", text);
}

} // namespace

STATUS_CODE _DorvKzq6xTestFirmwareInterface(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_NOT_IMPLEMENTED;
    if (!(Read(node, kFirmwareInterface) & 1))
        return ZEL_SUCCESS;
    return _ZelKzq6xHostInterfaceCommand(node->AdapterHandle, kNullCommand);
}

u8 _DorvKzq6xIsDeviceIdRvmCapable(u16 device_id)
{
    return device_id == KZQ6X_DEVICE_ZV13_RVM ? 1 : 0;
}

STATUS_CODE _DorvKzq6xGetRvmFirmwareCodes(_ADAPTER_NODE *node, u32 *codes)
{
    if (node && codes)
        *codes = (Read(node, kFirmwareStatus) >> 19) & 0x3F;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xRunRvmSelfTest(_ADAPTER_NODE *node, u32 *result)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DorvKzq6xWriteRegister(node, kHostResult, Read(node, kHostResult) & ~0xFFFFu);
    const STATUS_CODE status = _ZelKzq6xHostInterfaceCommand(node->AdapterHandle, kSelfTestCommand);
    ZelMaskedDebugPrint(kInfoMask, "_DorvKzq6xRunRvmSelfTest: _ZelKzq6xHostInterfaceCommand returned 0x%08x - %s\n",
                        status, ZelGetStatusCodeDescription(status));
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 poll = 0; poll < 40; poll++) {
        ZelDelayMilliseconds(100);
        const u32 word = Read(node, kHostResult) & 0xFFFF;
        if (word) {
            if (result)
                *result = word;
            ZelMaskedDebugPrint(kInfoMask, "_DorvKzq6xRunRvmSelfTest: Result from self test 0x%04x\n", word);
            break;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xTestRvm(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!DorvIsTestSupported(node, 16))
        return ZEL_NOT_IMPLEMENTED;
    if (!(Read(node, kRvmCapable) & kRvmCapableBit)) {
        ZelMaskedDebugPrint(kInfoMask, "RVM configured on a non-RVM skew!\n");
        return KZQ6X_RVM_NOT_POSSIBLE;
    }
    const STATUS_CODE null_status = _ZelKzq6xHostInterfaceCommand(node->AdapterHandle, kNullCommand);
    if (null_status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInfoMask, "Host Interface NULL command failed code %x - %s\n", null_status,
                            ZelGetStatusCodeDescription(null_status));
        return KZQ6X_RVM_DIAGNOSTIC_FAILED;
    }
    u32 result = 0;
    const STATUS_CODE status = _DorvKzq6xRunRvmSelfTest(node, &result);
    if (status != ZEL_SUCCESS)
        return status;
    if (result != kSelfTestPassed) {
        ZelMaskedDebugPrint(kInfoMask, "RVM BIST returned 0x%x\n", result);
        return KZQ6X_RVM_BIST_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xGetRvmStatus(_ADAPTER_NODE *node, u32 *state, u32 *code, u32 *firmware_codes, u32, u32)
{
    if (!node || !state || !code || !firmware_codes)
        return ZEL_INVALID_PARAMETER;
    *firmware_codes = 0;
    const STATUS_CODE test = _DorvKzq6xTestRvm(node);
    if (test == ZEL_NOT_IMPLEMENTED) {
        *state = 0;
        *code = DORV_RVM_ADAPTER_NOT_RVM;
        const u16 device_id = ((const PCI_DEVICE *)node->DeviceInfo)->DeviceId;
        if (_DorvKzq6xIsDeviceIdRvmCapable(device_id)) {
            Diagnosis(code, DORV_RVM_WRONG_NVM_TYPE,
                      "_DorvKzq6xGetRvmStatus: Rvm Not Implemented - Setting Code = DORV_RVM_WRONG_NVM_TYPE\n");
            if (_ZelKzq6xIsBramilOnboardNvmFlash(node->AdapterHandle))
                Diagnosis(code, DORV_RVM_DISABLED, "_DorvKzq6xGetRvmStatus: Rvm Not Implemented - NVM is not flash.\n");
        }
        return ZEL_NOT_IMPLEMENTED;
    }
    *code = 0;
    _DorvKzq6xGetRvmFirmwareCodes(node, firmware_codes);
    u32 result = 0;
    if (test == ZEL_SUCCESS) {
        *state = 1;
        const STATUS_CODE status = _DorvKzq6xRunRvmSelfTest(node, &result);
        if (status == ZEL_SUCCESS) {
            Diagnosis(code, result, "_DorvKzq6xGetRvmStatus: RVM Pass - Setting BIST result\n");
            return ZEL_SUCCESS;
        }
        const u32 control = Read(node, kManagementControl);
        const bool connected = (control & (1u << 15)) && (control & (1u << 17));
        if (connected && (control & 0xFC) != 0xFC)
            Diagnosis(code, DORV_RVM_PACKET_TYPE_FILTERS_ERROR,
                      "_DorvKzq6xGetRvmStatus: RVM Pass - Setting DORV_RVM_PACKET_TYPE_FILTERS_ERROR\n");
        else if (!connected)
            Diagnosis(code, DORV_RVM_LAN_CONNECTIVITY_ERROR,
                      "_DorvKzq6xGetRvmStatus: RVM Pass - Setting DORV_RVM_LAN_CONNECTIVITY_ERROR\n");
        return status;
    }
    *state = 2;
    if (!(Read(node, kRvmCapable) & kRvmCapableBit)) {
        Diagnosis(code, DORV_RVM_ADAPTER_NOT_RVM, "_DorvKzq6xGetRvmStatus: RVM Fail - Setting DORV_RVM_ADAPTER_NOT_RVM\n");
        return ZEL_SUCCESS;
    }
    if (((Read(node, kFirmwareStatus) >> 1) & 7) != kRvmMode) {
        Diagnosis(code, DORV_RVM_DISABLED, "_DorvKzq6xGetRvmStatus: RVM Fail - Setting DORV_RVM_DISABLED\n");
        return ZEL_SUCCESS;
    }
    const u32 resets = (Read(node, kFirmwareStatus) >> 16) & 7;
    for (u32 i = 0; i < 5; i++) {
        ZelDelayMilliseconds(400);
        if (((Read(node, kFirmwareStatus) >> 16) & 7) != resets) {
            Diagnosis(code, DORV_RVM_FW_RESET_LOOP, "_DorvKzq6xGetRvmStatus: RVM Fail - Setting DORV_RVM_FW_RESET_LOOP\n");
            return ZEL_SUCCESS;
        }
    }
    const u32 tick = Read(node, kFirmwareTick);
    ZelDelayMilliseconds(1000);
    if (Read(node, kFirmwareTick) == tick) {
        Diagnosis(code, DORV_RVM_FW_CLOCK_ERROR, "_DorvKzq6xGetRvmStatus: RVM Fail - Setting DORV_RVM_FW_CLOCK_ERROR\n");
        return ZEL_SUCCESS;
    }
    const STATUS_CODE status = _DorvKzq6xRunRvmSelfTest(node, &result);
    if (status != ZEL_SUCCESS)
        return status;
    Diagnosis(code, result, "_DorvKzq6xGetRvmStatus: RVM Fail - Setting BIST result\n");
    return ZEL_SUCCESS;
}
