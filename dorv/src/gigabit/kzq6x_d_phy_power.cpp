// The Yorskman PHY's power tests: the power-down through the device control
// register (the PHY stops answering, then comes back after an adapter reset)
// and the link-disconnect check with its energy-detect power-down bits.
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_traffic.h"
#include "kzq6x_d.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kKzq6xDPhyPowerInfoMask = 0x100000;
constexpr u32 kKzq6xDPhyPowerFailMask = 0x900000;
constexpr u32 kYorskmanPhy = 8;
constexpr u32 kDeviceControl = 0x0000;
constexpr u32 kPhyPowerDown = 1u << 24;
constexpr u32 kPhyControl = 0, kPhyIdHigh = 2, kSpecificControl = 16, kSpecificStatus = 17;
constexpr u16 kSoftReset = 0x8000;
constexpr u16 kEdpd = 0x0300;          // register 16 bits 9:8
constexpr u16 kEnergyDetected = 0x0010; // register 17 bit 4
constexpr u32 kEnergyReads = 30;

u16 ReadPhy(ADAPTER_HANDLE handle, u32 reg)
{
    u16 value = 0; // a PHY that does not answer reads 0
    ZelReadPhyRegister16(handle, reg, &value);
    return value;
}

// The bits changed in the register as it stands; a register that could not
// be read is not written (its other bits would go), and the answer is false.
bool SetPhyBits(ADAPTER_HANDLE handle, u32 reg, u16 clear, u16 set)
{
    u16 value = 0;
    if (ZelReadPhyRegister16(handle, reg, &value) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "PHY register %d could not be read\n", reg);
        return false;
    }
    ZelWritePhyRegister16(handle, reg, (u16)((value & ~clear) | set));
    return true;
}

// The adapter reset, then register 2 after 500 ms.
u16 ResetAndReadId(ADAPTER_HANDLE handle)
{
    ZelResetAdapter(handle);
    ZelDelayMilliseconds(500);
    return ReadPhy(handle, kPhyIdHigh);
}

} // namespace

STATUS_CODE _DorvKzq6xTestPhyPowerDown(_ADAPTER_NODE *node)
{
    if (!node || _DorvKzq6xPhyType(node) != kYorskmanPhy)
        return ZEL_NOT_IMPLEMENTED;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u16 expected = KZQ6X_YORSKMAN_PHY_ID_HIGH;
    ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Starting Yorskman PHY Powerdown Test\n");
    ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Resetting the adapter and validating PHY is working...\n");
    u16 id = ResetAndReadId(handle);
    if (id != expected) {
        ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "PHY ID Vendor incorrect. Read 0x%04x but expected 0x%04x\n", id, expected);
        return DORV_PHY_REGISTER_TEST_FAILED;
    }
    ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Phy is working, powering down now via bit 24 in CTRL register...\n");
    _DorvKzq6xWriteRegister(node, kDeviceControl, _DorvKzq6xReadRegister(node, kDeviceControl) | kPhyPowerDown);
    ZelDelayMilliseconds(500);
    ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Validating that PHY cannot be accessed by reading vendor ID register 2...\n");
    id = ReadPhy(handle, kPhyIdHigh);
    if (id != 0) {
        ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "PHY ID Vendor did not return 0 - returned 0x%04x. PHY did not power down\n",
                            id);
        // The adapter reset brings the PHY back before the failure goes up.
        ResetAndReadId(handle);
        return DORV_PHY_REGISTER_TEST_FAILED;
    }
    ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Vendor ID correctly returned 0. Powering PHY up...\n");
    id = ResetAndReadId(handle);
    if (id != expected) {
        ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "PHY ID Vendor incorrect after power up. Read 0x%04x but expected 0x%04x\n", id,
                            expected);
        return DORV_PHY_REGISTER_TEST_FAILED;
    }
    ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Vendor ID correctly returned value. Test passed!\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xTestLinkDisconnect(_ADAPTER_NODE *node, u8 prepare)
{
    if (!node || _DorvKzq6xPhyType(node) != kYorskmanPhy)
        return ZEL_NOT_IMPLEMENTED;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    if (prepare == 1) {
        ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Starting link disconnect prep. Resetting then checking for link...\n");
        ZelResetAdapter(handle);
        if (!_DorvPollForValidLinkState(node, nullptr, 0, 0)) {
            ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "Couldnt link. Returning error.\n");
            return DORV_NO_LINK;
        }
        ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Disabling EDPD bits 9:8 in register 16 then soft resetting...\n");
        if (!SetPhyBits(handle, kSpecificControl, kEdpd, 0) || !SetPhyBits(handle, kPhyControl, 0, kSoftReset))
            return DORV_PHY_REGISTER_TEST_FAILED;
        ZelDelayMilliseconds(10000);
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Starting link disconnect test. Verifying register 0x11.4...\n");
    ZelDelayMilliseconds(2000);
    // The energy gone is what the check verifies first: a status that could
    // not be read shows no energy without the cable being out.
    u16 status = 0;
    if (ZelReadPhyRegister16(handle, kSpecificStatus, &status) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "0x11 could not be read. No link disconnect verified\n");
        return DORV_PHY_REGISTER_TEST_FAILED;
    }
    if (status & kEnergyDetected) {
        ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "0x11.4 is still set. No link disconnect verified\n");
        return DORV_PHY_REGISTER_TEST_FAILED;
    }
    if (!SetPhyBits(handle, kSpecificControl, 0, kEdpd) || !SetPhyBits(handle, kPhyControl, 0, kSoftReset))
        return DORV_PHY_REGISTER_TEST_FAILED;
    ZelDelayMilliseconds(2000);
    for (u32 read = 0; read < kEnergyReads; read++) {
        if (ReadPhy(handle, kSpecificStatus) & kEnergyDetected) {
            ZelMaskedDebugPrint(kKzq6xDPhyPowerInfoMask, "Link disconnect was validated successfully!\n");
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(500);
    }
    ZelMaskedDebugPrint(kKzq6xDPhyPowerFailMask, "0x11.4 is not set. No link disconnect verified\n");
    return DORV_PHY_REGISTER_TEST_FAILED;
}
