// The sweep's table over the diagnostics library: the families' functions
// and the entries it fails in turn (every test the node lists, by its id;
// the packet calls; the supported list, the node's open and release and the
// adapter list), each on a node opened before counting starts and released
// once the run is over.
#include "library_calls.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>

#include "dorv.h"
#include "dorv_link.h"
#include "dorv_network.h"
#include "dorv_tests.h"
#include "dorv_txrx_tests.h"
#include "dorv_responder.h"
#include "option_hosts.h"
#include "zel_adapter.h"
#include "tests/dorv/traffic_test_support.h"
#include "tests/support/device_location.h"

namespace zkt::sweep {
namespace {

using zkt::test::DeviceAt;

// The node of the run under way: one run at a time holds it.
_ADAPTER_NODE &CurrentNode()
{
    static _ADAPTER_NODE node;
    return node;
}
_ADAPTER_NODE_LIST *&CurrentList()
{
    static _ADAPTER_NODE_LIST *list = nullptr;
    return list;
}

// Opens the run's node at the fixture's function (unswept).
SweepStep OpensNode(u32 flags)
{
    return [flags](SweepFixture &f) {
        _ADAPTER_NODE &node = CurrentNode();
        node = _ADAPTER_NODE{};
        const STATUS_CODE made = DorvGenerateAdapterNode(&f.location, &node);
        return made != ZEL_SUCCESS ? made : DorvInitializeAdapter(flags, &node);
    };
}

STATUS_CODE ReleasesNode(SweepFixture &)
{
    DorvReleaseAdapter(&CurrentNode());
    CurrentNode() = _ADAPTER_NODE{};
    return ZEL_SUCCESS;
}

STATUS_CODE FreesList(SweepFixture &)
{
    DorvFreeAdapterList(&CurrentList());
    return ZEL_SUCCESS;
}

// The external loopback test's request, as the tool hands it over: a count
// of frames a speed (10, 100, 1000, 2500 Mb/s, then the faster ones), here
// 100 frames at 1000 Mb/s, or at a speed of the family's port where that is
// not one (the tool counts only the speeds the card can link at); without
// one the test refuses to run.
constexpr u32 kExternalLoopbackTest = 8;
struct LoopbackSpeedSlot {
    const char *family;
    u32 slot; // of the eleven counts
};
const LoopbackSpeedSlot kLoopbackSpeedSlots[] = {
    {"100-megabit", 1},  // 100 Mb/s: the family reads only the 10 and 100 Mb/s counts
    {"100-gigabit", 10}, // 100 Gb/s: the port links at no slower speed
};
u32 *ExternalLoopbackRequest(const std::string &family)
{
    static u32 counts[11];
    std::fill(std::begin(counts), std::end(counts), 0u);
    u32 slot = 2;
    for (const LoopbackSpeedSlot &row : kLoopbackSpeedSlots)
        if (family == row.family)
            slot = row.slot;
    counts[slot] = 100;
    return counts;
}

// A test of the family's table by its id, through the public entry.
SweptCall Test(u32 id, u32 flags, const std::string &family)
{
    SweptCall call{"test " + std::to_string(id),
                   [id, family](SweepFixture &) {
                       void *parameter = id == kExternalLoopbackTest ? ExternalLoopbackRequest(family) : nullptr;
                       return DorvPerformDiagnosticTest(&CurrentNode(), nullptr, 0, id, nullptr, parameter, nullptr);
                   },
                   OpensNode(flags), true, ReleasesNode, true};
    return call;
}

// The flags a test's node opens with: the target's, but for the switch
// host's flash test, whose node opens in full (flag 0x40000000) as the
// tool's does: only that opening identifies the switch's flash, and the
// test's checksum and pointer reads find none on a node opened without it.
constexpr u32 kSwitchHostFlashTest = 63;
u32 TestFlags(const LibraryTarget &target, u32 id)
{
    if (KinOf(target) == "switch-host" && id == kSwitchHostFlashTest)
        return target.node_flags | 0x40000000u;
    return target.node_flags;
}

// The ids of the tests the node lists on the family's function, read
// through the library on a host of their own (once per family); the first
// of a pair is the list's status.
const std::pair<STATUS_CODE, std::vector<u32>> &ListedTests(const LibraryTarget &target)
{
    static std::map<std::string, std::pair<STATUS_CODE, std::vector<u32>>> lists;
    const auto known = lists.find(target.family);
    if (known != lists.end())
        return known->second;
    std::vector<u32> ids(DORV_SUPPORTED_TESTS_CAPACITY);
    u32 count = 0;
    const u32 flags = target.node_flags;
    const STATUS_CODE status = RunUnswept(target.target, [&](SweepFixture &f) {
        const STATUS_CODE opened = OpensNode(flags)(f);
        count = DORV_SUPPORTED_TESTS_CAPACITY;
        const STATUS_CODE listed =
            opened != ZEL_SUCCESS ? opened : DorvGetSupportedTests(&CurrentNode(), &count, ids.data());
        ReleasesNode(f);
        return listed;
    });
    // A family may leave the count at the capacity (the rest zeros, no
    // test) and the list may name the preconfigured loopback twice.
    std::vector<u32> listed;
    for (u32 i = 0; status == ZEL_SUCCESS && i < std::min(count, DORV_SUPPORTED_TESTS_CAPACITY); i++)
        if (ids[i] != 0 && std::find(listed.begin(), listed.end(), ids[i]) == listed.end())
            listed.push_back(ids[i]);
    return lists[target.family] = {status, listed};
}

// The ids named in ZKT_SWEEP_CALLS ("test 40,..."), so that a developer can
// sweep a test the node does not list.
std::vector<u32> NamedTests()
{
    std::vector<u32> ids;
    const char *named = getenv("ZKT_SWEEP_CALLS");
    std::istringstream list(named ? named : "");
    for (std::string name; std::getline(list, name, ',');)
        if (name.rfind("test ", 0) == 0)
            ids.push_back((u32)strtoul(name.c_str() + 5, nullptr, 10));
    return ids;
}

// The entries that need more than the family's function on its own machine,
// as the tool's external loopback and network test do: the external
// loopback a plug on the cable, the network test a responder station on it.
// The gigabit flash-security test passes only on a secured flash, which the
// JQ40 of the built-in host is not (it fails there 0xC86B8029, as it should).
struct EntryHost {
    const char *family; // null: every family
    const char *entry;
    const char *lines;
};
const EntryHost kEntryHosts[] = {
    {nullptr, "test 8", kLoopbackPlugLines},
    {nullptr, "test 12", kResponderStationLines},
    {"gigabit", "DorvSendCommandPacket", kResponderStationLines},
    {"100-megabit", "DorvSendCommandPacket", kResponderStationLines},
    {"10-gigabit", "DorvSendCommandPacket", kResponderStationLines},
    {"kzv5x", "DorvSendCommandPacket", kResponderStationLines},
    {"vanq", "DorvSendCommandPacket", kResponderStationLines},
    {"40-gigabit", "DorvSendCommandPacket", kResponderStationLines},
    {"100-gigabit", "DorvSendCommandPacket", kResponderStationLines},
    {"gigabit", "test 55", kSecuredFlashLines},
};

// The node's link record in its preferred loopback mode.
LINK_SETTINGS LoopedSettings()
{
    LINK_SETTINGS settings = {};
    _DorvGetDefaultLinkSettings(&CurrentNode(), &settings);
    settings.LoopbackMode = CurrentNode().PreferredLoopbackMode;
    return settings;
}

// A short lock-step run of eight frames, the adapter reset first as a
// caller's run would.
_DORV_TXRX_PARAMETERS ShortRun()
{
    _DORV_TXRX_PARAMETERS p = zkt::test::TrafficFixture::LockStepParameters(8);
    p.PacketsToReceive = 8;
    p.DontResetAdapter = 0;
    return p;
}

// The packet calls: a transmit, a receive of what an unswept transmit
// looped back, a transmit and receive in the node's loopback, and a
// responder's command frame.
void AddPacketCalls(u32 flags, std::vector<SweptCall> *calls)
{
    const auto transmit = [](SweepFixture &) {
        LINK_SETTINGS settings = LoopedSettings();
        _DORV_EVENT stop = 0;
        return DorvTestTransmit(&CurrentNode(), &settings, nullptr, 0, nullptr, &stop, ShortRun());
    };
    calls->push_back({"DorvTestTransmit", transmit, OpensNode(flags), true, ReleasesNode, true});
    const SweepStep opens = OpensNode(flags);
    // The receive loop returns only once its stop word is set (it counts no
    // frames of its own), so the entry sets it from the progress callback
    // once the eight frames are in, or after a second of the host's time
    // without them.
    calls->push_back({"DorvTestReceive",
                      [](SweepFixture &) {
                          LINK_SETTINGS settings = LoopedSettings();
                          _DORV_TXRX_PARAMETERS p = ShortRun();
                          p.DontResetAdapter = p.DontStartAdapter = 1;
                          static _DORV_EVENT stop = 0;
                          static u32 polls = 0;
                          stop = 0;
                          polls = 0;
                          _ADAPTER_NODE &node = CurrentNode();
                          node.CallbackInterval = 1;
                          node.CallbackUserData = &node;
                          node.Callback = [](void *data) {
                              const auto *watched = static_cast<_ADAPTER_NODE *>(data);
                              if (watched->DiagsStats.PacketsReceived >= 8 || ++polls >= 1000)
                                  stop = 1;
                          };
                          const STATUS_CODE status = DorvTestReceive(&node, &settings, 0, nullptr, &stop, p);
                          node.Callback = nullptr;
                          node.CallbackInterval = 0;
                          return status;
                      },
                      [opens, transmit](SweepFixture &f) {
                          const STATUS_CODE opened = opens(f);
                          return opened != ZEL_SUCCESS ? opened : transmit(f);
                      },
                      true, ReleasesNode, true});
    calls->push_back({"DorvTestTransmitAndReceive",
                      [](SweepFixture &) {
                          LINK_SETTINGS settings = LoopedSettings();
                          _DORV_EVENT stop = 0;
                          return DorvTestTransmitAndReceive(&CurrentNode(), &settings, nullptr, 0, nullptr, &stop,
                                                            ShortRun());
                      },
                      OpensNode(flags), true, ReleasesNode, true});
    // A responder's command frame goes out as a caller talking to a
    // responder sends it: from an adapter started for a test, its units on,
    // once it has link (an adapter only opened has no transmit running,
    // 0xC86A2014, and one just started has no link yet, so its frame times
    // out, 0xC86A2024), on the host with the responder station on the
    // function's cable (the switch host has its own switch, and no cable).
    calls->push_back({"DorvSendCommandPacket",
                      [](SweepFixture &) {
                          return DorvSendCommandPacket(&CurrentNode(), CurrentNode().PermanentNetAddress, 1, nullptr,
                                                       0);
                      },
                      [opens](SweepFixture &f) {
                          const STATUS_CODE opened = opens(f);
                          if (opened != ZEL_SUCCESS)
                              return opened;
                          _DorvStartAdapterForTest(&CurrentNode(), nullptr, nullptr, 1);
                          // 0xC86A2008: the adapter has no link.
                          return DorvPollForValidLinkState(&CurrentNode(), nullptr, 0) ? ZEL_SUCCESS : 0xC86A2008u;
                      },
                      true, ReleasesNode});
}

} // namespace

const std::vector<LibraryTarget> &LibraryTargets()
{
    static const std::vector<LibraryTarget> targets = {
        {"gigabit", {"gigabit JQ40 02:00.1", "default", DeviceAt(2, 0, 1), 0}, 0xFF000020u},
        {"100-megabit", {"100-megabit kzq7x 0005:00:00.0", "kzq7x", DeviceAt(0, 0, 0, 5), 0},
         DORV_INIT_TXRX | 0x40000000u},
        {"10-gigabit", {"10-gigabit ZV59 0002:00:00.0", "default", DeviceAt(0, 0, 0, 2), 0},
         DORV_INIT_TXRX | DORV_INIT_EEPROM},
        {"kzv5x", {"10-gigabit kzv5x 0006:00:00.0", "kzv5x", DeviceAt(0, 0, 0, 6), 0},
         DORV_INIT_TXRX | DORV_INIT_EEPROM},
        {"vanq", {"iWARP vanq 0006:00:00.0", "vanq", DeviceAt(0, 0, 0, 6), 0}, DORV_INIT_TXRX | DORV_INIT_EEPROM},
        // The 40- and 100-gigabit nodes open as the tool opens them: without
        // flash access their EEPROM test has no NVM to take.
        {"40-gigabit", {"40-gigabit A4-Q2 0005:01:00.0", "default", DeviceAt(1, 0, 0, 5), 0}, 0xFF000020u},
        {"switch-host", {"switch host pn40r 0009:00:00.0", "pn40r", DeviceAt(0, 0, 0, 9), 0}, DORV_INIT_TXRX},
        {"100-gigabit", {"100-gigabit OKL-C 0004:01:00.0", "default", DeviceAt(1, 0, 0, 4), 0}, 0xFF000020u},
        // The built-in host's other MAC types, on their families' settings.
        {"zv15", {"gigabit ZV15 01:00.0", "default", DeviceAt(1, 0, 0), 0}, 0xFF000020u, "gigabit"},
        {"jq80", {"gigabit JQ80 02:00.0", "default", DeviceAt(2, 0, 0), 0}, 0xFF000020u, "gigabit"},
        {"chipset-lan",
         {"gigabit WKH TWQ 0001:00:19.0", "default", DeviceAt(0, 0x19, 0, 1), 0},
         0xFF000020u,
         "gigabit"},
        {"wq70",
         {"10-gigabit WQ70 0002:00:01.0", "default", DeviceAt(0, 1, 0, 2), 0},
         DORV_INIT_TXRX | DORV_INIT_EEPROM,
         "10-gigabit"},
    };
    return targets;
}

const std::string &KinOf(const LibraryTarget &target)
{
    return target.kin.empty() ? target.family : target.kin;
}

const LibraryTarget *LibraryTargetOf(const std::string &family)
{
    for (const LibraryTarget &target : LibraryTargets())
        if (target.family == family)
            return &target;
    return nullptr;
}

std::vector<SweptCall> LibraryCalls(const LibraryTarget &target)
{
    std::vector<SweptCall> calls;
    const u32 flags = target.node_flags;
    std::vector<u32> ids = ListedTests(target).second;
    for (const u32 id : NamedTests())
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    for (const u32 id : ids)
        calls.push_back(Test(id, TestFlags(target, id), KinOf(target)));
    AddPacketCalls(flags, &calls);
    calls.push_back({"DorvGetSupportedTests",
                     [](SweepFixture &) {
                         u32 listed[DORV_SUPPORTED_TESTS_CAPACITY] = {};
                         u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
                         return DorvGetSupportedTests(&CurrentNode(), &count, listed);
                     },
                     OpensNode(flags), true, ReleasesNode});
    calls.push_back({"DorvInitializeAdapter",
                     [flags](SweepFixture &f) {
                         _ADAPTER_NODE &node = CurrentNode();
                         node = _ADAPTER_NODE{};
                         const STATUS_CODE made = DorvGenerateAdapterNode(&f.location, &node);
                         return made != ZEL_SUCCESS ? made : DorvInitializeAdapter(flags, &node);
                     },
                     nullptr, true, ReleasesNode});
    calls.push_back({"DorvReleaseAdapter",
                     [](SweepFixture &) {
                         const STATUS_CODE status = DorvReleaseAdapter(&CurrentNode());
                         CurrentNode() = _ADAPTER_NODE{};
                         return status;
                     },
                     OpensNode(flags), true});
    calls.push_back({"DorvGenerateAdapterList",
                     [](SweepFixture &) {
                         CurrentList() = nullptr;
                         return DorvGenerateAdapterList(DORV_CLASS_NETWORK, 1, &CurrentList());
                     },
                     nullptr, true, FreesList});
    return calls;
}

std::string ListedTestsLine(const LibraryTarget &target)
{
    const auto &[status, ids] = ListedTests(target);
    std::string line = target.target.name + " lists tests";
    if (status != ZEL_SUCCESS) {
        char text[48];
        snprintf(text, sizeof(text), " none: the list answers 0x%X", (unsigned)status);
        return line + text + "\n";
    }
    for (const u32 id : ids)
        line += " " + std::to_string(id);
    return line + "\n";
}

SweepTarget LibrarySweepTarget(const LibraryTarget &target, const std::string &entry)
{
    SweepTarget swept = target.target;
    for (const EntryHost &host : kEntryHosts)
        if (entry == host.entry && (!host.family || KinOf(target) == host.family)) {
            std::string tag = target.family + "-" + entry;
            std::replace(tag.begin(), tag.end(), ' ', '-');
            swept.machine = HostWithLines(target.target, tag, host.lines);
        }
    return swept;
}

SweptCall LibraryCallNamed(const LibraryTarget &target, const std::string &name)
{
    // A test by its id needs no list read first (CI's subset stays quick).
    if (name.rfind("test ", 0) == 0) {
        const u32 id = (u32)strtoul(name.c_str() + 5, nullptr, 10);
        return Test(id, TestFlags(target, id), KinOf(target));
    }
    for (SweptCall &call : LibraryCalls(target))
        if (call.name == name)
            return call;
    return {};
}

} // namespace zkt::sweep
