// The bit-banged I2C of a 40-gigabit port: line primitives on the port's I2C
// parameters register (each write followed by a read of the flush register
// and a busy delay), and the retimers' checksummed 16-bit register access
// built on them, with three attempts and a bus clear between them.
#include "ulvo_i2c.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kParameters = 0x881AC, kFlush = 0xB612C;
constexpr u32 kEnable = 1u << 8, kClockOut = 1u << 9, kDataOut = 1u << 10, kDataReleased = 1u << 11,
              kDataIn = 1u << 12, kClockReleased = 1u << 13, kClockIn = 1u << 14;
constexpr unsigned kAttempts = 3, kClockWaits = 500, kAckSamples = 10;

// The lines of the bit-bang port of one adapter.
struct Lines {
    ADAPTER_HANDLE handle;
    u32 reg;

    explicit Lines(ADAPTER_HANDLE h)
        : handle(h), reg(kParameters + 4u * (_ZelUlvoInterfaceFromHandle(h)->i2c_bitbang_port & 3))
    {
    }
    u32 Read() const
    {
        u32 value = 0;
        ZelReadMacRegister32(handle, reg, &value);
        return value;
    }
    void Write(u32 image, bool flush = true) const
    {
        ZelWriteMacRegister32(handle, reg, image);
        if (flush) {
            u32 ignored = 0;
            ZelReadMacRegister32(handle, kFlush, &ignored);
        }
    }

    u8 _ZelUlvoI2cGetData(u32 *image) const
    {
        *image |= kDataReleased;
        Write(*image);
        ZelDelayMicroseconds(1);
        return (*image & kDataIn) ? 1 : 0;
    }
    STATUS_CODE _ZelUlvoI2cSetData(u32 *image, u8 bit) const
    {
        *image &= ~(kDataOut | kDataReleased);
        if (bit)
            *image |= kDataOut;
        Write(*image);
        ZelDelayMicroseconds(3);
        if (!bit)
            return ZEL_SUCCESS;
        *image |= kDataReleased;
        Write(*image);
        *image = Read();
        if (_ZelUlvoI2cGetData(image) != 1) {
            ZelMaskedDebugPrint(0x80, "ERROR: I2C data was not set to %X\n", 1);
            return ULVO_I2C_BUS_ERROR;
        }
        return ZEL_SUCCESS;
    }
    void _ZelUlvoI2cLowerClk(u32 *image) const
    {
        *image &= ~(kClockOut | kClockReleased);
        Write(*image);
        ZelDelayMicroseconds(1);
    }
    void _ZelUlvoI2cRaiseClk(u32 *image) const
    {
        *image |= kClockReleased;
        Write(*image, false);
        for (unsigned i = 0; i < kClockWaits; i++) {
            *image |= kClockOut;
            Write(*image);
            ZelDelayMicroseconds(1);
            if (Read() & kClockIn)
                break;
        }
    }
    // One clock high and low.
    void Pulse(u32 *image) const
    {
        _ZelUlvoI2cRaiseClk(image);
        ZelDelayMicroseconds(4);
        _ZelUlvoI2cLowerClk(image);
        ZelDelayMicroseconds(5);
    }
    STATUS_CODE _ZelUlvoI2cClockOutBit(u8 bit) const
    {
        u32 image = Read();
        if (_ZelUlvoI2cSetData(&image, bit) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x80, "ERROR: I2C data was not set to %X\n", bit);
            return ULVO_I2C_BUS_ERROR;
        }
        Pulse(&image);
        return ZEL_SUCCESS;
    }
    void _ZelUlvoI2cStart() const
    {
        u32 image = Read() | kEnable;
        _ZelUlvoI2cSetData(&image, 1);
        _ZelUlvoI2cRaiseClk(&image);
        ZelDelayMicroseconds(5);
        _ZelUlvoI2cSetData(&image, 0);
        ZelDelayMicroseconds(4);
        _ZelUlvoI2cLowerClk(&image);
        ZelDelayMicroseconds(5);
    }
    // Lets the data line go high for the device to drive it.
    u32 ReleaseData() const
    {
        u32 image = Read() | kDataOut | kDataReleased;
        Write(image);
        return image;
    }
    STATUS_CODE _ZelUlvoI2cClockOutByte(u8 byte) const
    {
        STATUS_CODE status = ZEL_SUCCESS;
        for (int i = 7; i >= 0 && status == ZEL_SUCCESS; i--)
            status = _ZelUlvoI2cClockOutBit((u8)((byte >> i) & 1));
        ReleaseData();
        return status;
    }
    u8 _ZelUlvoI2cClockInBit() const
    {
        u32 image = ReleaseData();
        _ZelUlvoI2cRaiseClk(&image);
        ZelDelayMicroseconds(4);
        image = Read();
        const u8 bit = _ZelUlvoI2cGetData(&image);
        _ZelUlvoI2cLowerClk(&image);
        ZelDelayMicroseconds(5);
        return bit;
    }
    u8 _ZelUlvoI2cClockInByte() const
    {
        u8 byte = 0;
        for (int i = 0; i < 8; i++)
            byte = (u8)(byte << 1 | _ZelUlvoI2cClockInBit());
        return byte;
    }
    u8 _ZelUlvoI2cClockInByteWithAck() const
    {
        const u8 byte = _ZelUlvoI2cClockInByte();
        _ZelUlvoI2cClockOutBit(0);
        return byte;
    }
    STATUS_CODE _ZelUlvoI2cGetAck() const
    {
        u32 image = ReleaseData();
        _ZelUlvoI2cRaiseClk(&image);
        ZelDelayMicroseconds(4);
        bool acknowledged = false;
        for (unsigned i = 0; i < kAckSamples && !acknowledged; i++) {
            image = Read();
            acknowledged = _ZelUlvoI2cGetData(&image) == 0;
            ZelDelayMicroseconds(1);
        }
        if (!acknowledged)
            ZelMaskedDebugPrint(0x180, "ERROR: I2C ACK was not received.\n");
        _ZelUlvoI2cLowerClk(&image);
        ZelDelayMicroseconds(5);
        return acknowledged ? ZEL_SUCCESS : ULVO_I2C_BUS_ERROR;
    }
    STATUS_CODE _ZelUlvoI2cClockOutByteWithAck(u8 byte) const
    {
        const STATUS_CODE status = _ZelUlvoI2cClockOutByte(byte);
        return status == ZEL_SUCCESS ? _ZelUlvoI2cGetAck() : status;
    }
    void _ZelUlvoI2cStop() const
    {
        u32 image = Read();
        _ZelUlvoI2cSetData(&image, 0);
        _ZelUlvoI2cRaiseClk(&image);
        ZelDelayMicroseconds(4);
        _ZelUlvoI2cSetData(&image, 1);
        ZelDelayMicroseconds(5);
        image = (image & ~kEnable) | kDataReleased | kClockReleased;
        Write(image);
    }
    void _ZelUlvoI2cBusClear() const
    {
        _ZelUlvoI2cStart();
        u32 image = Read();
        _ZelUlvoI2cSetData(&image, 1);
        for (int i = 0; i < 9; i++)
            Pulse(&image);
        _ZelUlvoI2cStart();
        _ZelUlvoI2cStop();
    }
};

