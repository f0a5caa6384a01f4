/* Module 6's SPI flash reads, programs and erases over the controller. */
#include "pn40r_flash_data.h"

#include <vector>

#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

constexpr u32 kPn40rFlashDataTrace = ZEL_DEBUG_FLASH;
constexpr u32 kSector = 4096;

ZEL_FLASH_INFORMATION &Pn40rFlashDataFlashOf(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle)->Flash; }

bool Pn40rFlashDataIsAtmel(ADAPTER_HANDLE handle) { return (Pn40rFlashDataFlashOf(handle).FlashId >> 8) == 0x1F; }

u32 PageSize(ADAPTER_HANDLE handle)
{
    const u32 page = Pn40rFlashDataFlashOf(handle).ChipInformation.SectorSize;
    return page ? page : 256;
}

u32 Base(ADAPTER_HANDLE handle, u32 keep = PN40R_SPI_KEEP_MASK)
{
    u32 base = 0;
    _ZelPn40rSpiControlBase(handle, keep, &base);
    return base;
}

u32 ElapsedMs(u64 start)
{
    const u64 per_ms = ZelGetTimeStampsPerMillisecond();
    return per_ms ? (u32)((ZelGetTimeStamp() - start) / per_ms) : 0;
}

/* Takes the flash unless the caller already holds it (or always), and gives
 * it back on leaving when it was taken here. Write ownership serves a read
 * too: the lock is this process's already, and a read that asked for it
 * again would wait on its own caller until it gave up. */
class Ownership {
public:
    Ownership(ADAPTER_HANDLE handle, bool writing, bool always, const char *function) : handle_(handle)
    {
        const ZEL_FLASH_INFORMATION &flash = Pn40rFlashDataFlashOf(handle);
        if (!always && (flash.WriteOwnershipHeld == 1 || (!writing && flash.ReadOwnershipHeld == 1)))
            return;
        status_ = _ZelPn40rAcquireFlashOwnership(handle, writing ? 1 : 0);
        if (status_ != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Error: Failed to obtain flash ownership.\n", function);
        else
            taken_ = true;
    }
    ~Ownership()
    {
        if (taken_)
            _ZelPn40rReleaseFlashOwnership(handle_);
    }
    Ownership(const Ownership &) = delete;
    Ownership &operator=(const Ownership &) = delete;
    STATUS_CODE status() const { return status_; }

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_ = ZEL_SUCCESS;
    bool taken_ = false;
};

// The chip address of a linear flash offset: in 528-byte page mode the page
// number sits above bit 10 and the byte in the page below it.
u32 ChipAddress(ADAPTER_HANDLE handle, u32 offset)
{
    if (Pn40rFlashDataFlashOf(handle).ChipInformation.SectorSize == 528)
        return (offset / 528) << 10 | (offset % 528);
    return offset;
}

// The unit of the region erase: a block of 8 pages on the paged parts
// (4224 bytes with 528-byte pages), a 4 KB sector on the others.
u32 EraseUnit(ADAPTER_HANDLE handle) { return Pn40rFlashDataIsAtmel(handle) ? 8 * PageSize(handle) : kSector; }

u32 LengthBits(u32 width) { return width == 0 ? PN40R_SPI_DATA_1 : width == 1 ? PN40R_SPI_DATA_2 : 0; }

u32 Swap16(u32 value) { return (value & 0xFF) << 8 | ((value >> 8) & 0xFF); }
u32 Swap32(u32 value)
{
    return (value & 0xFF) << 24 | (value & 0xFF00) << 8 | ((value >> 8) & 0xFF00) | (value >> 24);
}

/* The controller steps of a program or an erase: each made only while the
 * ones before it were, the first failure kept as the operation's answer. A
 * word or sector the chip was never told to take is then not reported
 * written, and nothing goes out behind a header or a write enable that did
 * not. The closing steps (write disable, controller disable, release) are
 * made whatever happened. */
class FlashSteps {
public:
    explicit FlashSteps(ADAPTER_HANDLE handle) : handle_(handle) {}
    bool ok() const { return status_ == ZEL_SUCCESS; }
    STATUS_CODE status() const { return status_; }
    void Fail(STATUS_CODE status)
    {
        if (ok())
            status_ = status;
    }
    void Write(u32 reg, u32 value)
    {
        if (ok())
            status_ = ZelWriteMacRegister32(handle_, reg, value);
    }
    u32 Base(u32 keep = PN40R_SPI_KEEP_MASK)
    {
        u32 base = 0;
        if (ok())
            status_ = _ZelPn40rSpiControlBase(handle_, keep, &base);
        return base;
    }
    void Run(u32 control)
    {
        if (ok())
            status_ = _ZelPn40rSetSpiControlRegister(handle_, control);
    }
    void WriteEnable()
    {
        if (ok())
            status_ = _ZelPn40rSendWriteEnable(handle_);
    }
    // Polls the chip; false when it stayed busy (then `busy` is the answer)
    // or the poll's own access failed (then that failure is).
    bool Ready(STATUS_CODE busy)
    {
        if (!ok())
            return false;
        STATUS_CODE access = ZEL_SUCCESS;
        const bool still_busy = _ZelPn40rPollFlashBusy(handle_, &access) != 0;
        status_ = access != ZEL_SUCCESS ? access : still_busy ? busy : ZEL_SUCCESS;
        return ok();
    }
    // Ends a page and polls it.
    bool EndAndPoll(STATUS_CODE busy)
    {
        Run(Base() | PN40R_SPI_END);
        return Ready(busy);
    }

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_ = ZEL_SUCCESS;
};

STATUS_CODE FlashSize(ADAPTER_HANDLE handle, u32 *size) { return ZelGetFlashSize(handle, size); }

} // namespace

