// The programmable family's shared code: the MAC type, initialisation and
// reset requests, the register semaphore, the firmware semaphores with their
// owner bytes, and debug printing. Registers are reached through the
// adapter's register calls, so every access follows the opened window.
#include <stdarg.h>
#include <stdio.h>

#include "yrdc.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::yrdc;

namespace {

constexpr u32 kLevelInit = 1, kLevelInfo = 2, kLevelError = 8;
constexpr u32 kRegisterSemaphoreReads = 2000;
constexpr u32 kFirmwareSemaphoreAttempts = 200;
constexpr u32 kTaken = 1;

// A register that could not be read shows nothing: neither a semaphore let
// go nor resource bits free. Taken as 0, a failed read claimed the register
// semaphore without holding it, and wrote the firmware's own bits and owner
// bytes away.
bool Read(HW_PROGRAMMABLE *record, u32 offset, u32 *value)
{
    *value = 0;
    return ZelReadMacRegister32(record->Back, offset, value) == ZEL_SUCCESS;
}

bool Write(HW_PROGRAMMABLE *record, u32 offset, u32 value)
{
    return ZelWriteMacRegister32(record->Back, offset, value) == ZEL_SUCCESS;
}

void ReleaseRegisterSemaphore(HW_PROGRAMMABLE *record)
{
    Write(record, YRDC_REGISTER_SEMAPHORE, 0);
}

constexpr u32 kOwnerWords = 8;
constexpr u32 kOwnedResources = 0x7FFFFFFFu; // bit 31 has no owner byte

u32 OwnerWord(u32 k) { return YRDC_FW_SEMAPHORE_OWNERS + 4 * (k / 4); }

// Reads the owner words of the resources 0-30 in `mask`; false when one
// could not be read.
bool ReadOwners(HW_PROGRAMMABLE *record, u32 mask, u32 words[kOwnerWords])
{
    mask &= kOwnedResources;
    for (u32 k = 0; k < 31; k += 4) {
        if ((mask >> k) & 0xF) {
            if (!Read(record, OwnerWord(k), &words[k / 4]))
                return false;
        }
    }
    return true;
}

// Puts `owner` into the owner byte of every resource 0-30 in `mask` and
// writes the words back; false when one could not be written.
bool PutOwners(HW_PROGRAMMABLE *record, u32 mask, u8 owner, u32 words[kOwnerWords])
{
    mask &= kOwnedResources;
    for (u32 k = 0; k < 31; k++) {
        if (mask & (1u << k)) {
            const u32 shift = 8 * (k % 4);
            words[k / 4] = (words[k / 4] & ~(0xFFu << shift)) | ((u32)owner << shift);
        }
    }
    for (u32 k = 0; k < 31; k += 4) {
        if (((mask >> k) & 0xF) && !Write(record, OwnerWord(k), words[k / 4]))
            return false;
    }
    return true;
}

// One attempt at the firmware semaphore bits of `mask`, the register
// semaphore held; it is given back on every road.
int ClaimFirmwareBits(HW_PROGRAMMABLE *record, u32 mask)
{
    u32 taken = 0;
    u32 words[kOwnerWords] = {};
    int status = 0;
    if (!Read(record, YRDC_FW_SEMAPHORE_MASK, &taken) || !ReadOwners(record, mask, words))
        status = YRDC_ERR_REG_SEMAPHORE;
    else if (taken & mask)
        status = YRDC_ERR_FW_SEMAPHORE;
    else if (!Write(record, YRDC_FW_SEMAPHORE_MASK, taken | mask))
        status = YRDC_ERR_REG_SEMAPHORE;
    else if (!PutOwners(record, mask, record->OwnerId, words)) {
        // Bits without their owner bytes are not held: they go back.
        Write(record, YRDC_FW_SEMAPHORE_MASK, taken);
        status = YRDC_ERR_REG_SEMAPHORE;
    }
    ReleaseRegisterSemaphore(record);
    return status;
}

} // namespace

void yrdc_debug(HW_PROGRAMMABLE *, u32, const char *format, ...)
{
    char text[500];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // The formatted text is printed as text: a '%' in it is not a format.
    ZelMaskedDebugPrint(0x40, "%s", text);
}

