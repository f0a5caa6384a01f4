// The interpreter against tclsh 8.6: a corpus of small scripts over the
// constructs that behave as in Tcl runs in both (upper-cased for ours, as the
// channels deliver it; tclsh gets the operator commands of ::tcl::mathop), and
// their output must agree letter case aside. A second table lists the
// deliberate differences with our answer and tclsh's, checked on both sides
// so each entry stays a real difference.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "shell_test_support.h"

extern char **environ;

namespace {

constexpr const char *kTclsh = "/usr/bin/tclsh8.6";

const char *const kCorpus[] = {
    "set a 5; puts $a",
    "set l {a b c}; puts [llength $l]; puts [lindex $l 1]; puts [lindex $l end]; puts [lindex $l 7]",
    "puts [lrange {a b c d} 1 2]; puts [lrange {a b c} 1 end]; puts [lrange {a b c} 2 1]",
    "puts [lreplace {a b c} 1 1 x y]; puts [lreplace {a b c} 0 end z]; puts [lreplace {a b c} 1 1]",
    "puts [linsert {a b} 0 x]; puts [linsert {a b} end y z]; puts [linsert {a b} 1 {m n}]",
    "set l {a b c}; lset l 1 q; puts $l; puts [lset l 0 {x y}]",
    "set l {}; lappend l a {b c} {} d; puts $l; puts [llength $l]; puts [lindex $l 1]",
    "set l {a {b c} d}; foreach e $l {puts $e}; puts [lindex {x {}} 1]-",
    "puts [lsearch {ab cd ef} cd]; puts [lsearch {ab cd ef} c*]; puts [lsearch {ab cd ef} *f]; puts [lsearch {ab} zz]",
    "puts [lsort {banana apple cherry}]; puts [lsort -decreasing {b a c}]",
    "puts [lsort -integer {10 9 100 -3}]; puts [lsort -unique {b a b c a}]; puts [lsort {{b c} a}]",
    "puts [split a,b,,c ,]; puts [split abc {}]; puts [split {a b}]; puts [join {a b c} -]; puts [join {a {b c}}]",
    "puts [concat a b c]; puts [concat]",
    "puts [in b {a b c}]; puts [ni b {a b c}]; puts [eq abc abc]; puts [ne abc abd]",
    "puts [string length hello]; puts [string range hello 1 3]; puts [string range hello 2 end]",
    "puts [string index hello 1]; puts [string first l hello]; puts [string last l hello]; puts [string first l hello 3]",
    "puts [string compare a b]; puts [string compare b a]; puts [string compare a a]; puts [string equal x x]",
    "puts [string reverse abc]; puts [string trim {  ab  }]; puts [string trimleft xxab x]; puts [string trimright abxx x]",
    "puts [string match ab* abc]; puts [string match *bc abc]; puts [string match a?c abc]; puts [string match a?c abcd]",
    "puts [string is int 42]; puts [string is int -7]; puts [string is int 4x]; puts [string toupper abc]",
    "puts [expr 1 + 2 + 3]; puts [expr {2 * 4}]; puts [expr 10 - 3 - 2]; puts [expr 7 / 2]",
    "set x 4; puts [expr {$x * 3}]; set y [expr $x + 5]; puts $y; puts [expr {1 < 2}]",
    "puts [+ 1 2 3]; puts [- 10 1 2]; puts [* 2 3 4]; puts [/ 7 2]; puts [% 7 3]; puts [** 2 10]",
    "puts [< 1 2]; puts [> 1 2]; puts [== 3 3]; puts [!= 3 4]; puts [<= 2 2]; puts [>= 1 2]",
    "puts [& 12 10]; puts [| 12 10]; puts [<< 1 4]; puts [>> 256 4]; puts [>> -16 2]",
    "puts [+ 9223372036854775806 1]; puts [- -9223372036854775807 1]; puts [+ 0x10 1]",
    "set i 0; incr i; incr i 5; puts $i; incr i -10; puts $i; set h 0x10; incr h; puts $h",
    "set x 1.5; puts [catch {incr x} m]; puts $m",
    "set s 0; for {set i 0} {$i < 5} {incr i} {incr s $i}; puts $s",
    "set s 0; foreach x {1 2 3 4} {incr s $x}; puts $s; foreach {a b} {1 2 3 4} {puts $a$b}",
    "set n 0; while {$n < 3} {incr n}; puts $n; while {1} {incr n; if {$n > 5} {break}}; puts $n",
    "set o {}; foreach x {1 2 3 4} {if {$x == 2} {continue}; lappend o $x}; puts $o",
    "proc add {a b} {return [+ $a $b]}; puts [add 2 3]",
    "proc f {args} {return [llength $args]}; puts [f a b c]; puts [f]; proc g {a args} {return $args}; puts [g 1 2 3]",
    "if {3 > 2} {puts yes} else {puts no}; if {[string length abc] == 4} {puts yes} else {puts no}",
    "switch b {a {puts A} b {puts B} default {puts D}}; switch z a {puts A} default {puts D}",
    "puts [catch {error boom} m]; puts $m; puts [catch {set ok 1}]",
    "set a(x) 1; set a(y) 2; puts [array size a]; puts [lsort [array names a]]; puts $a(y)",
    "puts [info exists nope]; set v 1; puts [info exists v]; proc p {} {return [info level]}; puts [p]",
    "set g 1; proc p {} {global g; incr g}; p; puts $g",
    "proc outer {} {set x 1; inner; return $x}; proc inner {} {uplevel 1 {set x 9}}; puts [outer]",
    "set x 5; puts [subst {$x}]; puts [subst {[string length abc]}]",
    "puts [scan 17 %o]; puts [scan A %c]; puts [scan ff %x]; scan 42 %d v; puts $v",
    "puts \"tab\\tend\"; puts {brace $x [y]}; puts a\\ b",
    "puts [eval {set q 7}]; puts [eval set r 8]; puts $q$r",
    "rename puts say; say renamed",
};

struct Difference {
    const char *script;
    const char *ours;       // our output, upper-cased as it comes
    const char *tcl;        // tclsh's output
};

const Difference kDifferences[] = {
    // EXPR has no precedence and no mixed operators.
    {"puts [expr 1 + 2 * 3]", "ERROR: need equal operators\n", "7\n"},
    // Floating results are written with six decimals.
    {"puts [+ 1.5 1]", "2.500000\n", "2.5\n"},
    // Integer division truncates; the remainder has the sign of the dividend.
    {"puts [/ -7 2]; puts [% -7 3]", "-3\n-1\n", "-4\n2\n"},
    // Numbers that are not decimal read as hexadecimal.
    {"puts [+ 12abc 1]; puts [expr 0x10]", "76477\n0X10\n", "ERROR: can't use non-numeric string as operand of \"+\"\n"},
    // Comparison operators take exactly two operands; ! takes two and reads the first.
    {"puts [< 1 2 3]", "ERROR: wrong # args for '<'\n", "1\n"},
    {"puts [! 0 0]", "1\n", "ERROR: wrong # args: should be \"! boolean\"\n"},
    // STRING INDEX keeps the position inside the text; STRING LAST looks at or after the start.
    {"puts [string index abc 7]; puts [string last c abcabc 3]", "C\n5\n", "\n2\n"},
    // Patterns have "*" only at their ends.
    {"puts [string match a*c abc]", "0\n", "1\n"},
    // LINSERT beyond the end inserts nothing.
    {"puts [linsert {a b} 5 x]", "A B\n", "a b x\n"},
    // INCR of a missing variable creates nothing.
    {"incr nope; puts [info exists nope]", "0\n", "1\n"},
    // Only blanks separate list elements.
    {"set l \"a\\tb c\"; puts [llength $l]", "2\n", "3\n"},
    // LSORT -INTEGER takes signed 32-bit decimals only.
    {"puts [lsort -integer {0x7 4294967296}]", "ERROR: expected integer but got \"0X7\"\n", "0x7 4294967296\n"},
    // An unknown LSORT option is sorted along.
    {"puts [lsort -foo {b a}]", "-FOO A B\n", "ERROR: bad option \"-foo\""},
    // FOR runs its body once before the first test.
    {"set s 0; for {set i 5} {$i < 3} {incr i} {incr s}; puts $s", "1\n", "0\n"},
    // SUBST gives the substituted words as a list; CONCAT keeps the words as they are.
    {"puts [subst {a  b}]; puts [concat {a } b]", "A B\nA  B\n", "a  b\na b\n"},
    // PUTS always ends the line.
    {"puts -nonewline x; puts y", "X\nY\n", "xy\n"},
    {"puts [info patchlevel]", "0.1.22\n", "8.6"},
};

std::string Upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string WithoutCr(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out.push_back(c);
    }
    return out;
}

