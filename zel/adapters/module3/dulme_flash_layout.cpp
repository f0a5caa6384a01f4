// The flash modules of the 10-gigabit adapters: which modules a MAC family
// has, which are signed, the shadow-RAM word that points at each, its
// offset in the flash and its size, and the firmware's module numbers.
#include "dulme_adapter.h"
#include "dulme_flash.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_status.h"
#include "dulme_flash_update.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace {

using namespace zel::dulme;

constexpr u32 kWq70 = 0x30003, kWq72 = 0x30004, kWq72EmX = 0x30005, kWq72EmA = 0x30006;
constexpr u32 kNone = 0xFFFFFFFFu;
constexpr u32 kDulmeFlashLayoutSector = 4096;

enum class Layout { Wq70, Wq72, Wq73, Other };

Layout LayoutOf(u32 code)
{
    if (code == kWq70)
        return Layout::Wq70;
    if (code == kWq72)
        return Layout::Wq72;
    if (code == kWq72EmX || code == kWq72EmA)
        return Layout::Wq73;
    return Layout::Other;
}

// One module: its presence per layout, its pointer word (WQ70, WQ72 family)
// and its size (WQ70; the WQ72 family's comes from word 65 unless fixed).
struct ModuleRow {
    u32 module;
    bool wq70, wq72, wq73;
    u32 pointer_wq70, pointer_wq72;
    u32 size_wq70, size_wq72; // kNone: the free-area size word
    u8 host_interface_id;
};
constexpr ModuleRow kModules[] = {
    {0, true, true, true, kNone, kNone, 4096, 0x4000, 0xFF},
    {7, true, true, true, 5, 5, 0x80000, kNone, 0xFE},
    {9, true, true, false, 4, 4, 0x40000, kNone, 5},
    {12, false, true, false, kNone, 77, 0, 2048, 6},
    {20, true, true, true, 15, 58, 0x40000, kNone, 1},
    {21, false, false, true, kNone, 64, 0, 8192, 4},
    {29, true, true, true, 62, 64, 0x40000, kNone, 0},
};

const ModuleRow *RowOf(u32 module)
{
    for (const ModuleRow &row : kModules)
        if (row.module == module)
            return &row;
    return nullptr;
}

bool InLayout(const ModuleRow &row, Layout layout)
{
    return layout == Layout::Wq70 ? row.wq70 : layout == Layout::Wq72 ? row.wq72 : layout == Layout::Wq73 && row.wq73;
}

// A pointer word with bit 15 set counts in 4 KB sectors.
u32 SectorRule(u16 word)
{
    return (word & 0x8000) ? (u32)(word & 0x7FFF) << 12 : word;
}

STATUS_CODE PointerOf(u32 module, u32 *word, bool wq70)
{
    const ModuleRow *row = RowOf(module);
    const u32 pointer = row ? (wq70 ? row->pointer_wq70 : row->pointer_wq72) : kNone;
    if (!word || pointer == kNone)
        return ZEL_INVALID_PARAMETER;
    *word = pointer;
    return ZEL_SUCCESS;
}

STATUS_CODE OffsetOf(ADAPTER_HANDLE handle, u32 module, u32 *offset, bool wq70)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!offset)
        return ZEL_INVALID_PARAMETER;
    if (module == 0) {
        // A control register that could not be read tells no active bank.
        u32 eec = 0;
        const STATUS_CODE read = ZelReadMacRegister32(adapter, HwOf(adapter)->rvals[DULME_RV_EEC], &eec);
        if (read != ZEL_SUCCESS)
            return read;
        *offset = (eec & 0x200) ? (wq70 ? 4096u : 0x4000u) : 0u;
        return ZEL_SUCCESS;
    }
    u32 pointer = 0;
    STATUS_CODE status = PointerOf(module, &pointer, wq70);
    if (status != ZEL_SUCCESS || module == 21)
        return ZEL_INVALID_PARAMETER;
    u16 word = 0;
    status = ZelReadEeprom16(handle, pointer, &word);
    if (status != ZEL_SUCCESS)
        return status;
    if (word == 0xFFFF || (wq70 && word == 0)) {
        ZelMaskedDebugPrint(0x200, "Shadow RAM pointer corrupted!\n");
        return DULME_FLASH_POINTERS_CORRUPTED;
    }
    *offset = SectorRule(word);
    return ZEL_SUCCESS;
}

// The WQ72 family's free-area size from word 65 (of the device or an image).
STATUS_CODE FreeAreaSize(u16 word, u32 *size, const char *message)
{
    if (word == 0 || word == 0xFFFF) {
        ZelMaskedDebugPrint(0x200, "%s", message);
        return DULME_FLASH_POINTERS_CORRUPTED;
    }
    *size = (u32)word << 12;
    return ZEL_SUCCESS;
}

