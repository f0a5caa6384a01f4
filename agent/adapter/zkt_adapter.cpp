// The common adapter: construction through the diagnostics node, identity,
// external-PHY detection and the hardware primitives.
#include "zkt_adapter.h"

#include "hss_base.h"
#include "hss_wendrak.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "access_slot_calls.h"
#include "device_roles.h"
#include "io_controller.h"
#include "zel_branding.h"
#include "vtcl.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_pciexp.h"
#include "zel_txrx_calls.h"

namespace slots = dorv::slot_calls;

namespace {

constexpr u32 kDebugAll = 0xFFFFFFFFu;
constexpr u32 kTeskWindow = 0x14F00;
constexpr u32 kI2CRegister = 0x881AC;
constexpr u32 kI2CClock = 1u << 9;
constexpr u32 kI2CDataOut = 1u << 10;
constexpr u32 kI2CDataReleased = 1u << 11;
constexpr u32 kI2CDataIn = 1u << 12;

// Tells the access layer that the PHY interface (or the PHY flash) is held
// for this adapter; nothing for a handle that is not open.
void MarkOwnership(ADAPTER_HANDLE handle, bool flash)
{
    if (!_ZelIsHandleValid(handle))
        return;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (flash)
        adapter->PhyFlash.OwnershipHeld = 1;
    else
        adapter->PhyInterfaceOwned = 1;
}

// MDIO through the access layer on an adapter's handle, the PHY device
// selected by port first. With no adapter nothing is touched: a write
// answers the invalid-handle status and a read 0.
u32 MdioWrite(CZKTAdapter *adapter, u32 port, u32 mmd, u32 reg, u32 value)
{
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    slots::SetPhyDevice(adapter->Handle(), port);
    return slots::WritePhyRegister16Ex(adapter->Handle(), mmd, reg, static_cast<u16>(value & 0xFFFF));
}

u16 MdioRead(CZKTAdapter *adapter, u32 port, u32 mmd, u32 reg)
{
    u16 value = 0;
    if (adapter) {
        slots::SetPhyDevice(adapter->Handle(), port);
        slots::ReadPhyRegister16Ex(adapter->Handle(), mmd, reg, &value);
    }
    return value;
}

u32 FieldMask(u32 msb, u32 lsb)
{
    const u32 width = msb - lsb + 1;
    return width > 31 ? 0xFFFFFFFFu : (1u << width) - 1;
}

} // namespace

void SetAdapterInitVariable(const char *value)
{
    if (interp)
        vtclSetVar2(interp, "ADAPTERINIT", value, 1);
}

CZKTAdapter::CZKTAdapter()
{
    nodeInUse = &adapterNode;
}

