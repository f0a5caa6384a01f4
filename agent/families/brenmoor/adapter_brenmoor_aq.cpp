// Adapter_Brenmoor over its admin queue: link management, restart of
// auto-negotiation, PHY reset, the link-status report as JSON (tagged
// "LINK-STATUS") and as named results, the PHY-abilities report, internal
// PHY data, register access, the queue's own controls, and what the ADMINQ
// command and the SerDes object ask of the family.
#include <cstdio>
#include <strings.h>

#include "adapter_brenmoor.h"
#include "function_info.h"
#include "io_controller.h"
#include "json_writer.h"

namespace {

const char *PhyTypeName(u32 type)
{
    static const char *const kNames[] = {
        "SGMII", "1000BASE-KX", "10GBASE-KX4", "10GBASE-KR", "40GBASE-KR4", "XAUI", "XFI", "SFI", "XLAUI",
        "XLPPI", "40GBASE-CR4+Cu", "10GBASE-CR1+Cu", "SFP+_Active_Direct_Attach", "QSFP+_Active_Direct_Attach",
        nullptr, nullptr, nullptr, "100BASE-TX", "1000BASE-T", "10GBASE-T", "10GBASE-SR", "10GBASE-LR",
        "10GBASE-SFP+Cu", "10GBASE-CR1", "40GBASE-CR4", "40GBASE-SR4", "40GBASE-LR4", "1000BASE-SX", "1000BASE-LX",
        "1000BASE-T_Optical", "20GBASE-KR2", "25GBASE-KR", "25GBASE-CR", "25GBASE-SR", "25GBASE-LR",
    };
    return type < std::size(kNames) && kNames[type] ? kNames[type] : "Unknown";
}

struct AqSpeed {
    u32 value;
    const char *json;
    const char *named;
};
constexpr AqSpeed kSpeedTexts[] = {
    {2, "100 Mb/s", "100Mb\r\n"}, {4, "1000 Mb/s", "1000Mb\r\n"}, {8, "10 Gb/s", "10Gb\r\n"},
    {16, "40 Gb/s", "40Gb\r\n"},  {32, "20 Gb/s", "20Gb\r\n"},    {64, "25 Gb/s", "Undetermined\r\n"},
};

const AqSpeed &SpeedOf(u32 value)
{
    static const AqSpeed kUnknown = {0, "Unknown", "Undetermined\r\n"};
    for (const AqSpeed &row : kSpeedTexts) {
        if (row.value == value)
            return row;
    }
    return kUnknown;
}

bool Bit(u32 value, int n)
{
    return (value >> n) & 1;
}

// The boolean members of the JSON report: key, byte (0 link info, 1 AN
// info, 2 extended info, 3 loopback, 4 configuration) and bit.
struct FlagKey {
    const char *key;
    int byte;
    int bit;
};
constexpr FlagKey kLinkFlags[] = {
    {"LINK-UP", 0, 0},           {"PHY-LINK-FAULT", 0, 1},           {"TX-FAULT", 0, 2},
    {"RX-FAULT", 0, 3},          {"REMOTE-FAULT", 0, 4},             {"PORT-LINK-UP", 0, 5},
    {"MEDIA-AVAILABLE", 0, 6},   {"SIGNAL-DETECT", 0, 7},            {"AN-COMPLETE", 1, 0},
    {"LP-AN-COMPLETE", 1, 1},    {"PARALLEL-DETECTION-FAULT", 1, 2}, {"FEC-ENABLED", 1, 3},
    {"LOW-POWER-MODE", 1, 4},    {"TX-LINK-PAUSE-ENABLED", 1, 5},    {"RX-LINK-PAUSE-ENABLED", 1, 6},
    {"QUALIFIED-MODULE", 1, 7},  {"PHY-TEMPERATURE-ALARM", 2, 0},    {"EXCESSIVE-LINK-ERRORS", 2, 1},
    {"FORCE-40G-ENABLED", 2, 4},
};
constexpr FlagKey kLoopbackFlags[] = {
    {"PHY-LOCAL-LOOPBACK", 3, 0}, {"PHY-REMOTE-LOOPBACK", 3, 1}, {"MAC-LOCAL-LOOPBACK", 3, 2}};
constexpr FlagKey kConfigFlags[] = {{"FC-FEC-ENABLED", 4, 0}, {"RS-FEC-ENABLED", 4, 1}, {"CRC-ENABLED", 4, 2}};

constexpr const char *kPortTxJson[] = {"ACTIVE", "SUSPENDED-AND-DRAINED", "RSVD",
                                       "SUSPENDED-AND-DRAINED-TC-PIPE-FLUSHED"};
constexpr const char *kOsmlErrors[] = {"NO-ERROR",
                                       "OSML-NOT-PRESENT",
                                       "OSML-NVM-CRC-ERROR",
                                       "SBUS-UCODE-LOAD-FAILURE",
                                       "SERDES-UCODE-LOAD-FAILURE",
                                       "NIMB-UCODE-LOAD-FAILURE",
                                       "MDIO-ACCESS-FAILURE",
                                       "OSML-INITIALIZATION-SUCCESS"};

u8 ByteOf(const AqLinkStatus &status, int which)
{
    const u8 bytes[] = {status.linkInfo, status.anInfo, status.extInfo, status.loopback, status.config};
    return bytes[which];
}

void AddFlags(JSONWriter &out, const AqLinkStatus &status, const FlagKey *first, const FlagKey *last)
{
    for (const FlagKey *flag = first; flag != last; ++flag)
        out.AddKeyValue(flag->key, Bit(ByteOf(status, flag->byte), flag->bit));
}

// Named results of one byte's bits: name, bit, text when set, text when clear.
struct NamedBit {
    const char *name;
    int bit;
    const char *set;
    const char *clear;
};
constexpr NamedBit kAnBits[] = {
    {"AnComplete", 0, "Yes\r\n", "No\r\n"},     {"LP_AN_Ability", 1, "Yes\r\n", "No\r\n"},
    {"Parallel_Detect_Fault", 2, "Yes\r\n", "No\r\n"}, {"FEC_Enabled", 3, "Yes\r\n", "No\r\n"},
    {"LowPowerState", 4, "On\r\n", "Off\r\n"},  {"Tx_Pause", 5, "Yes\r\n", "No\r\n"},
    {"Rx_Pause", 6, "Yes\r\n", "No\r\n"},       {"QualifiedModule", 7, "Yes\r\n", "No\r\n"},
};
constexpr NamedBit kExtBits[] = {{"TempAlarm", 0, "Yes\r\n", "No\r\n"}, {"ExcessLinkErrs", 1, "Yes\r\n", "No\r\n"}};

template <size_t N> void AddNamedBits(CFunctionInfo *info, u32 value, const NamedBit (&bits)[N])
{
    for (const NamedBit &bit : bits)
        info->AddResult(bit.name, std::string(Bit(value, bit.bit) ? bit.set : bit.clear));
}

// One result under `name` per set bit that has a text.
template <size_t N> void AddSetBits(CFunctionInfo *info, const char *name, u32 value, const char *const (&texts)[N])
{
    for (size_t bit = 0; bit < N; bit++) {
        if (texts[bit] && Bit(value, static_cast<int>(bit)))
            info->AddResult(name, std::string(texts[bit]));
    }
}

constexpr const char *kAbilityTypes[] = {
    "SGMII\r\n", "1000BASE-KX\r\n", "10GBASE-KX4\r\n", "10GBASE-KR\r\n", "40GBASE-KR4\r\n", "XAUI\r\n", "XFI\r\n",
    "SFI\r\n", "XLAUI\r\n", "XLPPI\r\n", "40GBASE-CR4\r\n", "10GBASE-CR1\r\n", nullptr, nullptr, nullptr, nullptr,
    nullptr, "100BASE-TX\r\n", "1000BASE-T\r\n", "10GBASE-T\r\n", "10GBASE-SR\r\n", "10GBASE-LR\r\n",
    "10GBASE-SFP+Cu\r\n", "10GBASE-CR1\r\n", "40GBASE-CR4\r\n", "40GBASE-SR4\r\n", "40GBASE-LR4\r\n",
    "1000BASE-SX\r\n", "1000BASE-LX\r\n", "1000BASE-T_Optical\r\n", "20GBASE-KR2", nullptr,
};
constexpr const char *kAbilitySpeeds[] = {nullptr, "100Mb\r\n", "1000Mb\r\n", "10Gb\r\n", "40Gb\r\n", "20Gb\r\n"};
// Bit 3 of the EEE capability names the 10GBASE-T EEE ability.
constexpr const char *kAbilityEee[] = {nullptr,         "100BASE-TX\r\n",  "1000BASE-T\r\n", "10GBASE-T\r\n",
                                       "1000BASE-KX\r\n", "10GBASE-KX4\r\n", "10GBASE-KR\r\n"};

} // namespace

