// The sweep of lower-operation failures over access-layer calls: a call runs
// once on a fresh host to count the lower operations it makes (register
// accesses, commands, NVM requests, DMA blocks and mappings, heap blocks:
// sim/core/operation_faults.h), then once more on a fresh host for each of
// them with exactly that one failing. Each failing run is judged: the call's
// status must be a failure, and the host must hold no more than after the
// run without a failure (DMA blocks, mappings, descriptors, open NVM
// transactions, heap bytes), with the adapter opening, starting and
// releasing again afterwards. What falls short is a finding, named by the
// failed operation's kind and its call site in the access layer.
#ifndef ZKT_TESTS_SWEEP_SWEEP_HARNESS_H
#define ZKT_TESTS_SWEEP_SWEEP_HARNESS_H

#include <functional>
#include <string>
#include <vector>

#include "kept_runs.h"
#include "sim/core/operation_faults.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"

namespace zkt::sweep {

// The function a call runs on: a machine as ZKT_SIMULATION names it, the
// function's location and the open's flags.
struct SweepTarget {
    std::string name;
    std::string machine;
    DEVICE_LOCATION location;
    INIT_FLAGS flags = 0;
};

// What a call gets: the host, and the adapter opened (unless the call opens
// it itself). A call that releases the adapter sets the handle to null.
struct SweepFixture {
    zkt::sim::Simulation *sim = nullptr;
    DEVICE_LOCATION location{};
    INIT_FLAGS flags = 0;
    ADAPTER_HANDLE handle = nullptr;
};

using SweepStep = std::function<STATUS_CODE(SweepFixture &)>;

// The status a call is to answer when one of its steps fails, where that
// step's failure has a status of its own: the step named by the target,
// the failed operation's kind and texts of its stack, written as the
// catalogue of kept runs writes them (kept_runs.h: "module5", "heap" or
// "*", "UlvoAllocateShadowRamChunk < _ZelUlvoWriteSharedShadowRamImage",
// texts parted by " & ", a text after '!' not to be there), but looked for
// in every access-layer frame of the stack, innermost first, not only the
// five its site names. A run failing such a step that answers another
// status (success too, which the catalogue of kept runs then does not
// keep) is listed with both.
struct ExpectedStatus {
    std::string target, kind, site;
    STATUS_CODE status = 0;
};

struct SweptCall {
    std::string name;
    SweepStep call;
    // Run before counting starts, unswept (a start before a transmit, say).
    SweepStep prepare;
    // The call opens the adapter itself: the fixture gives no handle.
    bool opens = false;
    // Run after the call, unswept, before the run is judged (a diagnostics
    // node the preparation opened, released again).
    SweepStep after;
    // The call is a test whose status is its verdict: success is a pass.
    bool verdict = false;
    // The call is a command line whose screen is its answer: success is no
    // error line shown.
    bool screen = false;
    // When set, only the output lines holding one of these texts are kept
    // for the list (a program's result lines, not its banner).
    std::vector<std::string> lines_with;
    // The statuses the call's steps are to answer when they fail (the
    // first that matches a run is taken).
    std::vector<ExpectedStatus> expects;
};

// What the host holds after a run (the adapter released).
struct HostHold {
    size_t dma_blocks = 0;
    size_t driver_mappings = 0;
    size_t process_mappings = 0;
    size_t descriptors = 0;
    size_t nvm_transactions = 0;
    long long heap_bytes = 0; // the process's heap growth over the run, where it can be read
    std::string Describe() const;
};

// One failing run that fell short.
struct SweepFinding {
    u64 operation = 0; // the failed operation's number in the call
    zkt::sim::OperationKind kind{};
    std::string site;    // the access-layer frames that made it, innermost first
    STATUS_CODE status = 0;
    bool answered_success = false;
    // The status the failed step is to be answered with, when the call
    // names one and the run answered another (success too); 0 otherwise.
    STATUS_CODE expected = 0;
    std::string left;          // what it left behind, empty when nothing
    std::string reopen;        // how the open, start or release after it failed, empty when they worked
    std::vector<std::string> error_lines;
    const KeptEntry *kept = nullptr; // the catalogue's entry that keeps it
};

struct SweepResult {
    std::string target, call;
    STATUS_CODE baseline_status = 0;
    u64 operations = 0;
    // The operations whose sites were kept, and so could be failed: from
    // number kept_from on, `kept` of them (all of them, unless the call
    // makes more than OperationFaults keeps or the sweep kept from later on).
    u64 kept_from = 1, kept = 0;
    u64 runs = 0;
    // Failing runs whose failure the call answered (with the step's own
    // status, where the call names one for it).
    u64 reached = 0;
    std::vector<SweepFinding> findings;
    // The runs that answered success where the catalogue of kept runs says
    // the call means to, each with its entry: not listed.
    std::vector<SweepFinding> kept_runs;
    std::string problem; // why the call could not be swept, empty when it was
    bool verdict = false; // the call's success is a test's pass
    bool screen = false;  // the call's success is a screen without an error line
};

struct SweepOptions {
    // A call making more operations than this fails each distinct call site
    // (kind and the four innermost access-layer frames) once, not every repeat.
    u64 every_operation_up_to = 400;
    // Compare the heap's growth (sanitizer builds only).
    bool heap = true;
    // When set, only the operations whose call site names this frame fail
    // (one step of a long test, swept in seconds); more of them than
    // every_operation_up_to fail each distinct call site once. Several
    // texts parted by " || " fail the sites naming any of them.
    std::string sites_within;
    // The first operation whose site is kept (1: the first of the call). A
    // call of more operations than the sites kept (a loopback of 50,000
    // frames) has what follows its loop failed by keeping from later on.
    u64 keep_sites_from = 1;
    // When set, the sites of the call's last this many operations are kept
    // instead (counted by the first run), whatever keep_sites_from says.
    u64 keep_last = 0;
    // When set, a run that answered success and left nothing, which this
    // catalogue names, is kept instead of listed.
    const KeptCatalogue *kept = nullptr;
};

SweepResult Sweep(const SweepTarget &target, const SweptCall &call, const SweepOptions &options = {});

// Runs a step once on a fresh host of the target, without failing anything
// (the adapter not opened for it), and returns its status: what a table
// reads from the function before it is swept (the tests a node lists).
STATUS_CODE RunUnswept(const SweepTarget &target, const SweepStep &step);

// The call's operations counted once, without failing any, as lines of
// their call sites in the order each is first made: how many, the first and
// last operation's number. A long call's steps, for ZKT_SWEEP_WITHIN; the
// sites kept as the options' keep_sites_from or keep_last say.
std::string SiteCensus(const SweepTarget &target, const SweptCall &call, const SweepOptions &options = {});

// The findings as lines: "target call #k kind site: status, left ...";
// with `show_kept`, the runs kept too, each with its entry's place and
// reason.
std::string Describe(const SweepResult &result, bool show_kept = false);

// The whole sweep's part on one target: each call named in ZKT_SWEEP_CALLS
// (comma-separated; every call when it is unset) swept, its lines written to
// standard output and added to `report`. ZKT_SWEEP_WITHIN, when set, fails
// only the operations whose call site names that text (a frame, or
// "(in _DorvXxx)": one step of a long call); ZKT_SWEEP_EVERY_UP_TO sets
// how many operations are failed each before distinct sites are chosen
// (400; the card listing's 800 all failed, each card's). ZKT_SWEEP_FROM
// keeps the sites from that operation on ("-N": of the last N operations),
// so that a call past the sites kept has its end failed. The catalogue of
// kept runs (SweepKeptCatalogue) keeps what it names; ZKT_SWEEP_SHOW_KEPT
// lists those runs too. ZKT_SWEEP_CENSUS,
// when set, lists each call's sites (SiteCensus) instead of sweeping it.
void SweepNamedCalls(const SweepTarget &target, const std::vector<SweptCall> &calls, std::string *report);
// The list to ZKT_SWEEP_REPORT, when it is set.
void WriteSweepReport(const std::string &report);

// How many frames have been looked up in the program's symbols so far; each
// address is looked up once, whatever number of operations name it.
u64 FrameSymbolLookups();

// Whether a comma-separated list of names ("all" for every one) holds `name`.
bool ListNames(const std::string &list, const std::string &name);
// A case's name for the test framework: every character but letters and
// digits made '_' ("gigabit_test_3").
std::string CaseName(const std::string &first, const std::string &second);
// A subset's case: the call swept, at least one failing run, none listed.
void ExpectSweptClean(const SweepResult &result);

} // namespace zkt::sweep

#endif