STATUS_CODE _ZelPn40rReadFlash(ADAPTER_HANDLE handle, u32 address, u32 *value, u32 width)
{
    if (width > 2)
        return ZEL_INVALID_PARAMETER;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    Ownership owner(handle, false, false, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    // The value rests on the controller being enabled, the header going
    // out, the control word it runs on, the transaction and the receive
    // register: a step among them that failed would hand back a word the
    // chip never sent for this address (the previous transaction's, or one
    // from wherever the chip was last pointed), so its failure is the
    // answer. The closing steps (end, disable, release) come after the word
    // is in and are made whatever happened.
    FlashSteps steps(handle);
    steps.Fail(_ZelPn40rEnableSpiController(handle));
    ZEL_FLASH_INFORMATION &flash = Pn40rFlashDataFlashOf(handle);
    address = ChipAddress(handle, address);
    steps.Write(PN40R_SPI_HEADER, (u32)flash.ChipInformation.ReadCommand << 24 | (address & 0xFFFFFF));
    steps.Run(steps.Base(PN40R_SPI_ENABLE) | 0x6800 | LengthBits(width));
    u32 received = 0;
    if (steps.ok())
        steps.Fail(ZelReadMacRegister32(handle, PN40R_SPI_RECEIVE, &received));
    _ZelPn40rSetSpiControlRegister(handle, Base(handle) | PN40R_SPI_END);
    _ZelPn40rDisableSpiController(handle);
    if (!steps.ok())
        return steps.status();
    *value = width == 0 ? (received & 0xFF) : width == 1 ? Swap16(received & 0xFFFF) : Swap32(received);
    return ZEL_SUCCESS;
}

/* One program sequence of a value that stays inside its page. */
static STATUS_CODE ProgramInPage(ADAPTER_HANDLE handle, u32 address, u32 value, u32 width)
{
    Ownership owner(handle, true, false, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    _ZelPn40rEnableSpiController(handle);
    FlashSteps steps(handle);
    steps.WriteEnable();
    ZEL_FLASH_INFORMATION &flash = Pn40rFlashDataFlashOf(handle);
    steps.Write(PN40R_SPI_HEADER,
                (u32)flash.ChipInformation.ProgramCommand << 24 | (ChipAddress(handle, address) & 0xFFFFFF));
    steps.Write(PN40R_SPI_TRANSMIT, width == 0 ? (value & 0xFF) : width == 1 ? Swap16(value & 0xFFFF) : Swap32(value));
    steps.Run(steps.Base() | 0x6800 | LengthBits(width));
    steps.Ready(ZEL_TIMEOUT_ERROR);
    ZelMaskedDebugPrint(kPn40rFlashDataTrace, steps.ok() ? "%s: Flash Write DONE.\n" : "%s: Flash programming FAILED!\n",
                        __func__);
    _ZelPn40rFlashWriteDisable(handle);
    _ZelPn40rDisableSpiController(handle);
    return steps.status();
}

/* The paged part's buffered program (0x82) rewrites its whole page from the
 * buffer, so a value is merged into the page's bytes read first and the
 * pages it touches are programmed whole. */
static STATUS_CODE ProgramThroughPages(ADAPTER_HANDLE handle, u32 address, u32 value, u32 bytes)
{
    const u32 page = PageSize(handle);
    const u32 first = address - address % page;
    u32 length = (address + bytes - first + page - 1) / page * page;
    std::vector<u8> cells(length);
    STATUS_CODE status = _ZelPn40rReadFlashData(handle, first, cells.data(), &length, nullptr);
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 i = 0; i < bytes; i++)
        cells[address - first + i] = (u8)(value >> 8 * i);
    return _ZelPn40rWriteFlashAtmel(handle, cells.data(), length, first, nullptr);
}

STATUS_CODE _ZelPn40rWriteFlash(ADAPTER_HANDLE handle, u32 address, u32 value, u32 width)
{
    if (width > 2)
        return ZEL_INVALID_PARAMETER;
    const u32 bytes = 1u << width;
    const u32 page = PageSize(handle);
    if (Pn40rFlashDataIsAtmel(handle) && Pn40rFlashDataFlashOf(handle).ChipInformation.ProgramCommand == 0x82)
        return ProgramThroughPages(handle, address, value, bytes);
    if (address % page + bytes <= page)
        return ProgramInPage(handle, address, value, width);
    // A program wraps inside its page: a value across a page boundary goes
    // out a byte at a time.
    for (u32 i = 0; i < bytes; i++) {
        const STATUS_CODE status = ProgramInPage(handle, address + i, (value >> 8 * i) & 0xFF, 0);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rReadFlash8(ADAPTER_HANDLE handle, u32 address, u8 *value)
{
    u32 wide = 0;
    const STATUS_CODE status = value ? _ZelPn40rReadFlash(handle, address, &wide, 0) : ZEL_INVALID_PARAMETER;
    if (status == ZEL_SUCCESS)
        *value = (u8)wide;
    return status;
}

STATUS_CODE _ZelPn40rReadFlash16(ADAPTER_HANDLE handle, u32 address, u16 *value)
{
    u32 wide = 0;
    const STATUS_CODE status = value ? _ZelPn40rReadFlash(handle, address, &wide, 1) : ZEL_INVALID_PARAMETER;
    if (status == ZEL_SUCCESS)
        *value = (u16)wide;
    return status;
}

STATUS_CODE _ZelPn40rReadFlash32(ADAPTER_HANDLE handle, u32 address, u32 *value)
{
    return _ZelPn40rReadFlash(handle, address, value, 2);
}

STATUS_CODE _ZelPn40rWriteFlash8(ADAPTER_HANDLE handle, u32 address, u8 value)
{
    return _ZelPn40rWriteFlash(handle, address, value, 0);
}

STATUS_CODE _ZelPn40rWriteFlash16(ADAPTER_HANDLE handle, u32 address, u16 value)
{
    return _ZelPn40rWriteFlash(handle, address, value, 1);
}

STATUS_CODE _ZelPn40rWriteFlash32(ADAPTER_HANDLE handle, u32 address, u32 value)
{
    return _ZelPn40rWriteFlash(handle, address, value, 2);
}

STATUS_CODE _ZelPn40rReadFlashData(ADAPTER_HANDLE handle, u32 offset, u8 *buffer, u32 *length,
                                   ZEL_PROGRESS_CALLBACK progress)
{
    if (!length)
        return ZEL_INVALID_PARAMETER;
    u32 flash_size = 0;
    FlashSize(handle, &flash_size);
    if (!buffer || (u64)offset + *length > flash_size) {
        *length = flash_size;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    const u64 start = ZelGetTimeStamp();
    Ownership owner(handle, false, false, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    _ZelPn40rEnableSpiController(handle);
    // A continuous read runs on from page to page; only its start is translated.
    // A header that did not go out, or a control word that could not be
    // read, would read other bytes than the ones asked for: the read fails.
    FlashSteps steps(handle);
    steps.Write(PN40R_SPI_HEADER, (u32)Pn40rFlashDataFlashOf(handle).ChipInformation.ReadCommand << 24 |
                                      (ChipAddress(handle, offset) & 0xFFFFFF));
    u32 control = steps.Base(PN40R_SPI_ENABLE) | PN40R_SPI_SHIFT_HEADER;
    STATUS_CODE result = steps.status();
    if (result != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "ERROR 0x%X: Read flash failed.\n", result);
    for (u32 done = 0; result == ZEL_SUCCESS && done < *length;) {
        const u32 n = *length - done < 4 ? *length - done : 4;
        STATUS_CODE status =
            _ZelPn40rSetSpiControlRegister(handle, control | PN40R_SPI_SHIFT_DATA | (n % 4) << PN40R_SPI_CHUNK_SHIFT);
        u32 received = 0;
        if (status == ZEL_SUCCESS)
            status = ZelReadMacRegister32(handle, PN40R_SPI_RECEIVE, &received);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rFlashDataTrace, "ERROR 0x%X: Read flash failed.\n", status);
            result = status;
            break;
        }
        for (u32 i = 0; i < n; i++)
            buffer[done + i] = (u8)(received >> (8 * (n - 1 - i)));
        done += n;
        control &= PN40R_SPI_KEEP_MASK;
        if (progress && done % 100 == 0 && flash_size)
            progress((u32)((u64)done * 100 / flash_size));
    }
    _ZelPn40rSetSpiControlRegister(handle, (control & PN40R_SPI_KEEP_MASK) | PN40R_SPI_END);
    _ZelPn40rDisableSpiController(handle);
    ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: ReadFlash TimeElapsed: %d ms.\n", __func__, (int)ElapsedMs(start));
    return result;
}

STATUS_CODE _ZelPn40rReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *length, ZEL_PROGRESS_CALLBACK progress)
{
    if (!length)
        return ZEL_INVALID_PARAMETER;
    u32 flash_size = 0;
    FlashSize(handle, &flash_size);
    if (buffer && *length >= flash_size)
        return _ZelPn40rReadFlashData(handle, 0, buffer, length, progress);
    *length = flash_size;
    return ZEL_NOT_ENOUGH_SPACE;
}

/* The fit checks both programmers make; 0 when the data fits. */
static STATUS_CODE CheckFit(ADAPTER_HANDLE handle, const u8 *data, u32 size, u32 offset, const char *size_message,
                            const char *size_format)
{
    u32 flash_size = 0;
    const STATUS_CODE status = FlashSize(handle, &flash_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, size_message, __func__);
        return status;
    }
    ZelMaskedDebugPrint(kPn40rFlashDataTrace, size_format, (int)(flash_size / 1024), (int)PageSize(handle));
    if (!data || size == 0 || (u64)offset + size > flash_size) {
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "Flash image doesn't fit flash device\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rWriteWholeFlash(ADAPTER_HANDLE handle, const u8 *data, u32 size, u32 offset,
                                     ZEL_PROGRESS_CALLBACK progress)
{
    STATUS_CODE status =
        CheckFit(handle, data, size, offset, "Flash size cannot be defined\n", "FlashSize: %d KB, PageSize: %d\n");
    if (status != ZEL_SUCCESS)
        return status;
    Ownership owner(handle, true, true, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    _ZelPn40rEnableSpiController(handle);
    FlashSteps steps(handle);
    steps.WriteEnable();
    const u32 page = PageSize(handle);
    const u8 program = Pn40rFlashDataFlashOf(handle).ChipInformation.ProgramCommand;
    u32 word = 0;
    u32 control = 0;
    for (u32 written = 0; written < size && steps.ok();) {
        const u32 address = ChipAddress(handle, offset + written);
        if (written == 0 || address % page == 0) {
            if (written != 0) {
                if (!steps.EndAndPoll(PN40R_FLASH_IS_BUSY))
                    break;
                steps.WriteEnable();
            }
            steps.Write(PN40R_SPI_HEADER, (u32)program << 24 | (address & 0xFFFFFF));
            control = steps.Base() | PN40R_SPI_SHIFT_HEADER;
        }
        u32 n = size - written < 4 ? size - written : 4;
        /* A chunk stays inside its page. */
        if ((address % page) + n > page)
            n = page - address % page;
        control |= (n % 4) << PN40R_SPI_CHUNK_SHIFT;
        for (u32 i = 0; i < n; i++)
            word = word << 8 | data[written + i];
        steps.Write(PN40R_SPI_TRANSMIT, word);
        steps.Run(control | PN40R_SPI_SHIFT_DATA);
        control &= PN40R_SPI_KEEP_MASK;
        written += n;
        if (progress && written % 100 == 0)
            progress((u32)((u64)written * 100 / size));
    }
    // The last page is ended (chip select released) after a failure too.
    FlashSteps closing(handle);
    closing.Write(PN40R_SPI_TRANSMIT, 0);
    closing.EndAndPoll(PN40R_FLASH_IS_BUSY);
    steps.Fail(closing.status());
    if (!steps.ok())
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Flash programming FAILED!\n", __func__);
    _ZelPn40rFlashWriteDisable(handle);
    _ZelPn40rDisableSpiController(handle);
    return steps.status();
}

STATUS_CODE _ZelPn40rWriteFlashAtmel(ADAPTER_HANDLE handle, const u8 *data, u32 size, u32 offset,
                                     ZEL_PROGRESS_CALLBACK progress)
{
    STATUS_CODE status = CheckFit(handle, data, size, offset, "%s: Flash size cannot be defined\n",
                                  "Using FlashSize: %d KB, PageSize: %d\n");
    if (status != ZEL_SUCCESS)
        return status;
    const u32 page = PageSize(handle);
    // A page program wraps inside its chip page: begun inside one, the bytes
    // past the page's end would land on its start.
    if (offset % page != 0) {
        ZelMaskedDebugPrint(kPn40rFlashDataTrace,
                            "Flash region offset does not align to Flash page size.  Page size = 0x%X and "
                            "requested Region Offset = 0x%X\n",
                            page, offset);
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    }
    const u32 pages = size / page + (size % page ? 1 : 0);
    ZelMaskedDebugPrint(kPn40rFlashDataTrace,
                        "Programming FLASH using page-by-page programming (Offset=%d, ImageSize=%d, Pages: %d, "
                        "ImageSize/PageSize: %d. Speed: 0x%02x)\n",
                        (int)offset, (int)size, (int)pages, (int)(size / page), 0);
    Ownership owner(handle, true, true, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    _ZelPn40rEnableSpiController(handle);
    // As in the streamed programmer: a page whose header, words or
    // transactions did not go out is not reported written.
    FlashSteps steps(handle);
    steps.WriteEnable();
    const u8 program = Pn40rFlashDataFlashOf(handle).ChipInformation.ProgramCommand;
    u32 written = 0;
    for (u32 p = 0; p < pages && steps.ok(); p++) {
        const u32 address = ChipAddress(handle, offset + written);
        steps.Write(PN40R_SPI_HEADER, (u32)program << 24 | (address & 0xFFFFFF));
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "==== Page %4d start (Address=0x%08x)\n", (int)p, address);
        u32 control = steps.Base(PN40R_SPI_ENABLE) | PN40R_SPI_SHIFT_HEADER;
        for (u32 in_page = 0; in_page < page && steps.ok();) {
            const u32 n = page - in_page < 4 ? page - in_page : 4;
            u32 word = 0;
            for (u32 i = 0; i < n; i++) {
                const u32 index = written + i;
                u8 byte = 0xFF;
                if (index < size)
                    byte = data[index];
                else
                    ZelMaskedDebugPrint(kPn40rFlashDataTrace,
                                        "Filling rest of the page: %d of %d (compoundNum=%d, TxData=0x%08x)\n",
                                        (int)(in_page + i), (int)page, (int)n, word);
                word = word << 8 | byte;
            }
            steps.Write(PN40R_SPI_TRANSMIT, word);
            steps.Run(control | PN40R_SPI_SHIFT_DATA | (n % 4) << PN40R_SPI_CHUNK_SHIFT);
            control &= PN40R_SPI_KEEP_MASK;
            in_page += n;
            written += n;
            if (progress && written % 100 == 0)
                progress((u32)((u64)(written < size ? written : size) * 100 / size));
        }
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "++++ Page %4d DONE  (Index  =0x%08x), releasing chip select\n", (int)p, written);
        // The page is ended (chip select released) after a failure too.
        FlashSteps end(handle);
        end.EndAndPoll(PN40R_FLASH_IS_BUSY);
        steps.Fail(end.status());
        if (!steps.ok())
            ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Flash programming FAILED!\n", __func__);
    }
    _ZelPn40rFlashWriteDisable(handle);
    _ZelPn40rDisableSpiController(handle);
    return steps.status();
}

STATUS_CODE _ZelPn40rEraseFlash(ADAPTER_HANDLE handle)
{
    Ownership owner(handle, true, true, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    _ZelPn40rEnableSpiController(handle);
    // As in the region erase: a chip the erase command never reached is
    // not reported erased.
    FlashSteps steps(handle);
    steps.WriteEnable();
    steps.Write(PN40R_SPI_HEADER, Pn40rFlashDataFlashOf(handle).ChipInformation.ChipEraseCommand);
    steps.Run(steps.Base() | 0xC800);
    if (!steps.Ready(ZEL_FLASH_WRITE_FAILED))
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: ERASE FAILED!\n", __func__);
    _ZelPn40rFlashWriteDisable(handle);
    _ZelPn40rDisableSpiController(handle);
    return steps.status();
}

STATUS_CODE _ZelPn40rEraseFlashAtmel(ADAPTER_HANDLE handle)
{
    const ZEL_FLASH_INFORMATION &flash = Pn40rFlashDataFlashOf(handle);
    const u32 page = PageSize(handle);
    const u32 blocks = flash.ChipInformation.FlashSize / (page * 8);
    ZelMaskedDebugPrint(kPn40rFlashDataTrace, "PageSize: %d, Number of blocks: %d\n", (int)page, (int)blocks);
    Ownership owner(handle, true, true, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    _ZelPn40rEnableSpiController(handle);
    // As in the chip erase: a block the erase command never reached is not
    // reported erased.
    FlashSteps steps(handle);
    steps.WriteEnable();
    const u32 enable = steps.Base(PN40R_SPI_ENABLE);
    for (u32 block = 0; block < blocks && steps.ok(); block++) {
        steps.Write(PN40R_SPI_HEADER, (u32)flash.ChipInformation.SectorEraseCommand << 24 |
                                          (ChipAddress(handle, block * 8 * page) & 0xFFFFFF));
        steps.Run(enable | 0x4800);
        if (!steps.Ready(ZEL_FLASH_WRITE_FAILED))
            ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: ERASE FAILED (block %d)!\n", __func__, (int)block);
    }
    _ZelPn40rFlashWriteDisable(handle);
    _ZelPn40rDisableSpiController(handle);
    return steps.status();
}

STATUS_CODE _ZelPn40rEraseFlashImage(ADAPTER_HANDLE handle)
{
    const u64 start = ZelGetTimeStamp();
    const STATUS_CODE status = Pn40rFlashDataIsAtmel(handle) ? _ZelPn40rEraseFlashAtmel(handle) : _ZelPn40rEraseFlash(handle);
    ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Flash Erase finished with status 0x%08x. TimeElapsed: %d ms.\n", __func__,
                        status, (int)ElapsedMs(start));
    return status;
}

STATUS_CODE _ZelPn40rEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size)
{
    // The units covering the range, the last one included when the start
    // is not on a unit's boundary.
    const u32 unit = EraseUnit(handle);
    const u32 start = offset - offset % unit;
    const u64 end = ((u64)offset + size + unit - 1) / unit * unit;
    ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Calculated Start: 0x%08x, End 0x%08x\n", __func__, start, (u32)end);
    u32 flash_size = 0;
    FlashSize(handle, &flash_size);
    if (end > flash_size) {
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "Region offset: %08x + Region Size: %08x exceeded FlashSize: %08x\n", offset,
                            size, flash_size);
        return ZEL_INVALID_PARAMETER;
    }
    Ownership owner(handle, true, false, __func__);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    _ZelPn40rEnableSpiController(handle);
    FlashSteps steps(handle);
    steps.WriteEnable();
    const u64 stamp = ZelGetTimeStamp();
    const bool atmel = Pn40rFlashDataIsAtmel(handle);
    const u8 erase = Pn40rFlashDataFlashOf(handle).ChipInformation.SectorEraseCommand;
    for (u64 address = start; address < end && steps.ok(); address += unit) {
        if (!atmel)
            steps.WriteEnable();
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Erasing Sector %d...\n", __func__, (int)address);
        steps.Write(PN40R_SPI_HEADER, (u32)erase << 24 | (ChipAddress(handle, (u32)address) & 0xFFFFFF));
        steps.Run(steps.Base() | 0x4800);
        if (!steps.Ready(ZEL_TIMEOUT_ERROR))
            ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Sector Erase FAILED! (sector %d)\n", __func__, (int)address);
    }
    _ZelPn40rFlashWriteDisable(handle);
    _ZelPn40rDisableSpiController(handle);
    const STATUS_CODE status = steps.status();
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Flash Sector Erase DONE. TimeElapsed: %d ms.\n", __func__,
                            (int)ElapsedMs(stamp));
    return status;
}

