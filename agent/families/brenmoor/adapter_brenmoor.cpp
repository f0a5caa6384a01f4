// Adapter_Brenmoor: construction and destruction, the register routing, the
// TESK, analog and LCB windows, resets, power, versions and the lane print.
#include "adapter_brenmoor.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "io_controller.h"
#include "link_ctrl.h"
#include "phy.h"
#include "phy_builder.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kPortNumberBase = 0x1C0480;
constexpr u32 kFlowControlBase = 0x1E4640;
constexpr u32 kFlowControlCycles = 1001;
constexpr u32 kTeskAddress = 0xA4038, kTeskData = 0xA403C;
constexpr u32 kTeskTries = 10;
constexpr u32 kAnalogAddress = 0xBA000, kAnalogData = 0xBA004;
constexpr u32 kLcbAddress = 0x9C4C0, kLcbData = 0x9C4C4;
constexpr u32 kLcbBusy = 0x80000000u, kLcbAddressBits = 0x7F00000u;
constexpr u32 kLcbTries = 20, kLcbWaitMs = 500;
constexpr STATUS_CODE kLcbStaysBusy = 0xC86B8013u;
constexpr u32 kEmpResetRegister = 0xB818C;
constexpr u32 kDebugModeRegister = 0x78E8C;
constexpr u32 kPmDword = 0xA8;
constexpr const char *kFamilyPhyTag = "ONDEL_BNQ";
constexpr u32 kFamilyPhyType = 4;
constexpr u32 kQllnPhyType = 10;

u32 FieldMask(u32 high, u32 low)
{
    const u32 width = high - low + 1;
    return width > 31 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// Offsets read through the gated window on firmware below 4.0.
bool GatedOffset(u32 offset)
{
    const u32 low = offset & 0xFFF;
    return offset < 0x8000 && ((low >= 0xC08 && low <= 0xCFF) || (low >= 0xD88 && low <= 0xDFF));
}

} // namespace

Adapter_Brenmoor::Adapter_Brenmoor() = default;

Adapter_Brenmoor::Adapter_Brenmoor(u32 slot, ZEL_DEVICE *record, u32 flags)
    : OndelPcieAdapter<CZKTAdapter>(slot, record, flags)
{
    exitArcNames = boost::property_tree::ptree();
    adminQ = std::make_unique<CAdminQ>(DorvGetAdapterHandle(&adapterNode), 4);
    AQPhyLinkManage(true);
    adminQ->portLinkManaged = adminQ->allPortsLinkManaged = 1;
    aqLinkFwManaged = true;
    adminQRegisterAccess = true;

    u32 port = 0;
    if (ReadMac(kPortNumberBase + 4 * functionNumber, &port) != ZEL_SUCCESS)
        Send("ReadMac failed. Port number unknown.\r\n");
    phyPort = port & 0x3;

    currentHss = internalHss = KeepHss(new HSS_Brenmoor(this));

    phyBuilder = std::make_unique<PhyBuilder>();
    internalPhy = phyBuilder->createPhy(this, (PHY_TYPE)kFamilyPhyType, kFamilyPhyTag);
    internalPhyType = kFamilyPhyType;
    addPhy(internalPhy);
    setCurrentPhy(kFamilyPhyTag);
    hssPhyKindSet = true;

    // A register that could not be read is not known to be off: it is
    // written and read again like one that reads non-zero.
    const u32 flowControl = kFlowControlBase + 4 * phyPort;
    u32 value = 0;
    u32 read = ReadMac(flowControl, &value);
    for (u32 cycle = 0; (read != ZEL_SUCCESS || value != 0) && cycle < kFlowControlCycles; cycle++) {
        WriteMac(flowControl, 0);
        read = ReadMac(flowControl, &value);
    }
    if (read != ZEL_SUCCESS || value != 0)
        Send("ERROR: Could not set flow control off\r\n");

    const std::string version = adminQ->GetVersion();
    const size_t colon = version.find(':');
    fwVersion = colon != std::string::npos && colon + 2 <= version.size() ? std::strtod(version.c_str() + colon + 2, nullptr) : 0.0;

    std::string name;
    externalPhyType = DetectExternalPhy(name);
    if (flags == kForceQlln) {
        externalPhyType = kQllnPhyType;
        name = "QLLN";
    }
    if (externalPhyType != 0) {
        externalPhy = phyBuilder->createExternalPhy(this, (PHY_TYPE)externalPhyType, name);
        addPhy(externalPhy);
        setCurrentPhy(name);
    }

    std::string firmware;
    if (GetFirmwareVersion(firmware) != ZEL_SUCCESS) {
        Send("Reading BNQ FW version failed.\r\n");
        firmware.clear();
    }
    fwAtLeast6 = FirmwareAtLeast6(firmware);
    SetMaxLanes();
}