int yrdc_set_mac_type(HW_PROGRAMMABLE *record)
{
    if (record->VendorId != kVendorId)
        return YRDC_ERR_NOT_FAMILY;
    if (record->DeviceId == kDeviceId) {
        record->MacType = 1;
        yrdc_debug(record, kLevelInfo, "%s found mac_type: %d\n", "yrdc_set_mac_type", (int)record->MacType);
        return 0;
    }
    yrdc_debug(record, kLevelInfo, "%s found mac_type: %d\n", "yrdc_set_mac_type", (int)record->MacType);
    return YRDC_ERR_NOT_FAMILY;
}

int yrdc_pf_reset(HW_PROGRAMMABLE *)
{
    return 0;
}

int yrdc_reset(HW_PROGRAMMABLE *record, u32 type)
{
    switch (type) {
    case 0:
        return yrdc_pf_reset(record);
    case 1:
        yrdc_debug(record, kLevelInfo, "CoreR requested\n");
        return 0;
    case 2:
        yrdc_debug(record, kLevelInfo, "GlobalR requested\n");
        return 0;
    case 3:
        yrdc_debug(record, kLevelInfo, "EMP Reset requested\n");
        return 0;
    default:
        yrdc_debug(record, kLevelInfo, "Unknown RESET type requested\n");
        return YRDC_ERR_RESET_TYPE;
    }
}

int yrdc_init_hw(HW_PROGRAMMABLE *record, u8 owner_id)
{
    yrdc_debug(record, kLevelInit, "yrdc_init_hw\n");
    record->OwnerId = owner_id;
    const int status = yrdc_set_mac_type(record);
    if (status)
        return status;
    record->InitByte = 0;
    record->InitField = 33;
    return record->SkipReset ? 0 : yrdc_reset(record, 0);
}

void yrdc_deinit_hw(HW_PROGRAMMABLE *) {}

int yrdc_acquire_reg_semaphore(HW_PROGRAMMABLE *record)
{
    // A read that failed shows the semaphore neither free nor held: the next
    // read decides. Only a holder actually seen for the whole wait is forced
    // free; when no read reached the register, nobody was seen and nothing
    // is written over it.
    u32 value = 0;
    bool seen = false;
    for (u32 read = 0; read < kRegisterSemaphoreReads; read++) {
        if (Read(record, YRDC_REGISTER_SEMAPHORE, &value)) {
            if (!(value & kTaken))
                return 0;
            seen = true;
        }
        ZelDelayMicroseconds(5);
    }
    if (!seen)
        return YRDC_ERR_REG_SEMAPHORE;
    // Whoever holds it has held it too long: force it free and try once more.
    yrdc_debug(record, kLevelError, "Failed to acquire register semaphore\n");
    ReleaseRegisterSemaphore(record);
    ZelDelayMicroseconds(50);
    return Read(record, YRDC_REGISTER_SEMAPHORE, &value) && !(value & kTaken) ? 0 : YRDC_ERR_REG_SEMAPHORE;
}

int yrdc_acquire_fw_semaphore(HW_PROGRAMMABLE *record, u32 mask)
{
    int status = 0;
    for (u32 attempt = 0; attempt < kFirmwareSemaphoreAttempts; attempt++) {
        status = yrdc_acquire_reg_semaphore(record);
        if (status == 0)
            status = ClaimFirmwareBits(record, mask);
        if (status == 0)
            return 0;
        ZelDelayMilliseconds(5);
    }
    yrdc_debug(record, kLevelError, "Failed to acquire register semaphore\n");
    return status;
}

int yrdc_release_fw_semaphore(HW_PROGRAMMABLE *record, u32 mask)
{
    int status = yrdc_acquire_reg_semaphore(record);
    if (status)
        return status;
    // Only bits and owner bytes read first are written back: a word that
    // could not be read would clear the other owners' with them.
    u32 taken = 0;
    u32 words[kOwnerWords] = {};
    if (!Read(record, YRDC_FW_SEMAPHORE_MASK, &taken) || !ReadOwners(record, mask, words) ||
        !Write(record, YRDC_FW_SEMAPHORE_MASK, taken & ~mask) || !PutOwners(record, mask, 0, words))
        status = YRDC_ERR_REG_SEMAPHORE;
    ReleaseRegisterSemaphore(record);
    return status;
}