STATUS_CODE _ZelPn40rWriteFlashRegionEx(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 offset, u32 flags,
                                        ZEL_PROGRESS_CALLBACK progress)
{
    const u64 start = ZelGetTimeStamp();
    u32 flash_size = 0;
    STATUS_CODE status = FlashSize(handle, &flash_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Flash size cannot be defined\n", __func__);
        return status;
    }
    // The erase takes whole units: a start inside one would take the bytes
    // before it with it (a range past the flash size is the erase's to
    // refuse).
    const u32 unit = EraseUnit(handle);
    if (!(flags & 1) && offset % unit != 0 && (u64)offset + size <= flash_size) {
        ZelMaskedDebugPrint(kPn40rFlashDataTrace,
                            "Flash region offset does not align to Flash sector size.  Sector size = 0x%X and "
                            "requested Region Offset = 0x%X\n",
                            unit, offset);
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    }
    if (!(flags & 1)) {
        ZelMaskedDebugPrint(kPn40rFlashDataTrace, "Erasing flash...\n");
        status = offset == 0 && size == flash_size ? ZelEraseFlashImage(handle)
                                                   : ZelEraseFlashRegion(handle, offset, size);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rFlashDataTrace, "Flash could not be erased\n");
            return status;
        }
    }
    status = Pn40rFlashDataIsAtmel(handle) ? _ZelPn40rWriteFlashAtmel(handle, data, size, offset, progress)
                             : _ZelPn40rWriteWholeFlash(handle, data, size, offset, progress);
    ZelMaskedDebugPrint(kPn40rFlashDataTrace, "%s: Flash Programming DONE. TimeElapsed: %d ms.\n", __func__, (int)ElapsedMs(start));
    return status;
}

