// CAdminQ: construction, the commands and their decoding. The status and
// return-value texts and the two descriptor views are in cadminq_display.cpp.
#include "cadminq.h"

#include <algorithm>
#include <cstring>

#include "hss_base.h"
#include "io_controller.h"
#include "zel_firmware_calls.h"

namespace {

constexpr u16 kFlagError = 0x0004;
constexpr u16 kFlagLargeBuffer = 0x0200;
constexpr u16 kFlagReadBuffer = 0x0400;
constexpr u16 kFlagBuffer = 0x1000;
constexpr u32 kBigBuffer = 4096;
constexpr STATUS_CODE kNullOutput = 0xFFFFFFFBu;

// Set-PHY-configuration by link mode: the PHY-type bit and the speed bit.
struct LinkModeBits {
    u32 mode;
    u32 phyTypeBit;
    u8 speedBit;
};
constexpr LinkModeBits kLinkModeBits[] = {
    {1, 5, 0x08},   {3, 1, 0x04},   {4, 2, 0x08},   {8, 7, 0x04},   {10, 7, 0x08},  {11, 3, 0x08},
    {21, 24, 0x10}, {22, 4, 0x10},  {23, 8, 0x08},  {24, 9, 0x08},  {26, 0, 0x04},  {27, 23, 0x08},
    {28, 10, 0x10}, {29, 11, 0x08}, {30, 17, 0x02}, {31, 18, 0x04}, {32, 19, 0x08}, {33, 20, 0x08},
    {34, 21, 0x08}, {35, 22, 0x08}, {36, 25, 0x10}, {37, 26, 0x10}, {38, 30, 0x20},
};

// PHY-debug command flags of a reset type.
u8 ResetBits(AQ_PhyResetType type)
{
    switch (type) {
    case AQ_PHY_INTERNAL_RESET: return 0x02;
    case AQ_PHY_EXTERNAL_RESET: return 0x04;
    case AQ_PHY_EXTERNAL_HARD_RESET: return 0x08;
    default: return 0;
    }
}

} // namespace

AqDescriptor FillDirectCommand(u16 opcode)
{
    AqDescriptor desc;
    desc.Put16(0, 0x2000);
    desc.Put16(2, opcode);
    return desc;
}

CAdminQ::CAdminQ() = default;

CAdminQ::CAdminQ(ADAPTER_HANDLE handle, u32 entries) : adapterHandle(handle)
{
    init(entries);
}

CAdminQ::~CAdminQ()
{
    if (adapterHandle)
        ZelShutdownAdminQ(adapterHandle);
}

void CAdminQ::init(u32 entries)
{
    const u32 length = entries >= 1 && entries <= 256 ? entries : 2;
    const u32 status = ZelInitializeAdminQ(adapterHandle, length);
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
}

u32 CAdminQ::Send(AqDescriptor &desc, u8 *buffer, u32 size)
{
    return ZelSendAdminQCmd(adapterHandle, desc.bytes, sizeof(desc.bytes), buffer, size, 0);
}

// The register commands name a failed send as every other command does, so
// that a refused access is on the screen and not only in the status.
u32 CAdminQ::SendShown(AqDescriptor &desc)
{
    const u32 status = Send(desc, nullptr, 0);
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    return status;
}

u32 CAdminQ::ReadRegister(u32 address, u32 *value)
{
    if (!value)
        return kNullOutput;
    AqDescriptor desc = FillDirectCommand(0xFF03);
    desc.Put32(20, address);
    const u32 status = SendShown(desc);
    if (status == ZEL_SUCCESS)
        *value = desc.Get32(28);
    return status;
}

u32 CAdminQ::WriteRegister(u32 address, u64 value)
{
    AqDescriptor desc = FillDirectCommand(0xFF04);
    desc.Put32(20, address);
    desc.Put32(24, static_cast<u32>(value >> 32));
    desc.Put32(28, static_cast<u32>(value));
    return SendShown(desc);
}

// One get (0x0629, value out) or set (0x0628, value in) of a PHY, module or
// internal PHY register; the value field is read back even after a failure.
u32 CAdminQ::PhyRegisterCommand(u16 opcode, u8 interface, u32 device, u32 reg, u32 *value)
{
    AqDescriptor desc = FillDirectCommand(opcode);
    desc.bytes[16] = interface;
    desc.bytes[17] = static_cast<u8>(device);
    desc.Put32(20, reg);
    if (opcode == 0x0628)
        desc.Put32(24, *value);
    const u32 status = SendShown(desc);
    if (opcode == 0x0629)
        *value = desc.Get32(24);
    return status;
}

