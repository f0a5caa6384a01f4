// The iWARP cluster PHYs: identification from the EEPROM, clause-22 and
// clause-45 frames through the MDIO command register, firmware start,
// set-up and resets by PHY type.
#include <initializer_list>

#include "mapped_register.h"
#include "phy_modify.h"
#include "vanq_i.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

using namespace zel::vanq;
using zel::core::ModifyPhyRegister16;

namespace {

constexpr u32 kFrameAddress45 = 0x00020000u, kFrameWrite45 = 0x10020000u, kFrameRead45 = 0x30020000u,
              kFrameWrite22 = 0x50020000u, kFrameRead22 = 0x60020000u;
constexpr u32 kMdioPolls = 1000;
constexpr u16 kTypeWord = 12, kAddressWord = 56;
constexpr u32 kHeartbeat = 0xD7EE, kReady = 0xD7FD;

struct Write45 {
    u32 device, reg;
    u16 value;
};

u32 PortOf(ADAPTER_HANDLE handle)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    return data ? data->Port : 0;
}

// A device of the port: the port added to the PHY address of the frame.
u32 VanqPhyPortDevice(ADAPTER_HANDLE handle, u32 device)
{
    return PortOf(handle) * 32 + device;
}

u32 Frame(const VANQ_ADAPTER *data, u32 kind, u32 device, u32 low)
{
    return data->PhyAddress << 23 | kind | device << 18 | (low & 0xFFFF);
}

u16 Read45(ADAPTER_HANDLE handle, u32 device, u32 reg)
{
    u16 value = 0;
    ZelReadPhyRegister16Ex(handle, device, reg, &value);
    return value;
}

void WriteSequence(ADAPTER_HANDLE handle, const Write45 *writes, u32 count, bool port_devices)
{
    for (u32 i = 0; i < count; i++) {
        const u32 device = port_devices ? VanqPhyPortDevice(handle, writes[i].device) : writes[i].device;
        ZelWritePhyRegister16Ex(handle, device, writes[i].reg, writes[i].value);
    }
}

// A first heartbeat within `tries` checks, each after `wait_ms` (a miss
// waits first for the 10-gigabit start, after for the full start-up).
STATUS_CODE AwaitHeartbeat(ADAPTER_HANDLE handle, u32 tries, u32 wait_ms, bool wait_before)
{
    for (u32 i = 0; i < tries; i++) {
        if (wait_before)
            ZelDelayMilliseconds(wait_ms);
        if (_ZelVanqCheckPhyFwHeartbeat(handle))
            return ZEL_SUCCESS;
        if (!wait_before)
            ZelDelayMilliseconds(wait_ms);
    }
    return ZEL_ADAPTER_INIT_FAILED;
}

// A PHY not identified yet is identified first; a failed identification is
// the answer of the access (its frame would reach an unknown PHY).
STATUS_CODE IdentifyWhenNeeded(ADAPTER_HANDLE handle, const VANQ_ADAPTER *data)
{
    return data->PhyType == 0 ? _ZelVanqIdentifyPhy(handle) : ZEL_SUCCESS;
}

bool IsFourOrEight(u32 type)
{
    return type == 4 || type == 8;
}

} // namespace