CZKTAdapter::CZKTAdapter(unsigned slot, ZEL_DEVICE *record, unsigned initFlags)
{
    lastStatus = 0;
    aqAdapter = this;
    deviceRecord = record;
    nodeInUse = &adapterNode;
    DorvGenerateAdapterNode(&record->Location, &adapterNode);
    lastStatus = DorvInitializeAdapterNode(record->Location, record, 1, initFlags, &adapterNode);
    if (lastStatus != ZEL_SUCCESS) {
        char dorvText[256] = {};
        u32 length = sizeof(dorvText);
        DorvGetStatusCodeString(lastStatus, dorvText, &length);
        const char *zelText = ZelGetStatusCodeDescription(lastStatus);
        char message[256];
        std::snprintf(message, sizeof(message), "Error Initializing Adapter. %s\r\nDorv: %s\r\n", zelText ? zelText : "",
                      dorvText);
        vexasend(message, PRI_SILENT);
        SetAdapterInitVariable("0");
        return;
    }
    ZelGetAdapterLocation(Handle(), &location);
    u32 brandingSize = sizeof(brandingString);
    ZelGetDeviceBrandingString(&location, brandingString, &brandingSize);
    brandingString[sizeof(brandingString) - 1] = '\0';
    deviceFamily = ZelGetDeviceFamily(&location);
    macType = ZelGetMacType(Handle());
    mediaType = ZelGetMediaType(Handle());
    slots::ReadETrackId(Handle(), &eTrackId);
    SetAdapterInitVariable("1");
    SetInitType(initFlags);

    deviceId = record->DeviceId;
    slotNumber = slot;
    phyDevice = 0;
    if (IsDeviceRole(deviceId, DeviceRole::NoPhyAddressController))
        vexasend("Dev. Warning: ZelGetPhyAddress()\r\n", PRI_SILENT);
    else
        phyAddress = slots::GetPhyAddress(Handle());
    if (phyAddress == 0xFFFFFFFFu) {
        phyId = 0;
    } else {
        lastStatus = slots::GetPhyId(Handle(), &phyId);
        // The member keeps the address the access layer reaches the PHY at:
        // a command's P: option restores it afterwards, and a member of 0
        // would move later commands off the PHY.
        if (lastStatus != ZEL_SUCCESS)
            phyId = 0;
        if (macType == 0x30001 || macType == 0x30003 || macType == 0x30004 || macType == 0x30005)
            phyDevice = 1;
        if (macType == 0x30002) {
            phyId = 0;
            phyDevice = 0xFFFFFFFFu;
        } else if (phyId != 0 && phyId != 3) {
            SetPhyIdString(phyId);
        }
    }

    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ZelGetLinkSettings(Handle(), &settings);
    ieeeSettings.SpeedDuplex = settings.AutoNegAdvertisedSpeedDuplex;
    ieeeSettings.PacketSize = 1512;
    ieeeSettings.PacketsCount = 0;
    ieeeSettings.PacketHeader = 0;
    ieeeSettings.PacketData = 6;
    ieeeSettings.PatternSize = 0;
    ieeeSettings.Pattern = nullptr;
    ieeeSettings.ForceLink = 2;
    ieeeSettings.Disable4B5B = 1;
    ieeeSettings.DisableScrambler = 1;
    ieeeSettings.Force34 = 2;
    ieeeSettings.SmartSpeed = 2;
    ieeeSettings.MasterSlave = 1;
    ieeeSettings.Ane = 2;
    ieeeSettings.MdiType = 3;
    ieeeSettings.TxRxState = 1;
    ieeeSettings.TestMode = 0;

    packetBuffer.reset();
    txCount = txRetries = rxCount = 0;
    currentSpeed = 0;
    duplexMode = 2;
    txBurstCount = 5000;

    lastStatus = ZelStartAdapter(Handle());
    ZelSetTransmitUnit(Handle(), 1);
    ZelSetReceiveUnit(Handle(), 1);

    // The plain HSS object in all three references; the 10-gigabit MAC of
    // type 0x30002 has its SerDes object as the current one, the 40-gigabit
    // family adapter builds its own and has no plain one.
    if (macType == 0x30002) {
        externalHss = KeepHss(new HSS_Base);
        currentHss = internalHss = KeepHss(new HSS_Wendrak(this));
        hssPhyType = HSS_PHY_INTERNAL;
        useHss = 1;
    } else if (macType != 0x50001) {
        currentHss = internalHss = externalHss = KeepHss(new HSS_Base);
        hssPhyType = HSS_PHY_NONE;
        useHss = 0;
    }
    functionNumber = ZEL_LOCATION_FUNCTION(record->Location);
    setPacketDestAddress(0xFFFFFFFFFFFFull);
    macBuilder = std::make_unique<MacBuilder>();
    addMac(macBuilder->createMac(this, MAC_TYPE_ZKT, "ZKT_MAC"));
}

CZKTAdapter::~CZKTAdapter()
{
    macBuilder.reset();
    KillTxThread();
    packetBuffer.reset();
    DorvReleaseAdapter(&adapterNode);
}

u32 CZKTAdapter::SetInitType(unsigned flags)
{
    initType = flags;
    if (flags == kInitDefault) {
        initTypeName = "DEFAULT";
        return 0;
    }
    std::string text = flags == 0 ? "ZERO+" : "";
    if ((flags & 0x68000000u) == 0x68000000u) {
        text = "LITE+";
    } else {
        if (flags & 0x20000000u) text += "EEP+";
        if (flags & 0x40000000u) text += "FLASH+";
        if (flags & 0x08000000u) text += "BUS+";
    }
    if (flags & 0x10000000u) text += "UNLOAD+";
    if (flags & 0x80000000u) text += "TXRX+";
    if (text.empty()) text = "NONE+";
    text.pop_back();
    initTypeName = text;
    return 0;
}

std::string CZKTAdapter::GetClassName()
{
    return "CZKTAdapter";
}


u32 CZKTAdapter::AQPhyReset(bool, bool)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 CZKTAdapter::getMacAddress()
{
    // The read's status: a station address the access layer could not read
    // is no address to print (ADD, SHOW and DI say so).
    return slots::ReadAdapterMacAddress(Handle(), macAddress);
}

