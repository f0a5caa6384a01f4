/* Module 6's SPI flash controller, ownership and identification. */
#include "pn40r_flash.h"

#include "pn40r_flash_data.h"
#include "pn40r_nvm.h"

#include <string.h>

#include "zel_branding.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

// Drives the SPI flash through MAC registers: a header is written, a control write starts the
// transaction, and the busy bit is polled until it ends. Flash work is bracketed by ownership, in
// which a lock bit is taken and a register pair is saved, set to all ones and later put back from
// the family record. Identification runs once inside such a bracket and leaves its result in the
// adapter's Flash record, which the size, chip-ID and information calls answer from. The last
// function installs these operations in the adapter's function table.
constexpr u32 kControllerPolls = 100;
// With 800 ms after each busy attempt, a lock held by someone else is waited on for about 8
// seconds.
constexpr u32 kOwnershipAttempts = 10;
constexpr u32 kTrace = ZEL_DEBUG_FLASH;

pn40r_family_record *FamilyOf(ADAPTER_HANDLE handle)
{
    return static_cast<pn40r_family_record *>(_ZelHandleToStructurePtr(handle)->FamilyPrivate);
}

ZEL_FLASH_INFORMATION &FlashOf(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle)->Flash; }

// The upper byte of the flash ID is the JEDEC maker code. These parts differ in status command,
// ready bit and size coding, so several functions branch on this.
bool IsAtmel(u16 flash_id) { return (flash_id >> 8) == 0x1F; }

/* Clears the lock bit (read, clear, write): the flash is free for others. */
void ClearLock(ADAPTER_HANDLE handle)
{
    // If the lock cannot be read nothing is written, since the register's other bits would be
    // unknown.
    u32 lock = 0;
    if (ZelReadMacRegister32(handle, PN40R_FLASH_LOCK, &lock) == ZEL_SUCCESS)
        ZelWriteMacRegister32(handle, PN40R_FLASH_LOCK, lock & ~1u);
}

/* A one-byte command (or a longer header) and one transaction built on the
 * control register's current bits. */
STATUS_CODE Command(ADAPTER_HANDLE handle, u32 header, u32 keep_mask, u32 bits)
{
    // The header has to be in place before the control write, which starts the transaction. Any
    // data the chip returns is left in PN40R_SPI_RECEIVE for the caller to fetch.
    STATUS_CODE status = ZelWriteMacRegister32(handle, PN40R_SPI_HEADER, header);
    if (status != ZEL_SUCCESS)
        return status;
    u32 base = 0;
    status = _ZelPn40rSpiControlBase(handle, keep_mask, &base);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelPn40rSetSpiControlRegister(handle, base | bits);
}

} // namespace

// *base is written even when the read fails, so the status has to be checked before the value is
// used.
STATUS_CODE _ZelPn40rSpiControlBase(ADAPTER_HANDLE handle, u32 keep_mask, u32 *base)
{
    u32 control = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, PN40R_SPI_CONTROL, &control);
    *base = control & keep_mask;
    return status;
}