STATUS_CODE _ZelVanqCheckPhyInterruptStatus(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x200, "Entering Function _ZelVanqCheckPhyInterruptStatus.\n");
    u32 value = 0;
    for (u32 i = 0; i < kMdioPolls; i++) {
        ZelReadIndexedMacRegister32(handle, VANQ_MDIO_DONE, &value);
        if (value & 1) {
            ZelWriteIndexedMacRegister32(handle, VANQ_MDIO_DONE, 1);
            break;
        }
        ZelDelayMicroseconds(1);
    }
    if (value)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(0x180, "PHY Not Responding, interrupt Status = 0x%X.\n", 0);
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelVanqWritePhyRegisterClause22(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    ZelMaskedDebugPrint(0x100, "Entering Function _ZelVanqWritePhyRegisterClause22.\n");
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelWriteIndexedMacRegister32(handle, VANQ_MDIO_COMMAND, Frame(data, kFrameWrite22, reg & 0x1F, value));
    ZelDelayMilliseconds(3);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqReadPhyRegisterClause22(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    ZelMaskedDebugPrint(0x80, "Entering Function _ZelVanqReadPhyRegisterClause22.\n");
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelWriteIndexedMacRegister32(handle, VANQ_MDIO_COMMAND, Frame(data, kFrameRead22, reg & 0x1F, 0));
    ZelDelayMilliseconds(3);
    u32 frame = 0;
    ZelReadIndexedMacRegister32(handle, VANQ_MDIO_COMMAND, &frame);
    *value = (u16)frame;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqWritePhyRegisterClause45(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 value)
{
    ZelMaskedDebugPrint(0x100, "Entering Function _ZelVanqWritePhyRegisterClause45.\n");
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelWriteIndexedMacRegister32(handle, VANQ_MDIO_COMMAND, Frame(data, kFrameAddress45, device, reg));
    const STATUS_CODE status = _ZelVanqCheckPhyInterruptStatus(handle);
    if (status != ZEL_SUCCESS)
        return status;
    ZelWriteIndexedMacRegister32(handle, VANQ_MDIO_COMMAND, Frame(data, kFrameWrite45, device, value));
    return _ZelVanqCheckPhyInterruptStatus(handle);
}

STATUS_CODE _ZelVanqReadPhyRegisterClause45(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 *value)
{
    ZelMaskedDebugPrint(0x80, "Entering Function _ZelVanqReadPhyRegisterClause45.\n");
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 read = 0;
    ZelWriteIndexedMacRegister32(handle, VANQ_MDIO_COMMAND, Frame(data, kFrameAddress45, device, reg));
    STATUS_CODE status = _ZelVanqCheckPhyInterruptStatus(handle);
    if (status == ZEL_SUCCESS) {
        ZelWriteIndexedMacRegister32(handle, VANQ_MDIO_COMMAND, Frame(data, kFrameRead45, device, 0));
        status = _ZelVanqCheckPhyInterruptStatus(handle);
        if (status == ZEL_SUCCESS) {
            // The indexed read answers 0 whatever it met: a data read that
            // failed is the answer, not a value of 0.
            u32 frame = 0;
            status = ReadIndexedChecked(handle, VANQ_MDIO_COMMAND, &frame);
            if (status == ZEL_SUCCESS) {
                read = (u16)frame;
                *value = read;
            }
        }
    }
    ZelMaskedDebugPrint(0x80, "_ZelVanqReadPhyRegisterClause45 returned value %d.\n", read);
    return status;
}

STATUS_CODE _ZelVanqIdentifyPhy(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x200, "Entering Function _ZelVanqIdentifyPhy.\n");
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (data->PhyType == 0) {
        _ZelVanqInitializeEepromInfo(handle);
        const u16 s2 = _ZelVanqGetEepromSectionStartOffset(handle, 2);
        const u32 port = data->Port;
        u16 type_word = s2, address_word = s2;
        if (port < 4) {
            type_word = (u16)(s2 + kTypeWord + port / 2);
            address_word = (u16)(s2 + kAddressWord + port / 2);
        }
        // Ports 0 and 2 take the high byte, the others the low byte.
        auto byte_of = [port](u16 word) -> u32 { return port < 4 && port % 2 == 0 ? word >> 8 : word & 0xFF; };
        // The PHY counts as identified only when both words were read: a
        // type without its address would send every later frame to address
        // 0, and either failure is the answer, so the next access tries again.
        u16 type_value = 0, address_value = 0;
        status = ZelReadEeprom16(handle, type_word, &type_value);
        const STATUS_CODE address_status = ZelReadEeprom16(handle, address_word, &address_value);
        if (address_status == ZEL_SUCCESS)
            data->PhyAddress = byte_of(address_value);
        if (status == ZEL_SUCCESS)
            status = address_status;
        if (status == ZEL_SUCCESS) {
            const u32 type = byte_of(type_value);
            if (type == 4 || type >= 8)
                data->TenGigabitPhy = 1;
            data->Clause22Phy = type == 2 || type == 5;
            data->PhyType = type > 10 ? 10 : type;
        }
    }
    ZelMaskedDebugPrint(0x200, "_ZelVanqIdentifyPhy: Phy identified as PHY TYPE %d.\n", data->PhyType);
    ZelMaskedDebugPrint(0x200, "_ZelVanqIdentifyPhy: Phy address set to %d.\n", data->PhyAddress);
    return status;
}

STATUS_CODE _ZelVanqReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (const STATUS_CODE status = IdentifyWhenNeeded(handle, data))
        return status;
    if (data->Clause22Phy)
        return _ZelVanqReadPhyRegisterClause22(handle, reg, value);
    return _ZelVanqReadPhyRegisterClause45(handle, 1, reg, value);
}

STATUS_CODE _ZelVanqReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 *value)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (const STATUS_CODE status = IdentifyWhenNeeded(handle, data))
        return status;
    if (data->Clause22Phy)
        return _ZelVanqReadPhyRegisterClause22(handle, reg, value);
    return _ZelVanqReadPhyRegisterClause45(handle, device, reg, value);
}

