// MFQSharedAQ: health reporting and port options over the admin queue.
#include "mfq_shared_aq.h"

#include <algorithm>
#include <array>
#include <vector>

#include "adapter.h"
#include "json_writer.h"
#include "orvu.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace {

using SharedDescriptor = std::array<u8, 32>;

constexpr u16 kSetHealth = 0xFF20, kHealthEvent = 0xFF22, kClearHealth = 0xFF23, kGetPortOptions = 0x06EA,
              kSetPortOption = 0x06EB;
constexpr u32 kNoEventPending = 0xC86A2023;
constexpr size_t kHealthRecords = 10, kHealthRecordBytes = 12;
constexpr size_t kPortOptionBytes = 72, kPortOptionRecord = 6, kMaxPortOptions = 12;
constexpr u32 kLastPortOption = 15;
constexpr u32 kPendingReboot = 0x200000;

struct HealthScope {
    const char *name;
    u8 code;
};
constexpr HealthScope kHealthScopes[] = {{"PF", 1}, {"ALLPF", 2}, {"GLOBAL", 4}};

const char *const kPmdSpeeds[] = {"100M", "1G", "2.5G", "5G", "10G", "25G", "50G", "100G"};
const char *const kRecoveryModes[] = {"None", "CORER", "GLOBR", "Transition", "NVM", "Rollback"};

SharedDescriptor Command(u16 opcode, u16 flags)
{
    SharedDescriptor desc{};
    desc[0] = (u8)flags;
    desc[1] = (u8)(flags >> 8);
    desc[2] = (u8)opcode;
    desc[3] = (u8)(opcode >> 8);
    return desc;
}

u16 Get16(const u8 *bytes) { return (u16)(bytes[0] | bytes[1] << 8); }

u32 SendSharedCommand(CAdapter *adapter, SharedDescriptor &desc, u8 *buffer = nullptr, u16 length = 0)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    return ZelSendAdminQCmd(adapter->adapterNode.AdapterHandle, desc.data(), (u32)desc.size(), buffer, length, 0);
}

std::string HealthReport(const std::vector<int32_t> &codes, const std::vector<int32_t> &sources)
{
    JSONWriter w;
    w.AddKeyValue("HEALTH-STATUS-COUNT", (u16)codes.size());
    w.AddKeyValue("HEALTH-STATUS-CODE", codes);
    w.AddKeyValue("HEALTH-EVENT-SOURCE", sources);
    return w.GetJsonString();
}

} // namespace

MFQSharedAQ::MFQSharedAQ(CAdapter *adapter) { initTags(adapter, {"MFQSHAREDAQ"}); }

u32 MFQSharedAQ::SetHealthConfig(CAdapter *adapter, std::string scope)
{
    const auto found = std::find_if(std::begin(kHealthScopes), std::end(kHealthScopes),
                                    [&scope](const HealthScope &s) { return scope == s.name; });
    if (found == std::end(kHealthScopes))
        return 1;
    SharedDescriptor desc = Command(kSetHealth, 0);
    desc[16] = found->code;
    return SendSharedCommand(adapter, desc);
}

u32 MFQSharedAQ::ClearHealthEvents(CAdapter *adapter)
{
    SharedDescriptor desc = Command(kClearHealth, 0);
    return SendSharedCommand(adapter, desc);
}

u32 MFQSharedAQ::GetHealthEvents(CAdapter *adapter, std::string &report)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    s32 pending = 0;
    bool first = true;
    do {
        SharedDescriptor desc{};
        u8 buffer[kHealthRecords * kHealthRecordBytes] = {};
        const u32 status = ZelReceiveAdminQCmd(adapter->adapterNode.AdapterHandle, desc.data(), (u32)desc.size(),
                                               buffer, sizeof(buffer), &pending);
        // An empty queue at the first read is the answer "no health event";
        // a later read was told another event waited, so finding none there
        // is a failed read like any other.
        if (status == kNoEventPending && first)
            break;
        if (status != 0)
            return status;
        first = false;
        if (Get16(&desc[6]) != 0)
            return 0;
        if (Get16(&desc[2]) != kHealthEvent)
            continue; // another event, dropped
        const size_t count = std::min<size_t>(Get16(&desc[16]), kHealthRecords);
        if (count == 0)
            return 0;
        std::vector<int32_t> codes, sources;
        for (size_t i = 0; i < count; i++) {
            codes.push_back(Get16(buffer + i * kHealthRecordBytes));
            sources.push_back(Get16(buffer + i * kHealthRecordBytes + 2));
        }
        report = HealthReport(codes, sources);
        return 0;
    } while (pending > 0);
    report = HealthReport({}, {});
    return 0;
}

u32 MFQSharedAQ::SetPortOption(CAdapter *adapter, u32 option)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = adapter->adapterNode.AdapterHandle;
    u32 mode = 0;
    if (ZelGetFirmwareRecoveryMode(handle, &mode) != 0 || mode != 0)
        return 1;
    if (option > kLastPortOption)
        return 1;
    SharedDescriptor desc = Command(kSetPortOption, 0x2000);
    desc[16] = 0;
    desc[17] = 1;
    desc[18] = (u8)option;
    // A refused selection changed nothing: its status, no checksum written.
    if (const u32 status = SendSharedCommand(adapter, desc))
        return status;
    return ZelUpdateEepromChecksum(handle) != 0 ? 1 : 0;
}

u32 MFQSharedAQ::GetPortOptions(CAdapter *adapter, std::string &report)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    SharedDescriptor desc = Command(kGetPortOptions, 0x1000);
    desc[17] = 1;
    u8 buffer[kPortOptionBytes] = {};
    if (const u32 status = SendSharedCommand(adapter, desc, buffer, sizeof(buffer))) {
        OrvuPrintText("AQ command GetPortOptions failed.\r\n");
        return status;
    }
    const size_t count = std::min<size_t>(desc[18] & 0xF, kMaxPortOptions);
    std::vector<int32_t> pmds;
    std::vector<std::string> speeds;
    for (size_t i = 0; i < count; i++) {
        const u8 *record = buffer + i * kPortOptionRecord;
        pmds.push_back(record[0] & 0xF);
        const unsigned code = record[1] & 0xF;
        speeds.push_back(code < std::size(kPmdSpeeds) ? kPmdSpeeds[code] : "NA");
    }
    const ADAPTER_HANDLE handle = adapter->adapterNode.AdapterHandle;
    u32 mode = 0, pending = 0;
    const bool modeRead = ZelGetFirmwareRecoveryMode(handle, &mode) == 0;
    ZelIsPendingUpdate(handle, &pending);
    JSONWriter w;
    w.AddKeyValue("PORT-OPTION-COUNT", (u32)count);
    w.AddKeyValue("ACTIVE-PORT-OPTION", (u32)(desc[20] & 0xF));
    w.AddKeyValue("ACTIVE-PORT-OPTION-VALID", (desc[20] & 0x80) != 0);
    w.AddKeyValue("PMD-COUNT", pmds);
    w.AddKeyValue("MAX-PMD-SPEED", speeds);
    w.AddKeyValue("FW-RECOVERY-MODE", modeRead && mode < std::size(kRecoveryModes) ? kRecoveryModes[mode] : "Unknown");
    w.AddKeyValue("PENDING-REBOOT", (pending & kPendingReboot) != 0);
    report = w.GetJsonString();
    return 0;
}
