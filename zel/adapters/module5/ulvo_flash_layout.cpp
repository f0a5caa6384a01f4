// The flash of a 40-gigabit adapter as the module sees it: its numbered
// modules (pointer word, size, FPA module, signing and support as one table
// of rules), the module pointers and offsets, flat and structured images,
// modules inside a combo image, the flash-module pointer words and the
// transition firmware test.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kUlvoFlashLayoutErrors = 0x80000;
constexpr u32 kUlvoFlashLayoutBankBytes = 0x10000;
constexpr u32 kLastModule = 37;
constexpr u16 kFlatBit = 0x1000;
constexpr STATUS_CODE kBadImage = 0xC86A2010u;
constexpr STATUS_CODE kBadPointer = 0xC86A200Fu;

// How a module's pointer word, size, FPA module, signing and support are decided.
enum class Pointer { kNone, kWord, kBank, kModule7, kModule9, kRuleA, kRuleB };
enum class Size { kNone, kFixed, kWord, kModule7, kModule8, kModule9, kModule14 };
enum class Fpa { kKeep, kFixed, kModule7, kModule9 };
enum class Signed { kNo, kYes, kFirstMac, kDnhMac };
enum class Support {
    kNo, kYes, kFirstMac, kDnhMac, kTqmOrQsm, kRuleC, kMetadata, kDnhMapAbove1087, kTqm, kRoUpdate
};

struct ModuleRow {
    u8 module;
    Pointer pointer;
    u8 word;      // the pointer word (Pointer::kWord)
    Size size;
    u32 value;    // bytes (Size::kFixed) or the size word (Size::kWord)
    Fpa fpa;
    u8 fpa_module;
    Signed is_signed;
    Support support;
};

constexpr ModuleRow kModules[] = {
    {0, Pointer::kBank, 0, Size::kFixed, 0x10000, Fpa::kKeep, 0, Signed::kNo, Support::kYes},
    {1, Pointer::kWord, 3, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kFirstMac, Support::kFirstMac},
    {2, Pointer::kWord, 4, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kFirstMac, Support::kFirstMac},
    {3, Pointer::kWord, 9, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kNo, Support::kYes},
    {5, Pointer::kWord, 14, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kNo, Support::kYes},
    {6, Pointer::kWord, 15, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kNo, Support::kYes},
    {7, Pointer::kModule7, 0, Size::kModule7, 0, Fpa::kModule7, 0, Signed::kYes, Support::kYes},
    {8, Pointer::kWord, 12, Size::kModule8, 0, Fpa::kFixed, 29, Signed::kYes, Support::kDnhMac},
    {9, Pointer::kModule9, 0, Size::kModule9, 0, Fpa::kModule9, 0, Signed::kNo, Support::kTqmOrQsm},
    {10, Pointer::kRuleA, 0, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kNo, Support::kDnhMac},
    {11, Pointer::kRuleB, 0, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kNo, Support::kRuleC},
    {12, Pointer::kWord, 77, Size::kFixed, 0x20000, Fpa::kFixed, 31, Signed::kNo, Support::kMetadata},
    {14, Pointer::kWord, 66, Size::kModule14, 67, Fpa::kFixed, 14, Signed::kYes, Support::kNo},
    {16, Pointer::kWord, 4, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kDnhMac, Support::kDnhMapAbove1087},
    {17, Pointer::kWord, 84, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kDnhMac, Support::kDnhMapAbove1087},
    {18, Pointer::kWord, 86, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kDnhMac, Support::kDnhMapAbove1087},
    {19, Pointer::kWord, 87, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kDnhMac, Support::kDnhMapAbove1087},
    {20, Pointer::kWord, 11, Size::kModule8, 0, Fpa::kFixed, 29, Signed::kYes, Support::kYes},
    {29, Pointer::kWord, 64, Size::kWord, 65, Fpa::kKeep, 0, Signed::kNo, Support::kYes},
    {30, Pointer::kWord, 70, Size::kWord, 71, Fpa::kKeep, 0, Signed::kNo, Support::kYes},
    {31, Pointer::kWord, 68, Size::kWord, 69, Fpa::kKeep, 0, Signed::kNo, Support::kYes},
    {32, Pointer::kWord, 66, Size::kWord, 67, Fpa::kKeep, 0, Signed::kNo, Support::kYes},
    {33, Pointer::kWord, 80, Size::kWord, 81, Fpa::kKeep, 0, Signed::kNo, Support::kTqm},
    {37, Pointer::kNone, 0, Size::kFixed, 0x2000, Fpa::kFixed, 30, Signed::kYes, Support::kRoUpdate},
};

