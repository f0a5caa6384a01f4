// The public entry points of the feature tests: each checks the adapter's
// offload capability before it touches the adapter, builds a private
// parameter record with the feature's defaults and runs the node's
// operation; the checksum, SCTP and RSS entries run once more for each
// fabric-tag capability, the BCN receive entry runs its sub-tests (filter
// mode 1: sub-test 4; mode 2: sub-tests 0 to 7), the wake-up entry its
// filters, and the RSC and 5-tuple entries fall back to the family's default
// link in the preferred loopback mode.
#include <algorithm>

#include "dorv.h"
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_tests.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using T = _DORV_TEST_TABLE;

constexpr u32 kNotSupported = 0xC86B8014u;
constexpr u32 kRunMask = 0x100000;
constexpr u32 kFeatureEntriesEntryMask = 0x10000;
constexpr u32 kAdapterMax = 0; // sizes up to the adapter's largest packet
constexpr u32 kCtsL2 = 0x10000000u, kCtsL3 = 0x20000000u, kSia = 0x40000000u;
constexpr u16 kTunnelVlanTag = 0x0001, kGreKeyPresent = 0x2000;

// What one entry adds to the common defaults.
struct Defaults {
    u32 capability;  // 0: none needed
    u32 min_size, max_size;
    u64 format;      // 0: the record's own
    u32 offloads;
    bool broadcast;
    u64 packets;     // 0: none set
    u32 max_less;    // taken off the adapter's largest packet
    const char *entering;
    bool keep_offload_mode;
    // Tunnel stacks take their outer VLAN tag and GRE flags from the record:
    // give them the headers' own defaults (VLAN 1, key present), since a zero
    // tag is refused by the builder and a GRE header without its key bit
    // does not describe the key bytes it carries.
    bool tunnel_headers = false;
};

bool Capable(_ADAPTER_NODE *node, u32 bits)
{
    return bits == 0 || ZelIsOffloadCapable(node->AdapterHandle, bits);
}

_DORV_TXRX_PARAMETERS Prepare(_ADAPTER_NODE *node, const Defaults &d)
{
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketSize = 1008;
    p.ClearStatsCounts = 1;
    p.VerifyReceiveData = 1;
    p.PacketVerifyPercentage = 100;
    p.GenerateRandomPacketData = 1;
    p.GenerateRandomPayloadData = 1;
    p.GenerateRandomPacketSize = 1;
    p.ConfirmEveryTransmit = 1;
    u32 max = d.max_size;
    if (max == kAdapterMax) {
        ZelGetMaxPacketSize(node->AdapterHandle, &max);
        max = max > d.max_less ? max - d.max_less : 0;
    }
    p.MinRandomPacketSize = d.min_size;
    p.MaxRandomPacketSize = max;
    if (d.format)
        p.PacketFormat = d.format;
    p.EnableOffloads = d.offloads;
    p.AcceptBroadcastPackets = d.broadcast ? 1 : 0;
    if (d.packets)
        p.PacketsToSend = d.packets;
    if (d.tunnel_headers) {
        p.VlanTagControl = kTunnelVlanTag;
        p.GreFlagsWord = kGreKeyPresent;
    }
    return p;
}

template <auto Slot, typename... More>
STATUS_CODE RunOnce(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *option, _DORV_EVENT *stop, More... more)
{
    node->CurrentTestStatus = 1;
    const STATUS_CODE status = dorv::CallSlot<Slot>(node, p, option, stop, more...);
    node->CurrentTestStatus = 0;
    return status;
}

