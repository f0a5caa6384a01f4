// The agent's interpreter against tclsh 8.6 on the same small scripts: a
// counting loop, procedure calls, array work, list work and string work. The agent runs
// the upper-cased text (as its channels deliver it); both must agree on the
// result (element references with a computed name go through [set a($i)], as
// the agent's variable names take no substitution). The ratio is the agent's
// time per run over tclsh's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "vtcl.h"

extern char **environ;

namespace {

struct Script {
    const char *text;      // lower case, as tclsh reads it
    const char *variable;  // holds the result both must agree on
};

const Script kCounting = {"set n 0; for {set i 0} {$i < 100000} {incr i} {incr n}", "n"};
const Script kProcCalls = {"proc add {a b} {return [expr {$a + $b}]}; set s 0\n"
                           "for {set i 0} {$i < 20000} {incr i} {set s [add $s $i]}",
                           "s"};
const Script kArrays = {"catch {unset a}\n"
                        "for {set i 0} {$i < 20000} {incr i} {set a($i) [expr {$i * 2}]}\n"
                        "set t 0; for {set i 0} {$i < 20000} {incr i} {incr t [set a($i)]}; incr t [array size a]",
                        "t"};
const Script kLists = {"set total 0\n"
                       "for {set r 0} {$r < 100} {incr r} {\n"
                       "  set l {}; for {set i 0} {$i < 200} {incr i} {lappend l $i}\n"
                       "  foreach x $l {incr total $x}; incr total [llength $l]; incr total [lindex $l 100]\n"
                       "}",
                       "total"};

// String work: a text built up piece by piece ("$s$i," is the interpreter's
// way to append: it has no APPEND command, and its FORMAT is defined to give
// nothing, so neither could agree with tclsh), then searched and cut.
const Script kStrings = {"set total 0\n"
                         "for {set r 0} {$r < 50} {incr r} {\n"
                         "  set s {}; for {set i 0} {$i < 100} {incr i} {set s \"$s$i,\"}\n"
                         "  incr total [string length $s]; incr total [string first 50, $s]; incr total [string last 9 $s]\n"
                         "  incr total [string length [string range $s 10 end]]; incr total [string index $s 6]\n"
                         "  incr total [string match *99, $s]; incr total [string equal [string reverse [string reverse $s]] $s]\n"
                         "}",
                         "total"};

constexpr int kRuns = 5;

std::string Upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Runs the script kRuns times in tclsh, timed by tclsh itself; the fastest
// run in nanoseconds, and the result variable's value.
double TclshNanoseconds(const Script &script, std::string *value) {
    char path[] = "/tmp/agent_bench_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 0;
    close(fd);
    {
        std::ofstream file(path);
        file << "set __best 0\nfor {set __k 0} {$__k < " << kRuns << "} {incr __k} {\n"
             << "  set __us [lindex [time {" << script.text << "} 1] 0]\n"
             << "  if {$__best == 0 || $__us < $__best} {set __best $__us}\n}\nputs $__best\nputs $"
             << script.variable << "\n";
    }
    int out[2];
    if (pipe(out) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char tclsh[] = "/usr/bin/tclsh";
    char *argv[] = {tclsh, path, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, tclsh, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char chunk[256];
    ssize_t got;
    while ((got = read(out[0], chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<size_t>(got));
    close(out[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    unlink(path);
    size_t newline = text.find('\n');
    if (rc != 0 || newline == std::string::npos) return 0;
    *value = text.substr(newline + 1);
    if (!value->empty() && value->back() == '\n') value->pop_back();
    return std::atof(text.c_str()) * 1000.0;
}

void RunScript(benchmark::State &state, const Script &script) {
    vtclInterp *in = vtclCreateInterp();
    const std::string text = Upper(script.text);
    for (auto _ : state) {
        if (vtclEval2(in, text.c_str(), 1) != VTCL_OK) {
            state.SkipWithError(in->result.c_str());
            vtclDeleteInterp(in);
            return;
        }
    }
    double measured = 0;  // the fastest run, as for tclsh
    for (int run = 0; run < kRuns; run++) {
        double ns = zkt::bench::NanosecondsPerCall([&](long) { vtclEval2(in, text.c_str(), 1); }, 1);
        if (run == 0 || ns < measured) measured = ns;
    }
    const std::string *ours = vtclVarValue(in, vtclGetVar2(in, Upper(script.variable), 0));
    std::string theirs;
    double reference = TclshNanoseconds(script, &theirs);
    if (reference <= 0) {
        state.SkipWithError("tclsh did not run");
    } else if (!ours || *ours != theirs) {
        state.SkipWithError(("results differ: " + (ours ? *ours : std::string("none")) + " vs " + theirs).c_str());
    } else {
        zkt::bench::ReportRatio(state, measured, reference);
    }
    vtclDeleteInterp(in);
}

void BM_CountingLoop(benchmark::State &state) { RunScript(state, kCounting); }
void BM_ProcCalls(benchmark::State &state) { RunScript(state, kProcCalls); }
void BM_ArrayWork(benchmark::State &state) { RunScript(state, kArrays); }
void BM_ListWork(benchmark::State &state) { RunScript(state, kLists); }
void BM_StringWork(benchmark::State &state) { RunScript(state, kStrings); }

BENCHMARK(BM_CountingLoop)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcCalls)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayWork)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWork)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringWork)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

} // namespace
