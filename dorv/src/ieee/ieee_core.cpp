// The public IEEE conformance test calls: routing of set-up and stop to the
// family routines, the traffic part driven until the stop word is 1, the
// one-call runs, SerDes lane selection and the logarithms.
#include <algorithm>
#include <cstring>

#include "dorv_ieee.h"
#include "dorv_internal.h"
#include "dorv_packet.h"
#include "dorv_register_tests.h"
#include "ieee_ravesk.h"
#include "ieee_roles.h"
#include "dorv_ieee_ulvo.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_status.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kIeeeCoreEntryMask = 0x10000;
constexpr u16 kVantriSignature = 0x03E5;
constexpr u8 kVantriAddresses[] = {0xBE, 0xB0};
constexpr u32 kHssLaneRegister = 0x42B8;
constexpr u32 kTransmitTries = 20;

using dorv::ieee::kRoles;

bool IsSocPlatformMac(u32 mac)
{
    return mac == 0x30005 || mac == 0x30006 || mac == 0x50003;
}

bool IsSoc40GbeDevice(u16 device)
{
    return device >= kRoles.soc40GbeFirstDevice && device < kRoles.soc40GbeFirstDevice + 4;
}

bool IsSocCopperPhy(u32 id)
{
    for (u32 known : kRoles.socCopperPhy)
        if (known == id)
            return true;
    return false;
}

// The module that supports the node's adapter, with the location read's status.
STATUS_CODE ModuleOf(_ADAPTER_NODE *node, u32 *module)
{
    DEVICE_LOCATION location = {};
    const STATUS_CODE status = ZelGetAdapterLocation(node->AdapterHandle, &location);
    *module = ZelGetDeviceFamily(&location);
    return status;
}

// An external Vantri PHY answers its signature at one of two I2C addresses.
STATUS_CODE GetVantriPhyAddress(_ADAPTER_NODE *node, u8 *address)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _ZelHandleToStructurePtr(handle)->PhyFlash.OwnershipHeld = 1;
    u16 words[2] = {};
    for (u32 i = 0; i < 2; i++)
        ZelReadI2CCombined(handle, 0, &words[i], kVantriAddresses[i]);
    for (u32 i = 0; i < 2; i++) {
        if (words[i] == kVantriSignature) {
            *address = kVantriAddresses[i];
            return ZEL_SUCCESS;
        }
    }
    return ZEL_NOT_IMPLEMENTED;
}

void WaitForStop(_DORV_EVENT *stop)
{
    while (!dorv::StopRequested(stop))
        ZelDelayMilliseconds(1);
}

// Sends the built packet until stopped: each pass up to 20 tries, a fresh
// payload after a success when the data code asks for random data.
STATUS_CODE SendUntilStopped(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetTransmitUnit(handle, 1);
    // The builder fills up to its own packet buffer's size: a frame is never
    // shorter than its smallest one, and headers longer than PacketSize (an
    // IPv6 and TCP header kind with a size of 60) go in whole. The buffer
    // holds that much whatever PacketSize says.
    const u32 capacity = std::max(settings->PacketSize, DORV_PACKET_BUFFER_BYTES);
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(capacity));
    if (!buffer)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    std::memset(buffer, 0, capacity);
    auto build = [&](u32 data) {
        settings->PacketSize = _DorvBuildSimplePacket(node, nullptr, settings->PacketHeader, data,
                                                      settings->PacketSize, settings->Pattern,
                                                      settings->PatternSize, buffer);
    };
    build(settings->PacketData);
    STATUS_CODE result = ZEL_SUCCESS;
    do {
        ZelDelayMicroseconds(100);
        for (u32 attempt = 0; attempt < kTransmitTries; attempt++) {
            u32 flags = 1;
            result = ZelTransmitData(handle, buffer, settings->PacketSize, &flags);
            if (result == ZEL_SUCCESS) {
                if (settings->PacketData == 1)
                    build(1);
                break;
            }
            ZelDelayMicroseconds(100);
        }
    } while (!dorv::StopRequested(stop));
    ZelFreeMemory(buffer);
    return result;
}

} // namespace