// The words that point to flash modules; the second list counts on the
// first MAC type only with firmware above 0x40016.
constexpr u16 kDnhModulePointers[] = {4, 5, 9, 11, 12, 14, 15, 61, 64, 66, 68, 70, 77};
constexpr u16 kModulePointers[] = {3, 4, 5, 9, 11, 12, 14, 15, 61, 64, 66, 70};
constexpr u16 kLaterModulePointers[] = {68, 77};

const ModuleRow *Row(u32 module)
{
    for (const ModuleRow &row : kModules)
        if (row.module == module)
            return &row;
    return nullptr;
}

struct Device {
    ADAPTER_STRUCTURE *adapter;
    hw_40g *hw;
    bool dnh() const { return adapter->MacType == ULVO_MAC_TYPE_DNH; }
    bool first() const { return adapter->MacType == ULVO_MAC_TYPE_FIRST; }
};

bool UlvoFlashLayoutOpen(ADAPTER_HANDLE handle, Device *device)
{
    device->adapter = _ZelHandleToStructurePtr(handle);
    device->hw = _ZelUlvoHwFromHandle(handle);
    return device->adapter && device->hw;
}

// The revision and map-version condition of rules A to C.
bool NewerMap(ADAPTER_HANDLE handle, const Device &d, STATUS_CODE *status)
{
    u16 map = 0;
    const STATUS_CODE read = _ZelUlvoGetNvmMapVersion(handle, &map, nullptr, nullptr, 0);
    if (status)
        *status = read;
    if (read != ZEL_SUCCESS)
        map = 0;
    return (d.adapter->RevisionId == 0 && map > 0x1034) || (d.adapter->RevisionId == 1 && map > 0x1024);
}

bool Flat(ADAPTER_HANDLE handle, STATUS_CODE *status)
{
    u8 flat = 0;
    *status = _ZelUlvoIsFlatNvmImage(handle, &flat, nullptr, 0);
    return flat;
}

bool TableSupport(ADAPTER_HANDLE handle, const Device &d, const ModuleRow &row)
{
    const u16 device_id = d.hw->device_id;
    switch (row.support) {
    case Support::kNo:
        return false;
    case Support::kYes:
        return true;
    case Support::kFirstMac:
        return d.first();
    case Support::kDnhMac:
        return d.dnh();
    case Support::kTqmOrQsm:
        return _ZelUlvoDeviceHasRole(device_id, ULVO_DEV_TQM) || _ZelUlvoDeviceHasRole(device_id, ULVO_DEV_QSM);
    case Support::kTqm:
        return _ZelUlvoDeviceHasRole(device_id, ULVO_DEV_TQM);
    case Support::kRuleC:
        return d.first() || (d.dnh() && NewerMap(handle, d, nullptr));
    case Support::kDnhMapAbove1087: {
        u16 map = 0;
        return d.dnh() && _ZelUlvoGetNvmMapVersion(handle, &map, nullptr, nullptr, 0) == ZEL_SUCCESS && map > 0x1087;
    }
    case Support::kMetadata:
    case Support::kRoUpdate: {
        u32 version = 0;
        if (_ZelUlvoGetFirmwareVersionFromDevice(handle, &version) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Can't read flash module.\n");
            return false;
        }
        if (row.support == Support::kRoUpdate)
            return d.first() && version > 0x5FFFF;
        const u32 kept = (u32)d.hw->fw_maj_ver << 16 | d.hw->fw_min_ver;
        ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "FW version from: structure: %X, flash: %X.\n", kept, version);
        const bool supported = d.dnh() || version > 0x40015;
        if (!supported)
            ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "WARNING: FW do not support ANVM images skipping Metadata module update.\n");
        return supported;
    }
    }
    return false;
}

