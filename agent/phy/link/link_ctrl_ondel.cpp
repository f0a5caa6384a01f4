// The Ondel PHY's link control: its name tables and the register and
// admin-queue operations.
#include "link_ctrl_ondel.h"

#include <cstring>

#include "adapter.h"
#include "zel_firmware_calls.h"
#include "zel_status.h"

namespace {

constexpr u32 kLinkConfig = 0x8C260;

struct NamedValue {
    const char *name;
    u32 value;
};

// PMD names: the group's mask and the value in it.
struct PmdRow {
    const char *name;
    u32 mask, value;
};
constexpr PmdRow kPmds[] = {
    {"KX", 1u << 6 | 1u << 12, 1u << 6},  {"BX", 1u << 6 | 1u << 12, 0},     {"SGMII", 1u << 6 | 1u << 12, 1u << 12},
    {"CX4", 0x30, 0x20},                  {"KX4", 0x30, 0x10},               {"XAUI", 0x30, 0x00},
    {"SFI", 0x0C, 0x08},                  {"KR", 0x0C, 0x00},                {"CR1", 0x0C, 0x0C},
    {"DA", 0x0C, 0x04},                   {"CR4", 0x03, 0x03},               {"KR4", 0x03, 0x02},
    {"XLPPI", 0x03, 0x01},                {"XLAUI", 0x03, 0x00},
};
constexpr NamedValue kSpeeds[] = {{"1G", 2}, {"10GP", 3}, {"10GS", 4}, {"40GP", 5}};
// Ability names and their bits.
constexpr NamedValue kAbilities[] = {
    {"20G-KR2", 21}, {"40G-KR4", 19}, {"40G-CR4", 20}, {"10G-KR", 18},    {"10G-KR-EEE", 26},
    {"10G-KX4", 17}, {"10G-KX4-EEE", 25}, {"1G-KX", 16}, {"1G-KX-EEE", 24},
};
// PHY-type names and their bits; the two BASE-T rates go into the extended word.
constexpr NamedValue kPhyTypes[] = {
    {"SGMII", 0},       {"1GBASE-KX", 1},   {"10GBASE-KR", 3},   {"XFI", 6},        {"SFI", 7},
    {"100BASE-TX", 17}, {"1GBASE-T", 18},   {"10GBASE-T", 19},   {"10GBASE-SR", 20}, {"10GBASE-LR", 21},
    {"10GBASE-SFP", 22}, {"1GBASE-SX", 27}, {"1GBASE-LX", 28},   {"1GBASE-T-OPTICAL", 29},
};
constexpr NamedValue kExtendedPhyTypes[] = {{"2.5GBASE-T", 14}, {"5GBASE-T", 15}};
constexpr NamedValue kLinkSpeeds[] = {{"2.5G", 0}, {"100M", 1}, {"1G", 2}, {"10G", 3}, {"5G", 7}};

template <typename Row, size_t N> const Row *Find(const Row (&rows)[N], const std::string &name)
{
    for (const Row &row : rows) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

void PutU32(u8 *bytes, u32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<u8>(value >> (8 * i));
}

// An all-zero descriptor with the opcode.
void Command(u8 (&descriptor)[32], u16 opcode)
{
    std::memset(descriptor, 0, sizeof(descriptor));
    descriptor[2] = static_cast<u8>(opcode & 0xFF);
    descriptor[3] = static_cast<u8>(opcode >> 8);
}

} // namespace

LinkCtrlOndel::LinkCtrlOndel(CAdapter *adapter) : LinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort) {}

u32 LinkCtrlOndel::Address() const
{
    return kLinkConfig + 4 * adapter_->phyPort;
}

u32 LinkCtrlOndel::SetBits(u32 mask, bool on)
{
    u32 value = 0;
    if (const u32 status = adapter_->ReadMac(Address(), &value))
        return status;
    value = on ? value | mask : value & ~mask;
    return adapter_->WriteMac(Address(), value);
}