STATUS_CODE IeeeSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    if (!node || !settings)
        return 1;
    ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering IeeeSetupTest\n");
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 module = 0;
    const STATUS_CODE location_status = ModuleOf(node, &module);
    const u32 mac = ZelGetMacType(handle);
    u32 phy_id = 0;
    ZelGetPhyId(handle, &phy_id);
    // Setting 0 ends the test: a location that cannot be read, or a stop
    // that fails, is the answer (a port left in its test mode is no
    // success).
    if (setting == 0) {
        const STATUS_CODE stopped = IeeeStopTest(node);
        return location_status != ZEL_SUCCESS ? location_status : stopped;
    }
    if (IsSocPlatformMac(mac)) {
        u8 address = 0;
        if (GetVantriPhyAddress(node, &address) == ZEL_SUCCESS) {
            settings->PhyAddress = address;
            ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering _IeeeVantriSetupTest\n");
            return _IeeeVantriSetupTest(node, setting, settings);
        }
        if ((phy_id >= 0x01410EA0u && phy_id <= 0x01410EA2u) || phy_id == 0x14100DD0u || phy_id == 0x14100DD1u) {
            ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering _IeeeKzq6xSetupTest\n");
            return _IeeeKzq6xSetupTest(node, setting, settings);
        }
        if (IsSocCopperPhy(phy_id)) {
            ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering _IeeeDulmeSetupTest\n");
            return _IeeeDulmeSetupTest(node, setting, settings);
        }
        if (mac == 0x30005) {
            ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering _IeeeKestrolmRaveskSetupTest\n");
            return _IeeeKestrolmRaveskSetupTest(node, setting, settings);
        }
        ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering _IeeeDunHollowRavesk73SetupTest\n");
        return _IeeeDunHollowRavesk73SetupTest(node, setting, settings);
    }
    switch (module) {
    case 0:
        return _IeeeKzq6xSetupTest(node, setting, settings);
    case 1:
        return _IeeeKzq7xSetupTest(node, setting, settings);
    case 3:
        return _IeeeDulmeSetupTest(node, setting, settings);
    case 5:
        return _IeeeUlvoSetupTest(node, setting, settings);
    default:
        return ZEL_NOT_IMPLEMENTED;
    }
}

STATUS_CODE IeeeStopTest(_ADAPTER_NODE *node)
{
    if (!node)
        return 1;
    ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering IeeeStopTest\n");
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 module = 0;
    ModuleOf(node, &module);
    // The adapter's own device ID: a node opened by its location has no
    // scan record to take it from.
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const u16 device = adapter ? adapter->DeviceId : node->ZelDevice.DeviceId;
    // A stopped platform port must not keep sending the pattern its Ravesk
    // block was given.
    const u32 mac = ZelGetMacType(handle);
    if (IsSocPlatformMac(mac))
        dorv::ieee::RaveskBlock::OfPort(handle, mac).ClearGenerator();
    if (device == kRoles.socBackplaneDevice) {
        _IeeeKestrolmMeroPhyDisableTestBits(node);
    } else if (IsSoc40GbeDevice(device)) {
        u8 address = 0;
        const STATUS_CODE found = GetVantriPhyAddress(node, &address);
        if (found != ZEL_SUCCESS)
            return found;
        _ZelHandleToStructurePtr(handle)->PhyInterfaceOwned = 1;
        const STATUS_CODE status = ZelWriteI2CCombined(handle, 13, 0xDEAD, address);
        ZelDelayMilliseconds(50);
        _IeeeUlvoPhyDebugMode(handle, 0, 0);
        return status;
    }
    switch (module) {
    case 0:
        return _IeeeKzq6xDisableTestBits(node);
    case 1:
        ZelSetTransmitUnit(handle, 1);
        return ZelSetReceiveUnit(handle, 1);
    case 3:
        return _IeeeDulmeDisableTestBits(node);
    case 5:
        return _IeeeUlvoDisableTestBits(node);
    default:
        return ZEL_NOT_IMPLEMENTED;
    }
}

STATUS_CODE IeeeTransmitReceive(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node || !settings || !stop)
        return 1;
    ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering IeeeTransmitReceive\n");
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE result = ZEL_SUCCESS;
    switch (settings->TxRxState) {
    case IEEE_TXRX_SEND_PACKETS:
        result = SendUntilStopped(node, settings, stop);
        break;
    case IEEE_TXRX_RECEIVE_UNIT:
        result = ZelSetReceiveUnit(handle, 1);
        break;
    case IEEE_TXRX_TRANSMIT_UNIT:
        result = ZelSetTransmitUnit(handle, 1);
        if (dorv::StopRequested(stop))
            return result;
        ZelDelayMilliseconds(1);
        break;
    default:
        break;
    }
    WaitForStop(stop);
    return result;
}