u32 CZKTAdapter::isSOC(bool &soc)
{
    soc = ZelIsSocDevice(Handle()) != 0;
    return 0;
}

u32 CZKTAdapter::setPhyDevice(unsigned device)
{
    phyDevice = device;
    slots::SetPhyDevice(Handle(), device);
    return 0;
}

u32 CZKTAdapter::setPhyAddress(unsigned address)
{
    phyAddress = address;
    slots::SetPhyAddress(Handle(), address);
    return 0;
}

u32 CZKTAdapter::getPhyAddress()
{
    return 0;
}

u32 CZKTAdapter::getMediaType()
{
    ZelGetMediaType(Handle());
    return 0;
}

u32 CZKTAdapter::setPCIAlign()
{
    if (deviceRecord)
        _ZelInitializePciExConfig(&deviceRecord->Location);
    return 0;
}

bool CZKTAdapter::IsValidPhyID(unsigned id)
{
    return IsPhyRole(id, PhyRole::ValidPhy);
}

void CZKTAdapter::SetPhyIdString(unsigned id)
{
    if (const char *name = TenGigBaseTPhyName(id)) {
        phyName = name;
    } else if (id == 0x01410EA2) {
        phyName = "Q88E1543";
    } else if (id == 0x14100DD0) {
        phyName = "Q88E1512";
    } else if (id == 0x14100DD1) {
        phyName = "Q88E1514";
    } else {
        phyName = "Not support";
    }
}

u32 CZKTAdapter::DetectExternalPhy(std::string &name)
{
    if (DetectLodrevanPhy()) {
        name = "LDRV";
        return 7;
    }
    if (DetectOrrimoPhy()) {
        name = "ORRIMO_OR4223";
        return 5;
    }
    if (DetectOstremalPhy()) {
        name = "OSML";
        return 6;
    }
    if (DetectOtherBaseTPhys()) {
        name = "OTHER_BASET_PHY";
        return 11;
    }
    name = "NONE";
    return 0;
}

bool CZKTAdapter::DetectByPhyIdentifier(bool (*matches)(u16 register2, u16 register3))
{
    setPhyDevice(1);
    u16 high = 0;
    u16 low = 0;
    if (ReadPhy(1, 2, &high) != ZEL_SUCCESS || ReadPhy(1, 3, &low) != ZEL_SUCCESS)
        return false;
    return matches(high, low);
}

bool CZKTAdapter::DetectLodrevanPhy()
{
    return DetectByPhyIdentifier(IsLodrevanPhyIdentifier);
}

bool CZKTAdapter::DetectOstremalPhy()
{
    return DetectByPhyIdentifier([](u16 r2, u16 r3) { return r2 == 0x002B && (r3 == 0x0B44 || r3 == 0x0B45); });
}

bool CZKTAdapter::DetectQuillanePhy()
{
    return DetectByPhyIdentifier([](u16 r2, u16 r3) { return r2 == 0x002B && r3 == 0x0B44; });
}

bool CZKTAdapter::DetectOrrimoPhy()
{
    for (u8 address : {u8{0xBE}, u8{0xB0}}) {
        u16 value = 0;
        slots::ReadI2CCombined(Handle(), 0, &value, address);
        if (value == 0x03E5) {
            retimerI2cAddress = address;
            return true;
        }
    }
    return false;
}

bool CZKTAdapter::DetectOtherBaseTPhys()
{
    u32 id = 0;
    if (slots::GetPhyId(Handle(), &id) != ZEL_SUCCESS)
        return false;
    return id == 0x01410EA2 || id == 0x14100DD0 || id == 0x14100DD1;
}

u32 CZKTAdapter::setPacketDestAddress(u64 address)
{
    for (int i = 0; i < 8; i++)
        packetDestAddress[i] = i < 6 ? static_cast<u8>(address >> (8 * i)) : 0;
    return 0;
}

// Hardware primitives.

u32 CZKTAdapter::ReadMac(u32 reg, u32 *value)
{
    lastStatus = ZelReadMacRegister32(Handle(), reg, value);
    return lastStatus;
}

u32 CZKTAdapter::WriteMac(u32 reg, u32 value)
{
    lastStatus = ZelWriteMacRegister32(Handle(), reg, value);
    ZelMaskedDebugPrint(kDebugAll, "CZKTAdapter::WriteMac - Register: %x Value: %x\r\n", reg, value);
    return lastStatus;
}

