/* The NVM word write check of the EEPROM tests (gigabit integrated LANs,
 * 10-gigabit parts): save one word, write 0xDEAD, update the checksum, read
 * it back after 100 ms, then put the saved value back the same way and read
 * it again. A word that cannot be read first is left alone (there would be
 * nothing to put back); a read-back that fails proves nothing stuck, so it
 * counts as a mismatch. Where the NVM's word writes stay in a shadow RAM
 * that the read-back answers (the integrated LANs', the WQ70's), only the checksum
 * update's answer shows whether the words reached the NVM, and the caller
 * has it judged. Failure lines go out under 0x900000. */
#ifndef DORV_WORD_WRITE_CHECK_H
#define DORV_WORD_WRITE_CHECK_H

#include "dorv.h"
#include "dorv_register_tests.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace dorv::nvm {

constexpr u32 kWordCheckFailMask = 0x900000;

/* Writes the word, updates the checksum and reads it back after the NVM has
 * had time to settle; true when the value stuck (and, with `commit_judged`,
 * the update answered success). */
inline bool WriteAndReadBack(ADAPTER_HANDLE handle, u32 word, u16 value, u16 *read, bool commit_judged)
{
    ZelWriteEeprom16(handle, word, value);
    const STATUS_CODE committed = ZelUpdateEepromChecksum(handle);
    ZelDelayMilliseconds(100);
    *read = 0;
    if (ZelReadEeprom16(handle, word, read) != ZEL_SUCCESS) {
        *read = 0;
        ZelMaskedDebugPrint(kWordCheckFailMask, "Eeprom write test: cannot read word 0x%04x back\n", word);
        return false;
    }
    if (commit_judged && committed != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kWordCheckFailMask,
                            "Eeprom write test: the checksum update after writing word 0x%04x failed (0x%08x)\n",
                            word, committed);
        return false;
    }
    return *read == value;
}

/* 0, or DORV_EEPROM_TEST_FAILED. */
inline STATUS_CODE WordWriteCheck(ADAPTER_HANDLE handle, u32 word, bool commit_judged = false)
{
    u16 saved = 0, read = 0;
    if (ZelReadEeprom16(handle, word, &saved) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kWordCheckFailMask, "Eeprom write test failed. Cannot read word 0x%04x\n", word);
        return DORV_EEPROM_TEST_FAILED;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    if (!WriteAndReadBack(handle, word, 0xDEAD, &read, commit_judged)) {
        ZelMaskedDebugPrint(kWordCheckFailMask, "Eeprom write test failed. Wrote 0x%04x and read 0x%04x\n", 0xDEAD,
                            read);
        status = DORV_EEPROM_TEST_FAILED;
    }
    if (!WriteAndReadBack(handle, word, saved, &read, commit_judged)) {
        ZelMaskedDebugPrint(kWordCheckFailMask,
                            "Eeprom write test failed. Wrote 0x%04x and read 0x%04x. Eeprom PXE word 0x%04x may be "
                            "corrupted.\n",
                            saved, read, word);
        return DORV_EEPROM_TEST_FAILED;
    }
    return status;
}

} // namespace dorv::nvm

#endif
