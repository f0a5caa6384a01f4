// The first 10-gigabit register paths (the mapped 128 KiB set and the I/O
// window: offset at the port base, data at base + 4), the register-set
// addresses, the FIFO windows and the small single-register operations.
#include "kzv5x.h"
#include "mapped_register.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::kzv5x;

namespace {

// A 32-bit access must lie wholly inside the 128 KiB window: offsets
// 0x1FFFD-0x1FFFF would reach up to three bytes past its end.
bool OutsideWindow(u32 offset)
{
    return offset > KZV5X_LARGEST_OFFSET - 3;
}

STATUS_CODE SetBits(ADAPTER_HANDLE handle, u32 offset, u32 bits, bool on)
{
    return ModifyRegister(handle, offset, on ? 0 : bits, on ? bits : 0);
}

} // namespace

STATUS_CODE zel::kzv5x::ModifyRegister(ADAPTER_HANDLE handle, u32 offset, u32 clear, u32 set)
{
    u32 value = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, offset, &value);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(handle, offset, (value & ~clear) | set);
    return status;
}

STATUS_CODE _ZelKzv5xReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (OutsideWindow(offset) || !adapter->RegisterBase)
        return KZV5X_INVALID_MAC_REGISTER;
    return zel::core::ReadMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

STATUS_CODE _ZelKzv5xWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (OutsideWindow(offset) || !adapter->RegisterBase)
        return KZV5X_INVALID_MAC_REGISTER;
    return zel::core::WriteMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

STATUS_CODE _ZelKzv5xReadMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (!adapter->IoBase)
        return KZV5X_IO_FAILURE;
    if (OutsideWindow(offset))
        return KZV5X_INVALID_MAC_REGISTER;
    // An offset the window did not take leaves it on another register.
    if (!ZelWritePort32(adapter->IoBase, offset))
        return ZEL_OS_IO_FAILURE;
    // A data port read the driver failed is the read's failure, not 0.
    return zel::core::MappedReadOutcome(ZelReadPort32Checked((u16)(adapter->IoBase + 4), value));
}

STATUS_CODE _ZelKzv5xWriteMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!adapter->IoBase)
        return KZV5X_IO_FAILURE;
    if (OutsideWindow(offset))
        return KZV5X_INVALID_MAC_REGISTER;
    const bool written = ZelWritePort32(adapter->IoBase, offset) && ZelWritePort32((u16)(adapter->IoBase + 4), value);
    return written ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

void *_ZelKzv5xGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    if (physical)
        *physical = 0;
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return nullptr;
    if (physical)
        *physical = adapter->RegisterBasePhysical;
    return adapter->RegisterBase;
}

u64 _ZelKzv5xGetRegisterSetIoAddress(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    return adapter ? adapter->IoBase : 0;
}

// The LED pin is a bit of the control register: one that could not be read
// or written leaves the LED as it was, and that failure is the answer.
STATUS_CODE _ZelKzv5xToggleAdapterLed(ADAPTER_HANDLE handle, u8 on)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const zel::core::RegisterAccessWatch watch;
    if (on)
        dulm_led_on(hw);
    else
        dulm_led_off(hw);
    return watch.Checked(ZEL_SUCCESS);
}

STATUS_CODE _ZelKzv5xSetStoreBadPacket(ADAPTER_HANDLE handle, u8 store)
{
    if (!ValidAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return SetBits(handle, DULM_RCTL, 0x4, store == 1);
}

STATUS_CODE _ZelKzv5xSetInterrupts(ADAPTER_HANDLE handle, u8 enable)
{
    if (!ValidAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (enable == 1)
        ZelWriteMacRegister32(handle, DULM_IMS, 0xFFFFFFFFu);
    else if (enable == 0)
        ZelWriteMacRegister32(handle, DULM_IMC, 0xFFFFFFFFu);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    if (!ValidAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return SetBits(handle, DULM_RCTL, 0x2, enable != 0);
}

STATUS_CODE _ZelKzv5xSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    if (!ValidAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return SetBits(handle, DULM_TCTL, 0x2, enable != 0);
}

STATUS_CODE _ZelKzv5xSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 time)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw->fc_pause_time = (u16)time;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *time)
{
    if (!ValidAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!time)
        return ZEL_INVALID_PARAMETER;
    // A pause time that cannot be read is that failure, not a time of 0.
    return ZelReadMacRegister32(handle, DULM_PAP, time);
}

STATUS_CODE _ZelKzv5xEnableFlashWrites(ADAPTER_HANDLE handle)
{
    return ZelWriteMacRegister32(handle, DULM_EECD, 0x20);
}

STATUS_CODE _ZelKzv5xDisableFlashWrites(ADAPTER_HANDLE handle)
{
    return ZelWriteMacRegister32(handle, DULM_EECD, 0x10);
}

STATUS_CODE _ZelKzv5xGetFlashAddress(ADAPTER_HANDLE handle, void **flash, u64 *physical)
{
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!flash)
        return ZEL_INVALID_PARAMETER;
    const ZEL_FLASH_INFORMATION &info = adapter->Flash;
    if (!info.FlashId || !info.FlashPhysicalAddress || !info.FlashMappedAddress)
        return KZV5X_FLASH_MISSING;
    *flash = info.FlashMappedAddress;
    if (physical)
        *physical = info.FlashPhysicalAddress;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xGetFifoRange(ADAPTER_HANDLE, u32 which, u32 *first, u32 *end)
{
    if (!first || !end)
        return ZEL_INVALID_PARAMETER;
    *first = which ? KZV5X_TX_FIFO_START / 4 : 0;
    *end = which ? KZV5X_FIFO_BYTES / 4 : KZV5X_TX_FIFO_START / 4;
    return ZEL_SUCCESS;
}

// The FIFOs are read through a 4 KiB window: the window register takes the
// page, the data area the dword within it.
STATUS_CODE _ZelKzv5xReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    if (!ValidAdapter(handle) || !value || index > (KZV5X_FIFO_BYTES - 1) / 4)
        return ZEL_INVALID_PARAMETER;
    u32 address = index * 4;
    u32 window = DULM_RX_FIFO_WINDOW;
    u32 data = DULM_RX_FIFO_DATA;
    if (address >= KZV5X_TX_FIFO_START) {
        address -= KZV5X_TX_FIFO_START;
        window = DULM_TX_FIFO_WINDOW;
        data = DULM_TX_FIFO_DATA;
    }
    // A window that did not take the page shows another page's data, and a
    // data read that failed shows none: either failure is the answer.
    STATUS_CODE status = ZelWriteMacRegister32(handle, window, address & 0xFFFFF000u);
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(handle, data + (address & 0xFFFu), value);
    return status;
}

u32 _ZelKzv5xGetAdapterFamily(ADAPTER_HANDLE)
{
    return 2;
}

u32 _ZelKzv5xGetMediaType(ADAPTER_HANDLE)
{
    return 1;
}

u32 _ZelKzv5xGetFifoSize(ADAPTER_HANDLE)
{
    return KZV5X_FIFO_BYTES;
}

STATUS_CODE _ZelKzv5xGetLinkCapabilities(ADAPTER_HANDLE, u32 *capabilities)
{
    if (!capabilities)
        return ZEL_INVALID_PARAMETER;
    *capabilities = 0x80;
    return ZEL_SUCCESS;
}