u32 CAdminQ::ReadMDIO(u32 device, u32 reg, u16 *value)
{
    u32 word = 0;
    const u32 status = PhyRegisterCommand(0x0629, 1, device, reg, &word);
    if (value)
        *value = static_cast<u16>(word);
    return status;
}

u32 CAdminQ::WriteMDIO(u32 device, u32 reg, u16 value)
{
    u32 word = value;
    return PhyRegisterCommand(0x0628, 1, device, reg, &word);
}

u32 CAdminQ::ReadInternalPhy(u32 reg, u32 *value)
{
    u32 word = 0;
    const u32 status = PhyRegisterCommand(0x0629, 0, 0, reg, &word);
    if (value)
        *value = word;
    return status;
}

u32 CAdminQ::WriteInternalPhy(u32 reg, u32 value)
{
    return PhyRegisterCommand(0x0628, 0, 0, reg, &value);
}

u32 CAdminQ::ReadI2C(u32 reg, u32 device, u8 *value)
{
    u32 word = 0;
    const u32 status = PhyRegisterCommand(0x0629, 2, device, reg, &word);
    if (value)
        *value = static_cast<u8>(word);
    return status;
}

u32 CAdminQ::WriteI2C(u32 reg, u32 device, u8 value)
{
    u32 word = value;
    return PhyRegisterCommand(0x0628, 2, device, reg, &word);
}

std::string CAdminQ::GetVersion()
{
    AqDescriptor desc = FillDirectCommand(0x0001);
    const u32 status = Send(desc, nullptr, 0);
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    if (desc.Flags() & kFlagError)
        AQShowErr(desc.ReturnValue());
    std::snprintf(textBuffer, sizeof(textBuffer), "FW_Ver: %u.%u\r\nAPI_Ver: %u.%u\r\n", desc.Get16(24),
                  desc.Get16(26), desc.Get16(28), desc.Get16(30));
    return textBuffer;
}

AqPhyAbilities CAdminQ::GetPHYAbility()
{
    AqPhyAbilities record;
    AqDescriptor desc = FillDirectCommand(0x0600);
    desc.Put16(0, desc.Flags() | kFlagBuffer | kFlagReadBuffer | kFlagLargeBuffer);
    desc.Put16(4, sizeof(record.bytes));
    const u32 status = Send(desc, record.bytes, sizeof(record.bytes));
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    return record;
}

u32 CAdminQ::GetLinkStatus(AqLinkStatus *status)
{
    AqDescriptor desc = FillDirectCommand(0x0607);
    const u32 result = Send(desc, nullptr, 0);
    if (status) {
        status->phyType = desc.bytes[18];
        status->linkSpeed = desc.bytes[19];
        status->linkInfo = desc.bytes[20];
        status->anInfo = desc.bytes[21];
        status->extInfo = desc.bytes[22];
        status->loopback = desc.bytes[23];
        status->maxFrameSize = desc.Get16(24);
        status->config = desc.bytes[26];
        status->lseEnabled = (desc.bytes[16] & 0x3) != 0;
    }
    if (result != ZEL_SUCCESS)
        ShowStatus(result);
    return result;
}

u32 CAdminQ::RestartAN(u32 restart, u32 enableLink)
{
    AqDescriptor desc = FillDirectCommand(0x0605);
    desc.bytes[16] = static_cast<u8>((restart ? 2 : 0) | (enableLink ? 4 : 0));
    const u32 status = Send(desc, nullptr, 0);
    if (status != ZEL_SUCCESS) {
        ShowDump(desc);
        ShowStatus(status);
    }
    return 0;
}

u32 CAdminQ::SendPhyDebug(AQ_PhyResetType type, u8 manageBits, bool manage)
{
    AqDescriptor desc = FillDirectCommand(0x0622);
    desc.bytes[16] = static_cast<u8>(ResetBits(type) | (manage ? 0 : manageBits));
    const u32 status = Send(desc, nullptr, 0);
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    if (desc.Flags() & kFlagError)
        AQShowErr(desc.ReturnValue());
    return status;
}

u32 CAdminQ::SetPhyDebug(AQ_PhyResetType type, bool manage)
{
    portLinkManaged = manage;
    return SendPhyDebug(type, 0x10, manage);
}

u32 CAdminQ::SetPhyDebugAllPorts(AQ_PhyResetType type, bool manage)
{
    portLinkManaged = manage;
    allPortsLinkManaged = manage;
    return SendPhyDebug(type, 0x30, manage);
}