u8 Supported(ADAPTER_HANDLE handle, u32 module, Layout layout)
{
    const ModuleRow *row = RowOf(module);
    if (!row || !InLayout(*row, layout))
        return 0;
    if (module == 7 && layout != Layout::Wq70) {
        u32 offset = 0;
        return OffsetOf(handle, 7, &offset, false) == ZEL_SUCCESS;
    }
    return 1;
}

} // namespace

u8 _ZelWQ70IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module)
{
    return Supported(handle, module, Layout::Wq70);
}
u8 _ZelWQ72IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module)
{
    return Supported(handle, module, Layout::Wq72);
}
u8 _ZelWQ73IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module)
{
    return Supported(handle, module, Layout::Wq73);
}

u8 _ZelDulmeIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module)
{
    ZelMaskedDebugPrint(0x10000, "Entering function %s", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    const Layout layout = LayoutOf(code);
    if (layout == Layout::Other || !Supported(handle, module, layout))
        return 0;
    switch (module) {
    case 9:
        return code == kWq72;
    case 20:
        return code != kWq70;
    case 7:
        return code == kWq72 || code == kWq72EmX || code == kWq72EmA;
    default:
        return 0;
    }
}

STATUS_CODE _ZelWQ70GetFlashModulePointer(ADAPTER_HANDLE, u32 module, u32 *word)
{
    return PointerOf(module, word, true);
}
STATUS_CODE _ZelWQ72GetFlashModulePointer(ADAPTER_HANDLE, u32 module, u32 *word)
{
    return PointerOf(module, word, false);
}
STATUS_CODE _ZelWQ70GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    return OffsetOf(handle, module, offset, true);
}
STATUS_CODE _ZelWQ72GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    return OffsetOf(handle, module, offset, false);
}

STATUS_CODE _ZelWQ70GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ModuleRow *row = RowOf(module);
    if (!size || !row || !row->wq70)
        return ZEL_INVALID_PARAMETER;
    u32 bytes = row->size_wq70;
    if (module == 7) {
        u32 offset = 0;
        const STATUS_CODE status = OffsetOf(handle, 7, &offset, true);
        if (status != ZEL_SUCCESS)
            return status;
        const u32 chip = adapter->Flash.FlashChipSize;
        if ((u64)offset + bytes > chip) {
            bytes = chip > offset ? chip - offset : 0;
            ZelMaskedDebugPrint(0x200, "Warning! OROM size decreased to 0x%x", bytes);
        }
    }
    *size = bytes;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ70GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE, u32 module, u8 *image, u32 image_bytes, u32 *size)
{
    const ModuleRow *row = RowOf(module);
    if (!size || !image || !row || !row->wq70)
        return ZEL_INVALID_PARAMETER;
    u32 bytes = row->size_wq70;
    if (module == 7) {
        // The bank's pointer word 5 inside the image (bank 0; the caller hands a
        // combo image that starts with its banks).
        if (image_bytes < 12)
            return ZEL_INVALID_PARAMETER;
        const u32 offset = SectorRule((u16)(image[10] | (image[11] << 8)));
        if ((u64)offset + bytes > image_bytes)
            bytes = image_bytes > offset ? image_bytes - offset : 0;
    }
    *size = bytes;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ72GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ModuleRow *row = RowOf(module);
    if (!size || !row || !(row->wq72 || row->wq73))
        return ZEL_INVALID_PARAMETER;
    if (row->size_wq72 != kNone) {
        *size = row->size_wq72;
        return ZEL_SUCCESS;
    }
    u16 word = 0;
    const STATUS_CODE status = ZelReadEeprom16(handle, 65, &word);
    if (status != ZEL_SUCCESS)
        return status;
    return FreeAreaSize(word, size, "Shadow RAM FPA size corrupted!\n");
}

u8 _ZelWQ72GetModuleId(u32 module)
{
    const ModuleRow *row = RowOf(module);
    return row ? row->host_interface_id : 0;
}

u32 _ZelWQ72GetFlashProgrammingMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 2;
    const u32 *rvals = HwOf(adapter)->rvals;
    // A control or flash access register that cannot be read tells neither
    // whether a flash is there nor how it is reached: the answer is the
    // firmware's way (0), under which nothing writes the flash directly and
    // an image is validated before an update.
    u32 eec = 0, fla = 0;
    if (ZelReadMacRegister32(adapter, rvals[DULME_RV_EEC], &eec) != ZEL_SUCCESS)
        return 0;
    if (!(eec & 0x100))
        return 2;
    if (ZelReadMacRegister32(adapter, rvals[DULME_RV_FLA], &fla) != ZEL_SUCCESS || (fla & 0x40))
        return 0;
    u32 corrupted = 0;
    _ZelWQ72GetFirmwareStatus(handle, &corrupted);
    return corrupted == 1 ? 4 : 1;
}