AQ_Clusters Adapter_Brenmoor::PortCluster() const
{
    return phyPort >= 1 && phyPort <= 3 ? static_cast<AQ_Clusters>(4 + phyPort) : AQ_CLUSTER_PORT0;
}

u32 Adapter_Brenmoor::AQPhyLinkManage(bool manage)
{
    adminQ->SetPhyDebug(AQ_PHY_NO_RESET, manage);
    aqLinkFwManaged = adminQ->portLinkManaged;
    if (fwAtLeast6)
        EnableLESM(manage);
    return 0;
}

u32 Adapter_Brenmoor::AQPhyLinkManageAllPorts(u8 manage)
{
    adminQ->SetPhyDebugAllPorts(AQ_PHY_NO_RESET, manage != 0);
    return 0;
}

u32 Adapter_Brenmoor::AQRestartAN(u8 enableLink)
{
    adminQ->RestartAN(1, enableLink);
    return 0;
}

JSONWriter &Adapter_Brenmoor::ResultWriter(const std::string &tag)
{
    JSONWriter *writer = selectJsonObj(tag);
    if (!writer) {
        writer = new JSONWriter(tag);
        addJsonObj(writer);
    }
    return *writer;
}

u32 Adapter_Brenmoor::GetAQLinkFWManagementStatus()
{
    aqLinkFwManaged = adminQ->portLinkManaged;
    ResultWriter("LINK-STATUS").AddKeyValue("LINK-FIRMWARE-MANAGEMENT", aqLinkFwManaged);
    return 0;
}