// A byte the master sends with the message its failure prints.
struct Step {
    u8 byte;
    const char *failure;
};

// Sends the steps acknowledged byte by byte; the failing step's message.
template <size_t N> STATUS_CODE SendSteps(const Lines &lines, const Step (&steps)[N], u32 mask)
{
    for (const Step &step : steps) {
        const STATUS_CODE status = lines._ZelUlvoI2cClockOutByteWithAck(step.byte);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(mask, "%s", step.failure);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

// The request bytes, a repeated start and the device address for reading.
template <size_t N>
STATUS_CODE SendRequest(const Lines &lines, const Step (&request)[N], const Step &restart, u32 mask)
{
    lines._ZelUlvoI2cStart();
    const STATUS_CODE status = SendSteps(lines, request, mask);
    if (status != ZEL_SUCCESS)
        return status;
    lines._ZelUlvoI2cStart();
    const Step again[] = {restart};
    return SendSteps(lines, again, mask);
}

// Runs up to three attempts with a bus clear after each failed one but the last.
template <typename Attempt> STATUS_CODE WithRetries(const Lines &lines, Attempt attempt)
{
    STATUS_CODE status = ZEL_SUCCESS;
    for (unsigned i = 0; i < kAttempts; i++) {
        status = attempt(i);
        if (status == ZEL_SUCCESS)
            return status;
        if (i + 1 < kAttempts)
            lines._ZelUlvoI2cBusClear();
    }
    return status;
}

// The locked form: the PHY interface taken around the unlocked one unless
// the caller owns it already.
template <typename Call> STATUS_CODE UnderPhyInterface(ADAPTER_HANDLE handle, Call call)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (adapter && adapter->PhyInterfaceOwned)
        return call();
    const STATUS_CODE taken = ZelAcquirePhyInterfaceOwnership(handle);
    if (taken != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x80, "ERROR: Failed to acquire PHY NVM ownership\n");
        return taken;
    }
    const STATUS_CODE status = call();
    ZelReleasePhyInterfaceOwnership(handle);
    return status;
}

} // namespace

