// Adapter_Quenwick: construction and destruction, MAC and PHY registers, the
// TESK, analog PCIe and PCIe LCB windows, the admin-queue flag, the debug
// mode and the summary.
#include "adapter_quenwick.h"

#include "device_roles.h"
#include "io_controller.h"
#include "json_writer.h"
#include "phy.h"
#include "phy_builder.h"
#include "tqm7740_api_cmdhandler.h"
#include "zel_adapter.h"
#include "zel_os.h"

namespace {

constexpr u32 kDebugModeRegister = 0x78E8C;
constexpr u32 kLcbBusy = 0x80000000u, kLcbAddressBits = 0x07F00000u;
constexpr u8 kLaneOfPort[] = {0, 2, 6, 4};
constexpr u32 kTeskTries = 10;
// The indirect sequence's gate and control registers and values.
constexpr u32 kTeskGate = 0x508, kTeskControl = 0x9018, kTeskOpen = 0x08000000u;

// Field mask of bits high..low; all 32 bits when the width is above 31
// (high below low wraps to such a width).
u32 FieldMask(u32 high, u32 low)
{
    const u32 width = high - low + 1;
    return width <= 31 ? (1u << width) - 1 : 0xFFFFFFFFu;
}

// Addresses (bits 12 and 13 ignored) the TESK window reads indirectly.
bool IndirectTesk(u32 address)
{
    struct Range {
        u32 first, last;
    };
    static constexpr Range kRanges[] = {{0x0C08, 0x0CFF}, {0x0D88, 0x0DFF}, {0x4C08, 0x4CFF}, {0x4D88, 0x4DFF}};
    const u32 a = address & ~0x3000u;
    for (const Range &range : kRanges)
        if (a >= range.first && a <= range.last)
            return true;
    return false;
}

// Bad bit numbers: the shift by the low bit would be undefined.
constexpr u32 kLastBit = 31;

} // namespace

Adapter_Quenwick::Adapter_Quenwick() = default;

Adapter_Quenwick::Adapter_Quenwick(u32 slot, ZEL_DEVICE *record, u32 flags) : CZKTAdapter(slot, record, flags)
{
    adminqAccess = false;
    laneMap.clear();
    phyBuilder = std::make_unique<PhyBuilder>();
    internalPhy = phyBuilder->createPhy(this, (PHY_TYPE)kInternalPhyType, kInternalTag);
    internalPhyType = kInternalPhyType;
    addPhy(internalPhy);
    setCurrentPhy(kInternalTag);
    phyPort = functionNumber;
    if (record && IsDeviceRole(record->DeviceId, DeviceRole::CopperHalvikBoard)) {
        externalPhy = phyBuilder->createExternalPhy(this, (PHY_TYPE)kExternalPhyType, kExternalTag);
        externalPhyType = kExternalPhyType;
        addPhy(externalPhy);
        setCurrentPhy(kExternalTag);
    }
    laneMap.assign(std::begin(kLaneOfPort), std::end(kLaneOfPort));
    SetMaxLanes();
}

Adapter_Quenwick::~Adapter_Quenwick()
{
    // No later PHY access may reach a deleted adapter.
    TQM7740::ForgetAdapterQNWK(this);
    phyBuilder.reset();
    laneMap.clear();
}

std::string Adapter_Quenwick::GetClassName()
{
    return "Adapter_Quenwick";
}

u32 Adapter_Quenwick::ReadMac(u32 reg, u32 *value)
{
    return ZelReadMacRegister32(Handle(), reg, value);
}

u32 Adapter_Quenwick::WriteMac(u32 reg, u32 value)
{
    return ZelWriteMacRegister32(Handle(), reg, value);
}

u32 Adapter_Quenwick::ReadPhy(u32 device, u32 reg, u16 *value)
{
    TQM7740::SetCurrentAdapterQNWK(this);
    u16 read = 0;
    const bool answered = TQM7740::ReadReg16Checked(0, (u16)device, (u16)reg, &read);
    if (value)
        *value = read;
    // A PHY that never answered is not a register holding 0.
    return answered ? 0 : kPhyTimedOut;
}