bool Adapter_Brenmoor::getAdminqStatus()
{
    ResultWriter("LINK-STATUS").AddKeyValue("ADMINQ-ACCESS", adminQRegisterAccess);
    return adminQRegisterAccess;
}

u32 Adapter_Brenmoor::AQGetLinkStatus()
{
    AqLinkStatus status;
    status.maxFrameSize = 0;
    const u32 result = adminQ->GetLinkStatus(&status);
    if (result != ZEL_SUCCESS)
        return result;
    JSONWriter &out = ResultWriter("LINK-STATUS");
    out.AddKeyValue("PHY-TYPE", PhyTypeName(status.phyType));
    out.AddKeyValue("SPEED", SpeedOf(status.linkSpeed).json);
    AddFlags(out, status, std::begin(kLinkFlags), std::end(kLinkFlags));
    out.AddKeyValue("PORT-TX-SUSPENDED", kPortTxJson[(status.extInfo >> 2) & 3]);
    const u32 osml = (status.extInfo >> 4) & 0xF;
    out.AddKeyValue("OSML-ERROR-CODE", osml < std::size(kOsmlErrors) ? kOsmlErrors[osml] : "NA");
    AddFlags(out, status, std::begin(kLoopbackFlags), std::end(kLoopbackFlags));
    out.AddKeyValue("MAXIMUM-FRAME-SIZE", status.maxFrameSize);
    AddFlags(out, status, std::begin(kConfigFlags), std::end(kConfigFlags));
    return 0;
}

