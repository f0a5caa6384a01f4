// The runs a sweep keeps: a failing run whose failure the call answered as
// success on purpose (a release that goes on past each failed step, a probe
// whose failed read means "no such device"), named once in the catalogue of
// tests/sweep/kept with the reason, so that the list a sweep writes holds
// only what still has to be read or mended.
//
// A catalogue line is five fields parted by " | ":
//
//     target | calls | kind | site | reason
//
// target: a text the sweep's target name holds ("module7", "WQ70",
// "palmgate 0004:00:00.0"), several parted by commas ("JQ40,ZV15": a name
// holding any of them), or "*"; calls: the swept calls' names,
// comma-separated, or "*"; kind: an operation kind ("register-read"), or
// "*"; site: texts the run's call site must all hold, parted by " & "
// ("_ZelOzukReleaseAdapter & ozuk_shutdown_sq"; a text after '!' must not
// be there: "_ZelIsSupportedDevice & !_ZelIsSupportedDeviceModule3"), or
// "*"; reason: why the
// call answers success there, never empty. Lines starting with '#' and
// empty lines are comments. Only a run that answered success (or reported
// a pass, or showed no error line) and left nothing behind is ever kept.
#ifndef ZKT_TESTS_SWEEP_KEPT_RUNS_H
#define ZKT_TESTS_SWEEP_KEPT_RUNS_H

#include <string>
#include <vector>

namespace zkt::sweep {

struct KeptEntry {
    std::string where; // "file:line", for the list
    std::string target, kind, reason;
    std::vector<std::string> targets; // the target's texts, empty for "*"
    std::vector<std::string> calls, site;
};

struct KeptCatalogue {
    std::vector<KeptEntry> entries;
    std::vector<std::string> problems; // malformed lines, "file:line: why"

    // The entry that keeps a run, or null.
    const KeptEntry *Match(const std::string &target, const std::string &call, const std::string &kind,
                           const std::string &site) const;
};

// A target field as the catalogue writes it ("module5", "JQ40,ZV15", "*")
// naming a target, and a site field ("a & !b", "*") held by a call site:
// what the call lines' expected statuses match with too.
bool KeptTargetNamed(const std::string &field, const std::string &target);
bool KeptSiteHolds(const std::string &field, const std::string &site);

// Reads the catalogue's lines from `text` (named `file` in its entries).
void ReadKeptLines(const std::string &file, const std::string &text, KeptCatalogue *catalogue);

// The catalogue the whole sweep uses: every .txt file of the folder
// ZKT_SWEEP_KEPT names (the source tree's tests/sweep/kept when unset), read
// once; ZKT_SWEEP_KEPT=none keeps nothing.
const KeptCatalogue &SweepKeptCatalogue();

} // namespace zkt::sweep

#endif
