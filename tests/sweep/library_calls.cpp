// The sweep's table over the diagnostics library: the families' functions
// and the entries it fails in turn, each on a node opened before counting
// starts and released once the run is over.
#include "library_calls.h"

#include "dorv.h"
#include "dorv_tests.h"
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

// A test of the family's table by its id, through the public entry.
SweptCall Test(u32 id, u32 flags)
{
    SweptCall call{"test " + std::to_string(id),
                   [id](SweepFixture &) {
                       return DorvPerformDiagnosticTest(&CurrentNode(), nullptr, 0, id, nullptr, nullptr, nullptr);
                   },
                   OpensNode(flags), true, ReleasesNode, true};
    return call;
}

// The tests swept on every family: EEPROM, registers, interrupt, MAC loopback.
constexpr u32 kTests[] = {1, 3, 4, 5};

} // namespace

const std::vector<LibraryTarget> &LibraryTargets()
{
    static const std::vector<LibraryTarget> targets = {
        {"gigabit", {"gigabit JQ40 02:00.1", "default", DeviceAt(2, 0, 1), 0}, 0xFF000020u},
        {"100-megabit", {"100-megabit kzq7x 0005:00:00.0", "kzq7x", DeviceAt(0, 0, 0, 5), 0},
         DORV_INIT_TXRX | 0x40000000u},
        {"10-gigabit", {"10-gigabit ZV59 0002:00:00.0", "default", DeviceAt(0, 0, 0, 2), 0},
         DORV_INIT_TXRX | 0x20000000u},
        {"40-gigabit", {"40-gigabit A4-Q2 0005:01:00.0", "default", DeviceAt(1, 0, 0, 5), 0},
         DORV_INIT_TXRX | 0x1000000u},
        {"100-gigabit", {"100-gigabit OKL-C 0004:01:00.0", "default", DeviceAt(1, 0, 0, 4), 0}, DORV_INIT_TXRX},
    };
    return targets;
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
    for (const u32 id : kTests)
        calls.push_back(Test(id, target.node_flags));
    const u32 flags = target.node_flags;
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

SweptCall LibraryCallNamed(const LibraryTarget &target, const std::string &name)
{
    for (SweptCall &call : LibraryCalls(target))
        if (call.name == name)
            return call;
    return {};
}

} // namespace zkt::sweep