u8 _ZelUlvoI2cCsumAdd(u8 a, u8 b)
{
    const unsigned s = (unsigned)a + b;
    return (u8)((s & 0xFF) + (s >> 8));
}

STATUS_CODE _ZelUlvoWriteI2CCombinedUnlocked(ADAPTER_HANDLE handle, u16 offset, u16 value, u8 device)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoWriteI2CCombinedUnlocked\n");
    ZelMaskedDebugPrint(0x100, "I2C write: device 0x%X, offset: 0x%X, value 0x%X.\n", device, offset, value);
    const Lines lines(handle);
    const u8 high = (u8)((offset >> 7) & 0xFE), low = (u8)offset;
    const u8 checksum =
        (u8)~_ZelUlvoI2cCsumAdd(_ZelUlvoI2cCsumAdd(_ZelUlvoI2cCsumAdd(high, low), (u8)(value >> 8)), (u8)value);
    const Step request[] = {{device, "ERROR I2C write: clock out device address failed\n"},
                            {high, "ERROR I2C write: clock out offset high failed\n"},
                            {low, "ERROR I2C write: clock out offset low failed\n"},
                            {(u8)(value >> 8), "ERROR I2C write: clock out data high failed\n"},
                            {(u8)value, "ERROR I2C write: clock out data low failed\n"},
                            {checksum, "ERROR I2C write: clock out XSUM failed\n"}};
    const Step restart = {(u8)(device | 1), "ERROR I2C write: clock out device address on re-start failed\n"};
    return WithRetries(lines, [&](unsigned attempt) {
        const STATUS_CODE status = SendRequest(lines, request, restart, 0x100);
        if (status != ZEL_SUCCESS)
            return status;
        const u8 answer = lines._ZelUlvoI2cClockInByte();
        lines._ZelUlvoI2cClockOutBit(0);
        lines._ZelUlvoI2cStop();
        if (answer != 0xFF) {
            ZelMaskedDebugPrint(0x100, "ERROR I2C write: invalid XSUM\n");
            return ULVO_I2C_BUS_ERROR;
        }
        ZelMaskedDebugPrint(0x100, "I2C write: success (atempt %d)\n", (int)attempt);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelUlvoReadI2CCombinedUnlocked(ADAPTER_HANDLE handle, u16 offset, u16 *value, u8 device)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoReadI2CCombinedUnlocked\n");
    if (!value)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(0x80, "I2C read: device 0x%X, offset: 0x%X.\n", device, offset);
    const Lines lines(handle);
    const u8 high = (u8)((offset >> 7) | 1), low = (u8)offset;
    const u8 checksum = (u8)~_ZelUlvoI2cCsumAdd(high, low);
    const Step request[] = {{device, "ERROR I2C read: clock out device address failed\n"},
                            {high, "ERROR I2C read: clock out offset high failed\n"},
                            {low, "ERROR I2C read: clock out offset low failed\n"},
                            {checksum, "ERROR I2C read: clock out XSUM failed\n"}};
    const Step restart = {(u8)(device | 1), "ERROR I2C read: clock out device address on re-start failed\n"};
    return WithRetries(lines, [&](unsigned attempt) {
        const STATUS_CODE status = SendRequest(lines, request, restart, 0x80);
        if (status != ZEL_SUCCESS)
            return status;
        const u8 hi = lines._ZelUlvoI2cClockInByteWithAck();
        const u8 lo = lines._ZelUlvoI2cClockInByteWithAck();
        const u8 answer = lines._ZelUlvoI2cClockInByte();
        lines._ZelUlvoI2cClockOutBit(0);
        lines._ZelUlvoI2cStop();
        *value = (u16)(hi << 8 | lo);
        if (*value == 0xBADA && answer == 0xBD) {
            ZelMaskedDebugPrint(0x80, "ERROR I2C read: invalid XSUM\n");
            return ULVO_I2C_BUS_ERROR;
        }
        ZelMaskedDebugPrint(0x80, "I2C read: success - 0x%X (atempt %d)\n", *value, (int)attempt);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelUlvoWriteI2CCombined(ADAPTER_HANDLE handle, u16 offset, u16 value, u8 device)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoWriteI2CCombined\n");
    return UnderPhyInterface(handle,
                             [&] { return _ZelUlvoWriteI2CCombinedUnlocked(handle, offset, value, device); });
}

STATUS_CODE _ZelUlvoReadI2CCombined(ADAPTER_HANDLE handle, u16 offset, u16 *value, u8 device)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoReadI2CCombined\n");
    return UnderPhyInterface(handle, [&] { return _ZelUlvoReadI2CCombinedUnlocked(handle, offset, value, device); });
}