Adapter_Brenmoor::~Adapter_Brenmoor()
{
    phyBuilder.reset();
    adminQ.reset();
    exitArcNames.clear();
}

std::string Adapter_Brenmoor::GetClassName()
{
    return "Adapter_Brenmoor";
}

bool Adapter_Brenmoor::FirmwareAtLeast6(const std::string &text)
{
    std::istringstream words(text);
    std::string first;
    words >> first;
    const size_t colon = first.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string number = first.substr(colon + 1);
    const std::string major = number.substr(0, number.find('.'));
    if (major.empty() || major.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::strtoul(major.c_str(), nullptr, 10) >= 6;
}

void Adapter_Brenmoor::Send(const std::string &text)
{
    vexasend(text.c_str(), PRI_SILENT);
}

// ---- Register primitives ----

u32 Adapter_Brenmoor::ReadMac(u32 reg, u32 *value)
{
    if (adminQRegisterAccess && adminQ)
        return adminQ->ReadRegister(reg, value);
    return ZelReadMacRegister32(Handle(), reg, value);
}

u32 Adapter_Brenmoor::WriteMac(u32 reg, u32 value)
{
    if (adminQRegisterAccess && adminQ)
        return adminQ->WriteRegister(reg, value);
    return ZelWriteMacRegister32(Handle(), reg, value);
}

u32 Adapter_Brenmoor::ReadPhy(u32 device, u32 reg, u16 *value)
{
    if (adminQRegisterAccess && fwAtLeast6 && adminQ)
        lastStatus = adminQ->ReadMDIO(device, reg, value);
    else
        lastStatus = ZelReadPhyRegister16Ex(Handle(), device, reg, value);
    return lastStatus;
}

u32 Adapter_Brenmoor::WritePhy(u32 device, u32 reg, u16 value)
{
    if (adminQRegisterAccess && fwAtLeast6 && adminQ)
        lastStatus = adminQ->WriteMDIO(device, reg, value);
    else
        lastStatus = ZelWritePhyRegister16Ex(Handle(), device, reg, value);
    return lastStatus;
}

u32 Adapter_Brenmoor::ReadI2C(u8 offset, u8 device, u8 *value)
{
    if (fwAtLeast6 && aqLinkFwManaged && adminQ)
        return adminQ->ReadI2C(offset, device, value);
    return CZKTAdapter::ReadI2C(offset, device, value);
}

u32 Adapter_Brenmoor::WriteI2C(u8 offset, u8 device, u8 value)
{
    if (fwAtLeast6 && aqLinkFwManaged && adminQ)
        return adminQ->WriteI2C(offset, device, value);
    return CZKTAdapter::WriteI2C(offset, device, value);
}

// A failed read of the window answers its status: it is no register that
// holds the value left in the word.
u32 Adapter_Brenmoor::ReadAnalogPCIe(u32 address, u32 *value)
{
    return ReadThroughWindow(kAnalogAddress, kAnalogData, address, value);
}

// A window whose address write failed still points at the register of the
// access before: no data is written to it, and the failure is the answer.
u32 Adapter_Brenmoor::WriteAnalogPCIe(u32 address, u32 value)
{
    return WriteThroughWindow(kAnalogAddress, kAnalogData, address, value);
}

// The gated sequence runs whole, so that the gate is closed again whatever
// failed on the way, but a step whose address write failed puts no data
// into the register the window was left at and reads none from it; its
// answer is the first access that failed, the data read's among them: a
// value never read is no register's.
u32 Adapter_Brenmoor::ReadTeskGated(u32 offset, u32 low, u32 mask, u32 *value)
{
    const u32 gate = (offset & 0xF000) | 0x508;
    u32 read = 0, first = ZEL_SUCCESS;
    const auto step = [&](u32 status) {
        if (first == ZEL_SUCCESS)
            first = status;
        return status;
    };
    step(WriteThroughWindow(kTeskAddress, kTeskData, gate, 2));
    step(WriteThroughWindow(kTeskAddress, kTeskData, 0x9018, 0x08000000));
    if (step(ReadThroughWindow(kTeskAddress, kTeskData, offset, &read)) == ZEL_SUCCESS && value)
        *value = (read >> low) & mask;
    step(WriteThroughWindow(kTeskAddress, kTeskData, 0x9018, 0));
    step(WriteThroughWindow(kTeskAddress, kTeskData, gate, 4));
    return first;
}

u32 Adapter_Brenmoor::ReadTesk(u32, u32 offset, u32 high, u32 low, u32 *value)
{
    const u32 mask = FieldMask(high, low);
    if (GatedOffset(offset) && fwVersion < 4.0)
        return ReadTeskGated(offset, low, mask, value);
    // An attempt counts only when the data was read and the window still
    // shows the address: a data read that failed is tried again like a
    // window that moved, and after the last attempt it is the answer.
    u32 dataStatus = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < kTeskTries; attempt++) {
        u32 read = 0, address = 0;
        lastStatus = WriteMac(kTeskAddress, offset);
        dataStatus = lastStatus = ReadMac(kTeskData, &read);
        if (value && dataStatus == ZEL_SUCCESS)
            *value = (read >> low) & mask;
        lastStatus = ReadMac(kTeskAddress, &address);
        if (dataStatus == ZEL_SUCCESS && lastStatus == ZEL_SUCCESS && address == offset)
            return lastStatus;
    }
    Send("ERROR! Bad Tesk Read\r\n");
    // A window that never shows the address answers a failure even when the
    // last access itself succeeded.
    if (dataStatus != ZEL_SUCCESS)
        return dataStatus;
    return lastStatus != ZEL_SUCCESS ? lastStatus : ZEL_TIMEOUT_ERROR;
}

