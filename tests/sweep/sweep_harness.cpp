// The sweep's runs: each on a host of its own, built, started, judged and
// taken down again, so that no run sees what an earlier one left.
#include "sweep_harness.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "os_driver.h"
#include "os_settings.h"
#include "tests/zel/zel_test_support.h"
#include "zel_debug.h"
#include "zel_os.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ZKT_SWEEP_SYMBOLS 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define ZKT_SWEEP_HEAP 1
#endif
#endif

namespace zkt::sweep {
namespace {

using zkt::sim::OperationFaults;
using zkt::sim::OperationKind;
using zkt::sim::OperationSite;

long long HeapBytes()
{
#ifdef ZKT_SWEEP_HEAP
    return (long long)__sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// The part of HeapBytes the kept sites' storage holds.
long long SitesHeapBytes()
{
#ifdef ZKT_SWEEP_HEAP
    return (long long)OperationFaults::SitesStorageBytes();
#else
    return 0;
#endif
}

// A demangled name without its template arguments, parameters and return
// type: "zel::core::Forward" for "unsigned int zel::core::Forward<21u, ...>(...)".
std::string ShortName(const std::string &name)
{
    std::string plain;
    int depth = 0;
    for (const char c : name) {
        if (c == '(' && depth == 0 && !plain.empty() && plain.find("(anonymous") == std::string::npos)
            break;
        if (c == '<')
            depth++;
        else if (c == '>' && depth > 0)
            depth--;
        else if (depth == 0)
            plain += c;
    }
    const size_t space = plain.rfind(' ');
    return space == std::string::npos || plain.find("(anonymous") != std::string::npos ? plain : plain.substr(space + 1);
}

u64 frame_symbol_lookups = 0;

// The function name of one frame, demangled, without its arguments; the
// address when the program carries no name for it.
std::string LookUpFrameName(void *frame)
{
    frame_symbol_lookups++;
#ifdef ZKT_SWEEP_SYMBOLS
    char **symbols = backtrace_symbols(&frame, 1);
    std::string text = symbols && symbols[0] ? symbols[0] : "";
    free(symbols);
    const size_t open = text.find('(');
    const size_t plus = text.find_first_of("+)", open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
        const std::string mangled = text.substr(open + 1, plus - open - 1);
        int status = 0;
        char *plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        std::string name = status == 0 && plain ? plain : mangled;
        free(plain);
        return ShortName(name);
    }
#endif
    char address[32];
    snprintf(address, sizeof(address), "%p", frame);
    return address;
}

// A frame's name, looked up in the program's symbols once per address: the
// lookup scans the symbol table, and a call of thousands of operations
// names the same few dozen frames again and again (a flash image write
// spent its quarter of an hour there before its first failing run).
const std::string &FrameName(void *frame)
{
    static std::map<void *, std::string> names;
    const auto found = names.find(frame);
    return found != names.end() ? found->second : names.emplace(frame, LookUpFrameName(frame)).first->second;
}

// Frames below the access layer's own code: the simulated host, the OS
// layer's requests and heap, the standard library, the sweep itself.
bool BelowTheCallSite(const std::string &name)
{
    static const char *const kPrefixes[] = {
        "zkt::sim::", "std::", "zel::os::", "zkt::sweep::", "backtrace", "__", "ZelReadRegister", "ZelWriteRegister",
        "ZelReadPort", "ZelWritePort", "_ZelAllocateMemory", "_ZelFreeMemory", "ZelAllocate", "ZelOsPci",
        "ZelAllocateDma", "ZelMmapAddress", "ZelReadPciConfig", "ZelWritePciConfig", "ZelOs", "_ZelOs", "0x",
        "(anonymous namespace)::", "void std::", "bool std::", "decltype"};
    for (const char *prefix : kPrefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return name.find("Ioctl") != std::string::npos || name.empty();
}

// The texts a sweep's sites_within names: one, or several parted by " || "
// (a site naming any of them is failed).
std::vector<std::string> WithinTexts(const std::string &within)
{
    std::vector<std::string> texts;
    size_t from = 0;
    for (;;) {
        const size_t bar = within.find(" || ", from);
        texts.push_back(within.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos)
            return texts;
        from = bar + 4;
    }
}

// The call site of an operation: its first access-layer frames (up to five
// besides the dispatch, innermost first), and a key telling sites apart (its
// kind and four frames).
struct Site {
    std::string text;
    std::string key;
};

Site SiteOf(const OperationSite &operation)
{
    Site site;
    site.key = zkt::sim::OperationKindName(operation.kind);
    int kept = 0;
    for (int i = 0; i < operation.depth && kept < 5; i++) {
        const std::string name = FrameName(operation.frames[i]);
        if (BelowTheCallSite(name))
            continue;
        if (name.rfind("zkt::", 0) == 0 || name.find("lambda") != std::string::npos)
            break; // the test's own frames: the call's entry is reached
        site.text += (site.text.empty() ? "" : " < ") + name;
        // The dispatch to a family's slot is shown but tells no caller
        // apart: under a register window it would take the key's place of
        // the function that made the access.
        if (name == "zel::core::Forward")
            continue;
        if (kept < 4) {
            char address[32];
            snprintf(address, sizeof(address), " %p", operation.frames[i]);
            site.key += address;
        }
        kept++;
    }
    if (site.text.empty())
        site.text = "(no access-layer frame)";
    // The diagnostics library's innermost frame, when the call went through it.
    for (int i = 0; i < operation.depth; i++) {
        const std::string name = FrameName(operation.frames[i]);
        if (name.rfind("Dorv", 0) == 0 || name.rfind("_Dorv", 0) == 0 || name.rfind("dorv::", 0) == 0) {
            if (site.text.find(name) == std::string::npos)
                site.text += " (in " + name + ")";
            break;
        }
    }
    // The outermost public access-layer call the operation was made in,
    // when the call reached it through another layer (the agent's, say).
    // The tool's main routine carries the prefix but is no access-layer
    // call: the call under it is the entry.
    std::string entry;
    for (int i = 0; i < operation.depth; i++) {
        const std::string name = FrameName(operation.frames[i]);
        if (name == "ZelMain")
            break;
        if (name.rfind("Zel", 0) == 0 && name.size() > 3 && isupper((unsigned char)name[3]))
            entry = name;
        if (name.rfind("vexaCommand", 0) == 0)
            break;
    }
    if (!entry.empty() && site.text.find(entry) == std::string::npos)
        site.text += " (from " + entry + ")";
    // The agent's command, when the call was a line typed to it.
    for (int i = 0; i < operation.depth; i++) {
        const std::string name = FrameName(operation.frames[i]);
        if (name.rfind("vexaCommand", 0) == 0) {
            if (site.text.find(name) == std::string::npos)
                site.text += " (in " + name + ")";
            break;
        }
    }
    return site;
}

// Every access-layer frame of an operation's stack, innermost first (the
// dispatch among them), not only the five its site names: a step deep in a
// call (a refresh under the link state, its command three frames further
// in) is told by a frame the site has cut off.
std::string StackText(const OperationSite &operation)
{
    std::string text;
    for (int i = 0; i < operation.depth; i++) {
        const std::string name = FrameName(operation.frames[i]);
        if (BelowTheCallSite(name))
            continue;
        if (name.rfind("zkt::", 0) == 0 || name.find("lambda") != std::string::npos)
            break;
        text += (text.empty() ? "" : " < ") + name;
    }
    return text;
}

// A site as SiteOf names it, named once per distinct stack: a loop makes
// the same stack hundreds of thousands of times, and naming each of them
// took most of a long call's sweep before its first failing run.
const Site &NamedSite(const OperationSite &operation)
{
    using Stack = std::pair<int, std::vector<void *>>;
    static std::map<Stack, Site> named;
    Stack stack{(int)operation.kind, std::vector<void *>(operation.frames.begin(),
                                                         operation.frames.begin() + operation.depth)};
    const auto found = named.find(stack);
    return found != named.end() ? found->second : named.emplace(std::move(stack), SiteOf(operation)).first->second;
}

// One host for one run: the machine built, the OS layer started, the adapter
// opened unless the call opens it; taken down by Finish.
class Run {
public:
    explicit Run(const SweepTarget &target) : target_(target)
    {
        heap_start_ = HeapBytes();
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        std::string error;
        fixture_.sim = zkt::sim::InstallSelection(target.machine, &error);
        if (!fixture_.sim) {
            problem_ = "the machine cannot be built: " + error;
            return;
        }
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE started = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        if (started != ZEL_SUCCESS)
            problem_ = "the OS layer does not start: " + Hex(started);
        fixture_.location = target.location;
        fixture_.flags = target.flags;
    }
    ~Run() { TakeDown(); }

    static std::string Hex(STATUS_CODE status)
    {
        char text[16];
        snprintf(text, sizeof(text), "0x%X", (unsigned)status);
        return text;
    }

    bool Open()
    {
        if (!problem_.empty())
            return false;
        const STATUS_CODE status = ZelInitializeAdapter(fixture_.location, nullptr, &fixture_.handle, fixture_.flags);
        if (status != ZEL_SUCCESS) {
            fixture_.handle = nullptr;
            problem_ = "the adapter does not open: " + Hex(status);
        }
        return status == ZEL_SUCCESS;
    }
    SweepFixture &fixture() { return fixture_; }
    const std::string &problem() const { return problem_; }

    // Runs a step with the output caught; its lines (those holding one of
    // `with`, when given) are kept.
    STATUS_CODE Call(const SweepStep &step, const std::vector<std::string> &with = {})
    {
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = step(fixture_);
        std::istringstream text(::testing::internal::GetCapturedStdout());
        for (std::string line; std::getline(text, line);)
            if (!line.empty() && line_count_ < 6 && Holds(line, with))
                Keep(line);
        return status;
    }
    static bool Holds(const std::string &line, const std::vector<std::string> &with)
    {
        for (const std::string &text : with)
            if (line.find(text) != std::string::npos)
                return true;
        return with.empty();
    }
    // The lines kept; read after Finish, as they are copied to the heap.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> lines;
        for (const char *at = kept_; at < kept_ + kept_size_; at += strlen(at) + 1)
            lines.emplace_back(at);
        return lines;
    }

    // Releases what the call left open, tries an open, start and release
    // again, and reads what the host still holds; then takes the host down.
    void Finish(HostHold *hold, std::string *reopen)
    {
        ::testing::internal::CaptureStdout();
        if (fixture_.handle)
            ZelReleaseAdapter(fixture_.handle);
        fixture_.handle = nullptr;
        ADAPTER_HANDLE again = nullptr;
        STATUS_CODE opened = ZelInitializeAdapter(fixture_.location, nullptr, &again, fixture_.flags);
        std::string outcome = "open " + Hex(opened);
        if (opened == ZEL_SUCCESS) {
            outcome += ", start " + Hex(ZelStartAdapter(again));
            outcome += ", release " + Hex(ZelReleaseAdapter(again));
        }
        ::testing::internal::GetCapturedStdout();
        *reopen = outcome;
        zkt::sim::Simulation &sim = *fixture_.sim;
        hold->dma_blocks = sim.memory.BlockCount();
        hold->driver_mappings = sim.driver.mapping_count();
        hold->process_mappings = sim.driver.process_mapping_count();
        hold->descriptors = sim.driver.descriptor_count();
        const zkt::sim::PciAddress address{target_.location.Segment, target_.location.Bus,
                                           (u8)ZEL_LOCATION_DEVICE(target_.location),
                                           (u8)ZEL_LOCATION_FUNCTION(target_.location)};
        const zkt::sim::SimNvm &nvm = sim.netdrivers.Nvm(address);
        hold->nvm_transactions = (nvm.transfer_open[0] ? 1 : 0) + (nvm.transfer_open[1] ? 1 : 0);
        TakeDown();
        hold->heap_bytes = HeapBytes() - heap_start_;
    }

private:
    void TakeDown()
    {
        if (!fixture_.sim)
            return;
        if (fixture_.handle)
            ZelReleaseAdapter(fixture_.handle);
        fixture_.handle = nullptr;
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
        fixture_.sim = nullptr;
    }

    SweepTarget target_;
    zkt::test::ScratchDir scratch_;
    SweepFixture fixture_;
    std::string problem_;
    // The output lines are kept in the run's own buffer, off the heap, so
    // that the heap a run is held to is what the call left, not how long
    // its lines were.
    void Keep(const std::string &line)
    {
        const size_t size = std::min(line.size(), sizeof(kept_) / 6 - 1);
        if (kept_size_ + size + 1 > sizeof(kept_))
            return;
        memcpy(kept_ + kept_size_, line.data(), size);
        kept_[kept_size_ + size] = '\0';
        kept_size_ += size + 1;
        line_count_++;
    }
    char kept_[1536] = {};
    size_t kept_size_ = 0;
    int line_count_ = 0;
    long long heap_start_ = 0;
};

// What a run held beyond the run without a failure.
std::string Beyond(const HostHold &hold, const HostHold &baseline, bool heap)
{
    std::string left;
    const auto more = [&left](const char *what, long long now, long long before) {
        if (now > before)
            left += (left.empty() ? "" : ", ") + std::string(what) + " +" + std::to_string(now - before);
    };
    more("DMA blocks", (long long)hold.dma_blocks, (long long)baseline.dma_blocks);
    more("driver mappings", (long long)hold.driver_mappings, (long long)baseline.driver_mappings);
    more("process mappings", (long long)hold.process_mappings, (long long)baseline.process_mappings);
    more("descriptors", (long long)hold.descriptors, (long long)baseline.descriptors);
    more("NVM transactions", (long long)hold.nvm_transactions, (long long)baseline.nvm_transactions);
    if (heap)
        more("heap bytes", hold.heap_bytes, baseline.heap_bytes);
    return left;
}

struct Outcome {
    STATUS_CODE status = 0;
    u64 counted = 0; // the operations the call made
    bool failed = false;
    OperationSite site;
    HostHold hold;
    std::string reopen, problem;
    std::vector<std::string> lines;
};

// One run: the call on a fresh host, counting (k = 0; with `sites`, those
// from operation `keep_from` on kept) or with the k-th operation failing.
// The sites are no part of what the call left: they are copied out once
// the host is down and its heap read, and what their storage grew by in
// the run is taken off the heap the run left.
Outcome RunOnce(const SweepTarget &target, const SweptCall &call, u64 k, std::vector<OperationSite> *sites,
                u64 keep_from = 1)
{
    Outcome outcome;
    {
        Run run(target);
        if (!call.opens)
            run.Open();
        if (!run.problem().empty()) {
            outcome.problem = run.problem();
            return outcome;
        }
        if (call.prepare) {
            const STATUS_CODE prepared = run.Call(call.prepare);
            if (prepared != ZEL_SUCCESS) {
                outcome.problem = "its preparation fails: " + Run::Hex(prepared);
                return outcome;
            }
        }
        const long long storage = SitesHeapBytes();
        if (k == 0)
            OperationFaults::Count(sites != nullptr, keep_from);
        else
            OperationFaults::FailNthOfAny(k);
        outcome.status = run.Call(call.call, call.lines_with);
        OperationFaults::Stop();
        outcome.counted = OperationFaults::CountedOfAll();
        if (call.after)
            run.Call(call.after);
        outcome.failed = OperationFaults::Failed();
        if (k != 0)
            outcome.site = OperationFaults::FailedSite();
        const long long grown = SitesHeapBytes() - storage;
        run.Finish(&outcome.hold, &outcome.reopen);
        outcome.hold.heap_bytes -= grown;
        outcome.lines = run.lines();
    }
    if (k == 0 && sites)
        *sites = OperationFaults::Sites();
    return outcome;
}

// The first operation whose site a sweep keeps: options.keep_sites_from,
// or, with keep_last, as far from the end as a run without sites kept
// counts.
u64 FirstKept(const SweepTarget &target, const SweptCall &call, const SweepOptions &options)
{
    if (!options.keep_last)
        return std::max<u64>(options.keep_sites_from, 1);
    std::vector<OperationSite> none;
    const u64 counted = RunOnce(target, call, 0, &none, ~0ull).counted;
    return counted > options.keep_last ? counted - options.keep_last + 1 : 1;
}

// The status the call names for the failed step of a run, or null: its
// site texts are looked for in the whole stack of the failed operation.
const ExpectedStatus *ExpectedFor(const SweptCall &call, const std::string &target, const OperationSite &failed)
{
    if (call.expects.empty())
        return nullptr;
    const std::string kind_name = zkt::sim::OperationKindName(failed.kind);
    const std::string stack = StackText(failed);
    for (const ExpectedStatus &expected : call.expects)
        if (KeptTargetNamed(expected.target, target) && (expected.kind == "*" || expected.kind == kind_name) &&
            KeptSiteHolds(expected.site, stack))
            return &expected;
    return nullptr;
}

// How a failing run that answered success is named in the list.
std::string SuccessText(const SweepResult &result)
{
    if (result.verdict)
        return "reported a pass";
    return result.screen ? "showed no error line" : "answered success";
}

} // namespace

u64 FrameSymbolLookups()
{
    return frame_symbol_lookups;
}

std::string HostHold::Describe() const
{
    std::ostringstream text;
    text << "dma_blocks " << dma_blocks << " driver_mappings " << driver_mappings << " process_mappings "
         << process_mappings << " descriptors " << descriptors << " nvm_transactions " << nvm_transactions
         << " heap_bytes " << heap_bytes;
    return text.str();
}

SweepResult Sweep(const SweepTarget &target, const SweptCall &call, const SweepOptions &options)
{
    SweepResult result;
    result.target = target.name;
    result.call = call.name;
    result.verdict = call.verdict;
    result.screen = call.screen;
    std::vector<OperationSite> sites;
    // The first run warms what the process sets up once; the second is the
    // measure every failing run is held to, and its sites are the ones
    // failed. A run's count moves by some hundreds of operations from one
    // run to the next, so the sites kept are left out of its heap (RunOnce):
    // counted in, every failing run was once listed as leaving their
    // difference, or a leak under it went unseen.
    const u64 keep_from = FirstKept(target, call, options);
    RunOnce(target, call, 0, &sites, keep_from);
    const Outcome baseline = RunOnce(target, call, 0, &sites, keep_from);
    result.baseline_status = baseline.status;
    if (!baseline.problem.empty()) {
        result.problem = baseline.problem;
        return result;
    }
    if (baseline.status != ZEL_SUCCESS) {
        result.problem = "the call fails without a fault: " + Run::Hex(baseline.status);
        for (const std::string &line : baseline.lines)
            result.problem += "\n      | " + line;
        return result;
    }
    result.operations = baseline.counted;
    result.kept_from = keep_from;
    result.kept = sites.size();
    // Indices into the sites kept (1: the first kept); the operation failed
    // is keep_from - 1 further on.
    std::vector<u64> chosen;
    if (!options.sites_within.empty()) {
        const std::vector<std::string> texts = WithinTexts(options.sites_within);
        for (u64 k = 1; k <= sites.size(); k++) {
            const std::string &text = NamedSite(sites[k - 1]).text;
            for (const std::string &within : texts)
                if (text.find(within) != std::string::npos) {
                    chosen.push_back(k);
                    break;
                }
        }
        // A step repeated thousands of times (a frame's send in a loopback
        // of 50,000) fails each of its distinct sites once, as a long call does.
        if (chosen.size() > options.every_operation_up_to) {
            std::set<std::string> seen;
            std::vector<u64> distinct;
            for (const u64 k : chosen)
                if (seen.insert(NamedSite(sites[k - 1]).key).second)
                    distinct.push_back(k);
            chosen.swap(distinct);
        }
    } else if (sites.size() <= options.every_operation_up_to) {
        for (u64 k = 1; k <= sites.size(); k++)
            chosen.push_back(k);
    } else {
        std::set<std::string> seen;
        for (u64 k = 1; k <= sites.size(); k++)
            if (seen.insert(NamedSite(sites[k - 1]).key).second)
                chosen.push_back(k);
    }
    for (u64 &k : chosen)
        k += keep_from - 1;
    for (const u64 k : chosen) {
        const Outcome run = RunOnce(target, call, k, nullptr);
        result.runs++;
        if (!run.failed)
            continue; // the operation never came: the call took another road
        SweepFinding finding;
        finding.operation = k;
        finding.kind = run.site.kind;
        finding.site = SiteOf(run.site).text;
        finding.status = run.status;
        finding.answered_success = run.status == ZEL_SUCCESS;
        // A step whose failure has a status of its own is reached only
        // with that status, and a success there is never kept.
        const ExpectedStatus *expected = ExpectedFor(call, result.target, run.site);
        if (expected && run.status != expected->status)
            finding.expected = expected->status;
        else if (!finding.answered_success)
            result.reached++;
        finding.left = Beyond(run.hold, baseline.hold, options.heap);
        if (run.reopen != baseline.reopen)
            finding.reopen = run.reopen + " (without a failure: " + baseline.reopen + ")";
        finding.error_lines = run.lines;
        if (!finding.answered_success && !finding.expected && finding.left.empty() && finding.reopen.empty())
            continue;
        if (options.kept && finding.answered_success && !finding.expected && finding.left.empty() &&
            finding.reopen.empty())
            finding.kept = options.kept->Match(result.target, result.call,
                                               zkt::sim::OperationKindName(finding.kind), finding.site);
        (finding.kept ? result.kept_runs : result.findings).push_back(finding);
    }
    return result;
}

std::string SiteCensus(const SweepTarget &target, const SweptCall &call, const SweepOptions &options)
{
    std::vector<OperationSite> sites;
    const u64 keep_from = FirstKept(target, call, options);
    const Outcome counted = RunOnce(target, call, 0, &sites, keep_from);
    const u64 counted_all = counted.counted;
    if (!counted.problem.empty())
        return target.name + " " + call.name + ": not counted, " + counted.problem + "\n";
    struct Tally {
        u64 first = 0, last = 0, count = 0;
    };
    std::map<std::string, Tally> tallies;
    for (u64 i = 0; i < sites.size(); i++) {
        const u64 k = keep_from + i;
        const Site &site = NamedSite(sites[i]);
        Tally &tally = tallies[std::string(zkt::sim::OperationKindName(sites[i].kind)) + " at " + site.text];
        tally.first = tally.first ? tally.first : k;
        tally.last = k;
        tally.count++;
    }
    std::vector<std::pair<std::string, Tally>> ordered(tallies.begin(), tallies.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.second.first < b.second.first; });
    std::ostringstream text;
    text << target.name << " " << call.name << ": " << counted_all << " operations, " << sites.size() << " kept"
         << (keep_from > 1 ? " from #" + std::to_string(keep_from) : "")
         << (sites.size() >= OperationFaults::kMaxSites ? " (the limit: later ones not kept)" : "") << "\n";
    for (const auto &[name, tally] : ordered)
        text << "  " << tally.count << " #" << tally.first << "-#" << tally.last << " " << name << "\n";
    return text.str();
}

STATUS_CODE RunUnswept(const SweepTarget &target, const SweepStep &step)
{
    Run run(target);
    if (!run.problem().empty())
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = run.Call(step);
    HostHold hold;
    std::string reopen;
    run.Finish(&hold, &reopen);
    return status;
}

std::string Describe(const SweepResult &result, bool show_kept)
{
    std::ostringstream text;
    text << result.target << " " << result.call << ": ";
    if (!result.problem.empty()) {
        text << "not swept, " << result.problem << "\n";
        return text.str();
    }
    text << result.operations << " operations, " << result.runs << " failed, " << result.reached
         << " reached the caller, " << result.findings.size() << " listed";
    if (!result.kept_runs.empty())
        text << ", " << result.kept_runs.size() << " kept as meant";
    if (result.kept < result.operations)
        text << " (the sites of #" << result.kept_from << "-#" << result.kept_from + result.kept - 1 << " kept)";
    text << "\n";
    std::vector<const SweepFinding *> shown;
    for (const SweepFinding &finding : result.findings)
        shown.push_back(&finding);
    if (show_kept)
        for (const SweepFinding &finding : result.kept_runs)
            shown.push_back(&finding);
    std::sort(shown.begin(), shown.end(),
              [](const SweepFinding *a, const SweepFinding *b) { return a->operation < b->operation; });
    for (const SweepFinding *listed : shown) {
        const SweepFinding &finding = *listed;
        text << "  " << (finding.kept ? "kept " : "") << "#" << finding.operation << " " << zkt::sim::OperationKindName(finding.kind) << " at "
             << finding.site << ": "
             << (finding.expected ? "answered " + (finding.answered_success ? std::string("success") : Run::Hex(finding.status)) +
                                        ", expected " + Run::Hex(finding.expected)
                 : finding.answered_success ? SuccessText(result)
                                            : "status " + Run::Hex(finding.status));
        if (!finding.left.empty())
            text << "; left " << finding.left;
        if (!finding.reopen.empty())
            text << "; afterwards " << finding.reopen;
        if (finding.kept)
            text << " [" << finding.kept->where << ": " << finding.kept->reason << "]";
        text << "\n";
        for (const std::string &line : finding.error_lines)
            text << "      | " << line << "\n";
    }
    return text.str();
}

void SweepNamedCalls(const SweepTarget &target, const std::vector<SweptCall> &calls, std::string *report)
{
    const char *named = getenv("ZKT_SWEEP_CALLS");
    const std::string wanted = named && *named ? std::string(",") + named + "," : "";
    for (const SweptCall &call : calls) {
        if (!wanted.empty() && wanted.find("," + call.name + ",") == std::string::npos)
            continue;
        SweepOptions options;
        if (const char *within = getenv("ZKT_SWEEP_WITHIN"))
            options.sites_within = within;
        if (const char *every = getenv("ZKT_SWEEP_EVERY_UP_TO"); every && *every)
            options.every_operation_up_to = strtoull(every, nullptr, 10);
        if (const char *from = getenv("ZKT_SWEEP_FROM"); from && *from) {
            if (*from == '-')
                options.keep_last = strtoull(from + 1, nullptr, 10);
            else
                options.keep_sites_from = strtoull(from, nullptr, 10);
        }
        const KeptCatalogue &catalogue = SweepKeptCatalogue();
        if (!catalogue.problems.empty()) {
            for (const std::string &problem : catalogue.problems)
                ADD_FAILURE() << "the catalogue of kept runs: " << problem;
            return;
        }
        options.kept = &catalogue;
        const char *census = getenv("ZKT_SWEEP_CENSUS");
        const char *show_kept = getenv("ZKT_SWEEP_SHOW_KEPT");
        const std::string text = census && *census ? SiteCensus(target, call, options)
                                                   : Describe(Sweep(target, call, options), show_kept && *show_kept);
        std::cout << text << std::flush;
        *report += text;
    }
}

void WriteSweepReport(const std::string &report)
{
    if (const char *path = getenv("ZKT_SWEEP_REPORT"))
        std::ofstream(path) << report;
}

bool ListNames(const std::string &list, const std::string &name)
{
    const std::string wanted = "," + list + ",";
    return wanted == ",all," || wanted.find("," + name + ",") != std::string::npos;
}

std::string CaseName(const std::string &first, const std::string &second)
{
    std::string name = first + "_" + second;
    for (char &c : name)
        if (!isalnum((unsigned char)c))
            c = '_';
    return name;
}

void ExpectSweptClean(const SweepResult &result)
{
    ASSERT_TRUE(result.problem.empty()) << result.problem;
    EXPECT_GE(result.runs, 1u);
    EXPECT_TRUE(result.findings.empty()) << Describe(result);
}

} // namespace zkt::sweep