u32 Adapter_Brenmoor::AQGetLinkStatus(CFunctionInfo *info)
{
    AqLinkStatus status;
    adminQ->GetLinkStatus(&status);
    info->AddResult("PhyType", std::string(PhyTypeName(status.phyType)) + "\r\n");
    info->AddResult("Speed", std::string(SpeedOf(status.linkSpeed).named));
    info->AddResult("Link", std::string(Bit(status.linkInfo, 0) ? "Up\r\n" : "Down\r\n"));
    if (Bit(status.linkInfo, 1)) {
        static const char *const kFaults[] = {nullptr, nullptr, "Transmit\r\n", "Receive\r\n", "Remote\r\n", "True\r\n"};
        AddSetBits(info, "LinkFault", status.linkInfo, kFaults);
    } else {
        info->AddResult("LinkFault", std::string("None\r\n"));
    }
    static const NamedBit kMedia[] = {{"MediaAvailable", 6, "Yes\r\n", "No\r\n"}, {"SignalDetect", 7, "Yes\r\n", "No\r\n"}};
    AddNamedBits(info, status.linkInfo, kMedia);
    AddNamedBits(info, status.anInfo, kAnBits);
    AddNamedBits(info, status.extInfo, kExtBits);
    static const char *const kPortTx[] = {"Active\r\n", "Suspended_Drained\r\n", nullptr,
                                          "Suspended_Drained_Blocked_TC_Pipe_Flushed\r\n"};
    if (const char *text = kPortTx[(status.extInfo >> 2) & 3])
        info->AddResult("PortTX", std::string(text));
    if ((status.loopback & 0x7) == 0) {
        info->AddResult("Loopback", std::string("None\r\n"));
    } else {
        static const char *const kLoopbacks[] = {"PHY_Local\r\n", "PHY_remote\r\n", "MAC_Local\r\n"};
        AddSetBits(info, "Loopback", status.loopback, kLoopbacks);
    }
    return 0;
}

void Adapter_Brenmoor::AQPhyAbility(CFunctionInfo *info)
{
    const AqPhyAbilities record = adminQ->GetPHYAbility();
    const u8 *a = record.bytes;
    const u32 types = a[0] | a[1] << 8 | a[2] << 16 | static_cast<u32>(a[3]) << 24;
    AddSetBits(info, "PhyAble_Type", types, kAbilityTypes);
    AddSetBits(info, "PhyAble_Speed", a[4], kAbilitySpeeds);
    if (Bit(a[5], 0))
        info->AddResult("PhyAble_Pause", std::string("Tx\r\n"));
    if (Bit(a[5], 1))
        info->AddResult("PhyAble_Pause", std::string("Rx\r\n"));
    if (Bit(a[5], 2))
        info->AddResult("PhyAble_LowPower", std::string("Yes\r\n"));
    info->AddResult("PhyAble_Link", std::string(Bit(a[5], 3) ? "Enabled\r\n" : "Disabled\r\n"));
    info->AddResult("PhyAble_AutoNeg", std::string(Bit(a[5], 4) ? "Enabled\r\n" : "Disabled\r\n"));
    info->AddResult("PhyAble_ModQual", std::string(Bit(a[5], 5) ? "Enabled" : "Disabled\r\n"));
    AddSetBits(info, "PhyAble_EEE", static_cast<u32>(a[6] | a[7] << 8), kAbilityEee);
    info->AddResult("EEER", static_cast<u32>(a[8] | a[9] << 8 | a[10] << 16 | static_cast<u32>(a[11]) << 24));
    if (Bit(a[12], 0))
        info->AddResult("PhyAble_LowPowerAN", std::string("Enabled\r\n"));
    char name[32];
    for (int i = 0; i < 4; i++) {
        std::snprintf(name, sizeof(name), "PhyAble_ID%d", i);
        info->AddResult(name, a[16 + i]);
    }
    for (int i = 0; i < 3; i++) {
        std::snprintf(name, sizeof(name), "PhyAble_ModuleType%d", i);
        info->AddResult(name, a[20 + i]);
    }
    info->AddResult("PhyAble_QualModuleCount", a[23]);
}