// Runs every script in a fresh child interpreter of one tclsh process;
// the output of each, with "ERROR: " and the message for a script that failed.
std::vector<std::string> RunTclsh(const std::vector<std::string> &scripts, std::string *problem) {
    char pattern[] = "/tmp/tclsh_compare_XXXXXX";
    if (!mkdtemp(pattern)) return {};
    const std::string dir = pattern;
    const std::string dataPath = dir + "/cases";
    const std::string driverPath = dir + "/driver.tcl";
    {
        std::ofstream data(dataPath, std::ios::binary);
        for (size_t i = 0; i < scripts.size(); i++) data << (i ? "\x1e" : "") << scripts[i];
        std::ofstream driver(driverPath, std::ios::binary);
        driver << "fconfigure stdout -translation lf\n"
                  "set f [open [lindex $argv 0] rb]; set data [read $f]; close $f\n"
                  "foreach script [split $data \"\\x1e\"] {\n"
                  "  puts \"\\x1f\"; flush stdout\n"
                  "  set c [interp create]\n"
                  "  $c eval {namespace path ::tcl::mathop}\n"
                  "  if {[catch {$c eval $script} msg]} {puts \"ERROR: $msg\"}\n"
                  "  interp delete $c\n"
                  "}\n";
    }
    int out[2];
    std::vector<std::string> results;
    if (pipe2(out, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<std::string> words{kTclsh, driverPath, dataPath};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, kTclsh, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string text;
        bool ended = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (rc == 0 && !ended && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char chunk[4096];
            ssize_t got = read(out[0], chunk, sizeof(chunk));
            if (got <= 0) {
                ended = true;
            } else {
                text.append(chunk, static_cast<size_t>(got));
            }
        }
        close(out[0]);
        if (rc == 0) {
            if (!ended) kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!ended) *problem = "tclsh did not finish: " + text;
        // The text before the first marker is tclsh's own (nothing, normally).
        size_t at = text.find('\x1f');
        while (ended && at != std::string::npos) {
            size_t next = text.find('\x1f', at + 1);
            results.push_back(text.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
            at = next;
        }
    }
    unlink(dataPath.c_str());
    unlink(driverPath.c_str());
    rmdir(dir.c_str());
    return results;
}

class TclshCompare : public InterpreterTest {
protected:
    // Our output of the script, as the channel delivers it (upper-cased),
    // in a fresh interpreter.
    std::string Ours(const std::string &script) {
        vtclDeleteInterp(in);
        in = interp = vtclCreateInterp();
        Output();
        int status = Eval(Upper(script));
        std::string text = WithoutCr(Output());
        if (status != VTCL_OK) text += "ERROR: " + in->result + "\n";
        return text;
    }
};

TEST_F(TclshCompare, CorpusAgreesWithTclsh) {
    ASSERT_EQ(access(kTclsh, X_OK), 0) << "tclsh 8.6 is needed (scripts/deps.sh installs the tcl package)";
    std::vector<std::string> scripts(std::begin(kCorpus), std::end(kCorpus));
    std::string problem;
    std::vector<std::string> tcl = RunTclsh(scripts, &problem);
    ASSERT_EQ(tcl.size(), scripts.size()) << problem;
    for (size_t i = 0; i < scripts.size(); i++) {
        EXPECT_EQ(Upper(Ours(scripts[i])), Upper(tcl[i])) << scripts[i];
    }
}

TEST_F(TclshCompare, DeliberateDifferences) {
    ASSERT_EQ(access(kTclsh, X_OK), 0) << "tclsh 8.6 is needed (scripts/deps.sh installs the tcl package)";
    std::vector<std::string> scripts;
    for (const Difference &d : kDifferences) scripts.emplace_back(d.script);
    std::string problem;
    std::vector<std::string> tcl = RunTclsh(scripts, &problem);
    ASSERT_EQ(tcl.size(), scripts.size()) << problem;
    for (size_t i = 0; i < scripts.size(); i++) {
        const Difference &d = kDifferences[i];
        EXPECT_EQ(Ours(d.script), d.ours) << d.script;
        // tclsh's answer begins as recorded, and it is not ours.
        EXPECT_EQ(tcl[i].compare(0, std::string(d.tcl).size(), d.tcl), 0) << d.script << " -> " << tcl[i];
        EXPECT_NE(Upper(tcl[i]), Upper(d.ours)) << d.script;
    }
}

} // namespace
