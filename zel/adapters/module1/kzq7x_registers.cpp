// The 100-megabit register paths (the 32-byte memory window and port I/O),
// the register-set addresses, the interrupt mask, the CrowHollow control bit
// and flash write control.
#include "kzq7x.h"
#include "mapped_register.h"
#include "zel_os.h"

using namespace zel::kzq7x;

namespace {

// The mapped address of a register, or null for an offset outside the window.
template <typename T> STATUS_CODE MemoryRead(ADAPTER_HANDLE handle, u32 offset, T *value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (offset >= KZQ7X_REGISTER_WINDOW || !adapter->RegisterBase)
        return KZQ7X_INVALID_MAC_REGISTER;
    return zel::core::ReadMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

template <typename T> STATUS_CODE MemoryWrite(ADAPTER_HANDLE handle, u32 offset, T value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (offset >= KZQ7X_REGISTER_WINDOW || !adapter->RegisterBase)
        return KZQ7X_INVALID_MAC_REGISTER;
    // A write the OS layer could not make is the write's failure, as a
    // failed read is (mapped_register.h).
    void *address = static_cast<u8 *>(adapter->RegisterBase) + offset;
    u8 done;
    if constexpr (sizeof(T) == 4)
        done = ZelWriteRegister32(address, value);
    else if constexpr (sizeof(T) == 2)
        done = ZelWriteRegister16(address, value);
    else
        done = ZelWriteRegister8(address, value);
    return done ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

template <typename T> STATUS_CODE PortRead(ADAPTER_HANDLE handle, u32 offset, T *value)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    if (offset >= KZQ7X_REGISTER_WINDOW)
        return KZQ7X_INVALID_MAC_REGISTER;
    // A port read the driver failed is the read's failure, as a failed
    // memory read is (mapped_register.h), not a register holding 0.
    const u16 port = (u16)(adapter->IoBase + offset);
    u8 done = 0;
    if constexpr (sizeof(T) == 4)
        done = ZelReadPort32Checked(port, value);
    else if constexpr (sizeof(T) == 2)
        done = ZelReadPort16Checked(port, value);
    else
        done = ZelReadPort8Checked(port, value);
    return zel::core::MappedReadOutcome(done);
}

template <typename T> STATUS_CODE PortWrite(ADAPTER_HANDLE handle, u32 offset, T value)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    if (offset >= KZQ7X_REGISTER_WINDOW)
        return KZQ7X_INVALID_MAC_REGISTER;
    const u16 port = (u16)(adapter->IoBase + offset);
    u8 written = 0;
    if constexpr (sizeof(T) == 4)
        written = ZelWritePort32(port, value);
    else if constexpr (sizeof(T) == 2)
        written = ZelWritePort16(port, value);
    else
        written = ZelWritePort8(port, value);
    // A port write the driver failed never reached the register.
    return written ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

u8 ReadByte(ADAPTER_HANDLE adapter, u32 offset)
{
    u8 value = 0;
    ZelReadMacRegister8(adapter, offset, &value);
    return value;
}

// Waits up to 100 x 100 microseconds for the command unit to go idle.
void WaitForIdleCommandUnit(ADAPTER_HANDLE adapter)
{
    for (u32 i = 0; i < 100; i++) {
        ZelDelayMicroseconds(100);
        if (_ZelKzq7xGetCommandUnitStatus(adapter) == 0)
            return;
    }
}

STATUS_CODE SetFlashWriteBits(ADAPTER_HANDLE handle, u8 bits)
{
    if (!ValidAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    // A byte read back for a write of some of its bits: a read that failed
    // writes nothing, as the other bits are not known.
    u8 control = 0;
    if (const STATUS_CODE read = ZelReadMacRegister8(handle, KZQ7X_FLASH_CONTROL, &control); read != ZEL_SUCCESS)
        return read;
    return ZelWriteMacRegister8(handle, KZQ7X_FLASH_CONTROL, (u8)((control & ~3u) | bits));
}

} // namespace

STATUS_CODE _ZelKzq7xReadMacRegister32(ADAPTER_HANDLE a, u32 o, u32 *v) { return MemoryRead(a, o, v); }
STATUS_CODE _ZelKzq7xReadMacRegister16(ADAPTER_HANDLE a, u32 o, u16 *v) { return MemoryRead(a, o, v); }
STATUS_CODE _ZelKzq7xReadMacRegister8(ADAPTER_HANDLE a, u32 o, u8 *v) { return MemoryRead(a, o, v); }
STATUS_CODE _ZelKzq7xWriteMacRegister32(ADAPTER_HANDLE a, u32 o, u32 v) { return MemoryWrite(a, o, v); }
STATUS_CODE _ZelKzq7xWriteMacRegister16(ADAPTER_HANDLE a, u32 o, u16 v) { return MemoryWrite(a, o, v); }
STATUS_CODE _ZelKzq7xWriteMacRegister8(ADAPTER_HANDLE a, u32 o, u8 v) { return MemoryWrite(a, o, v); }
STATUS_CODE _ZelKzq7xReadMacRegisterIo32(ADAPTER_HANDLE a, u32 o, u32 *v) { return PortRead(a, o, v); }
STATUS_CODE _ZelKzq7xReadMacRegisterIo16(ADAPTER_HANDLE a, u32 o, u16 *v) { return PortRead(a, o, v); }
STATUS_CODE _ZelKzq7xReadMacRegisterIo8(ADAPTER_HANDLE a, u32 o, u8 *v) { return PortRead(a, o, v); }
STATUS_CODE _ZelKzq7xWriteMacRegisterIo32(ADAPTER_HANDLE a, u32 o, u32 v) { return PortWrite(a, o, v); }
STATUS_CODE _ZelKzq7xWriteMacRegisterIo16(ADAPTER_HANDLE a, u32 o, u16 v) { return PortWrite(a, o, v); }
STATUS_CODE _ZelKzq7xWriteMacRegisterIo8(ADAPTER_HANDLE a, u32 o, u8 v) { return PortWrite(a, o, v); }

void *_ZelKzq7xGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (physical)
        *physical = adapter ? adapter->RegisterBasePhysical : 0;
    return adapter ? adapter->RegisterBase : nullptr;
}

u64 _ZelKzq7xGetRegisterSetIoAddress(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter ? adapter->IoBase : 0;
}

STATUS_CODE _ZelKzq7xSetInterrupts(ADAPTER_HANDLE adapter, u8 enable)
{
    if (!ValidAdapter(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The answer is 0 either way; an unread mask is left as it is.
    u8 mask = 0;
    if (ZelReadMacRegister8(adapter, KZQ7X_CSR_INTERRUPT_MASK, &mask) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    mask = enable == 1 ? (u8)(mask & ~1u) : (u8)(mask | 1u);
    ZelWriteMacRegister8(adapter, KZQ7X_CSR_INTERRUPT_MASK, mask);
    return ZEL_SUCCESS;
}

u8 _ZelKzq7xHasInterruptOccurred(ADAPTER_HANDLE adapter)
{
    ZelDelayMicroseconds(20);
    return ReadByte(adapter, KZQ7X_CSR_STATUS_ACK) != 0;
}

u8 _ZelKzq7xGetCommandUnitStatus(ADAPTER_HANDLE adapter)
{
    return (u8)((ReadByte(adapter, KZQ7X_CSR_STATUS) >> 6) & 3u);
}

void _ZelKzq7xEnableCrowHollow(ADAPTER_HANDLE adapter)
{
    u8 control = 0;
    if (ZelReadMacRegister8(adapter, KZQ7X_GENERAL_CONTROL, &control) != ZEL_SUCCESS || (control & 0x04))
        return;
    WaitForIdleCommandUnit(adapter);
    ZelWriteMacRegister8(adapter, KZQ7X_GENERAL_CONTROL, (u8)(control | 0x04));
}

void _ZelKzq7xDisableCrowHollow(ADAPTER_HANDLE adapter)
{
    u8 control = 0;
    if (ZelReadMacRegister8(adapter, KZQ7X_GENERAL_CONTROL, &control) != ZEL_SUCCESS || !(control & 0x04))
        return;
    WaitForIdleCommandUnit(adapter);
    ZelWriteMacRegister8(adapter, KZQ7X_GENERAL_CONTROL, (u8)(control & ~0x04u));
}

u8 _ZelKzq7xWaitForCrowHollowIdle(ADAPTER_HANDLE adapter)
{
    for (u32 i = 0; i < 1000; i++) {
        if (ReadByte(adapter, KZQ7X_GENERAL_STATUS) & 0x40)
            return 1;
        ZelDelayMicroseconds(10);
    }
    return 0;
}

STATUS_CODE _ZelKzq7xEnableFlashWrite(ADAPTER_HANDLE adapter)
{
    return SetFlashWriteBits(adapter, 0x1);
}

STATUS_CODE _ZelKzq7xDisableFlashWrite(ADAPTER_HANDLE adapter)
{
    return SetFlashWriteBits(adapter, 0x2);
}