AqDescriptor CAdminQ::GetUlvoAqSetPhyConfig()
{
    const AqPhyAbilities abilities = GetPHYAbility();
    const u8 *a = abilities.bytes;
    AqDescriptor desc = FillDirectCommand(0x0601);
    std::memcpy(&desc.bytes[16], &a[0], 4);  // PHY-type bits
    desc.bytes[20] = a[4];                    // link speed
    desc.bytes[21] = a[5];                    // abilities
    std::memcpy(&desc.bytes[22], &a[6], 2);  // EEE capability
    std::memcpy(&desc.bytes[24], &a[8], 4);  // EEE value
    desc.bytes[28] = a[12];
    desc.bytes[29] = a[13];                   // PHY-type extension
    desc.bytes[30] = a[14];                   // FEC configuration
    return desc;
}

u32 CAdminQ::SetLinkMode(HSS_SETTING setting)
{
    AqDescriptor desc = GetUlvoAqSetPhyConfig();
    desc.Put32(16, 0);
    const u32 mode = static_cast<u32>(setting.hssMode);
    const auto row = std::find_if(std::begin(kLinkModeBits), std::end(kLinkModeBits),
                                  [mode](const LinkModeBits &bits) { return bits.mode == mode; });
    if (row != std::end(kLinkModeBits)) {
        desc.Put32(16, 1u << row->phyTypeBit);
        desc.bytes[20] |= row->speedBit;
    }
    desc.bytes[21] |= 0x30;
    const u32 status = Send(desc, nullptr, 0);
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    else
        RestartAN(1, 1);
    return 0;
}

u32 CAdminQ::ModifyRegister(u32 value)
{
    u8 buffer[kBigBuffer] = {};
    AqDescriptor desc = FillDirectCommand(0xFF07);
    desc.Put32(16, value);
    const u32 status = Send(desc, buffer, sizeof(buffer));
    showdesc(desc);
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    if (desc.Flags() & kFlagError)
        AQShowErr(desc.ReturnValue());
    return desc.Get32(28);
}

u32 CAdminQ::ModifyData(u8 table, u16 index, u16 value, AQ_Clusters cluster)
{
    u8 buffer[kBigBuffer] = {};
    AqDescriptor desc = FillDirectCommand(0xFF09);
    desc.Put16(0, desc.Flags() | kFlagBuffer | kFlagLargeBuffer);
    desc.bytes[16] = static_cast<u8>(cluster);
    desc.bytes[17] = table;
    desc.Put16(18, index);
    desc.Put16(20, value);
    const u32 status = Send(desc, buffer, sizeof(buffer));
    ShowDump(desc);
    if (desc.Flags() & kFlagError)
        AQShowErr(desc.ReturnValue());
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    return status;
}

std::vector<std::string> CAdminQ::DumpData(u32 index, u32 count, AQ_Clusters cluster)
{
    std::vector<u8> buffer(kBigBuffer, 0);
    const u32 length = std::min<u32>(static_cast<u16>(2 * count), kBigBuffer);
    AqDescriptor desc = FillDirectCommand(0xFF08);
    u16 flags = desc.Flags() | kFlagBuffer;
    if (length > 512)
        flags |= kFlagLargeBuffer;
    desc.Put16(0, flags);
    desc.Put16(4, static_cast<u16>(length));
    desc.bytes[16] = static_cast<u8>(cluster);
    desc.bytes[17] = 0;
    desc.Put32(20, index);
    ShowDump(desc);
    const u32 status = Send(desc, length ? buffer.data() : nullptr, length);
    ShowDump(desc);
    if (desc.Flags() & kFlagError)
        AQShowErr(desc.ReturnValue());
    if (status != ZEL_SUCCESS)
        ShowStatus(status);
    std::vector<std::string> lines;
    for (u32 i = 0; 2 * i < length; i++) {
        std::snprintf(textBuffer, sizeof(textBuffer), "%x: %2.2x%2.2x\r\n", i, buffer[2 * i], buffer[2 * i + 1]);
        vexasend(textBuffer, PRI_SILENT);
        lines.emplace_back(textBuffer);
    }
    return lines;
}

void CAdminQ::execute(u16 opcode)
{
    u8 buffer[kBigBuffer] = {};
    AqDescriptor desc;
    desc.Put16(2, opcode);
    Send(desc, buffer, sizeof(buffer));
    showdesc(desc);
    AqDescriptor event;
    s32 pending = 0;
    ZelReceiveAdminQCmd(adapterHandle, event.bytes, sizeof(event.bytes), buffer, sizeof(buffer), &pending);
}