// Module 7's pointer and FPA follow the flat image outside a transition, or
// the structured one during it.
bool Module7Special(ADAPTER_HANDLE handle, const Device &d, STATUS_CODE *status)
{
    const bool flat = Flat(handle, status);
    return flat != d.hw->nvm_transition;
}

bool BankValid(u8 first_byte)
{
    return (first_byte & 0xC0) == 0x40;
}

} // namespace

u8 _ZelUlvoIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d) || module > kLastModule)
        return 0;
    STATUS_CODE status = ZEL_SUCCESS;
    const bool flat = Flat(handle, &status);
    const bool transition = d.hw->nvm_transition;
    if (flat && !transition)
        return module == 0 || module == 7 || module == 14;
    if (!flat && transition)
        return module == 0 || module == 7 || module == 14 || module == 20 || module == 29;
    const ModuleRow *row = Row(module);
    return row && TableSupport(handle, d, *row);
}

u8 _ZelUlvoIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d) || module > kLastModule || !_ZelUlvoIsFlashModuleSupported(handle, module))
        return 0;
    const ModuleRow *row = Row(module);
    if (!row)
        return 0;
    switch (row->is_signed) {
    case Signed::kYes:
        return 1;
    case Signed::kFirstMac:
        return d.first();
    case Signed::kDnhMac:
        return d.dnh();
    default:
        return 0;
    }
}

STATUS_CODE _ZelUlvoGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ModuleRow *row = Row(module);
    if (!size || !row || row->size == Size::kNone)
        return ZEL_INVALID_PARAMETER;
    const u32 module8 = d.dnh() ? 0x138000 : 0x122000;
    auto word_size = [&](u32 word, u32 *out) {
        u16 value = 0;
        const STATUS_CODE read = ZelReadEeprom16(handle, word, &value);
        if (read == ZEL_SUCCESS)
            *out = (u32)value * 4096;
        return read;
    };
    STATUS_CODE status = ZEL_SUCCESS;
    switch (row->size) {
    case Size::kFixed:
        *size = row->value;
        return ZEL_SUCCESS;
    case Size::kWord:
        return word_size(row->value, size);
    case Size::kModule8:
        *size = module8;
        return ZEL_SUCCESS;
    case Size::kModule9:
        *size = _ZelUlvoDeviceHasRole(d.hw->device_id, ULVO_DEV_TQM) ? 0x40000 : 0x20000;
        return ZEL_SUCCESS;
    case Size::kModule7: {
        const bool flat = Flat(handle, &status);
        if (status != ZEL_SUCCESS)
            return status;
        if (flat && !d.hw->nvm_transition)
            return word_size(69, size);
        *size = !flat && d.hw->nvm_transition ? 0x96000 : module8;
        return ZEL_SUCCESS;
    }
    case Size::kModule14: {
        const bool flat = Flat(handle, &status);
        if (status != ZEL_SUCCESS)
            return status;
        if (!flat && d.hw->nvm_transition) {
            *size = 0x1F9000;
            return ZEL_SUCCESS;
        }
        return word_size(row->value, size);
    }
    default:
        return ZEL_INVALID_PARAMETER;
    }
}

STATUS_CODE _ZelUlvoGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                 u32 *size)
{
    struct BufferSize {
        u32 module;
        u32 word;
    };
    static constexpr BufferSize kFromBuffer[] = {{14, 67}, {29, 65}, {30, 71}, {31, 69}, {32, 67}, {33, 81}};
    for (const BufferSize &entry : kFromBuffer) {
        if (entry.module != module)
            continue;
        if (!image || !size || entry.word * 2 + 1 >= length)
            return ZEL_INVALID_PARAMETER;
        *size = (u32)(image[entry.word * 2] | image[entry.word * 2 + 1] << 8) * 4096;
        return ZEL_SUCCESS;
    }
    return _ZelUlvoGetFlashModuleSize(handle, module, size);
}