u32 Adapter_Brenmoor::WriteTesk(u32 port, u32 offset, u32 high, u32 low, u32 value)
{
    const u32 width = high - low + 1;
    u32 word = value << low;
    if (width <= 31) {
        // The bits outside the field are written back as read: a register
        // that could not be read is left alone.
        u32 old = 0;
        if (const u32 status = ReadTesk(port, offset, 31, 0, &old))
            return status;
        word = (old & ~(((1u << width) - 1) << low)) | (value << low);
    }
    return WriteThroughWindow(kTeskAddress, kTeskData, offset, word);
}

u32 Adapter_Brenmoor::LcbAccess(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode)
{
    u32 status = ZEL_SUCCESS;
    for (u32 attempt = 0; attempt < kLcbTries; attempt++) {
        u32 control = 0;
        status = ReadMac(kLcbAddress, &control);
        if (status != ZEL_SUCCESS)
            continue;
        if (control & kLcbBusy) {
            ZelDelayMilliseconds(kLcbWaitMs);
            if (attempt + 1 == kLcbTries)
                return kLcbStaysBusy;
            continue;
        }
        status = WriteMac(kLcbAddress, address | kLcbAddressBits);
        if (status != ZEL_SUCCESS)
            continue;
        if (mode == PCIE_LCB_READ)
            return ReadMac(kLcbData, &value);
        if (mode == PCIE_LCB_WRITE)
            return WriteMac(kLcbData, value);
        return ZEL_SUCCESS;
    }
    return status;
}