// Starts a transaction and sees it through. Up to 100 polls, 10 us apart, give the controller
// about 1 ms. In the end the transaction bits are cleared while the other control bits stay as
// read.
STATUS_CODE _ZelPn40rSetSpiControlRegister(ADAPTER_HANDLE handle, u32 control)
{
    STATUS_CODE status = ZelWriteMacRegister32(handle, PN40R_SPI_CONTROL, control);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMicroseconds(2);
    u32 value = 0;
    for (u32 poll = 0; poll < kControllerPolls; poll++) {
        status = ZelReadMacRegister32(handle, PN40R_SPI_CONTROL, &value);
        if (status != ZEL_SUCCESS)
            return status;
        if (!(value & PN40R_SPI_BUSY))
            return ZelWriteMacRegister32(handle, PN40R_SPI_CONTROL, value & ~PN40R_SPI_TRANSACTION_BITS);
        if (poll + 1 < kControllerPolls)
            ZelDelayMicroseconds(10);
    }
    ZelMaskedDebugPrint(kTrace, "%s: Busy bit still set!\n", __func__);
    // The transaction bits are cleared after a timeout too, but the answer stays the timeout
    // whatever this write returns.
    ZelWriteMacRegister32(handle, PN40R_SPI_CONTROL, value & ~PN40R_SPI_TRANSACTION_BITS);
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelPn40rEnableSpiController(ADAPTER_HANDLE handle)
{
    u32 control = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, PN40R_SPI_CONTROL, &control);
    if (status != ZEL_SUCCESS)
        return status;
    // Only the speed setting survives; every other control bit starts from zero. Disabling, by
    // contrast, clears just the enable bit.
    return ZelWriteMacRegister32(handle, PN40R_SPI_CONTROL, (control & PN40R_SPI_SPEED_MASK) | PN40R_SPI_ENABLE);
}

STATUS_CODE _ZelPn40rDisableSpiController(ADAPTER_HANDLE handle)
{
    u32 control = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, PN40R_SPI_CONTROL, &control);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelWriteMacRegister32(handle, PN40R_SPI_CONTROL, control & ~PN40R_SPI_ENABLE);
}

// On success the caller holds the lock and owes one release. On any failure it holds nothing and
// must not release. The family record has to exist, as the saved pair is kept there; the
// for_writing argument has no effect.
STATUS_CODE _ZelPn40rAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 /*for_writing*/)
{
    pn40r_family_record *family = FamilyOf(handle);
    for (u32 attempt = 0; attempt < kOwnershipAttempts; attempt++) {
        u32 lock = 0;
        STATUS_CODE status = ZelReadMacRegister32(handle, PN40R_FLASH_LOCK, &lock);
        if (status != ZEL_SUCCESS)
            return status;
        if (lock & 1) {
            ZelDelayMilliseconds(800);
            continue;
        }
        u32 low = 0, high = 0;
        // The lock is taken before the pair is read, so that the values saved are those found
        // under the lock.
        status = ZelWriteMacRegister32(handle, PN40R_FLASH_LOCK, 1);
        if (status != ZEL_SUCCESS)
            return status;
        status = ZelReadMacRegister32(handle, PN40R_FLASH_PAIR_LOW, &low);
        if (status == ZEL_SUCCESS)
            status = ZelReadMacRegister32(handle, PN40R_FLASH_PAIR_HIGH, &high);
        if (status != ZEL_SUCCESS) {
            /* The lock is ours but the pair was never saved: the caller
             * holds nothing it would release, so the lock goes back here. */
            ClearLock(handle);
            return status;
        }
        // Stored before the pair is overwritten, because the release on the failure path below
        // already restores from it. High 2 and low 1 are kept as 0x0000000200000001.
        family->saved_ownership = (u64)high << 32 | low;
        status = ZelWriteMacRegister32(handle, PN40R_FLASH_PAIR_LOW, 0xFFFFFFFFu);
        if (status == ZEL_SUCCESS)
            status = ZelWriteMacRegister32(handle, PN40R_FLASH_PAIR_HIGH, 0xFFFFFFFFu);
        if (status != ZEL_SUCCESS) {
            /* The pair was not set for the owner: it is put back as saved
             * and the lock given back, the write's failure the answer. */
            _ZelPn40rReleaseFlashOwnership(handle);
            return status;
        }
        ZelDelayMilliseconds(100);
        return ZEL_SUCCESS;
    }
    // Every attempt found the lock taken, so nothing was changed and there is nothing to give
    // back.
    return ZEL_TIMEOUT_ERROR;
}

