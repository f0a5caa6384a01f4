// What the sweep runs over the diagnostics library: one function of each
// family opened as a diagnostics node, and the library's entries on it (a
// test of the family's table run by its id through the public entry, the
// adapter list's open and the node's release). A test's status is its
// verdict, so a failing run answered with success is a pass reported over a
// failed lower operation.
#ifndef ZKT_TESTS_SWEEP_LIBRARY_CALLS_H
#define ZKT_TESTS_SWEEP_LIBRARY_CALLS_H

#include <string>
#include <vector>

#include "sweep_harness.h"

namespace zkt::sweep {

// A family's function and the init flags its node opens with (as the tool
// opens it: transmit and receive, NVM and flash as the family needs).
struct LibraryTarget {
    // gigabit, 100-megabit, 10-gigabit, kzv5x, vanq, 40-gigabit, switch-host,
    // 100-gigabit, and further MAC types of a family (zv15, jq80, chipset-lan,
    // wq70): the name ZKT_SWEEP_LIBRARY selects it by
    std::string family;
    SweepTarget target;
    u32 node_flags = 0;
    // The family whose entry hosts and test settings a further MAC type
    // takes (empty: its own name)
    std::string kin;
};
// The family whose settings the target's entries take.
const std::string &KinOf(const LibraryTarget &target);
const std::vector<LibraryTarget> &LibraryTargets();
const LibraryTarget *LibraryTargetOf(const std::string &family);

// The library's entries on a family's function (the node's flags are the
// target's): each test the node lists there, read through the library on a
// host of its own, and any other "test N" ZKT_SWEEP_CALLS names.
std::vector<SweptCall> LibraryCalls(const LibraryTarget &target);
// The line naming the tests the node lists on the family's function
// ("gigabit JQ40 02:00.1 lists tests 3 1 ...", or the list's failure).
std::string ListedTestsLine(const LibraryTarget &target);
// The host an entry runs on: the family's function on its machine, or, for
// an entry that needs what that host has not (a loopback plug, a responder
// station on the cable), the machine with it (option_hosts.h).
SweepTarget LibrarySweepTarget(const LibraryTarget &target, const std::string &entry);
// An entry by its name ("test 3", "DorvGenerateAdapterList", ...); its
// call is empty when there is none. A test by its id is made without
// reading the node's list.
SweptCall LibraryCallNamed(const LibraryTarget &target, const std::string &name);

} // namespace zkt::sweep

#endif