u32 CZKTAdapter::ReadEEPROM(u32 offset, u16 *value)
{
    lastStatus = slots::ReadEeprom16(Handle(), offset, value);
    return lastStatus;
}

u32 CZKTAdapter::WriteEEPROM(u32 offset, u16 value)
{
    lastStatus = slots::WriteEeprom16(Handle(), offset, value);
    ZelMaskedDebugPrint(kDebugAll, "CZKTAdapter::WriteEEPROM Exit Status: %x\r\n", lastStatus);
    return lastStatus;
}

u32 CZKTAdapter::ReadPhy(u32 page, u32 reg, u16 *value)
{
    lastStatus = slots::ReadPhyRegister16Ex(Handle(), page, reg, value);
    ZelMaskedDebugPrint(kDebugAll, "CZKTAdapter::ReadPhy Exit Status: %x\r\n", lastStatus);
    return lastStatus;
}

u32 CZKTAdapter::WritePhy(u32 page, u32 reg, u16 value)
{
    lastStatus = slots::WritePhyRegister16Ex(Handle(), page, reg, value);
    ZelMaskedDebugPrint(kDebugAll, "CZKTAdapter::WritePhy Exit Status: %x\r\n", lastStatus);
    return lastStatus;
}

u32 CZKTAdapter::ReadFlash(u32 offset, u16 *value)
{
    lastStatus = ZelReadFlash16(Handle(), offset, value);
    ZelMaskedDebugPrint(kDebugAll, "CZKTAdapter::ReadFlash Exit Status: %x\r\n", lastStatus);
    return lastStatus;
}

u32 CZKTAdapter::WriteFlash(u32 offset, u16 value)
{
    lastStatus = ZelWriteFlash16(Handle(), offset, value);
    return lastStatus;
}

u32 CZKTAdapter::ReadPCIe(u32 offset, u32 *value)
{
    lastStatus = ZelReadPciExConfig32(adapterNode.DeviceLocation, offset / 4, value);
    ZelMaskedDebugPrint(kDebugAll, "CZKTAdapter::ReadPcie Exit Status: %x\r\n", lastStatus);
    return lastStatus;
}

u32 CZKTAdapter::WritePCIe(u32 offset, u32 value)
{
    lastStatus = ZelWritePciExConfig32(adapterNode.DeviceLocation, offset / 4, value);
    ZelMaskedDebugPrint(kDebugAll, "CZKTAdapter::WritePcie Exit Status: %x\r\n", lastStatus);
    return lastStatus;
}

