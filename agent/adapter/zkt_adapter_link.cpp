// The common adapter's link operations: speed and duplex through the access
// layer's link settings, autonegotiation, the 1000BASE-T master/slave and
// receiver bits of PHY registers 9 and 10, the link state and the link mode.
#include <cstring>
#include <strings.h>

#include "dorv_ieee_ulvo.h"
#include "io_controller.h"
#include "zel_link_calls.h"
#include "zkt_adapter.h"

namespace {

// Speed-duplex codes.
constexpr u32 k10Half = 0x0001, k10Full = 0x0002, k100Half = 0x0004, k100Full = 0x0008;
constexpr u32 k1000Half = 0x0010, k1000Full = 0x0020, k10000Half = 0x0040, k10000Full = 0x0080;
constexpr u32 k20000 = 0x0100, k40000 = 0x0200, k2500 = 0x0400, k5000 = 0x0800, kAutoAll = 0x8000;
constexpr u32 kNoCode = 0;  // a speed whose half duplex leaves the codes

// PHY registers 9 and 10 (1000BASE-T control and status).
constexpr u32 kGigabitControl = 9;
constexpr u32 kGigabitStatus = 10;
constexpr u16 kManualMasterSlave = 0x1000;
constexpr u16 kMasterWhenManual = 0x0800;

constexpr u32 kMasterSlaveMaster = 1, kMasterSlaveSlave = 2;
constexpr u32 kAneOff = 1, kAneOn = 2;

// One speed text: the prefix that selects it, its speed in Mb/s and its codes.
struct SpeedRow {
    const char *prefix;
    u32 speed;
    u32 fullCode;
    u32 halfCode;
};

// setSpeed's choices, tried in this order by prefix ("40000" only as the
// whole text).
constexpr SpeedRow kSetSpeedRows[] = {
    {"10000", 10000, k10000Full, k10000Half},
    {"1000", 1000, k1000Full, k1000Half},
    {"100", 100, k100Full, k100Half},
    {"10", 10, k10Full, k10Half},
};
constexpr SpeedRow kFortyGig = {"40000", 40000, k40000, kNoCode};

// setSpeedDuplex's choices after "AUTO" and "20000", in this order by prefix.
constexpr SpeedRow kSetSpeedDuplexRows[] = {
    {"10000", 10000, k10000Full, k10000Half},
    {"1000", 1000, k1000Full, k1000Half},
    {"100", 100, k100Full, k100Half},
    {"10", 10, k10Full, k10Half},
    {"40000", 40000, k40000, kNoCode},
    {"5000", 5000, k5000, k5000},
    {"2500", 2500, k2500, k2500},
};

// The speed of a speed-duplex code as the link state reports it; 0 for the
// codes that leave the speed as it was.
u32 SpeedOfCode(u32 code)
{
    switch (code) {
    case k10Half:
    case k10Full:
        return 10;
    case k100Half:
    case k100Full:
        return 100;
    case k1000Half:
    case k1000Full:
        return 1000;
    case k10000Half:
    case k10000Full:
        return 10000;
    case k40000:
        return 40000;
    default:
        return 0;
    }
}

bool TextStartsWith(const char *text, const char *prefix)
{
    return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

const SpeedRow *FirstMatch(const SpeedRow *rows, size_t count, const char *text)
{
    for (size_t i = 0; i < count; i++) {
        if (TextStartsWith(text, rows[i].prefix))
            return &rows[i];
    }
    return nullptr;
}

// The code of a row for the duplex; kNoCode leaves the fields.
void ApplyCode(LINK_SETTINGS &settings, u32 code)
{
    if (code == kNoCode)
        return;
    settings.AutoNegAdvertisedSpeedDuplex = code;
    settings.ForcedSpeedDuplex = code;
}

LINK_SETTINGS EmptySettings()
{
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    return settings;
}

LINK_STATE EmptyState()
{
    LINK_STATE state = {};
    state.Size = sizeof(state);
    return state;
}

// The link modes SetLinkModeZKT knows by name.
struct LinkModeName {
    const char *name;
    u32 number;
    const char *text;
};
constexpr LinkModeName kLinkModeNames[] = {
    {"SFI-1G", 14, "SFI 1gb"},
    {"SFI-10G", 16, "SFI 10gb Serial No Backplane AN"},
    {"40GBASE-CR4", 32, "CR4 40gb"},
    {"XLPPI", 30, "XLPPI"},
    {"10GBASE-KX4", 12, "KX4 10gb No AN"},
    {"1GBASE-KX", 24, "KX/BX 1gb"},
    {"10GBASE-KR", 17, "KR 10gb Serial No Backplane AN"},
    {"1000BASE-BX", 10, "BX 1gb"},
};

constexpr u64 kFortyGigMacType = 0x50001;
constexpr u32 kFortyGigSpeedRegister = 0x1E2420;

} // namespace

// Speed and duplex. A settings record that could not be read is never
// applied: the link would be reset with whatever the record held.

u32 CZKTAdapter::setSpeed(char *text)
{
    LINK_SETTINGS settings = EmptySettings();
    lastStatus = ZelGetLinkSettings(Handle(), &settings);
    if (lastStatus != ZEL_SUCCESS)
        return lastStatus;
    lastStatus = getDuplex();
    if (TextStartsWith(text, "AUTO")) {
        settings.AutoNegAdvertisedSpeedDuplex = kAutoAll;
        settings.ForcedSpeedDuplex = kAutoAll;
    }
    const bool full = duplexMode != 0;
    if (const SpeedRow *row = FirstMatch(kSetSpeedRows, std::size(kSetSpeedRows), text)) {
        currentSpeed = row->speed;
        ApplyCode(settings, full ? row->fullCode : row->halfCode);
    } else if (text && std::strcmp(text, kFortyGig.prefix) == 0) {
        currentSpeed = kFortyGig.speed;
        ApplyCode(settings, full ? kFortyGig.fullCode : kFortyGig.halfCode);
    }
    ZelResetLink(Handle(), &settings, nullptr);
    return 0;
}

u32 CZKTAdapter::setDuplex(ModeType full)
{
    LINK_SETTINGS settings = EmptySettings();
    lastStatus = ZelGetLinkSettings(Handle(), &settings);
    if (lastStatus != ZEL_SUCCESS)
        return lastStatus;
    lastStatus = getSpeed();
    const SpeedRow *chosen = nullptr;
    for (const SpeedRow &row : kSetSpeedRows) {
        if (row.speed == currentSpeed)
            chosen = &row;
    }
    if (currentSpeed == kFortyGig.speed)
        chosen = &kFortyGig;
    if (chosen)
        ApplyCode(settings, full != 0 ? chosen->fullCode : chosen->halfCode);
    ZelResetLink(Handle(), &settings, nullptr);
    return 0;
}

u32 CZKTAdapter::setSpeedDuplex(char *text, ModeType full)
{
    LINK_SETTINGS settings = EmptySettings();
    lastStatus = ZelGetLinkSettings(Handle(), &settings);
    if (lastStatus != ZEL_SUCCESS)
        return lastStatus;
    if (TextStartsWith(text, "AUTO")) {
        currentSpeed = 0;
        ApplyCode(settings, kAutoAll);
    }
    if (TextStartsWith(text, "20000")) {
        currentSpeed = 20000;
        ApplyCode(settings, k20000);
    }
    if (const SpeedRow *row = FirstMatch(kSetSpeedDuplexRows, std::size(kSetSpeedDuplexRows), text)) {
        currentSpeed = row->speed;
        ApplyCode(settings, full != 0 ? row->fullCode : row->halfCode);
    }
    ZelResetLink(Handle(), &settings, nullptr);
    return 0;
}

u32 CZKTAdapter::getSpeedDuplex()
{
    LINK_STATE state = EmptyState();
    const u32 status = ZelGetLinkState(Handle(), &state);
    ieeeSettings.SpeedDuplex = state.SpeedDuplex;
    return status;
}

u32 CZKTAdapter::getSpeed()
{
    if (macType == kFortyGigMacType) {
        u32 value = 0;
        ReadMac(kFortyGigSpeedRegister, &value);
        static constexpr u32 kSpeeds[] = {100, 1000, 10000, 40000, 20000};
        if (value < std::size(kSpeeds))
            currentSpeed = kSpeeds[value];
        return lastStatus;
    }
    LINK_STATE state = EmptyState();
    lastStatus = ZelGetLinkState(Handle(), &state);
    if (const u32 speed = SpeedOfCode(state.SpeedDuplex))
        currentSpeed = speed;
    return lastStatus;
}

u32 CZKTAdapter::getDuplex()
{
    LINK_STATE state = EmptyState();
    lastStatus = ZelGetLinkState(Handle(), &state);
    const u32 code = state.SpeedDuplex;
    duplexMode = code == k10Half || code == k100Half || code == k1000Half || code == k10000Half ? 0 : 1;
    return lastStatus;
}

u32 CZKTAdapter::getLinkStatus()
{
    LINK_STATE state = EmptyState();
    const u32 status = ZelGetLinkState(Handle(), &state);
    ieeeSettings.SpeedDuplex = state.SpeedDuplex;
    linkUp = state.LinkEstablished != 0;
    return status;
}

// Autonegotiation.

u32 CZKTAdapter::setANE(_IEEE_ANE choice)
{
    LINK_SETTINGS settings = EmptySettings();
    lastStatus = ZelGetLinkSettings(Handle(), &settings);
    if (lastStatus != ZEL_SUCCESS)
        return lastStatus;
    if (choice == kAneOff)
        settings.AutoNegEnabled = 0;
    else if (choice == kAneOn)
        settings.AutoNegEnabled = 1;
    return ZelResetLink(Handle(), &settings, nullptr);
}

u32 CZKTAdapter::getANE()
{
    bool on = false;
    if (macType == kFortyGigMacType) {
        on = linkUp;
    } else {
        LINK_SETTINGS settings = EmptySettings();
        ZelGetLinkSettings(Handle(), &settings);
        on = settings.AutoNegEnabled == 1;
    }
    ieeeSettings.Ane = on ? kAneOn : kAneOff;
    return lastStatus;
}

// 1000BASE-T master/slave and the receivers. A failed read leaves 0.

u32 CZKTAdapter::setMasterSlave(_IEEE_MASTER_SLAVE choice)
{
    lastStatus = WritePhyBits(0, kGigabitControl, kManualMasterSlave, true);
    if (choice == kMasterSlaveMaster)
        lastStatus = WritePhyBits(0, kGigabitControl, kMasterWhenManual, true);
    else if (choice == kMasterSlaveSlave)
        lastStatus = WritePhyBits(0, kGigabitControl, kMasterWhenManual, false);
    return lastStatus;
}

namespace {

// Register 10 read through the adapter; 0 when the read fails.
u16 GigabitStatus(CZKTAdapter *adapter)
{
    u16 value = 0;
    adapter->lastStatus = adapter->ReadPhy(0, kGigabitStatus, &value);
    return adapter->lastStatus == ZEL_SUCCESS ? value : 0;
}

// One flag of register 10 into a member; the read status.
u32 GigabitStatusFlag(CZKTAdapter *adapter, u16 bit, bool CAdapter::*flag)
{
    adapter->*flag = (GigabitStatus(adapter) & bit) != 0;
    return adapter->lastStatus;
}

} // namespace

u32 CZKTAdapter::getMasterSlave()
{
    ieeeSettings.MasterSlave = (GigabitStatus(this) & 0x4000) ? kMasterSlaveMaster : kMasterSlaveSlave;
    return lastStatus;
}

u32 CZKTAdapter::getMSFault()
{
    return GigabitStatusFlag(this, 0x8000, &CAdapter::msFault);
}

u32 CZKTAdapter::getLocalReceiver()
{
    return GigabitStatusFlag(this, 0x2000, &CAdapter::localReceiverOk);
}

u32 CZKTAdapter::getRemoteReceiver()
{
    return GigabitStatusFlag(this, 0x1000, &CAdapter::remoteReceiverOk);
}

// Link mode.

u32 CZKTAdapter::getLinkMode(u32 &mode, std::string &name)
{
    mode = ZelGetLinkMode(Handle());
    const char *text = ZelGetLinkModeString(mode);
    name = text ? text : "";
    return 0;
}

u32 CZKTAdapter::setLinkMode(u32 mode)
{
    return ZelSetLinkMode(Handle(), mode);
}

u32 CZKTAdapter::SetLinkModeZKT(std::string name)
{
    u32 mode = _ZelMakeLinkMode(0, "Unknown");
    for (const LinkModeName &row : kLinkModeNames) {
        if (name == row.name)
            mode = _ZelMakeLinkMode(row.number, row.text);
    }
    vexasend("Setting link mode...\r\n", PRI_SILENT);
    if (macType == kFortyGigMacType)
        return _IeeeUlvoForceLinkMode(Handle(), mode, phyPort);
    return ZelSetLinkMode(Handle(), mode);
}