STATUS_CODE IeeeRunTest(_ADAPTER_NODE *node, u32 setting, _DORV_EVENT *stop, u32 a, u32 b, u32 c)
{
    if (!node || !stop)
        return 1;
    ZelMaskedDebugPrint(kIeeeCoreEntryMask, "Entering IeeeRunTest\n");
    ZelMaskedDebugPrint(kIeeeCoreEntryMask, "IeeeRunTest arguments %u %u %u\n", a, b, c);
    IEEE_ADAPTER_SETTINGS settings = {};
    DorvClearAdapterStatistics(node);
    // The first failure is the run's answer: a mode that could not be set
    // up, or its traffic, is no pass because the port stopped cleanly.
    STATUS_CODE result = IeeeSetupTest(node, setting, &settings);
    if (result == ZEL_SUCCESS)
        result = IeeeTransmitReceive(node, &settings, stop);
    while (!dorv::StopRequested(stop))
        ZelDelayMicroseconds(1);
    const STATUS_CODE stopped = IeeeStopTest(node);
    return result != ZEL_SUCCESS ? result : stopped;
}

STATUS_CODE IeeeHssRunTest(_ADAPTER_NODE *node, u32 setting, u32 pattern0, u32 pattern1, _DORV_EVENT *stop)
{
    if (!node || !stop)
        return 1;
    IEEE_ADAPTER_SETTINGS settings = {};
    settings.FifoPattern[0] = pattern0;
    settings.FifoPattern[1] = pattern1;
    const STATUS_CODE result = IeeeSetupTest(node, setting, &settings);
    if (result == ZEL_SUCCESS) {
        while (!dorv::StopRequested(stop))
            ZelDelayMicroseconds(1);
    }
    const STATUS_CODE stopped = IeeeStopTest(node);
    return result != ZEL_SUCCESS ? result : stopped;
}

STATUS_CODE IeeeHssSetLanes(ADAPTER_HANDLE *handle_cell, u32 lanes)
{
    if (!handle_cell)
        return 1;
    ADAPTER_HANDLE handle = *handle_cell;
    if (ZelGetAdapterFamily(handle) != 3)
        return ZEL_NOT_IMPLEMENTED;
    u32 value = 0;
    // A register that could not be read is not written back: its other bits
    // would be rewritten from nothing.
    if (const STATUS_CODE read = ZelReadMacRegister32(handle, kHssLaneRegister, &value); read != ZEL_SUCCESS)
        return read;
    for (u32 lane = 0; lane < 4; lane++) {
        const u32 bit = 1u << (25 + lane);
        value = ((lanes >> (8 * lane)) & 0xFF) ? (value | bit) : (value & ~bit);
    }
    return ZelWriteMacRegister32(handle, kHssLaneRegister, value);
}

STATUS_CODE IeeeHssGetLanes(ADAPTER_HANDLE *handle_cell, u8 *lanes)
{
    if (!handle_cell || !lanes)
        return 1;
    ADAPTER_HANDLE handle = *handle_cell;
    if (ZelGetAdapterFamily(handle) != 3)
        return ZEL_NOT_IMPLEMENTED;
    u32 value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, kHssLaneRegister, &value);
    for (u32 lane = 0; lane < 4; lane++)
        lanes[lane] = (value >> (25 + lane)) & 1;
    return status;
}

STATUS_CODE DorvSetIeeeHssLanes(_ADAPTER_NODE *node, u32 lanes)
{
    return node ? IeeeHssSetLanes(&node->AdapterHandle, lanes) : 1;
}
STATUS_CODE DorvGetIeeeHssLanes(_ADAPTER_NODE *node, u8 *lanes)
{
    return node ? IeeeHssGetLanes(&node->AdapterHandle, lanes) : 1;
}
STATUS_CODE DorvPerformIeeeTest(_ADAPTER_NODE *node, u32 setting, _DORV_EVENT *stop, u32 a, u32 b, u32 c)
{
    return node && stop ? IeeeRunTest(node, setting, stop, a, b, c) : 1;
}
STATUS_CODE DorvPerformIeeeHssTest(_ADAPTER_NODE *node, u32 setting, u32 pattern0, u32 pattern1, _DORV_EVENT *stop)
{
    return node && stop ? IeeeHssRunTest(node, setting, pattern0, pattern1, stop) : 1;
}
