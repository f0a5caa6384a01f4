// The Orrimo retimer behind a 40-gigabit port: finding it on one of the I2C
// ports the MDIO/I2C select registers put in I2C mode, and the image read
// and write of its EEPROM under the PHY flash ownership (byte 0 written
// last, so an interrupted write leaves an image the retimer does not load).
#include "ulvo_glue.h"
#include "ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kMessages = ZEL_DEBUG_INIT;
constexpr u32 kSelect = 0x881C0;
constexpr u32 kTries = 100, kTryPauseMs = 100;
constexpr u32 kHostWriting = 0x11, kImageWritten = 0x14;
constexpr u16 kImageWrittenValue = 0xD232;
// The retimer EEPROM is addressed with 16 bits.
constexpr u32 kUlvoOrrimoEepromRetimerEepromSize = 0x10000;

// Progress for a byte moved; a byte that failed ends the loop unreported.
void Report(ZEL_PROGRESS_CALLBACK progress, u32 index, u32 size)
{
    if (progress && (index & 0xFF) == 0)
        progress((u8)((u64)index * 100 / size));
}

// Tries an operation up to 100 times, 100 ms apart, until it succeeds.
template <typename Operation> STATUS_CODE Retried(Operation operation)
{
    for (u32 attempt = 0; attempt < kTries; attempt++) {
        if (operation() == ZEL_SUCCESS)
            return ZEL_SUCCESS;
        ZelDelayMilliseconds(kTryPauseMs);
    }
    return ULVO_PHY_TIMEOUT;
}

// The image operations run under the PHY flash ownership; a failure to take
// it is given back all the same and answered.
template <typename Body> STATUS_CODE Owned(ADAPTER_HANDLE handle, Body body)
{
    STATUS_CODE status = ZelAcquirePhyFlashOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelReleasePhyFlashOwnership(handle);
        return status;
    }
    status = body();
    ZelReleasePhyFlashOwnership(handle);
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoOrrimoDetectI2CPhyEeprom(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *record = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (adapter->PhyEeprom.Detected == 1) {
        ZelMaskedDebugPrint(kMessages,
                            "Orrimo PHY already detected at port 0x%X. Skipping detection - using previous values.\n",
                            record->i2c_bitbang_port);
        return ZEL_SUCCESS;
    }
    STATUS_CODE status = ZelAcquirePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kMessages, "Can't acquire PHY interface during Orrimo PHY discovery\n");
        ZelReleasePhyInterfaceOwnership(handle);
        return status;
    }
    ZelDelayMilliseconds(100);
    const bool downward = record->hw.port > 1;
    bool tried = false;
    u32 last = 0;
    status = ZEL_SUCCESS;
    for (u32 step = 0; step < 4; step++) {
        const u32 port = downward ? 3 - step : step;
        u32 select = 0;
        const STATUS_CODE read = ZelReadMacRegister32(handle, kSelect + 4 * port, &select);
        if (read != ZEL_SUCCESS) {
            // Whether the port is in I2C mode is not known: the search goes
            // on, and when nothing is found the read's failure is the answer.
            status = read;
            tried = true;
            last = port;
            continue;
        }
        if (!(select & 1))
            continue;
        record->i2c_bitbang_port = (u8)port;
        tried = true;
        last = port;
        status = _ZelOrrimoDetectI2CPhyEeprom(handle);
        if (status == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kMessages, "Detected Orrimo PHY at port 0x%X\n", port);
            break;
        }
    }
    if (tried && status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kMessages, "Can't detected Orrimo PHY at port 0x%X\n", last);
    ZelReleasePhyInterfaceOwnership(handle);
    return status;
}

STATUS_CODE _ZelUlvoOrrimoReadPhyEepromImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size,
                                             ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelHandleToStructurePtr(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The byte index is 16 bits: a larger image would wrap onto byte 0.
    if (!buffer || size == 0 || size > kUlvoOrrimoEepromRetimerEepromSize)
        return ZEL_INVALID_PARAMETER;
    return Owned(handle, [&] {
        STATUS_CODE status = Retried([&] { return _ZelOrrimoReadPhyEeprom8Unlocked(handle, 0, &buffer[0]); });
        for (u32 index = 0; index < size && status == ZEL_SUCCESS; index++) {
            if ((status = _ZelOrrimoReadPhyEeprom8Unlocked(handle, (u16)index, &buffer[index])) == ZEL_SUCCESS)
                Report(progress, index, size);
        }
        return status;
    });
}

STATUS_CODE _ZelUlvoOrrimoWritePhyEepromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size,
                                              ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelHandleToStructurePtr(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || size == 0 || size > kUlvoOrrimoEepromRetimerEepromSize)
        return ZEL_INVALID_PARAMETER;
    return Owned(handle, [&] {
        STATUS_CODE status = Retried([&] { return ZelWritePhyRegister16(handle, kHostWriting, 1); });
        if (status != ZEL_SUCCESS)
            return status;
        _ZelOrrimoWritePhyEeprom8Unlocked(handle, 0, 0);
        for (u32 index = 1; index < size && status == ZEL_SUCCESS; index++) {
            if ((status = _ZelOrrimoWritePhyEeprom8Unlocked(handle, (u16)index, image[index])) == ZEL_SUCCESS)
                Report(progress, index, size);
        }
        if (status == ZEL_SUCCESS && (status = _ZelOrrimoWritePhyEeprom8Unlocked(handle, 0, image[0])) != ZEL_SUCCESS)
            return status;
        if (progress)
            progress(100);
        ZelWritePhyRegister16(handle, kHostWriting, 0);
        ZelWritePhyRegister16(handle, kImageWritten, kImageWrittenValue);
        _ZelOrrimoReloadPhyEeprom(handle);
        return status;
    });
}