u32 Adapter_Quenwick::WritePhy(u32 device, u32 reg, u16 value)
{
    TQM7740::SetCurrentAdapterQNWK(this);
    return TQM7740::WriteReg16Checked(0, (u16)device, (u16)reg, value) ? 0 : kPhyTimedOut;
}

// The sequence runs whole so that the gate is closed again, but a step whose
// address write failed moves no data through the window: the register it
// was left at is neither written nor read (its value is no value of the
// addressed register). The answer is the closing write's failure, else the
// data read's status: a value never read is not answered as read.
u32 Adapter_Quenwick::ReadTeskIndirect(u32 address, u32 low, u32 mask, u32 *value, u32 *dataStatus)
{
    const u32 gate = (address & 0xF000) | kTeskGate;
    u32 read = 0;
    WriteThroughWindow(kTeskAddress, kTeskData, gate, 2);
    WriteThroughWindow(kTeskAddress, kTeskData, kTeskControl, kTeskOpen);
    const u32 readStatus = ReadThroughWindow(kTeskAddress, kTeskData, address, &read);
    if (dataStatus)
        *dataStatus = readStatus;
    if (value && readStatus == ZEL_SUCCESS)
        *value = (read >> low) & mask;
    WriteThroughWindow(kTeskAddress, kTeskData, kTeskControl, 0);
    const u32 closed = WriteThroughWindow(kTeskAddress, kTeskData, gate, 4);
    return closed != ZEL_SUCCESS ? closed : readStatus;
}

// A try counts when the window still shows the address after a data read
// that succeeded: a failed data read is tried again like a window that
// moved, and after the last try it is the answer (its empty buffer is no
// field).
u32 Adapter_Quenwick::ReadTeskEchoed(u32 address, u32 low, u32 mask, u32 *value, u32 *dataStatus)
{
    u32 readStatus = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < kTeskTries; attempt++) {
        u32 read = 0, echo = 0;
        lastStatus = WriteMac(kTeskAddress, address);
        readStatus = lastStatus = ReadMac(kTeskData, &read);
        if (dataStatus)
            *dataStatus = readStatus;
        if (value)
            *value = (read >> low) & mask;
        lastStatus = ReadMac(kTeskAddress, &echo);
        if (echo == address && readStatus == ZEL_SUCCESS)
            return lastStatus;
    }
    vexasend("ERROR! Bad Tesk Read\r\n", PRI_SILENT);
    return readStatus != ZEL_SUCCESS ? readStatus : lastStatus;
}

u32 Adapter_Quenwick::ReadTesk(u32, u32 address, u32 high, u32 low, u32 *value)
{
    if (low > kLastBit)
        return 1;
    const u32 mask = FieldMask(high, low);
    return IndirectTesk(address) ? ReadTeskIndirect(address, low, mask, value)
                                 : ReadTeskEchoed(address, low, mask, value);
}

u32 Adapter_Quenwick::ReadTeskField(u32 address, u32 high, u32 low, u32 *value)
{
    u32 dataStatus = 0;
    const u32 mask = FieldMask(high, low);
    const u32 status = IndirectTesk(address) ? ReadTeskIndirect(address, low, mask, value, &dataStatus)
                                             : ReadTeskEchoed(address, low, mask, value, &dataStatus);
    if (dataStatus != 0)
        return lastStatus = dataStatus;
    return status;
}

u32 Adapter_Quenwick::WriteTesk(u32, u32 address, u32 high, u32 low, u32 value)
{
    if (low > kLastBit)
        return 1;
    const u32 width = high - low + 1;
    u32 word = value << low;
    if (width <= 31) {
        // The field goes into the word as read: a word that could not be read
        // is not written (the bits kept from the empty buffer would clear the
        // rest of the register) and the failed access's status is the answer.
        u32 old = 0;
        const u32 status = ReadTeskField(address, 31, 0, &old);
        if (status != 0)
            return status;
        word |= old & ~(FieldMask(high, low) << low);
    }
    return WriteThroughWindow(kTeskAddress, kTeskData, address, word);
}