template <auto Slot, typename... More>
STATUS_CODE Feature(const Defaults &d, _ADAPTER_NODE *node, void *option, _DORV_EVENT *stop, More... more)
{
    if (d.entering)
        ZelMaskedDebugPrint(kFeatureEntriesEntryMask, "Entering: %s\n", d.entering);
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!Capable(node, d.capability))
        return kNotSupported;
    _DORV_TXRX_PARAMETERS p = Prepare(node, d);
    if (d.entering) {
        p.ContinueOnMissingPacket = 1;
        p.StopOnHwStatError = 1;
        p.HwStatErrorThreshold = 1;
        p.StopOnDescWbError = 1;
    }
    const u32 saved = ZelGetOffloadMode(node->AdapterHandle);
    const STATUS_CODE status = RunOnce<Slot>(node, &p, option, stop, more...);
    if (d.keep_offload_mode)
        ZelSetOffloadMode(node->AdapterHandle, saved);
    return status;
}

// One run of a multi-run entry: its line, offload bits and format.
struct FeatureRun {
    u32 needs; // capability bits the run needs beyond the entry's
    const char *line;
    u32 offloads;
    u64 format; // 0: the entry's
};

template <auto Slot>
STATUS_CODE Runs(const Defaults &d, const FeatureRun *runs, u32 count, u32 all_of, u64 tagged_packets, _ADAPTER_NODE *node,
                 void *option, _DORV_EVENT *stop)
{
    const u32 capabilities = ZelGetOffloadCapabilities(node->AdapterHandle);
    // The fabric-tag runs come only when the adapter has every bit of all_of.
    const bool tagged = all_of && (capabilities & all_of) == all_of;
    _DORV_TXRX_PARAMETERS p = Prepare(node, d);
    if (tagged && tagged_packets)
        p.PacketsToSend = tagged_packets; // four shorter runs instead of one long one
    const u32 saved = ZelGetOffloadMode(node->AdapterHandle);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 k = 0; k < count && status == ZEL_SUCCESS; k++) {
        const FeatureRun &run = runs[k];
        if (k > 0 && (all_of ? !tagged : (capabilities & run.needs) != run.needs))
            continue;
        ZelMaskedDebugPrint(kRunMask, "%s", run.line);
        p.EnableOffloads = run.offloads;
        if (run.format)
            p.PacketFormat = run.format;
        status = RunOnce<Slot>(node, &p, option, stop);
    }
    if (d.keep_offload_mode)
        ZelSetOffloadMode(node->AdapterHandle, saved);
    return status;
}

constexpr u64 kDiagnostic = 0xFFFFFFFFFF020001ull;

constexpr Defaults kVlan = {0, 64, kAdapterMax, kDiagnostic, 0, false, 0, 4, "DorvTestVlan", false};
constexpr Defaults kPortVlan = {0, 64, kAdapterMax, kDiagnostic, 0, false, 0, 4, "DorvTestPortVlan", false};
constexpr Defaults kVmdq = {0, 64, 4096, 0xFFFFFFFFFF190001ull, 0, false, 0, 0, nullptr, false};
constexpr Defaults kPlainQueues = {0, 64, 4096, 0xFFFFFFFFFF030001ull, 0, false, 0, 0, nullptr, false};
constexpr Defaults kNfs = {0, 512, 4096, 0, 0, false, 0, 0, nullptr, false};
constexpr Defaults kMacSec = {0x4000, 64, 1842, 0xFFFFFFFFFF060001ull, 0, false, 0, 0, nullptr, false};
constexpr Defaults kIpSec = {0x8000, 91, 1842, 0, 0, false, 0, 0, nullptr, false};
constexpr Defaults kIpSecTso = {0xA000, 91, 1842, 0, 0, false, 0, 0, nullptr, false};
constexpr Defaults kBcnTx = {0x80000, 64, 1842, 0, 0x80000, false, 0, 0, nullptr, false};
constexpr Defaults kTimeSync = {0x10000, 64, 1400, 0, 0x10000, false, 0, 0, nullptr, false};
constexpr Defaults kFcoe = {0x800000, 64, 1008, 0, 0x800000, true, 0, 0, nullptr, false};
constexpr Defaults kFlowDirector = {0x2000000, 74, kAdapterMax, 0, 0x2000000, true, 0, 0, nullptr, false};
constexpr Defaults kTunnelFiltering = {0, 74, kAdapterMax, 0, 0, true, 0, 0, nullptr, false, true};
constexpr Defaults kTunnelOffload = {0, 64, kAdapterMax, 0, 0, false, 15000, 0, nullptr, true, true};
constexpr Defaults kRss = {0, 74, kAdapterMax, 0, 0, false, 0, 0, nullptr, false};
constexpr Defaults kRxChecksum = {0, 64, kAdapterMax, 0, 0, false, 15000, 0, nullptr, false};
constexpr Defaults kTxChecksum = {0, 64, kAdapterMax, 0, 0, false, 15000, 0, nullptr, true};
constexpr Defaults kSctp = {0, 64, 1008, 0, 0, true, 0, 0, nullptr, false};