u32 CZKTAdapter::ReadAnalogPCIe(u32, u32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 CZKTAdapter::WriteAnalogPCIe(u32, u32)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 CZKTAdapter::ReadI2C(u8 offset, u8 device, u8 *value)
{
    MarkOwnership(Handle(), false);
    lastStatus = slots::ReadI2CByte(Handle(), offset, device, value);
    return lastStatus;
}

u32 CZKTAdapter::WriteI2C(u8 offset, u8 device, u8 value)
{
    MarkOwnership(Handle(), false);
    lastStatus = slots::WriteI2CByte(Handle(), offset, device, value);
    return lastStatus;
}

u32 CZKTAdapter::ReadCI2C(u8 device, u16 reg, u16 *value)
{
    MarkOwnership(Handle(), true);
    lastStatus = slots::ReadI2CCombined(Handle(), reg, value, device);
    return lastStatus;
}

u32 CZKTAdapter::WriteCI2C(u8 device, u16 reg, u16 value)
{
    MarkOwnership(Handle(), false);
    lastStatus = slots::WriteI2CCombined(Handle(), reg, value, device);
    return lastStatus;
}

u32 CZKTAdapter::BlinkLED()
{
    lastStatus = ZelBlinkAdapterLed(Handle(), 5, 500);
    return lastStatus;
}

u16 CZKTAdapter::AQ_API_MDIO_Read(u32 port, u32 mmd, u32 reg)
{
    return MdioRead(aqAdapter, port, mmd, reg);
}

u32 CZKTAdapter::AQ_API_MDIO_ReadStatus(u32 port, u32 mmd, u32 reg, u16 *value)
{
    *value = 0;
    if (!aqAdapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    slots::SetPhyDevice(aqAdapter->Handle(), port);
    return slots::ReadPhyRegister16Ex(aqAdapter->Handle(), mmd, reg, value);
}

void CZKTAdapter::AQ_API_MDIO_Write(u32 port, u32 mmd, u32 reg, u32 value)
{
    MdioWrite(aqAdapter, port, mmd, reg, value);
}

u32 CZKTAdapter::AQ_API_MDIO_WriteStatus(u32 port, u32 mmd, u32 reg, u16 value)
{
    return MdioWrite(aqAdapter, port, mmd, reg, value);
}

// The free MDIO hooks of the external PHY's interface, on tempAdapter_AQ.

CZKTAdapter *tempAdapter_AQ = nullptr;

u32 AQ_API_MDIO_Write(u32 port, u32 mmd, u32 reg, u32 value)
{
    return MdioWrite(tempAdapter_AQ, port, mmd, reg, value);
}

u16 AQ_API_MDIO_Read(u32 port, u32 mmd, u32 reg)
{
    return MdioRead(tempAdapter_AQ, port, mmd, reg);
}

void AQ_API_MDIO_BlockWrite(u32, u32, u32, u32) {}

void AQ_API_MDIO_BlockRead(u32, u32, u32) {}

u32 *AQ_API_MDIO_BlockOperationExecute(u32)
{
    return nullptr;
}

u32 AQ_API_MDIO_MaxBlockOperations()
{
    return 0;
}

void AQ_API_Wait(u32 milliseconds)
{
    ZelDelayMilliseconds(milliseconds);
}

u32 CZKTAdapter::ReadTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    const u32 mask = FieldMask(msb, lsb);
    lastStatus = WriteMac(kTeskWindow, (device & 0xFF) | 0x0100);
    lastStatus = WriteMac(kTeskWindow, (device & 0xFF) | ((offset & 0xFF) << 8) | 0x10000);
    u32 word = 0;
    lastStatus = ReadMac(kTeskWindow, &word);
    *value = lsb < 32 ? (word >> lsb) & mask : 0;
    return lastStatus;
}

u32 CZKTAdapter::WriteTesk(u32 device, u32 offset, u32 msb, u32 lsb, u32 value)
{
    const u32 mask = FieldMask(msb, lsb);
    const u32 shifted = lsb < 32 ? value << lsb : 0;
    // The field goes into the word as read: a read that failed ends the
    // write with its status, as the field over the empty buffer would clear
    // the register's other bits.
    u32 word = 0;
    if ((lastStatus = ReadTesk(device, offset, 32, 0, &word)) != ZEL_SUCCESS)
        return lastStatus;
    word = (word & ~0x1FFFFu) | (device & 0xFF) | 0x0100;
    lastStatus = WriteMac(kTeskWindow, word);
    if ((lastStatus = ReadTesk(device, offset, 32, 0, &word)) != ZEL_SUCCESS)
        return lastStatus;
    const u32 fieldMask = lsb < 32 ? mask << lsb : 0;
    word = (word & ~fieldMask) | shifted;
    word = (word & ~0x1FF00u) | ((offset & 0xFF) << 8);
    lastStatus = WriteMac(kTeskWindow, word);
    return lastStatus;
}

u32 CZKTAdapter::ReadThroughWindow(u32 addressRegister, u32 dataRegister, u32 address, u32 *value)
{
    lastStatus = WriteMac(addressRegister, address);
    if (lastStatus != ZEL_SUCCESS)
        return lastStatus;
    lastStatus = ReadMac(dataRegister, value);
    return lastStatus;
}

u32 CZKTAdapter::WriteThroughWindow(u32 addressRegister, u32 dataRegister, u32 address, u32 value)
{
    lastStatus = WriteMac(addressRegister, address);
    if (lastStatus != ZEL_SUCCESS)
        return lastStatus;
    lastStatus = WriteMac(dataRegister, value);
    return lastStatus;
}

u32 CZKTAdapter::WriteMacBits(u32 reg, u32 mask, bool set)
{
    u32 value = 0;
    lastStatus = ReadMac(reg, &value);
    if (lastStatus != ZEL_SUCCESS)
        value = 0;
    lastStatus = WriteMac(reg, set ? value | mask : value & ~mask);
    return lastStatus;
}

u32 CZKTAdapter::WritePhyBits(u32 page, u32 reg, u16 mask, bool set)
{
    u16 value = 0;
    lastStatus = ReadPhy(page, reg, &value);
    if (lastStatus != ZEL_SUCCESS)
        value = 0;
    lastStatus = WritePhy(page, reg, static_cast<u16>(set ? value | mask : value & ~mask));
    return lastStatus;
}

// Bit-banged I2C.

// A line change over a register that could not be read writes nothing and
// answers the read's status: the word built on the empty buffer would drop
// the other lines and the transfer-enable bit of the same register.
u32 CZKTAdapter::I2CRegisterBit(u32 port, u32 bit, bool set)
{
    u32 value = 0;
    if (const u32 status = ReadMac(kI2CRegister + 4 * port, &value); status != ZEL_SUCCESS)
        return status;
    return WriteMac(kI2CRegister + 4 * port, set ? value | bit : value & ~bit);
}

u32 CZKTAdapter::I2C_SetClk(u32 port, void *, u8 level)
{
    return I2CRegisterBit(port, kI2CClock, level != 0);
}

u32 CZKTAdapter::I2C_SetData(u32 port, void *, u8 level)
{
    return I2CRegisterBit(port, kI2CDataOut, level != 0);
}

u32 CZKTAdapter::I2C_GetData(u32 port, void *, u8 *bit)
{
    u32 value = 0;
    ReadMac(kI2CRegister + 4 * port, &value);
    *bit = (value & kI2CDataIn) ? 1 : 0;
    return 0;
}

u32 CZKTAdapter::I2C_SetDataDir(u32 port, void *, bool output)
{
    I2CRegisterBit(port, kI2CDataReleased, !output);
    return 0;
}

u32 CZKTAdapter::I2C_Start(u32 port, void *p)
{
    I2C_SetData(port, p, 1);
    I2C_SetClk(port, p, 1);
    ZelDelayMicroseconds(5);
    I2C_SetData(port, p, 0);
    ZelDelayMicroseconds(4);
    I2C_SetClk(port, p, 0);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 CZKTAdapter::I2C_Stop(u32 port, void *p)
{
    I2C_SetData(port, p, 0);
    I2C_SetClk(port, p, 1);
    ZelDelayMicroseconds(4);
    I2C_SetData(port, p, 1);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 CZKTAdapter::I2C_ClockBitOut(u32 port, void *p, u8 bit)
{
    I2C_SetData(port, p, bit);
    I2C_SetClk(port, p, 1);
    ZelDelayMicroseconds(5);
    I2C_SetClk(port, p, 0);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 CZKTAdapter::I2C_ClockBitIn(u32 port, void *p, u8 *bit)
{
    I2C_SetClk(port, p, 1);
    ZelDelayMicroseconds(4);
    I2C_GetData(port, p, bit);
    I2C_SetClk(port, p, 0);
    ZelDelayMicroseconds(5);
    return 0;
}

u32 CZKTAdapter::I2C_ClockByteOut(u32 port, void *p, u8 byte)
{
    for (int i = 7; i >= 0; i--)
        I2C_ClockBitOut(port, p, static_cast<u8>((byte >> i) & 1));
    I2C_SetData(port, p, 1);
    I2C_SetClk(port, p, 1);
    ZelDelayMicroseconds(5);
    I2C_SetClk(port, p, 0);
    return 0;
}

u32 CZKTAdapter::I2C_ClockByteIn(u32 port, void *p, u8 *byte)
{
    I2CRegisterBit(port, kI2CDataReleased, true);
    *byte = 0;
    for (int i = 7; i >= 0; i--) {
        u8 bit = 0;
        I2C_ClockBitIn(port, p, &bit);
        *byte = static_cast<u8>(*byte | (bit << i));
    }
    I2CRegisterBit(port, kI2CDataReleased, false);
    return 0;
}

u32 CZKTAdapter::I2C_SetACK(u32 port, void *p)
{
    return I2C_ClockBitOut(port, p, 0), 0;
}

u32 CZKTAdapter::I2C_GetACK(u32 port, void *p)
{
    I2C_SetData(port, p, 1);
    int samples = 0;
    u8 bit = 1;
    do {
        I2C_SetClk(port, p, 1);
        ZelDelayMicroseconds(4);
        I2C_GetData(port, p, &bit);
        samples++;
        ZelDelayMicroseconds(1);
        I2C_SetClk(port, p, 0);
        ZelDelayMicroseconds(4);
    } while (bit == 1 && samples < 10);
    std::printf("Ack Loops: %d\r\n", samples);
    std::fflush(stdout);
    return 0;
}

u32 CZKTAdapter::I2C_ResetBus(u32 port, void *p)
{
    I2C_SetData(port, p, 1);
    for (int i = 0; i < 9; i++) {
        I2C_SetClk(port, p, 1);
        ZelDelayMicroseconds(4);
        I2C_SetClk(port, p, 0);
        ZelDelayMicroseconds(5);
    }
    return I2C_Stop(port, p);
}
