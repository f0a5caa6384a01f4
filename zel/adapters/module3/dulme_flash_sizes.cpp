// The flash size an adapter's EEPROM configures, per MAC family, and the
// reload of the PHY image from the flash.
#include "dulme_adapter.h"
#include "dulme_flash.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kBase = 0x10000;

u16 Word(ADAPTER_HANDLE handle, u32 index)
{
    u16 value = 0;
    ZelReadEeprom16(handle, index, &value);
    return value;
}

// The word the older MACs keep the flash size in: word 6's block, entry 7.
u16 SizeWord(ADAPTER_HANDLE handle)
{
    return Word(handle, (u32)Word(handle, 6) + 7);
}

u32 Shifted(u16 word)
{
    return kBase << ((word >> 8) & 7);
}

// Sizes above 128 KiB lose the part the strap reserves unless told not to.
u32 Reduced(u32 size, u32 reserve, bool keep)
{
    return (size == kBase || size == 2 * kBase || keep) ? size : size - reserve;
}

} // namespace

u32 _ZelIDulmeGetEepromFlashSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    if (code <= 0x30002) {
        if (ZelValidateEepromChecksum(handle) != ZEL_SUCCESS)
            return kBase;
        const u16 word = SizeWord(handle);
        const u32 size = Shifted(word);
        return code == 0x30002 ? Reduced(size, 0x20000, (word & 0x2000) != 0) : size;
    }
    const u32 size = Shifted(Word(handle, 0));
    if (code == 0x30003)
        return Reduced(size, 0x20000, (SizeWord(handle) & 0x2000) != 0);
    u32 strap = 0;
    ZelReadMacRegister32(adapter, 0x11048, &strap);
    return (strap & 0x4) ? size : size - 0x40000;
}

STATUS_CODE _ZelWQ70ReloadPhyImage(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 grc = HwOf(adapter)->rvals[DULME_RV_GRC];
    // The reload pulse is not written over a control register that could
    // not be read.
    u32 value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, grc, &value);
    if (read != ZEL_SUCCESS)
        return read;
    ZelWriteMacRegister32(adapter, grc, value | 0x40);
    ZelWriteMacRegister32(adapter, grc, value & ~0x40u);
    u16 phy = 0;
    ZelReadPhyRegister16Ex(handle, 30, 0xC474, &phy);
    ZelWritePhyRegister16Ex(handle, 30, 0xC474, phy & ~1u);
    ZelReadPhyRegister16Ex(handle, 30, 0xC442, &phy);
    ZelWritePhyRegister16Ex(handle, 30, 0xC442, phy | 1u);
    ZelDelayMilliseconds(1000);
    return ZEL_SUCCESS;
}