STATUS_CODE _ZelPn40rWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 offset,
                                      ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelPn40rWriteFlashRegionEx(handle, data, size, offset, 0, progress);
}

void _ZelPn40rInitFlashDataFunctions(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, ReadFlash8, _ZelPn40rReadFlash8);
    ZEL_SET_SLOT(table, ReadFlash16, _ZelPn40rReadFlash16);
    ZEL_SET_SLOT(table, ReadFlash32, _ZelPn40rReadFlash32);
    ZEL_SET_SLOT(table, WriteFlash8, _ZelPn40rWriteFlash8);
    ZEL_SET_SLOT(table, WriteFlash16, _ZelPn40rWriteFlash16);
    ZEL_SET_SLOT(table, WriteFlash32, _ZelPn40rWriteFlash32);
    ZEL_SET_SLOT(table, ReadFlashImage, _ZelPn40rReadFlashImage);
    ZEL_SET_SLOT(table, EraseFlashImage, _ZelPn40rEraseFlashImage);
    ZEL_SET_SLOT(table, EraseFlashRegion, _ZelPn40rEraseFlashRegion);
    ZEL_SET_SLOT(table, WriteFlashRegion, _ZelPn40rWriteFlashRegion);
    ZEL_SET_SLOT(table, WriteFlashRegionEx, _ZelPn40rWriteFlashRegionEx);
}
