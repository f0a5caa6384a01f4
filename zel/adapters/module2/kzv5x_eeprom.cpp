// The first 10-gigabit EEPROM operations of the function table: size, word
// read (always from the device) and write, checksum calculation and update,
// image write and the MAC address, over the shared EEPROM code.
#include "kzv5x.h"
#include "mapped_register.h"
#include "zel_eeprom_calls.h"

using namespace zel::kzv5x;

STATUS_CODE _ZelKzv5xGetEepromSize(ADAPTER_HANDLE handle, u32 *words)
{
    if (!ValidHw(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!words)
        return ZEL_INVALID_PARAMETER;
    *words = DULM_EEPROM_WORDS;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xReadEeprom16(ADAPTER_HANDLE handle, u32 index, u16 *value)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (index >= DULM_EEPROM_WORDS)
        return KZV5X_EEPROM_BAD_INDEX;
    // The word is clocked in bit by bit: one over a control register access
    // the OS layer could not make is no word. That failure is the answer and
    // the caller's value stays.
    const zel::core::RegisterAccessWatch watch;
    const u16 word = dulm_read_eeprom(hw, index);
    const STATUS_CODE status = watch.Checked(ZEL_SUCCESS);
    if (status == ZEL_SUCCESS)
        *value = word;
    return status;
}

STATUS_CODE _ZelKzv5xWriteEeprom16(ADAPTER_HANDLE handle, u32 index, u16 value)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (index >= DULM_EEPROM_WORDS)
        return KZV5X_EEPROM_BAD_INDEX;
    // A control register access the OS layer could not make leaves a word
    // the part may never have taken, as a part that never shows ready does.
    const zel::core::RegisterAccessWatch watch;
    const bool ready = dulm_write_eeprom(hw, index, value);
    return ready && watch.Checked(ZEL_SUCCESS) == ZEL_SUCCESS ? ZEL_SUCCESS : KZV5X_EEPROM_WRITE_FAILED;
}

STATUS_CODE _ZelKzv5xCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    if (!ValidHw(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!checksum)
        return ZEL_INVALID_PARAMETER;
    // The words are clocked in bit by bit: a sum over a read or write of the
    // control register the OS layer could not make is no checksum. That
    // failure is the answer and the caller's value stays.
    const zel::core::RegisterAccessWatch watch;
    u16 sum = 0;
    for (u32 i = 0; i < DULM_EEPROM_WORDS - 1; i++) {
        u16 word = 0;
        _ZelKzv5xReadEeprom16(handle, i, &word);
        const STATUS_CODE status = watch.Checked(ZEL_SUCCESS);
        if (status != ZEL_SUCCESS)
            return status;
        sum = (u16)(sum + word);
    }
    *checksum = (u16)(DULM_EEPROM_CHECKSUM - sum);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xUpdateEepromChecksum(ADAPTER_HANDLE handle)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The words are clocked in and the checksum word out bit by bit: a read
    // or write of the control register the OS layer could not make leaves a
    // sum of words never read or a word the part never took.
    const zel::core::RegisterAccessWatch watch;
    const STATUS_CODE status = dulm_update_eeprom_checksum(hw) ? ZEL_SUCCESS : KZV5X_EEPROM_WRITE_FAILED;
    return watch.Checked(status) != ZEL_SUCCESS ? KZV5X_EEPROM_WRITE_FAILED : status;
}

// The slot's last argument is the image the part holds now (its words), or null.
STATUS_CODE _ZelKzv5xWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 include_mac,
                                      void *previous_image)
{
    const u16 *previous = static_cast<const u16 *>(previous_image);
    if (!ValidHw(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return KZV5X_EEPROM_BAD_IMAGE;
    u32 size = 0;
    ZelGetEepromSize(handle, &size);
    const u32 end = size < count ? size : count;
    // A word the part did not take ends the write with its status; the
    // checksum is left as it was, so the part does not pass for written.
    for (u16 i = include_mac ? 0 : 3; i < end; i++) {
        if (previous && previous[i] == image[i])
            continue;
        const STATUS_CODE status = _ZelKzv5xWriteEeprom16(handle, i, image[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZelUpdateEepromChecksumAndCrc(handle);
}

STATUS_CODE _ZelKzv5xReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac)
{
    dulm_hw *hw = ValidHw(handle);
    if (!mac)
        return ZEL_INVALID_PARAMETER;
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // A copy loaded through a register access the OS layer could not make
    // gives no address: the caller's buffer would pass for one.
    const zel::core::RegisterAccessWatch watch;
    dulm_get_ee_mac_addr(hw, mac);
    return watch.Checked(ZEL_SUCCESS);
}