STATUS_CODE _ZelWQ70GetFlashVerifyStartOffset(ADAPTER_HANDLE, const u8 *, u32, u32 *offset)
{
    if (offset)
        *offset += 2 * kDulmeFlashLayoutSector; // the two shadow-RAM banks are not compared
    return ZEL_SUCCESS;
}

#define DULME_INSTALL(slot, function) {slot, #function, ZEL_SLOT_OPERATION(slot, function)}

void _ZelWQ72InitFlashFunctions(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter || CodeOf(adapter) < kWq72)
        return;
    const bool wq73 = CodeOf(adapter) != kWq72;
    struct Install {
        u32 slot;
        const char *name;
        ZEL_SLOT_FUNCTION function;
    };
    const Install through_firmware[] = {
        wq73 ? Install DULME_INSTALL(124, _ZelWQ73IsFlashModuleSupported)
             : Install DULME_INSTALL(124, _ZelWQ72IsFlashModuleSupported),
        DULME_INSTALL(125, _ZelDulmeIsFlashModuleSigned),
        DULME_INSTALL(127, _ZelWQ72GetFlashModuleSize),
        DULME_INSTALL(128, _ZelWQ72GetFlashModuleSizeFromBuffer),
        DULME_INSTALL(130, _ZelWQ72GetFlashModulePointer),
        DULME_INSTALL(132, _ZelWQ72GetFlashModuleOffset),
        DULME_INSTALL(140, _ZelDulmeHostIfReadFlash32),
        DULME_INSTALL(141, _ZelDulmeHostIfReadFlash16),
        DULME_INSTALL(142, _ZelDulmeHostIfReadFlash8),
        DULME_INSTALL(147, _ZelDulmeHostIfWriteFlash32),
        DULME_INSTALL(148, _ZelDulmeHostIfWriteFlash16),
        DULME_INSTALL(149, _ZelDulmeHostIfWriteFlash8),
        DULME_INSTALL(145, _ZelFlswFlashWriteEnable),
        DULME_INSTALL(146, _ZelFlswFlashWriteDisable),
        DULME_INSTALL(143, _ZelDulmeHostIfReadFlashImage),
        DULME_INSTALL(151, _ZelDulmeHostIfEraseFlashRegion),
        DULME_INSTALL(159, _ZelDulmeHostIfWriteFlashRegion),
        DULME_INSTALL(166, _ZelVerifyFlash),
        DULME_INSTALL(155, _ZelWQ72WriteProtectedFlashImage),
        DULME_INSTALL(144, _ZelWQ72ReadFlashModule),
        DULME_INSTALL(152, _ZelWQ72UpdateFlashModule),
        DULME_INSTALL(161, _ZelWQ72WriteSharedFlashImageEx),
        DULME_INSTALL(171, _ZelWQ72ValidateImageForUpdate),
    };
    // Outside the firmware's programming mode (and not on WQ72EM_a) the
    // single bytes, the whole-image write, verify and erase go direct.
    const u32 mode = _ZelWQ72GetFlashProgrammingMode(adapter);
    const bool window = mode == 4;
    const Install direct[] = {
        window ? Install DULME_INSTALL(142, ZelMemReadFlash8) : Install DULME_INSTALL(142, ZelSerialReadFlash8),
        window ? Install DULME_INSTALL(149, ZelMemWriteFlash8) : Install DULME_INSTALL(149, ZelSerialWriteFlash8),
        DULME_INSTALL(155, _ZelWQ72DebugWriteFlashImage),
        DULME_INSTALL(166, _ZelWQ72DebugVerifyFlash),
        DULME_INSTALL(150, _ZelSerialEraseFlashImage),
    };
    DULME_PRIVATE *block = PrivateOf(adapter);
    auto install = [&](const Install &row) {
        adapter->Functions.Slot[row.slot] = row.function;
        if (block) {
            block->FilledNames[row.slot] = row.name;
            block->FilledPending[row.slot] = 0;
        }
    };
    for (const Install &row : through_firmware)
        install(row);
    if (mode != 0 && CodeOf(adapter) != kWq72EmA) {
        for (const Install &row : direct)
            install(row);
    }
}