STATUS_CODE _ZelVanqWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (const STATUS_CODE status = IdentifyWhenNeeded(handle, data))
        return status;
    if (data->Clause22Phy)
        return _ZelVanqWritePhyRegisterClause22(handle, reg, value);
    return _ZelVanqWritePhyRegisterClause45(handle, 1, reg, value);
}

STATUS_CODE _ZelVanqWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 value)
{
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (const STATUS_CODE status = IdentifyWhenNeeded(handle, data))
        return status;
    if (data->Clause22Phy)
        return _ZelVanqWritePhyRegisterClause22(handle, reg, value);
    return _ZelVanqWritePhyRegisterClause45(handle, device, reg, value);
}

u32 _ZelVanqGetPhyAddress(ADAPTER_HANDLE handle)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    return data ? data->PhyAddress : 0;
}

STATUS_CODE _ZelVanqGetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    ZelMaskedDebugPrint(0x200, "Entering function _ZelVanqGetPhyId.\n");
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data || !id)
        return ZEL_INVALID_PARAMETER;
    if (const STATUS_CODE status = _ZelVanqIdentifyPhy(handle))
        return status;
    const bool reads_id = data->PhyType >= 4 && data->PhyType <= 9;
    if (data->PhyId == 0 && reads_id) {
        // An identifier that could not be read is not kept (nor answered as 0).
        u16 high = 0, low = 0;
        if (const STATUS_CODE status = ZelReadPhyRegister16Ex(handle, 1, 2, &high))
            return status;
        if (const STATUS_CODE status = ZelReadPhyRegister16Ex(handle, 1, 3, &low))
            return status;
        data->PhyId = (u32)high << 16 | (low & 0xFFF0u);
        data->PhyRevision = low & 0xFu;
    }
    *id = reads_id ? data->PhyId : 0;
    return ZEL_SUCCESS;
}

u8 _ZelVanqCheckPhyFwHeartbeat(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x200, "Entering Function _ZelVanqCheckPhyFwHeartbeat.\n");
    const u16 first = Read45(handle, VanqPhyPortDevice(handle, 3), kHeartbeat);
    ZelDelayMilliseconds(10);
    const u16 second = Read45(handle, VanqPhyPortDevice(handle, 3), kHeartbeat);
    if (first == second)
        return 0;
    ZelMaskedDebugPrint(0x200, "HeartBeat found\n");
    return 1;
}

STATUS_CODE _ZelVanqInit10gbPhyFw(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x200, "Entering Function _ZelVanq10gbPhyFw.\n");
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const bool known = IsFourOrEight(data->PhyType);
    const Write45 writes[] = {
        {1, 0x0000, 0x8000}, {1, 0xC300, 0x0000}, {1, 0xC316, 0x000A},
        {1, 0xC318, 0x0052}, {1, 0xC302, (u16)(known ? 0x000C : 0x0004)},
        {1, 0xC319, (u16)(known ? 0x0008 : 0x0038)}, {3, 0x0027, (u16)(known ? 0x0001 : 0x0013)},
        {1, 0xC31A, 0x0098}, {3, 0x0026, 0x0E00}, {1, 0xD006, 0x0007},
        {1, 0xD007, 0x000A}, {1, 0xD008, 0x0009}, {3, 0x0028, 0xA528},
        {1, 0xC300, 0x0002},
    };
    WriteSequence(handle, writes, sizeof(writes) / sizeof(writes[0]), true);
    ZelDelayMilliseconds(690);
    return AwaitHeartbeat(handle, 10, 1, true);
}