STATUS_CODE _ZelUlvoGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *word)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!word || module > 33 || !_ZelUlvoIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    const ModuleRow *row = Row(module);
    if (!row)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    switch (row->pointer) {
    case Pointer::kWord:
        *word = row->word;
        return ZEL_SUCCESS;
    case Pointer::kModule7: {
        const bool special = Module7Special(handle, d, &status);
        if (status == ZEL_SUCCESS)
            *word = special ? 68 : 5;
        return status;
    }
    case Pointer::kModule9:
        *word = _ZelUlvoDeviceHasRole(d.hw->device_id, ULVO_DEV_TQM) ? 82 : 79;
        return ZEL_SUCCESS;
    case Pointer::kRuleA: {
        if (d.first()) {
            *word = 83;
            return ZEL_SUCCESS;
        }
        const bool newer = d.dnh() && NewerMap(handle, d, &status);
        if (d.dnh() && status != ZEL_SUCCESS)
            return status;
        *word = newer ? 83 : 61;
        return ZEL_SUCCESS;
    }
    case Pointer::kRuleB: {
        if (d.first()) {
            *word = 61;
            return ZEL_SUCCESS;
        }
        const bool newer = d.dnh() && NewerMap(handle, d, &status);
        if (d.dnh() && status != ZEL_SUCCESS)
            return status;
        if (!newer)
            return ZEL_INVALID_PARAMETER;
        *word = 61;
        return ZEL_SUCCESS;
    }
    default:
        return ZEL_INVALID_PARAMETER;
    }
}

STATUS_CODE _ZelUlvoGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!offset || !_ZelUlvoIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    if (module == 0) {
        static const char *const kFailures[] = {"%s: ERROR - failed to read first basic bank control word\n",
                                                "%s: ERROR - failed to read second basic bank control word\n"};
        for (u32 bank = 0; bank < 2; bank++) {
            u16 control = 0;
            const STATUS_CODE read = ZelReadFlash16(handle, bank * kUlvoFlashLayoutBankBytes, &control);
            if (read != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, kFailures[bank], __func__);
                return read;
            }
            if (BankValid((u8)control)) {
                *offset = bank * kUlvoFlashLayoutBankBytes;
                return ZEL_SUCCESS;
            }
        }
        return ZEL_SUCCESS;
    }
    u32 word = 0;
    STATUS_CODE status = _ZelUlvoGetFlashModulePointerOffset(handle, module, &word);
    if (status != ZEL_SUCCESS)
        return status;
    u16 pointer = 0;
    status = ZelReadEeprom16(handle, word, &pointer);
    if (status != ZEL_SUCCESS)
        return status;
    if (pointer & 0x8000)
        *offset = (u32)(pointer & 0x7FFF) << 12;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFlashModuleFpa(ADAPTER_HANDLE handle, u32 module, u32 *fpa)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (module > kLastModule)
        return ZEL_SUCCESS;
    if (!fpa || !_ZelUlvoIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    const ModuleRow *row = Row(module);
    STATUS_CODE status = ZEL_SUCCESS;
    switch (row ? row->fpa : Fpa::kKeep) {
    case Fpa::kFixed:
        *fpa = row->fpa_module;
        break;
    case Fpa::kModule7:
        *fpa = Module7Special(handle, d, &status) ? 7 : 29;
        break;
    case Fpa::kModule9:
        *fpa = _ZelUlvoDeviceHasRole(d.hw->device_id, ULVO_DEV_TQM) ? 33 : 31;
        break;
    case Fpa::kKeep:
        break;
    }
    return status;
}