u32 Adapter_Brenmoor::ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode)
{
    const bool routed = adminQRegisterAccess;
    adminQRegisterAccess = false;
    const u32 status = LcbAccess(address, value, mode);
    adminQRegisterAccess = routed;
    return status;
}

// ---- Resets, power, versions, modes ----

// One reset of the current PHY's link control; 0xC86A0003 without one.
static u32 LinkReset(CAdapter *adapter, u32 (LinkCtrl::*reset)())
{
    Phy *phy = adapter->getCurrentPhy();
    LinkCtrl *control = phy ? phy->getLinkCtrlObj() : nullptr;
    return control ? (control->*reset)() : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::ResetHW()
{
    return LinkReset(this, &LinkCtrl::ResetHW);
}

u32 Adapter_Brenmoor::ResetSW()
{
    return LinkReset(this, &LinkCtrl::ResetSW);
}

u32 Adapter_Brenmoor::ResetPCS()
{
    return LinkReset(this, &LinkCtrl::ResetPCS);
}

u32 Adapter_Brenmoor::EMPReset()
{
    Send("WARNING: Skerro might crash if any port on the adapter is transmitting.\r\n");
    const u32 status = WriteMac(kEmpResetRegister, 1);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelResetAdapterEx(Handle(), 4);
}

// A PHY register that could not be read is not written back: the word built
// on the empty buffer would clear its other bits along with bit 0.
u32 Adapter_Brenmoor::ResetAdapter()
{
    u16 value = 0;
    if (ReadPhy(1, 9, &value) == ZEL_SUCCESS)
        WritePhy(1, 9, static_cast<u16>(value & ~1u));
    return 0;
}

u32 Adapter_Brenmoor::PMEnable(bool enable)
{
    u32 value = 0;
    const u32 status = ReadPCIe(kPmDword, &value);
    if (status != ZEL_SUCCESS)
        return status;
    value = enable ? value | (1u << 10) : value & ~(1u << 10);
    return WritePCIe(kPmDword, value);
}

u32 Adapter_Brenmoor::GetPowerState(std::string &)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::EnableTxRx(bool)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Brenmoor::GetFirmwareVersion(std::string &text)
{
    char buffer[1024] = {};
    const u32 status = ZelGetFirmwareVersion(Handle(), buffer);
    if (status == ZEL_SUCCESS)
        text = buffer;
    return status;
}

u32 Adapter_Brenmoor::GetNVMVersion(std::string &text)
{
    char buffer[1024] = {};
    const u32 status = ZelGetEepromVersionEx(Handle(), nullptr, 0, buffer);
    if (status == ZEL_SUCCESS)
        text = buffer;
    return status;
}

u32 Adapter_Brenmoor::GetDebugMode(std::string &text)
{
    u32 value = 0;
    const u32 status = ReadMac(kDebugModeRegister, &value);
    if (status != ZEL_SUCCESS) {
        text = "NA";
        return status;
    }
    text = value & 1 ? "Enabled" : "Disabled";
    return 0;
}

u32 Adapter_Brenmoor::GetPhysicalLane()
{
    HSS_Base *hss = internalHss;
    const u32 count = hss ? hss->laneCount : 0;
    char line[64];
    std::snprintf(line, sizeof(line), "LaneCount:%d\r\n", static_cast<int>(count));
    Send(line);
    u32 last = 0;
    for (u32 i = 0; i < count; i++) {
        last = i < hss->physicalLanes.size() ? hss->physicalLanes[i] : 0;
        std::snprintf(line, sizeof(line), "MappedLanes[%d]:%d\r\n", static_cast<int>(i), static_cast<int>(last));
        Send(line);
    }
    return last;
}
