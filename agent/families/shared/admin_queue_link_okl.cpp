// The admin-queue component's link-status, PHY-ability and PHY-configuration
// commands, the abilities with media of a given length, and the DNL
// engine's status.
#include <array>
#include <string>

#include "adapter.h"
#include "admin_queue_ctrl_status_okl.h"
#include "zel_firmware_calls.h"

namespace {

using LinkDescriptor = std::array<u8, 32>;

// A descriptor with the opcode and, from the vocabulary, its flags and data
// length.
LinkDescriptor FromVocabulary(u16 opcode, const AQOpcodeDetails &details)
{
    LinkDescriptor desc{};
    desc[0] = (u8)details.flags;
    desc[1] = (u8)(details.flags >> 8);
    desc[2] = (u8)opcode;
    desc[3] = (u8)(opcode >> 8);
    desc[4] = (u8)details.dataLength;
    desc[5] = (u8)(details.dataLength >> 8);
    return desc;
}

u32 SendWith(CAdapter *adapter, LinkDescriptor &desc, void *buffer, u16 length)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    return ZelSendAdminQCmd(adapter->adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), static_cast<u8 *>(buffer), length, 0);
}

constexpr u32 kFirmwareAnswered = 0xC86A0A02;

// The DNL status texts of engine state 3 by error code.
struct DnlError {
    u16 code;
    const char *text;
};
constexpr DnlError kDnlErrors[] = {
    {0x0000, "NO-ERROR"},           {0x0008, "STOPPED-AT-BREAKPOINT"},         {0x0101, "INVALID-ACTION-ARGUMENTS"},
    {0x8001, "DNL-NVM-PARSER-ERROR"}, {0x8002, "NOT-SUPPORTED-ACTION"},       {0x8003, "CALL-TO-NON-EXISTENT-ACTIVITY"},
    {0x8004, "ILLEGAL-JUMP"},       {0x8005, "PSTO-OVERFLOW"},                 {0x8006, "STACK-OVERFLOW"},
    {0x8007, "ACTIVITY-TIMEOUT"},
};

const char *DnlStatusText(u8 state, u16 error)
{
    switch (state) {
    case 0: return "IDLE";
    case 2: return "STOPPED";
    case 3:
        for (const DnlError &e : kDnlErrors)
            if (e.code == error)
                return e.text;
        return "UNKNOWN-ERROR";
    default: return "UNKNOWN";
    }
}

} // namespace

u32 AdminQueueCtrlStatusOKL::GetDNLStatus(std::string &version, std::string &status)
{
    AQOpcodeDetails details;
    if (const u32 lookup = GetAQOpcodeInfo(0x0680, details))
        return lookup;
    LinkDescriptor desc = FromVocabulary(0x0680, details);
    u8 answer[28] = {};
    if (const u32 sent = SendWith(adapter_, desc, answer, sizeof(answer)))
        return sent;
    status = DnlStatusText(desc[17] & 0x7, (u16)(answer[2] | answer[3] << 8));
    version = std::to_string(answer[9]) + "." + std::to_string(answer[8]);
    return 0;
}

u32 AdminQueueCtrlStatusOKL::GetAQLinkStatus(ozuk_aqc_get_link_status_data &data)
{
    AQOpcodeDetails details;
    if (const u32 status = GetAQOpcodeInfo(0x0607, details))
        return status;
    LinkDescriptor desc = FromVocabulary(0x0607, details);
    desc[18] = 3;
    return SendWith(adapter_, desc, &data, sizeof(data));
}

u32 AdminQueueCtrlStatusOKL::GetAQPhyAbilities(bool qualifiedModules, u16 reportMode, ozuk_aqc_get_phy_caps_data &caps)
{
    AQOpcodeDetails details;
    if (const u32 status = GetAQOpcodeInfo(0x0600, details))
        return status;
    LinkDescriptor desc = FromVocabulary(0x0600, details);
    const u16 mode = (u16)(reportMode | (qualifiedModules ? 1 : 0));
    desc[18] = (u8)mode;
    desc[19] = (u8)(mode >> 8);
    const u32 status = SendWith(adapter_, desc, &caps, sizeof(caps));
    // A send that failed before the firmware answered leaves the return
    // value at 0, which callers would take for success.
    if (status != 0 && status != kFirmwareAnswered)
        return status;
    return (u16)(desc[6] | desc[7] << 8);
}

u32 AdminQueueCtrlStatusOKL::AQSetPhyConfigOzuk(const ozuk_aqc_set_phy_cfg_data &configuration)
{
    LinkDescriptor desc{};
    desc[1] = 0x14; // flags 0x1400
    desc[2] = 0x01;
    desc[3] = 0x06;
    desc[4] = sizeof(configuration);
    ozuk_aqc_set_phy_cfg_data copy = configuration;
    return SendWith(adapter_, desc, &copy, sizeof(copy));
}

u32 AdminQueueCtrlStatusOKL::AbilitiesWithMedia(u16 flags, u16 length, u8 *buffer)
{
    AQOpcodeDetails details;
    details.flags = flags;
    details.dataLength = length;
    LinkDescriptor desc = FromVocabulary(0x0600, details);
    desc[18] = 2;
    return SendWith(adapter_, desc, buffer, length);
}