u32 LinkCtrlOndel::restartAn() { return SetBits(1u << 31, true); }
u32 LinkCtrlOndel::SetANRestart(bool) { return SetBits(1u << 31, true); }
u32 LinkCtrlOndel::SetANEnable(bool on) { return SetBits(1u << 29, on); }
u32 LinkCtrlOndel::SetForceLinkUp(bool on) { return SetBits(1u << 30, on); }
u32 LinkCtrlOndel::SetFECRequested(bool on) { return SetBits(1u << 14, on); }
u32 LinkCtrlOndel::SetFECAbility(bool on) { return SetBits(1u << 15, on); }
u32 LinkCtrlOndel::PCSEnabled(bool on) { return SetBits(1u << 23, !on); }
u32 LinkCtrlOndel::ANClause37(bool on) { return SetBits(1u << 13, on); }

u32 LinkCtrlOndel::SetANCapabilities(std::string name)
{
    const NamedValue *ability = Find(kAbilities, name);
    return ability ? SetBits(1u << ability->value, true) : 1;
}

u32 LinkCtrlOndel::ResetANCapabilities(std::string name)
{
    const NamedValue *ability = Find(kAbilities, name);
    return ability ? SetBits(1u << ability->value, false) : 1;
}

u32 LinkCtrlOndel::ReplaceField(bool known, u32 mask, u32 value)
{
    u32 word = 0;
    if (adapter_->ReadMac(Address(), &word) || !known)
        return 1;
    word = (word & ~mask) | value;
    return adapter_->WriteMac(Address(), word) ? 1 : 0;
}

u32 LinkCtrlOndel::SetSpeed(std::string name)
{
    const NamedValue *speed = Find(kSpeeds, name);
    return ReplaceField(speed != nullptr, 7u << 8, speed ? speed->value << 8 : 0);
}

u32 LinkCtrlOndel::SetPMD(std::string name)
{
    const PmdRow *pmd = Find(kPmds, name);
    return ReplaceField(pmd != nullptr, pmd ? pmd->mask : 0, pmd ? pmd->value : 0);
}

u32 LinkCtrlOndel::SetPCSConfig(std::string, std::string, std::string, std::string, std::string)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 LinkCtrlOndel::SetFECRequested(std::string, bool)
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 LinkCtrlOndel::ConfigurePackets()
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 LinkCtrlOndel::SendAdminCommand(u8 (&descriptor)[32])
{
    return ZelSendAdminQCmd(adapter_->adapterNode.AdapterHandle, descriptor, sizeof(descriptor), nullptr, 0, 0);
}

u32 LinkCtrlOndel::AQRestartAn()
{
    u8 descriptor[32];
    Command(descriptor, 0x0605);
    descriptor[16] = 0x06;
    return SendAdminCommand(descriptor);
}

u32 LinkCtrlOndel::AQEnableLinkManagement(u8 enable, u8 all)
{
    u8 descriptor[32];
    Command(descriptor, 0x0622);
    PutU32(descriptor + 16, enable ? 0 : all ? 0x30 : 0x10);
    return SendAdminCommand(descriptor);
}

u32 LinkCtrlOndel::AQSetPhyConfig(std::string phyType, std::string speed, std::string)
{
    u8 descriptor[32];
    Command(descriptor, 0x0601);
    const NamedValue *type = Find(kPhyTypes, phyType);
    const NamedValue *extended = Find(kExtendedPhyTypes, phyType);
    if (!type && !extended)
        return 1;
    if (extended)
        PutU32(descriptor + 28, 1u << extended->value);
    else
        PutU32(descriptor + 16, 1u << type->value);
    const NamedValue *rate = Find(kLinkSpeeds, speed);
    if (!rate)
        return 1;
    descriptor[20] = static_cast<u8>(1u << rate->value);
    descriptor[21] = 0x28;
    if (const u32 status = SendAdminCommand(descriptor))
        return status;
    return AQRestartAn();
}