// To be called only by the holder of the flash: it writes back whatever pair was saved last. The
// pair goes back before the lock is cleared, since after that another owner may save and change
// it. Register failures are not reported; the answer is success in each case.
STATUS_CODE _ZelPn40rReleaseFlashOwnership(ADAPTER_HANDLE handle)
{
    const u64 saved = FamilyOf(handle)->saved_ownership;
    ZelWriteMacRegister32(handle, PN40R_FLASH_PAIR_LOW, (u32)saved);
    ZelWriteMacRegister32(handle, PN40R_FLASH_PAIR_HIGH, (u32)(saved >> 32));
    ClearLock(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rFlashWriteEnable(ADAPTER_HANDLE handle)
{
    // The outcome of the command is dropped to suit the table entry. A caller that must know
    // whether the chip was reached uses _ZelPn40rSendWriteEnable.
    _ZelPn40rSendWriteEnable(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rSendWriteEnable(ADAPTER_HANDLE handle)
{
    // 0x06 is the usual SPI flash write-enable command; its counterpart 0x04, write disable, is
    // sent below with the same control bits.
    return Command(handle, 0x06, PN40R_SPI_KEEP_MASK, 0xC800);
}

STATUS_CODE _ZelPn40rFlashWriteDisable(ADAPTER_HANDLE handle)
{
    Command(handle, 0x04, PN40R_SPI_KEEP_MASK, 0xC800);
    return ZEL_SUCCESS;
}

// Returns 1 both for a busy chip and for one whose status could not be read. Only
// _ZelPn40rPollFlashBusy tells the two apart, through its access status.
u32 _ZelPn40rIsFlashBusy(ADAPTER_HANDLE handle)
{
    STATUS_CODE access = ZEL_SUCCESS;
    return _ZelPn40rPollFlashBusy(handle, &access);
}

// Returns 0 only if the chip reported ready and each register access succeeded. The status command
// is sent once; later passes start a further read without a new header, and PN40R_SPI_END closes
// the transaction.
u32 _ZelPn40rPollFlashBusy(ADAPTER_HANDLE handle, STATUS_CODE *access)
{
    const u16 flash_id = FlashOf(handle).FlashId;
    const bool atmel = IsAtmel(flash_id);
    // The ready senses are opposite: Atmel parts set bit 7 when ready, the others clear bit 0. A
    // status of 0x80 is ready on the former, and 0x03 is busy on the latter.
    const auto ready = [atmel](u8 status) { return atmel ? (status & 0x80) != 0 : (status & 0x01) == 0; };
    u8 status = 0xFF;
    u32 reads = 0;
    // A status byte that could not be read tells nothing of the chip: the
    // poll ends there, not ready, with the read's failure.
    const auto read_status = [&]() {
        u32 received = 0;
        *access = ZelReadMacRegister32(handle, PN40R_SPI_RECEIVE, &received);
        status = (u8)received;
        return *access == ZEL_SUCCESS;
    };
    *access = Command(handle, atmel ? 0xD7 : 0x05, PN40R_SPI_KEEP_MASK, 0x8800 | 0x22000);
    if (*access == ZEL_SUCCESS && read_status()) {
        reads = 1;
        // The read above counts as the first, so the chip is asked at most PN40R_BUSY_POLLS times,
        // with 10 ms before each repeat.
        while (!ready(status) && reads < PN40R_BUSY_POLLS) {
            ZelDelayMilliseconds(10);
            u32 base = 0;
            *access = _ZelPn40rSpiControlBase(handle, PN40R_SPI_KEEP_MASK, &base);
            if (*access == ZEL_SUCCESS)
                *access = _ZelPn40rSetSpiControlRegister(handle, base | 0x22000);
            if (*access != ZEL_SUCCESS || !read_status())
                break;
            reads++;
        }
    }
    // The transaction is ended on every path, also after a failed read, so that the next command
    // does not run into one still open.
    u32 base = 0;
    STATUS_CODE ended = _ZelPn40rSpiControlBase(handle, PN40R_SPI_KEEP_MASK, &base);
    if (ended == ZEL_SUCCESS)
        ended = _ZelPn40rSetSpiControlRegister(handle, base | PN40R_SPI_END);
    // The first failure is the one reported; a failure to end the transaction counts only if all
    // went well before it.
    if (*access == ZEL_SUCCESS)
        *access = ended;
    if (*access != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTrace, "%s: Flash 0x%04x status could not be read: 0x%08x\n", __func__, flash_id,
                            *access);
        return 1;
    }
    if (reads && ready(status))
        return 0;
    ZelMaskedDebugPrint(kTrace, "%s: Flash 0x%04x is still busy! (StatusReg=0x%02x, Timeout=%d)\n", __func__,
                        flash_id, status, (int)PN40R_BUSY_POLLS);
    return 1;
}

STATUS_CODE _ZelPn40rWriteStatusRegister(ADAPTER_HANDLE handle, u8 selector)
{
    ZelMaskedDebugPrint(kTrace, "Entering %s - writing status register \n", __func__);
    // The chip's write strategy picks the enabling command: 0x50 for strategy 1, otherwise the
    // ordinary write enable. The status write follows only if that command went through.
    STATUS_CODE status = FlashOf(handle).ChipInformation.WriteStrategy == 1
                             ? Command(handle, 0x50, PN40R_SPI_KEEP_MASK, 0xC800)
                             : Command(handle, 0x06, PN40R_SPI_KEEP_MASK, 0xC800);
    if (status == ZEL_SUCCESS) {
        ZelDelayMicroseconds(5);
        // Selector 1 picks the first header; any other value picks the second.
        status = Command(handle, selector == 1 ? 0x01020000u : 0x01BE0000u, PN40R_SPI_KEEP_MASK, 0x14800);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kTrace, "Error: Setting Flash Status Register failed! Error code: 0x%08x\n", status);
    return status;
}

/* Reads the JEDEC ID and fills the flash information from it; failures to
 * read or match the chip are logged and leave the ID 0 or the generic one. */
static void Identify(ADAPTER_HANDLE handle)
{
    ZEL_FLASH_INFORMATION &flash = FlashOf(handle);
    u32 jedec = 0;
    // Either failure is folded into an ID of 0, so that the single test below covers a failed
    // access as well as a chip that gave no usable answer.
    if (Command(handle, 0x9F, PN40R_SPI_ENABLE, 0xE800) != ZEL_SUCCESS ||
        ZelReadMacRegister32(handle, PN40R_SPI_RECEIVE, &jedec) != ZEL_SUCCESS)
        jedec = 0;
    ZelMaskedDebugPrint(kTrace, "Detected Jedec ID is 0x%08x\n", jedec);
    if (jedec == 0 || jedec == 0xFFFFFFFFu) {
        ZelMaskedDebugPrint(kTrace, "%s: FAILED to read Flash Jedec ID.\n", __func__);
        return;
    }
    // The upper half holds maker and device type, the part the chip table is searched by; the
    // capacity byte in bits 8 to 15 is used only for the size.
    u16 flash_id = (u16)(jedec >> 16);
    flash.FlashId = flash_id;
    flash.ChipInformation.FlashId = flash_id;
    // Atmel parts code the size in the low five bits of the ID: 0x1F26 gives 0x20000 << 4, 2 MB.
    // For the others the capacity byte is a power of two: 0x15 gives 1 << 21, also 2 MB. Masking
    // with 31 keeps the shift count within the 32-bit type.
    const u32 chip_size = IsAtmel(flash_id) ? (u32)(0x20000u << (((flash_id & 0x1F) - 2) & 31))
                                            : (u32)(1u << (((jedec >> 8) & 0xFF) & 31));
    flash.FlashChipSize = chip_size;
    flash.ChipInformation.FlashSize = chip_size;
    /* Every bound check goes by the flash size: the 1 MB window, or the chip
     * where the chip is smaller, so that no access wraps to its start. */
    flash.FlashSize = chip_size < PN40R_FLASH_WINDOW ? chip_size : PN40R_FLASH_WINDOW;
    const FLASH_CHIP_INFORMATION *row = nullptr;
    // The ID is passed by address and the lookup may replace it, so on failure what it left there
    // is stored in both records.
    if (!_ZelGetFlashChipInformationById(&flash_id, &row) || !row) {
        flash.FlashId = flash_id;
        flash.ChipInformation.FlashId = flash_id;
        ZelMaskedDebugPrint(kTrace, "%s: FAILED to get flash chip information.\n", __func__);
        return;
    }
    // The call below is given the full chip size. The bound worked out above is kept across it and
    // put back, or the window limit could be lost.
    const u32 flash_size = flash.FlashSize;
    _ZelSerialPopulateFlashInformation(handle, row, chip_size);
    flash.FlashSize = flash_size;
    // The page-size command changes a paged part for good: a status that
    // could not be read decides nothing, and the record keeps the chip
    // table's page size.
    u32 status = 0;
    if (IsAtmel(flash_id)) {
        if (Command(handle, 0xD7, PN40R_SPI_KEEP_MASK, 0x2E800) != ZEL_SUCCESS ||
            ZelReadMacRegister32(handle, PN40R_SPI_RECEIVE, &status) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kTrace, "%s: FAILED to read the flash status.\n", __func__);
        } else {
            ZelMaskedDebugPrint(kTrace, "Flash Status Register=0x%08x\n", status);
            if (status & 1) {
                flash.ChipInformation.SectorSize = 512;
            } else {
                flash.ChipInformation.SectorSize = 528;
                ZelMaskedDebugPrint(kTrace, "%s: Detected unsupported page size\n", __func__);
                /* The part takes its 512-byte pages only when next powered up;
                 * until then it works on, and is written, in 528-byte pages. */
                ZelMaskedDebugPrint(kTrace, "%s: *** Changing page size. Sending command 0x%08x\n", __func__,
                                    PN40R_ATMEL_PAGE_SIZE_COMMAND);
                Command(handle, PN40R_ATMEL_PAGE_SIZE_COMMAND, PN40R_SPI_KEEP_MASK, 0x4800);
                ZelMaskedDebugPrint(kTrace, "POWER CYCLE IS REQUIRED FOR FURTHER OPERATION.\n");
            }
            // Sector protection is only logged here; nothing is unlocked.
            if (status & 2)
                ZelMaskedDebugPrint(kTrace, "Sector protection is enabled on this FLASH!\n");
        }
    }
    // For these two maker codes a page size of 256 replaces whatever the chip table gave.
    if ((flash_id >> 8) == 0x20 || (flash_id >> 8) == 0xEF) {
        ZelMaskedDebugPrint(kTrace, "%s: Setting SmallSectorSize to 256.\n", __func__);
        flash.ChipInformation.SectorSize = 256;
    }
    ZelMaskedDebugPrint(kTrace, "Flash ID: %04X, Size: 0x%08X (%d KB), Page size: %d.\n", flash.FlashId, chip_size,
                        (int)(chip_size / 1024), (int)flash.ChipInformation.SectorSize);
}

// Identifies the chip once and afterwards answers from the record. Success means that the flash
// could be taken, not that a chip was recognised: after a failed ID read FlashId is still unset
// and the next call tries again.
STATUS_CODE _ZelPn40rGetFlashInformation(ADAPTER_STRUCTURE *adapter)
{
    const ADAPTER_HANDLE handle = (ADAPTER_HANDLE)adapter;
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    // 0 and 0xFFFF count as "not identified yet"; any other ID ends the call without touching the
    // hardware.
    if (flash.FlashId >= 1 && flash.FlashId <= 0xFFFE) {
        ZelMaskedDebugPrint(kTrace, "Flash ID 0x%04X\n", flash.FlashId);
        return ZEL_SUCCESS;
    }
    pn40r_family_record *family = FamilyOf(handle);
    if (!family || !family->bar4_available) {
        ZelMaskedDebugPrint(kTrace, "%s: PEP does not have access to BAR4!\n", __func__);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    const STATUS_CODE status = _ZelPn40rAcquireFlashOwnership(handle, 0);
    if (status != ZEL_SUCCESS) {
        /* Nothing was taken: releasing here would put back a stale pair and
         * clear the lock bit of whoever holds the flash. */
        ZelMaskedDebugPrint(kTrace, "%s: Error: Failed to obtain flash ownership.\n", __func__);
        return status;
    }
    // The controller is enabled only after ownership is held and disabled before it is given back,
    // so its control register is changed only while the flash is ours.
    _ZelPn40rEnableSpiController(handle);
    Identify(handle);
    _ZelPn40rDisableSpiController(handle);
    _ZelPn40rReleaseFlashOwnership(handle);
    return ZEL_SUCCESS;
}

// Reports the recorded size without identifying the chip, so _ZelPn40rGetFlashInformation has to
// have run for it to mean anything. *size is filled even if the returned chip status is an error.
STATUS_CODE _ZelPn40rGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    *size = FlashOf(handle).FlashSize;
    return _ZelLookupFlashChipIdAndStatus(FlashOf(handle).FlashId, nullptr);
}

STATUS_CODE _ZelPn40rGetFlashChipId(ADAPTER_HANDLE handle, u16 *chip_id)
{
    if (!chip_id)
        return ZEL_INVALID_PARAMETER;
    // Unlike the size call, this one identifies the chip first if need be, and so may wait for
    // ownership.
    const STATUS_CODE status = _ZelPn40rGetFlashInformation(_ZelHandleToStructurePtr(handle));
    if (status != ZEL_SUCCESS)
        return status;
    *chip_id = FlashOf(handle).FlashId;
    return _ZelLookupFlashChipIdAndStatus(*chip_id, nullptr);
}

// The caller's buffer must hold ZEL_FLASH_INFORMATION_SIZE bytes. The record is copied as it
// stands, without identifying the chip, and before the chip status is looked up.
STATUS_CODE _ZelPn40rGetFlashInfoStructure(ADAPTER_HANDLE handle, void *information)
{
    if (!information)
        return ZEL_INVALID_PARAMETER;
    memcpy(information, _ZelHandleToStructurePtr(handle)->FlashState, ZEL_FLASH_INFORMATION_SIZE);
    return _ZelLookupFlashChipIdAndStatus(FlashOf(handle).FlashId, nullptr);
}

STATUS_CODE _ZelPn40rSetMacAddress(ADAPTER_HANDLE, u32, u8 *) { return ZEL_NOT_IMPLEMENTED; }

// Only fills table slots and touches no hardware. The SetMacAddress slot is filled too, with a
// function that answers "not implemented".
void _ZelPn40rInitFlashFunctions(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, AcquireFlashOwnership, _ZelPn40rAcquireFlashOwnership);
    ZEL_SET_SLOT(table, ReleaseFlashOwnership, _ZelPn40rReleaseFlashOwnership);
    ZEL_SET_SLOT(table, FlashWriteEnable, _ZelPn40rFlashWriteEnable);
    ZEL_SET_SLOT(table, FlashWriteDisable, _ZelPn40rFlashWriteDisable);
    ZEL_SET_SLOT(table, SerialFlashWriteStatusRegister, _ZelPn40rWriteStatusRegister);
    ZEL_SET_SLOT(table, GetFlashSize, _ZelPn40rGetFlashSize);
    ZEL_SET_SLOT(table, GetFlashChipId, _ZelPn40rGetFlashChipId);
    ZEL_SET_SLOT(table, GetFlashInfoStructure, _ZelPn40rGetFlashInfoStructure);
    ZEL_SET_SLOT(table, SetMacAddress, _ZelPn40rSetMacAddress);
}