STATUS_CODE _ZelUlvoIsFlatNvmImage(ADAPTER_HANDLE handle, u8 *flat, u8 *image, u32 length)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!flat)
        return ZEL_INVALID_PARAMETER;
    *flat = 0;
    if (d.first())
        return ZEL_SUCCESS;
    u16 control = 0;
    if (image) {
        u8 *bank = nullptr;
        u32 size = 0;
        const STATUS_CODE found = _ZelUlvoGetModuleFromComboImage(handle, 0, image, length, &bank, &size);
        if (found != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Both SR basic banks are invalid.\n");
            return found;
        }
        control = (u16)(bank[0] | bank[1] << 8);
    } else {
        const STATUS_CODE read = ZelReadEeprom16(handle, 0, &control);
        if (read != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Can't read NVM control word from device.\n");
            return read;
        }
    }
    *flat = (control >> 12) & 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                            u8 **address, u32 *size)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || !address || !size || !_ZelUlvoIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    if (module == kLastModule) {
        ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Read of RO Update Module from combo image not supported\n");
        return 0xC86A0007u;
    }
    u32 bank = 0;
    if (length > 0 && BankValid(image[0])) {
        bank = 0;
    } else if (length > kUlvoFlashLayoutBankBytes && BankValid(image[kUlvoFlashLayoutBankBytes])) {
        bank = kUlvoFlashLayoutBankBytes;
    } else {
        ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Both SR basic banks are invalid. Status: %x\n", kBadImage);
        return kBadImage;
    }
    u32 offset = bank;
    if (module != 0) {
        bool second_copy = module == ULVO_MODULE_NVM_BANK && (image[bank] & 0x20);
        u32 word = 0;
        if (_ZelUlvoGetFlashModulePointerOffset(handle, module, &word) == ZEL_SUCCESS) {
            if (bank + word * 2 + 1 >= length)
                return ZEL_INVALID_PARAMETER;
            u16 pointer = (u16)(image[bank + word * 2] | image[bank + word * 2 + 1] << 8);
            if (pointer == 0x7FFF || pointer == 0xFFFF) {
                ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Invalid module pointer. Status: %x\n", kBadPointer);
                return kBadPointer;
            }
            offset = pointer & 0x8000 ? (u32)(pointer & 0x7FFF) << 12 : (u32)pointer * 2;
            // A flat image keeps a second copy of module 7 when word 5
            // points elsewhere than its pointer word.
            const u16 control = (u16)(image[bank] | image[bank + 1] << 8);
            if (module == 7 && (control & kFlatBit) &&
                (u16)(image[bank + 10] | image[bank + 11] << 8) != pointer)
                second_copy = true;
        }
        if (offset >= length) {
            ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Module offset exceeds buffer size. Status: %x\n",
                                ZEL_INVALID_PARAMETER);
            return ZEL_INVALID_PARAMETER;
        }
        u32 module_size = 0;
        const STATUS_CODE sized = ZelGetFlashModuleSize(handle, module, &module_size);
        if (sized != ZEL_SUCCESS)
            return sized;
        if (second_copy)
            offset += module_size;
        *size = module_size;
    } else {
        const STATUS_CODE sized = ZelGetFlashModuleSize(handle, 0, size);
        if (sized != ZEL_SUCCESS)
            return sized;
    }
    // The callers read the whole module: one that runs past the image's end
    // would have them read past the buffer.
    if ((u64)offset + *size > length) {
        ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Module offset exceeds buffer size. Status: %x\n", kBadImage);
        return kBadImage;
    }
    *address = image + offset;
    return ZEL_SUCCESS;
}

u8 _ZelUlvoIsFlashModulePointer(ADAPTER_HANDLE handle, u32 firmware_version, u32 word)
{
    Device d;
    if (!UlvoFlashLayoutOpen(handle, &d))
        return 0;
    auto listed = [word](const u16 *list, size_t count) {
        for (size_t i = 0; i < count; i++)
            if (list[i] == word)
                return true;
        return false;
    };
    if (d.dnh())
        return listed(kDnhModulePointers, sizeof(kDnhModulePointers) / sizeof(u16));
    return listed(kModulePointers, sizeof(kModulePointers) / sizeof(u16)) ||
           (firmware_version > 0x40016 && listed(kLaterModulePointers, sizeof(kLaterModulePointers) / sizeof(u16)));
}

u8 _ZelUlvoIsTransitionFwRunning(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return 0;
    if (_ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, "Error: Can not acquire Tools AQ.\n");
        return 0;
    }
    u8 progress = 0;
    const bool answered = ulvo_aq_nvm_progress(hw, &progress, nullptr) == ULVO_SUCCESS;
    ZelMaskedDebugPrint(kUlvoFlashLayoutErrors, answered ? "Transition FW is availavle.\n" : "Transition FW is not availavle.\n");
    _ZelUlvoReleaseToolsAq(handle);
    return answered;
}