constexpr FeatureRun kRssRuns[] = {
    {0, "Testing RSS offload.....\n", 0x1000000, 0},
    {kCtsL2, "Testing CTSL2 RSS offload.....\n", 0x11000000, 0},
    {kCtsL3, "Testing CTSL3 RSS offload.....\n", 0x21000000, 0},
    {kSia, "Testing SIA RSS offload.....\n", 0x41000000, 0},
};
constexpr FeatureRun kRxChecksumRuns[] = {
    {0, "Testing IPV4 RX checksum offload.....\n", 0x10, 0xFFFFFFFFFF1F0001ull},
    {0, "Testing CTSL2 IPV4 RX checksum offload.....\n", kCtsL2, 0xFFFFFFFFFF2D0001ull},
    {0, "Testing CTSL3 IPV4 RX checksum offload.....\n", kCtsL3, 0xFFFFFFFFFF2E0001ull},
    {0, "Testing SIA IPV4 RX checksum offload.....\n", kSia, 0xFFFFFFFFFF2F0001ull},
};
constexpr FeatureRun kTxChecksumRuns[] = {
    {0, "Testing IPV4/TCP/UDP TX checksum offload.....\n", 0x1, 0},
    {0, "Testing CTSL2 IPV4/TCP/UDP TX checksum offload.....\n", kCtsL2, 0},
    {0, "Testing CTSL3 IPV4/TCP/UDP TX checksum offload.....\n", kCtsL3, 0},
    {0, "Testing SIA IPV4/TCP/UDP TX checksum offload.....\n", kSia, 0},
};
constexpr FeatureRun kSctpTxRuns[] = {
    {0, "Testing SCTP IPV4 Tx checksum offload.....\n", 0x200000, 0},
    {0, "Testing CTSL2 SCTP IPV4 Tx checksum offload.....\n", 0x10200000, 0},
    {0, "Testing SIA SCTP IPV4 RX checksum offload.....\n", 0x40200000, 0},
};
constexpr FeatureRun kSctpRxRuns[] = {
    {0, "Testing SCTP IPV4 RX checksum offload.....\n", 0x400000, 0},
    {0, "Testing CTSL2 SCTP IPV4 RX checksum offload.....\n", 0x10400000, 0},
    {0, "Testing SIA SCTP IPV4 RX checksum offload.....\n", 0x40400000, 0},
};
constexpr u32 kAllTags = kCtsL2 | kCtsL3 | kSia;
constexpr u64 kTaggedPackets = 3500;

// The SCTP entries answer "not implemented" for every refusal.
template <auto Slot, size_t N>
STATUS_CODE Sctp(u32 capability, const FeatureRun (&runs)[N], _ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    if (!node || !stop || !Capable(node, capability))
        return ZEL_NOT_IMPLEMENTED;
    return Runs<Slot>(kSctp, runs, N, kCtsL2 | kSia, 0, node, option, stop);
}

} // namespace

#define DORV_FEATURE(entry, slot, defaults, ...)                                                                       \
    STATUS_CODE entry(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)                                            \
    {                                                                                                                  \
        return Feature<&T::slot>(defaults, node, option, stop __VA_OPT__(, ) __VA_ARGS__);                             \
    }