// The reset request of the PHY-debug command; it also switches the
// firmware's link management off.
static void RequestPhyReset(CAdminQ &queue, bool external, bool hard)
{
    queue.SetPhyDebug(external ? (hard ? AQ_PHY_EXTERNAL_HARD_RESET : AQ_PHY_EXTERNAL_RESET) : AQ_PHY_INTERNAL_RESET,
                      false);
}

u32 Adapter_Brenmoor::AQPhyReset(CFunctionInfo *info, bool external, bool mode)
{
    info->AddResult("RESET", std::string(external ? "EXTERNAL\r\n" : "INTERNAL\r\n"));
    RequestPhyReset(*adminQ, external, mode);
    return 0;
}

std::vector<std::string> Adapter_Brenmoor::AQDmpPhy(u32 index, u32 count)
{
    return adminQ->DumpData(index, count, PortCluster());
}

u32 Adapter_Brenmoor::AQModInternal(u8 table, u16 index, u16 value)
{
    adminQ->ModifyData(table, index, value, PortCluster());
    return 0;
}

void Adapter_Brenmoor::AQWriteReg(u32 address, u64 value)
{
    adminQ->WriteRegister(address, value);
}

u32 Adapter_Brenmoor::AQReadReg(u32 address)
{
    u32 value = 0;
    adminQ->ReadRegister(address, &value);
    char line[16];
    std::snprintf(line, sizeof(line), "%8.8X\r\n", value);
    vexasend(line, PRI_SILENT);
    return 0;
}

u32 Adapter_Brenmoor::AdminQCommand(const char *text)
{
    if (text && strncasecmp(text, "VER", 3) == 0)
        adminQ->execute(0x0001);
    return 0;
}

u32 Adapter_Brenmoor::showAdminQ()
{
    adminQ->display();
    return 0;
}

u32 Adapter_Brenmoor::initAdminQ(u32 entries)
{
    adminQ->init(entries);
    return 0;
}

std::string Adapter_Brenmoor::AQVer()
{
    return adminQ ? adminQ->GetVersion() : std::string();
}

// ---- What the ADMINQ command asks ----

u32 Adapter_Brenmoor::ResizeAdminQueue(u32 entries)
{
    return initAdminQ(entries);
}

void Adapter_Brenmoor::SetAdminQueueRegisterAccess(bool adminQueue)
{
    adminQRegisterAccess = adminQueue;
}

// The operator's register read and write: the queue object shows a send the
// queue or the firmware fails with its status text.
u32 Adapter_Brenmoor::AdminQueueReadRegister(u32 address)
{
    u32 value = 0;
    adminQ->ReadRegister(address, &value);
    return value;
}

u32 Adapter_Brenmoor::AdminQueueWriteRegister(u32 address, u32 value)
{
    return adminQ->WriteRegister(address, value);
}

u32 Adapter_Brenmoor::AdminQueueDumpPhy(u32 address, u32 count)
{
    AQDmpPhy(address, count);
    return 0;
}

u32 Adapter_Brenmoor::AdminQueueModifyPhy(u8 a, u16 b, u16 c)
{
    return AQModInternal(a, b, c);
}

void Adapter_Brenmoor::AdminQueuePhyAbility(CFunctionInfo *record)
{
    AQPhyAbility(record);
}

u32 Adapter_Brenmoor::AdminQueueLinkStatus(CFunctionInfo *record)
{
    return AQGetLinkStatus(record);
}

// The command has added the "RESET" result already.
u32 Adapter_Brenmoor::AdminQueuePhyReset(CFunctionInfo *, bool external, bool hard)
{
    RequestPhyReset(*adminQ, external, hard);
    return 0;
}

u32 Adapter_Brenmoor::GetLinkStatus(BrenmoorLinkStatus &reply)
{
    AqLinkStatus status;
    const u32 result = adminQ->GetLinkStatus(&status);
    if (result != ZEL_SUCCESS)
        return result;
    reply.phyType = static_cast<u8>(status.phyType);
    reply.speed = static_cast<u8>(status.linkSpeed);
    reply.linkInfo = status.linkInfo;
    reply.anInfo = status.anInfo;
    return 0;
}