STATUS_CODE _ZelVanqSet1gbPhyLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    if (enable)
        return ZEL_NOT_IMPLEMENTED;
    if (const STATUS_CODE status = ModifyPhyRegister16(handle, 0, 0x4000, 0x1140))
        return status;
    u16 value = 0;
    for (u32 reg : {0u, 0x17u, 0x1Eu})
        ZelReadPhyRegister16(handle, reg, &value);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqReset1gbPhy(ADAPTER_HANDLE handle)
{
    ZelWritePhyRegister16(handle, 0, 0x8000);
    for (u32 i = 0; i < 100; i++) {
        // A poll that could not be read says nothing of the reset.
        u16 value = 0x8000;
        if (const STATUS_CODE read = zel::core::ReadPhyRegister16Checked(handle, 0, &value))
            return read;
        if (!(value & 0x8000))
            return ZEL_SUCCESS;
    }
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelVanqInit1gbPhyFw(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x200, "Entering Function _ZelVanq1gbPhyFw.\n");
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // An interface mode that cannot be read is not written over.
    if (const STATUS_CODE status = ModifyIndexed(handle, VANQ_INTERFACE_MODE + Bank(data), 0x1Cu, 0x04u))
        return status;
    u16 value = 0;
    ZelReadPhyRegister16(handle, 1, &value);
    ZelWritePhyRegister16(handle, 0x17, 0xB000);
    const STATUS_CODE status = _ZelVanqReset1gbPhy(handle);
    if (status != ZEL_SUCCESS)
        return status;
    _ZelVanqSet1gbPhyLoopback(handle, 0);
    ZelReadPhyRegister16(handle, 0x19, &value);
    ZelWritePhyRegister16(handle, 0x19, 0xFFEE);
    ZelReadPhyRegister16(handle, 0x19, &value);
    if (const STATUS_CODE modified = ModifyPhyRegister16(handle, 4, (u16)~0x3C1Fu, 0xC000))
        return modified;
    ZelReadPhyRegister16(handle, 4, &value);
    if (const STATUS_CODE modified = ModifyPhyRegister16(handle, 9, 0x0100, 0))
        return modified;
    ZelReadPhyRegister16(handle, 9, &value);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqInitializePhy(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x200, "Entering Function _ZelVanqInitializePhy.\n");
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (const STATUS_CODE status = _ZelVanqIdentifyPhy(handle))
        return status;
    if (data->PhyType >= 4 && data->PhyType <= 9) {
        return ModifyIndexed(handle, VANQ_INTERFACE_MODE, 0x1Cu, 0x15u);
    }
    if (data->PhyType == 2)
        return _ZelVanqInit1gbPhyFw(handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqResetPhy(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x800, "Entering Function _ZelVanqResetPhy.\n");
    VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (const STATUS_CODE status = _ZelVanqIdentifyPhy(handle))
        return status;
    switch (data->PhyType) {
    case 2:
        return _ZelVanqInit1gbPhyFw(handle);
    case 3:
    case 4:
    case 8: {
        if (!_ZelVanqCheckPhyFwHeartbeat(handle)) {
            const STATUS_CODE status = _ZelVanqInit10gbPhyFw(handle);
            if (status != ZEL_SUCCESS)
                return status;
        }
        // At most 600 reads, the read again after the kick among them.
        bool ready = false;
        for (u32 reads = 1; reads <= 600; reads++) {
            const u16 value = Read45(handle, 3, kReady);
            ready = value >= 0x30;
            if (ready || reads == 600)
                break;
            if (reads == 1 && value == 0) {
                ZelWritePhyRegister16Ex(handle, 3, 0xE854, 0x00C0);
                ZelWritePhyRegister16Ex(handle, 3, 0xE854, 0x0040);
                continue;
            }
            ZelDelayMilliseconds(10);
        }
        if (!ready)
            return ZEL_ADAPTER_INIT_FAILED;
        const Write45 writes[] = {
            {1, 0xD003, 0x0000}, {1, 0xF00D, 0x00FE}, {1, 0xF00E, 0x0032}, {1, 0xF00F, 0x0002}, {1, 0xC314, 0x0063},
        };
        WriteSequence(handle, writes, sizeof(writes) / sizeof(writes[0]), false);
        return ZEL_SUCCESS;
    }
    case 9: {
        const Write45 writes[] = {
            {1, 0x0000, 0x8000}, {1, 0xC300, 0x0000}, {1, 0xC302, 0x000C}, {1, 0xC316, 0x000A},
            {1, 0xC318, 0x0052}, {1, 0xC31A, 0x0080},
            {3, 0x0026, (u16)(data->PhyLoopbackRequested ? 0x0E03 : 0x0E00)},
            {1, 0xC319, 0x0010}, {3, 0x0027, 0x0013}, {1, 0xD006, 0x0007}, {1, 0xD007, 0x000A},
            {1, 0xD008, 0x0009}, {3, 0x0028, 0xA528}, {3, 0x0022, 0x406D}, {3, 0x0023, 0x0020},
            {1, 0xC300, 0x0002}, {1, 0xD006, 0x000B}, {1, 0xD007, 0x0003}, {1, 0xD008, 0x0004},
        };
        WriteSequence(handle, writes, sizeof(writes) / sizeof(writes[0]), true);
        ZelDelayMilliseconds(10);
        return AwaitHeartbeat(handle, 11, 100, false);
    }
    default:
        return ZEL_SUCCESS;
    }
}