DORV_FEATURE(DorvTestVlan, TestVlan, kVlan)
DORV_FEATURE(DorvTestPortVlan, TestPortVlan, kPortVlan)
DORV_FEATURE(DorvTestVMDqSupportInHw, TestVMDqSupportInHw, kVmdq, node)
DORV_FEATURE(DorvTestDceArbiters, TestDceArbiters, kPlainQueues, node)
DORV_FEATURE(DorvTestMultipleRxQueues, TestMultipleRxQueues, kPlainQueues, node)
DORV_FEATURE(DorvTestNfsPacketIdentification, TestNfsPacketIdentification, kNfs, node)
DORV_FEATURE(DorvTestMacSecOffload, TestMacSecOffload, kMacSec)
DORV_FEATURE(DorvTestIpSecOffload, TestIpSecOffload, kIpSec)
DORV_FEATURE(DorvTestIpSecTsoOffload, TestIpSecTsoOffload, kIpSecTso)
DORV_FEATURE(DorvTestBcnTx, TestBcnTx, kBcnTx)
DORV_FEATURE(DorvTestTimeSyncOffload, TestTimeSyncOffload, kTimeSync)
DORV_FEATURE(DorvTestFcoeTxRxFeatures, TestFcoeTxRxFeatures, kFcoe)
DORV_FEATURE(DorvTestFlowDirectorOffload, TestFlowDirectorOffload, kFlowDirector)
DORV_FEATURE(DorvTestVxlanFiltering, TestVxlanFiltering, kTunnelFiltering)
DORV_FEATURE(DorvTestNvgreFiltering, TestNvgreFiltering, kTunnelFiltering)
DORV_FEATURE(DorvTestVxlanOffload, TestVxlanOffload, kTunnelOffload)
DORV_FEATURE(DorvTestNvgreOffload, TestNvgreOffload, kTunnelOffload)
#undef DORV_FEATURE

STATUS_CODE DorvTestRss(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!Capable(node, 0x1000000))
        return kNotSupported;
    return Runs<&T::TestRssOffload>(kRss, kRssRuns, 4, 0, 0, node, option, stop);
}

STATUS_CODE DorvTestRxChecksumOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return Runs<&T::TestRxChecksumOffload>(kRxChecksum, kRxChecksumRuns, 4, kAllTags, kTaggedPackets, node, option,
                                           stop);
}

STATUS_CODE DorvTestTxChecksumOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return Runs<&T::TestTxChecksumOffload>(kTxChecksum, kTxChecksumRuns, 4, kAllTags, kTaggedPackets, node, option,
                                           stop);
}

STATUS_CODE DorvTestSctpTxCrcOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    return Sctp<&T::TestSctpTxCrcOffload>(0x200000, kSctpTxRuns, node, option, stop);
}

STATUS_CODE DorvTestSctpRxCrcOffload(_ADAPTER_NODE *node, void *option, _DORV_EVENT *stop)
{
    return Sctp<&T::TestSctpRxCrcOffload>(0x400000, kSctpRxRuns, node, option, stop);
}

namespace {

constexpr u32 kRscCapability = 0x20000;
constexpr u32 kTupleCapability = 0x4000000, kTupleCapabilityOld = 0x40000;
constexpr Defaults kTuple = {0, 74, kAdapterMax, 0, kTupleCapability, false, 0, 0, nullptr, false};

// Without the caller's link settings: the family's defaults in the node's
// preferred loopback mode.
LINK_SETTINGS *LinkOrDefaults(_ADAPTER_NODE *node, LINK_SETTINGS *settings, LINK_SETTINGS *defaults)
{
    if (settings)
        return settings;
    *defaults = {};
    _DorvGetDefaultLinkSettings(node, defaults);
    defaults->LoopbackMode = node->PreferredLoopbackMode;
    return defaults;
}

template <auto Slot>
STATUS_CODE RunWithLink(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    LINK_SETTINGS defaults;
    node->CurrentTestStatus = 1;
    const STATUS_CODE status = dorv::CallSlot<Slot>(node, p, LinkOrDefaults(node, settings, &defaults), stop);
    node->CurrentTestStatus = 0;
    return status;
}

} // namespace