u32 Adapter_Quenwick::ReadAnalogPCIe(u32 address, u32 *value)
{
    return ReadThroughWindow(kAnalogAddress, kAnalogData, address, value);
}

// A window whose address write failed still points at the register of the
// access before: no data is written to it, and the failure is the answer.
u32 Adapter_Quenwick::WriteAnalogPCIe(u32 address, u32 value)
{
    return WriteThroughWindow(kAnalogAddress, kAnalogData, address, value);
}

u32 Adapter_Quenwick::LcbAccess(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode)
{
    u32 status = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < kLcbTries; attempt++) {
        u32 control = 0;
        status = ReadMac(kLcbControl, &control);
        if (status != ZEL_SUCCESS)
            continue;
        if (control & kLcbBusy) {
            ZelDelayMilliseconds(kLcbWaitMs);
            status = kLcbStaysBusy;
            continue;
        }
        status = WriteMac(kLcbControl, address | kLcbAddressBits);
        if (status != ZEL_SUCCESS)
            continue;
        if (mode == PCIE_LCB_READ)
            return ReadMac(kLcbData, &data);
        if (mode == PCIE_LCB_WRITE)
            return WriteMac(kLcbData, data);
        return ZEL_SUCCESS;
    }
    return status;
}

u32 Adapter_Quenwick::ExecutePCIeLCB(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode)
{
    const bool routed = adminqAccess;
    adminqAccess = false;
    const u32 status = LcbAccess(address, data, mode);
    adminqAccess = routed;
    return status;
}

bool Adapter_Quenwick::getAdminqStatus()
{
    if (JSONWriter *writer = selectJsonObj("LINK-STATUS"))
        writer->AddKeyValue("ADMINQ-ACCESS", adminqAccess);
    return adminqAccess;
}

u32 Adapter_Quenwick::GetDebugMode(std::string &mode)
{
    u32 value = 0;
    const u32 status = ReadMac(kDebugModeRegister, &value);
    mode = status != ZEL_SUCCESS ? "NA" : (value & 1) ? "Enabled" : "Disabled";
    return status;
}

u32 Adapter_Quenwick::GetSummaryStatus(std::string &json)
{
    JSONWriter writer;
    u32 status = GetSummaryGeneral(writer);
    if (status != ZEL_SUCCESS)
        return status;
    struct Text {
        const char *key;
        u32 (Adapter_Quenwick::*get)(std::string &);
    };
    static constexpr Text kTexts[] = {{"ETRACK-ID", &Adapter_Quenwick::GetEtrackId},
                                      {"NVM-REVISION", &Adapter_Quenwick::GetNVMVersion},
                                      {"FIRMWARE-REVISION", &Adapter_Quenwick::GetFirmwareVersion},
                                      {"DEBUG-MODE", &Adapter_Quenwick::GetDebugMode}};
    for (const Text &text : kTexts) {
        std::string value;
        writer.AddKeyValue(text.key, (this->*text.get)(value) == ZEL_SUCCESS ? value : std::string("UNKNOWN"));
    }
    writer.AddKeyValue("LANES-PRIMARY-PHY-LINE", (i32)lanesPrimaryPhyLine);
    writer.AddKeyValue("LANES-PRIMARY-PHY-HOST", (i32)lanesPrimaryPhyHost);
    if (externalPhyType != 0) {
        status = GetExternalPhySummary(writer);
        if (status != ZEL_SUCCESS)
            return status;
        writer.AddKeyValue("LANES-COMPANION-PHY-LINE", (i32)lanesCompanionPhyLine);
        writer.AddKeyValue("LANES-COMPANION-PHY-HOST", (i32)lanesCompanionPhyHost);
    }
    json = writer.GetJsonString();
    return 0;
}