STATUS_CODE DorvTestRscOffload(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!Capable(node, kRscCapability))
        return kNotSupported;
    ZelResetAdapter(node->AdapterHandle);
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketSize = 1800;
    p.PacketFormat = 0xFFFFFFFFFF060001ull;
    p.EnableOffloads = kRscCapability;
    p.HwStatErrorThreshold = 1;
    p.ClearStatsCounts = 1;
    p.GenerateRandomPacketData = 1;
    p.GenerateRandomPayloadData = 1;
    p.ConfirmEveryTransmit = 1;
    p.DontResetAdapter = 1;
    p.ContinueOnMissingPacket = 1;
    p.StopOnHwStatError = 1;
    p.StopOnDescWbError = 1;
    return RunWithLink<&T::TestRscOffload>(node, &p, settings, stop);
}

STATUS_CODE DorvTestTupleOffload(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!Capable(node, kTupleCapability) && !Capable(node, kTupleCapabilityOld))
        return kNotSupported;
    _DORV_TXRX_PARAMETERS p = Prepare(node, kTuple);
    return RunWithLink<&T::TestTupleOffload>(node, &p, settings, stop);
}

STATUS_CODE DorvTest5TupleOffload(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *stop)
{
    return DorvTestTupleOffload(node, settings, stop);
}

STATUS_CODE DorvTestWakeUpFilters(_ADAPTER_NODE *node, _DORV_EVENT *stop)
{
    if (!node || !stop)
        return ZEL_INVALID_PARAMETER;
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketSize = 1008;
    p.ClearStatsCounts = 1;
    p.AcceptBroadcastPackets = 1;
    return RunOnce<&T::TestWakeUpFilters>(node, &p, nullptr, stop, node);
}

STATUS_CODE DorvTestBcnRx(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 filter_mode, _DORV_EVENT *stop)
{
    dorv::StoreStopWord(stop, 0);
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (filter_mode != 1 && filter_mode != 2)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketCountLimit = 100;
    p.PacketsToSend = 1;
    p.PacketsToReceive = 1;
    p.PacketSize = 60;
    p.PacketFormat = 0xFFFFFFFFFF020000ull;
    p.ClearStatsCounts = 1;
    p.ConfirmEveryTransmit = 1;
    const STATUS_CODE cleared = ZelEnableEth2FilterRx(handle, 0, 0, 0, 0);
    if (cleared == ZEL_NOT_IMPLEMENTED)
        return cleared;
    ZelResetAdapter(handle);
    const u32 first = filter_mode == 1 ? 4 : 0, last = filter_mode == 1 ? 4 : 7;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 sub = first; sub <= last; sub++) {
        node->CurrentTestStatus = 1;
        DorvClearAdapterStatistics(node);
        _DorvStartAdapterForTest(node, &p, settings, 1);
        LINK_SETTINGS current = {};
        u32 remembered = 0;
        const bool changed = !settings && ZelGetLinkSettings(handle, &current) == ZEL_SUCCESS;
        if (changed) {
            remembered = current.LoopbackMode;
            current.LoopbackMode = node->PreferredLoopbackMode;
            ZelResetLink(handle, &current, nullptr);
            ZelDelayMilliseconds(100);
        }
        // Each sub-test's result replaces the one before: the last one counts.
        result = dorv::CallSlot<&T::TestBcnRx>(node, &p, sub, stop);
        node->CurrentTestStatus = 0;
        if (changed) {
            current.LoopbackMode = remembered;
            ZelResetLink(handle, &current, nullptr);
        }
    }
    ZelStopAdapter(handle);
    return result;
}
