// The topology parser and the built-in topology.
//
// A topology is a text of one directive a line; "#" starts a comment and
// indentation is free. "function" starts a function, the lines after it
// describe it:
//
//   machine <name>                      the first line only: the topology starts from
//                                       that machine (default, traxim or a named one) and
//                                       adds to it; a "function" line naming one of its
//                                       functions takes "setting" lines for it
//   driver-version <text>               the version the simulated kernel driver reports
//                                       (before the first function; default 1.2.0.15)
//   clock-read-step <delay>             how far each reading of the virtual time moves it,
//                                       for programs that poll the clock without waiting
//                                       (before the first function; default 1ns)
//   config-dump <file>                  every function's configuration in the PCI lister's
//                                       dump form, rewritten after each configuration write
//   jtag-cable high|low [<board>]       a USB-JTAG cable, its chain's board
//   jtag-setting <key> <value>          a setting of the last cable (sim/jtag/jtag_host.h)
//   responder <cable> [drop-every <N>] [silent]
//                                       a responder station at the far end of the named
//                                       cable (sim/blocks/responder_station.h)
//   function [segment:]bus:device.function [bridge]
//     ids <vendor> <device> [<subsystem-vendor> <subsystem>]
//     class <code>                      24 bits: base class, sub-class, interface
//     revision <n>
//     command <n>                       default: firmware enables what it placed
//     interrupt <pin 1-4> [<line>]
//     buses <primary> <secondary> <subordinate>          bridges only
//     bar <0-5> mem32|mem64|io <size> [prefetch] [at <address>]
//     capability pm
//     capability msi <vectors> [64]
//     capability msix <table-size> <table-bar> <table-offset> <pba-bar> <pba-offset>
//     capability pcie endpoint|legacy|root-port|upstream|downstream|rc-endpoint
//                [speed <1-5>] [width <n>] [slot <n>] [port <n>] [slot-caps <bits 6:0>]
//                [aspm <support 0-3>:<L0s exit 0-7>:<L1 exit 0-7>]
//     capability raw <id> <byte>...
//     extended aer | serial <number> | acs | ari <next function> | ltr | secondary
//              | sriov <total VFs> <VF device ID> [enabled <count>] | raw <id> <version> <byte>...
//     dump <file> [<location>]          the configuration bytes of a dump file's function
//                                       (the first one unless named); capabilities come
//                                       with it, BARs are declared with "bar" lines after it
//     driver <name>                     an OS driver is bound (its link shows in sysfs)
//     model <kind>                      a device model behind the BARs
//     setting <key> <value>             a setting of the model (for example an image file)
//     register <bar> <offset> [reset <v>] [write <mask>] [w1c <mask>] [rc <mask>]
//                [self-clear <mask> <delay>]
//
// Numbers are decimal or 0x-hexadecimal; sizes take K, M or G; delays take ns,
// us, ms or s. Every error names the line and the problem.
#include "sim/core/topology.h"

#include <cstdio>
#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "sim/core/clock_start.h"
#include "sim/core/config_dump.h"
#include "sim/core/named_machines.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "sim/core/models.h"
#include "sim/dulme/dulme_model.h"
#include "sim/ozuk/ozuk_model.h"
#include "sim/brenmoor/brenmoor_model.h"

namespace zkt::sim {

namespace {

// Takes a whole word or nothing; *value is written only on success. Signs are refused up front
// because strtoull would accept "-1" and wrap it to the largest number.
bool ParseNumber(const std::string &text, u64 *value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    // strtoull reports an overflow only through errno and does not clear it on success, so an old
    // error would otherwise spoil a good number.
    errno = 0;
    char *end = nullptr;
    const unsigned long long parsed = strtoull(text.c_str(), &end, 0);
    // Parsing must have reached the end of the word, so "12x" is refused rather than read as 12.
    if (errno != 0 || *end != '\0')
        return false;
    *value = parsed;
    return true;
}

// An optional K, M or G, in either case, multiplies by a power of 1024: "128K" is 131072. A letter
// alone leaves an empty number, which ParseNumber() refuses.
bool ParseSize(std::string text, u64 *value)
{
    u64 scale = 1;
    if (!text.empty()) {
        const char last = text.back();
        if (last == 'K' || last == 'k')
            scale = 1ull << 10;
        else if (last == 'M' || last == 'm')
            scale = 1ull << 20;
        else if (last == 'G' || last == 'g')
            scale = 1ull << 30;
        if (scale != 1)
            text.pop_back();
    }
    u64 number;
    // The limit is checked by division, before the multiplication could wrap.
    if (!ParseNumber(text, &number) || number > (~0ull / scale))
        return false;
    *value = number * scale;
    return true;
}

// The unit is required, so a bare "5" fails, and even zero needs one. "1ms" gives 1000000.
bool ParseDelay(const std::string &text, u64 *nanoseconds)
{
    // "s" stays last because the other units end in it too: tried first, it would cut "5ms" to
    // "5m" and fail.
    static const std::pair<const char *, u64> units[] = {
        {"ns", 1}, {"us", 1000}, {"ms", 1000000}, {"s", 1000000000}};
    for (const auto &[unit, scale] : units) {
        const std::string suffix = unit;
        // The strict comparison leaves at least one character for the number.
        if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
            u64 number;
            if (!ParseNumber(text.substr(0, text.size() - suffix.size()), &number) || number > ~0ull / scale)
                return false;
            *nanoseconds = number * scale;
            return true;
        }
    }
    return false;
}

// A word of the text as an error shows it: bytes outside printable ASCII as
// \xNN, so that a file that is no topology does not reach the terminal raw.
std::string Printable(const std::string &word)
{
    std::string shown;
    // Taken as unsigned, since a negative char would be widened with its sign and print as far
    // more than two hexadecimal digits.
    for (const unsigned char c : word) {
        if (c >= 0x20 && c < 0x7F) {
            shown += (char)c;
        } else {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown;
}

// Reads one text into a machine. Lines() feeds Text(), which cuts a line into words_, and Line()
// hands the words to the directive's method, which works on current_. A method that fails records
// the message through Fail() and returns false, and this travels straight up to Run(), so the
// first error ends the reading. What lines leave out is filled in and checked by Finish(), once
// the whole text is known.
class Parser {
public:
    // The machine and the host settings are used in place and must outlive the parser. The host
    // may be null: its directives are then still checked, but their values are dropped.
    Parser(const std::string &origin, Machine &machine, const std::string &base_directory, HostSettings *host)
        : origin_(origin), machine_(machine), base_directory_(base_directory), host_(host)
    {
    }

    bool Run(const std::string &text, std::string *error);

private:
    // What the lines have said about one function, so that Defaults() knows which gaps are left
    // for the model and Finish() knows what is missing.
    struct Declared {
        SimFunction *function;
        // The "function" line, which Finish() gives for errors that belong to no later line.
        int line;
        // Also set by a dump, whose bytes include the IDs.
        bool has_ids = false;
        bool has_buses = false;
        bool has_dump = false;
        bool has_class = false;
        bool has_revision = false;
        bool shaped = false; // BARs or capabilities declared
        // Where errors about the model's defaults are reported.
        int model_line = 0;
        std::vector<std::string> settings; // the keys the topology sets
        bool inherited = false;            // declared by the machine a "machine" line names
    };

    // Puts the position in front, as in "name:12: problem", and returns false so that callers can
    // end with "return Fail(...)". Defaults() strips this same prefix again, so the two must keep
    // one format.
    bool Fail(const std::string &problem)
    {
        error_ = origin_ + ":" + std::to_string(line_) + ": " + problem;
        return false;
    }
    // Reads the word at an index as a number from 0 to the limit, the limit included. A missing
    // word is an error as well, so callers need not check the word count first. After a failure
    // *value may already hold the refused number.
    bool Number(size_t index, u64 *value, u64 limit, const char *what)
    {
        if (index >= words_.size())
            return Fail(std::string("missing ") + what);
        if (!ParseNumber(words_[index], value))
            return Fail(std::string("bad ") + what + " \"" + words_[index] + "\"");
        if (*value > limit)
            return Fail(std::string(what) + " " + words_[index] + " is out of range (at most " +
                        std::to_string(limit) + ")");
        return true;
    }
    // The bytes listed from a word on.
    bool Bytes(size_t from, std::vector<u8> *bytes)
    {
        // An empty list is accepted and adds nothing.
        for (size_t i = from; i < words_.size(); i++) {
            u64 byte;
            if (!Number(i, &byte, 0xFF, "byte"))
                return false;
            bytes->push_back((u8)byte);
        }
        return true;
    }
    // current_ is null before the first "function" line and again after a "machine" line.
    bool NeedFunction()
    {
        if (!current_)
            return Fail("\"" + Printable(words_[0]) + "\" before any \"function\" line");
        return true;
    }
    // The lines of a text, counted from 1.
    bool Lines(const std::string &text);
    // One line of text: its directive, if it holds one.
    bool Text(std::string raw);
    bool Line();
    bool StartFrom(bool first);
    bool Function();
    bool Ids();
    bool Bar();
    bool Capability();
    bool Extended();
    bool Model();
    bool Setting();
    bool RegisterLine();
    bool Buses();
    bool Dump();
    bool Defaults(Declared &declared);
    bool Finish();

    // The name that errors carry; it changes to the base machine's while that machine's lines are
    // read.
    std::string origin_;
    Machine &machine_;
    std::string base_directory_;
    HostSettings *host_;
    // The words of the current line, replaced by each call of Text().
    std::vector<std::string> words_;
    // The line that errors name. Defaults() and Finish() set it back to earlier lines when they
    // report on a function.
    int line_ = 0;
    int directives_ = 0; // the directives of the text being read so far
    std::string error_;
    // Points into functions_, so it has to be set again whenever that vector may have grown.
    Declared *current_ = nullptr;
    bool reopened_ = false;          // current_ is a function of the base machine, named again
    std::vector<std::string> bases_; // the machines the text starts from, outermost first
    std::vector<Declared> functions_;
    jtag::JtagHost jtag_; // the cable lines of a text built without host settings
};

bool Parser::Run(const std::string &text, std::string *error)
{
    // Makes room ahead. More than 256 functions work too, since Function() takes current_ afresh
    // after each addition.
    functions_.reserve(256);
    // Finish() runs only when every line was accepted; otherwise its checks would hide the first
    // error behind a later one. On failure the machine keeps what was built up to then.
    const bool ok = Lines(text) && Finish();
    if (!ok && error)
        *error = error_;
    return ok;
}

// Also called by StartFrom() in the middle of an outer text, which is why that method saves and
// restores the position.
bool Parser::Lines(const std::string &text)
{
    std::istringstream input(text);
    for (std::string raw; std::getline(input, raw);) {
        // Counted before the line is looked at, so blank and comment lines keep the numbers in
        // step with the file.
        line_++;
        if (!Text(raw))
            return false;
    }
    return true;
}

bool Parser::Text(std::string raw)
{
    // A "#" cuts the line wherever it stands, even inside a word, so no value can contain one.
    const size_t comment = raw.find('#');
    if (comment != std::string::npos)
        raw.resize(comment);
    // Splitting at any white space drops indentation, tabs and the carriage return of a line ended
    // in DOS style.
    std::istringstream split(raw);
    words_.clear();
    for (std::string word; split >> word;)
        words_.push_back(word);
    // A line without words is fine and does not count as a directive.
    return words_.empty() || Line();
}

// Dispatches in three groups: lines for the whole host first, then the check that a function is
// open, then the lines that describe it. A new directive must go on the right side of that check.
bool Parser::Line()
{
    // This refers into words_, which StartFrom() refills with the base machine's lines, so the
    // keyword must not be used after that call.
    const std::string &keyword = words_[0];
    // Only lines with words get here, so comments and blank lines may come before a "machine"
    // line.
    const bool first = directives_++ == 0;
    if (keyword == "machine")
        return StartFrom(first);
    if (keyword == "function")
        return Function();
    if (keyword == "driver-version") {
        if (words_.size() != 2)
            return Fail("\"driver-version\" needs one version text");
        // A "machine" line clears current_, so a text that adds to a machine may still set its own
        // version, replacing the one the base machine gave. The clock directives below follow the
        // same rule.
        if (current_)
            return Fail("\"driver-version\" belongs before the first \"function\" line");
        if (host_)
            host_->driver_version = words_[1];
        return true;
    }
    if (keyword == "clock-read-step") {
        u64 step = 0;
        // A step of 0 is refused, because a program that polls the clock without waiting would
        // then never see time move.
        if (words_.size() != 2 || !ParseDelay(words_[1], &step) || step == 0)
            return Fail("\"clock-read-step\" needs one delay above 0");
        if (current_)
            return Fail("\"clock-read-step\" belongs before the first \"function\" line");
        if (host_)
            host_->clock_read_step_ns = step;
        return true;
    }
    if (keyword == "clock-start") {
        u64 start = 0;
        if (words_.size() != 2 || !ParseClockStart(words_[1], &start))
            return Fail("\"clock-start\" needs one delay, or us32-wrap or ms32-wrap with an optional -<lead>");
        if (current_)
            return Fail("\"clock-start\" belongs before the first \"function\" line");
        if (host_)
            host_->clock_start_ns = start;
        return true;
    }
    if (keyword == "config-dump") {
        if (words_.size() != 2)
            return Fail("\"config-dump\" needs one file");
        std::string path = words_[1];
        // A relative path is taken from the topology's own directory when that is known: "a.txt"
        // with base directory "/t" becomes "/t/a.txt".
        if (path[0] != '/' && !base_directory_.empty())
            path = base_directory_ + "/" + path;
        if (host_)
            host_->config_dump = path;
        return true;
    }
    if (keyword == "jtag-cable" || keyword == "jtag-setting") {
        std::string problem;
        // Without host settings the lines go to the parser's own JtagHost, so that mistakes in
        // them are still reported.
        if (!(host_ && host_->jtag ? *host_->jtag : jtag_).Line(words_, &problem))
            return Fail(problem);
        return true;
    }
    if (keyword == "responder") {
        ResponderLine line;
        std::string problem;
        if (!ParseResponderLine(words_, &line, &problem))
            return Fail(problem);
        if (host_) {
            // A later line for the same cable replaces the earlier one (a
            // fault over the healthy station).
            auto &stations = host_->responders;
            auto same = std::find_if(stations.begin(), stations.end(),
                                     [&](const ResponderLine &s) { return s.cable == line.cable; });
            if (same != stations.end())
                *same = line;
            else
                stations.push_back(line);
        }
        return true;
    }
    if (!NeedFunction())
        return false;
    // A function of the base machine keeps the shape that machine gave it; only its settings may
    // change.
    if (reopened_ && keyword != "setting")
        return Fail("function " + current_->function->address().ToString() + " is machine \"" + bases_.front() +
                    "\"'s: only \"setting\" lines add to it");
    SimFunction &function = *current_->function;
    u64 value = 0;
    if (keyword == "ids")
        return Ids();
    if (keyword == "class") {
        if (!Number(1, &value, 0xFFFFFF, "class code"))
            return false;
        function.SetClass((u32)value);
        // Marks the class as given, so that Defaults() leaves it alone; the revision below is
        // treated the same way.
        current_->has_class = true;
        return true;
    }
    if (keyword == "revision") {
        if (!Number(1, &value, 0xFF, "revision"))
            return false;
        function.SetRevision((u8)value);
        current_->has_revision = true;
        return true;
    }
    if (keyword == "command") {
        if (!Number(1, &value, 0xFFFF, "command value"))
            return false;
        function.config().Set(0x04, 2, (u32)value);
        return true;
    }
    if (keyword == "interrupt") {
        if (!Number(1, &value, 4, "interrupt pin"))
            return false;
        // Number() checks only the upper limit. In PCI a pin of 0 means that the function uses no
        // interrupt, which is said by leaving the line out.
        if (value == 0)
            return Fail("interrupt pin is 1 (INTA) to 4 (INTD)");
        function.SetInterruptPin((u8)value);
        if (words_.size() > 2) {
            if (!Number(2, &value, 0xFF, "interrupt line"))
                return false;
            // 0x3C is the Interrupt Line register, a byte that the device itself does not act on.
            function.config().Set(0x3C, 1, (u32)value);
        }
        return true;
    }
    if (keyword == "buses")
        return Buses();
    if (keyword == "dump")
        return Dump();
    if (keyword == "driver") {
        if (words_.size() != 2)
            return Fail("\"driver\" takes one name");
        function.SetOsDriver(words_[1]);
        return true;
    }
    if (keyword == "bar") {
        // One "bar" or "capability" line is enough to switch off the whole set of BARs and
        // capabilities that the model would bring.
        current_->shaped = true;
        return Bar();
    }
    if (keyword == "capability" || keyword == "extended") {
        // BARs stay allowed after a dump, because the bytes of a BAR register show its address but
        // not its size.
        if (current_->has_dump)
            return Fail("the capabilities of a dumped function come from its dump");
        current_->shaped = true;
        return keyword == "capability" ? Capability() : Extended();
    }
    if (keyword == "model")
        return Model();
    if (keyword == "setting")
        return Setting();
    if (keyword == "register")
        return RegisterLine();
    return Fail("unknown directive \"" + Printable(keyword) + "\"");
}

// "machine <name>": the named machine's lines, read as they stand (their
// errors under the machine's name), then the rest of this text adds to them.
// The name is only looked up among the machines; it never reaches the disk.
bool Parser::StartFrom(bool first)
{
    if (!first)
        return Fail("\"machine\" is the first line of a topology, before every other");
    if (words_.size() != 2)
        return Fail("\"machine\" takes one machine's name");
    const std::string name = words_[1];
    std::string text, origin;
    // Looked up before the check for loops, so a wrong name is always reported as unknown.
    if (!MachineByName(name, &text, &origin))
        return Fail("no machine is named \"" + Printable(name) + "\" (the machines: " + MachineNames() + ")");
    // Stops a machine whose text leads back to itself, directly or through others; reading it
    // would otherwise never end.
    if (std::find(bases_.begin(), bases_.end(), name) != bases_.end())
        return Fail("machine \"" + name + "\" starts from itself");
    bases_.push_back(name);
    // Saved because the base machine's lines are read with their own name and their own count from
    // 1.
    const std::string this_origin = origin_;
    const int this_line = line_;
    origin_ = origin;
    line_ = 0;
    // Back to zero so that the base machine's text may begin with a "machine" line of its own.
    directives_ = 0;
    if (!Lines(text))
        return false;
    origin_ = this_origin;
    line_ = this_line;
    // Counts the "machine" line just handled, so a second one in this text is no longer the first
    // directive and is refused.
    directives_ = 1;
    // Otherwise the next line of this text would add to the base machine's last function.
    current_ = nullptr;
    reopened_ = false;
    // After nested machines this marks the functions of all levels, so each of them can be named
    // again.
    for (Declared &declared : functions_)
        declared.inherited = true;
    return true;
}

// Either opens a new function or, when the location belongs to the base machine, returns to the
// one already there. The lines that follow go to whichever current_ points at.
bool Parser::Function()
{
    if (words_.size() < 2)
        return Fail("\"function\" needs a location such as 01:00.0");
    PciAddress address;
    if (!PciAddress::Parse(words_[1], &address))
        return Fail("bad location \"" + words_[1] + "\" (expected [segment:]bus:device.function, hexadecimal)");
    bool bridge = false;
    if (words_.size() > 2) {
        if (words_[2] != "bridge" || words_.size() > 3)
            return Fail("unexpected \"" + words_[2] + "\" after the location (only \"bridge\" may follow)");
        bridge = true;
    }
    reopened_ = false;
    // Only inherited functions can be opened again. A location that this text itself has declared
    // goes on to AddFunction(), whose reason becomes the error if it refuses.
    for (Declared &declared : functions_) {
        if (declared.inherited && declared.function->address() == address) {
            // The word "bridge" must agree with the first declaration: after "machine default" the
            // root port of slot 1 is opened again with "function 00:1c.0 bridge".
            if (bridge != declared.function->is_bridge())
                return Fail("function " + address.ToString() + " of machine \"" + bases_.front() + "\" is " +
                            (bridge ? "no bridge" : "a bridge"));
            current_ = &declared;
            reopened_ = true;
            return true;
        }
    }
    std::string reason;
    SimFunction *function = machine_.AddFunction(address, bridge, &reason);
    if (!function)
        return Fail(reason);
    Declared declared;
    declared.function = function;
    declared.line = line_;
    // The entry is stored first and current_ taken from the vector afterwards, since the local
    // copy ends with this call.
    functions_.push_back(std::move(declared));
    current_ = &functions_.back();
    return true;
}

bool Parser::Ids()
{
    u64 vendor, device, subsystem_vendor = 0, subsystem = 0;
    if (!Number(1, &vendor, 0xFFFF, "vendor ID") || !Number(2, &device, 0xFFFF, "device ID"))
        return false;
    // Reading the IDs of an empty slot gives all ones, so such a function could not be told from
    // an absent one.
    if (vendor == 0xFFFF || vendor == 0)
        return Fail("vendor ID 0x0000 and 0xFFFF mean no function");
    // The subsystem pair is taken whole or left at zero: with three numbers, the fourth is
    // reported as missing.
    if (words_.size() > 3 && (!Number(3, &subsystem_vendor, 0xFFFF, "subsystem vendor ID") ||
                              !Number(4, &subsystem, 0xFFFF, "subsystem ID")))
        return false;
    if (words_.size() > 5)
        return Fail("\"ids\" takes two or four numbers");
    current_->function->SetIds((u16)vendor, (u16)device, (u16)subsystem_vendor, (u16)subsystem);
    current_->has_ids = true;
    return true;
}

// These numbers also decide which functions count as reachable: Finish() looks for a bridge whose
// range from secondary to subordinate bus holds the function's bus.
bool Parser::Buses()
{
    if (!current_->function->is_bridge())
        return Fail("\"buses\" belongs to a bridge (\"function <location> bridge\")");
    u64 primary, secondary, subordinate;
    if (!Number(1, &primary, 0xFF, "primary bus") || !Number(2, &secondary, 0xFF, "secondary bus") ||
        !Number(3, &subordinate, 0xFF, "subordinate bus"))
        return false;
    // The secondary bus lies below the bridge and so has a higher number. Equal secondary and
    // subordinate buses, as in "0 1 1", mean that a single bus lies behind it.
    if (secondary <= primary || subordinate < secondary)
        return Fail("bridge buses must satisfy primary < secondary <= subordinate");
    current_->function->SetBusNumbers((u8)primary, (u8)secondary, (u8)subordinate);
    current_->has_buses = true;
    return true;
}

bool Parser::Bar()
{
    u64 index;
    if (!Number(1, &index, 5, "BAR number"))
        return false;
    if (words_.size() < 4)
        return Fail("\"bar\" needs a kind (mem32, mem64, io) and a size");
    BarSpec spec;
    const std::string &kind = words_[2];
    if (kind == "mem32")
        spec.kind = BarKind::Memory32;
    else if (kind == "mem64")
        spec.kind = BarKind::Memory64;
    else if (kind == "io")
        spec.kind = BarKind::Io;
    else
        return Fail("unknown BAR kind \"" + kind + "\" (mem32, mem64 or io)");
    if (!ParseSize(words_[3], &spec.size))
        return Fail("bad BAR size \"" + words_[3] + "\"");
    // The options may come in any order. An "at" with no word after it falls through to the
    // "unexpected" error, and so does "prefetch" on an I/O BAR, which has no such bit.
    for (size_t i = 4; i < words_.size(); i++) {
        if (words_[i] == "prefetch" && spec.kind != BarKind::Io) {
            spec.prefetchable = true;
        } else if (words_[i] == "at" && i + 1 < words_.size()) {
            // The address is a plain number; unlike the size, it takes no K, M or G.
            if (!ParseNumber(words_[i + 1], &spec.address) || spec.address == 0)
                return Fail("bad BAR address \"" + words_[i + 1] + "\"");
            // Steps over the address that was just read.
            i++;
        } else {
            return Fail("unexpected \"" + words_[i] + "\" in \"bar\"");
        }
    }
    std::string reason;
    if (!current_->function->SetBar((int)index, spec, &reason))
        return Fail(reason);
    return true;
}

// Capabilities are placed in the order of their lines. Each kind leaves the offset it was given in
// "at", and 0 there means that no room was found.
bool Parser::Capability()
{
    if (words_.size() < 2)
        return Fail("\"capability\" needs a kind");
    ConfigSpace &config = current_->function->config();
    const std::string &kind = words_[1];
    u8 at = 0;
    // Places nothing itself: it moves the point where the next capability goes, which lets a
    // topology copy a real device's offsets. It returns early because "at" is still 0, which the
    // end of this method takes for a failure.
    if (kind == "at") {
        u64 offset;
        if (!Number(2, &offset, 0xFC, "capability offset"))
            return false;
        if (!config.MoveCapabilityCursor((u32)offset))
            return Fail("the capability offset is dword-aligned and past the capabilities placed");
        return true;
    }
    if (kind == "pm") {
        at = AddPowerManagement(config);
    } else if (kind == "msi") {
        u64 vectors;
        // MSI grants at most 32 vectors to a function.
        if (!Number(2, &vectors, 32, "MSI vector count"))
            return false;
        at = AddMsi(config, (unsigned)vectors, words_.size() > 3 && words_[3] == "64");
    } else if (kind == "msix") {
        u64 size, table_bar, table_offset, pba_bar, pba_offset;
        // The offsets end at 0xFFFFFFF8 because the registers that hold them keep the BAR number
        // in their low three bits.
        if (!Number(2, &size, 2048, "MSI-X table size") || !Number(3, &table_bar, 5, "table BAR") ||
            !Number(4, &table_offset, 0xFFFFFFF8u, "table offset") || !Number(5, &pba_bar, 5, "PBA BAR") ||
            !Number(6, &pba_offset, 0xFFFFFFF8u, "PBA offset"))
            return false;
        if (size == 0)
            return Fail("MSI-X table size is 1 to 2048");
        at = AddMsiX(config, (unsigned)size, (unsigned)table_bar, (u32)table_offset, (unsigned)pba_bar,
                     (u32)pba_offset);
    } else if (kind == "pcie") {
        if (words_.size() < 3)
            return Fail("\"capability pcie\" needs a port type");
        static const std::pair<const char *, PcieType> types[] = {
            {"endpoint", PcieType::Endpoint},         {"legacy", PcieType::LegacyEndpoint},
            {"root-port", PcieType::RootPort},        {"upstream", PcieType::UpstreamPort},
            {"downstream", PcieType::DownstreamPort}, {"rc-endpoint", PcieType::RootComplexEndpoint}};
        PcieOptions options;
        bool known = false;
        for (const auto &[name, type] : types) {
            if (words_[2] == name) {
                options.type = type;
                known = true;
            }
        }
        if (!known)
            return Fail("unknown PCI Express port type \"" + words_[2] + "\"");
        // Options are pairs of key and value, hence the step of two; a key without a value is
        // caught by Number() as a missing word.
        for (size_t i = 3; i < words_.size(); i += 2) {
            u64 value;
            const std::string &key = words_[i];
            if (key == "speed") {
                if (!Number(i + 1, &value, 5, "link speed"))
                    return false;
                // One number sets both what the link can do and what it runs at, so the link
                // appears at full speed; the width is handled alike.
                options.max_speed = options.speed = (u8)value;
            } else if (key == "width") {
                if (!Number(i + 1, &value, 32, "link width"))
                    return false;
                options.max_width = options.width = (u8)value;
            } else if (key == "slot") {
                // The slot number field has 13 bits. This is the number that the device file
                // system shows as the slot's directory name.
                if (!Number(i + 1, &value, 0x1FFF, "slot number"))
                    return false;
                options.slot = (u16)value;
            } else if (key == "port") {
                if (!Number(i + 1, &value, 0xFF, "port number"))
                    return false;
                options.port = (u8)value;
            } else if (key == "slot-caps") {
                if (!Number(i + 1, &value, 0x7F, "slot capability bits"))
                    return false;
                options.slot_caps = (u8)value;
            } else if (key == "aspm") {
                // support:L0s exit:L1 exit, the Link Capabilities codes.
                unsigned support = 0, l0s = 0, l1 = 0;
                // Catches anything after the third number: "3:2:5x" makes four conversions instead
                // of three and is refused.
                char tail = 0;
                if (i + 1 >= words_.size() ||
                    std::sscanf(words_[i + 1].c_str(), "%u:%u:%u%c", &support, &l0s, &l1, &tail) != 3 || support > 3 ||
                    l0s > 7 || l1 > 7)
                    return Fail("ASPM wants <support 0-3>:<L0s exit 0-7>:<L1 exit 0-7>");
                options.aspm = (u8)support;
                options.l0s_exit = (u8)l0s;
                options.l1_exit = (u8)l1;
            } else {
                return Fail("unknown PCI Express option \"" + key + "\"");
            }
        }
        // A slot number of 0 counts as no slot, so it passes on every port type.
        if (options.slot && options.type != PcieType::RootPort && options.type != PcieType::DownstreamPort)
            return Fail("only root and downstream ports have a slot");
        at = AddPciExpress(config, options);
    } else if (kind == "raw") {
        u64 id;
        if (!Number(2, &id, 0xFF, "capability id"))
            return false;
        std::vector<u8> body;
        // The bytes after the id go in as they are listed; an empty list is allowed.
        if (!Bytes(3, &body))
            return false;
        at = config.AddCapability((u8)id, body);
    } else {
        return Fail("unknown capability \"" + kind + "\" (at, pm, msi, msix, pcie or raw)");
    }
    // Ordinary capabilities must fit below offset 0x100, as the pointers that chain them are one
    // byte wide.
    if (!at)
        return Fail("no room left for the capability in the first 256 bytes");
    return true;
}

// Works like Capability() for the space from offset 0x100 up, and 0 again means that no room was
// found.
bool Parser::Extended()
{
    if (words_.size() < 2)
        return Fail("\"extended\" needs a kind");
    ConfigSpace &config = current_->function->config();
    const std::string &kind = words_[1];
    // Wider than in Capability(), since these offsets do not fit in a byte.
    u16 at = 0;
    if (kind == "at") {
        u64 offset;
        if (!Number(2, &offset, 0xFFC, "extended capability offset"))
            return false;
        if (!config.MoveExtendedCapabilityCursor((u32)offset))
            return Fail("the extended capability offset is dword-aligned and past the extended capabilities placed");
        // As with ordinary capabilities, only the cursor moves, and the check for 0 at the end is
        // passed by.
        return true;
    }
    if (kind == "aer") {
        at = AddAer(config);
    } else if (kind == "serial") {
        u64 serial;
        if (!Number(2, &serial, ~0ull, "serial number"))
            return false;
        at = AddSerialNumber(config, serial);
    } else if (kind == "acs") {
        at = AddAcs(config);
    } else if (kind == "ari") {
        u64 next;
        if (!Number(2, &next, 0xFF, "next function number"))
            return false;
        at = AddAri(config, (u8)next);
    } else if (kind == "ltr") {
        at = AddLtr(config);
    } else if (kind == "secondary") {
        at = AddSecondaryPcie(config);
    } else if (kind == "sriov") {
        u64 total, device;
        if (!Number(2, &total, 0xFFFF, "total VF count") || !Number(3, &device, 0xFFFF, "VF device ID"))
            return false;
        SriovOptions options;
        options.total_vfs = (u16)total;
        options.vf_device = (u16)device;
        if (words_.size() > 4) {
            u64 enabled;
            // The word count is checked as well, so a missing number and a surplus word give the
            // same message.
            if (words_[4] != "enabled" || words_.size() != 6)
                return Fail("after the VF device ID only \"enabled <count>\" may follow");
            // The total just read is the limit: with 8 VFs in all, "enabled 9" is out of range.
            if (!Number(5, &enabled, total, "enabled VF count"))
                return false;
            // The count goes to the function rather than into the capability's options.
            current_->function->SetVfsAtStart((u16)enabled);
        }
        at = AddSriov(config, options);
    } else if (kind == "raw") {
        u64 id, version;
        // The version field of an extended capability's header has four bits.
        if (!Number(2, &id, 0xFFFF, "extended capability id") || !Number(3, &version, 0xF, "version"))
            return false;
        std::vector<u8> body;
        if (!Bytes(4, &body))
            return false;
        at = config.AddExtendedCapability((u16)id, (u8)version, body);
    } else {
        return Fail("unknown extended capability \"" + kind + "\" (at, aer, serial, acs, ari, ltr, secondary, sriov or raw)");
    }
    if (!at)
        return Fail("no room left for the extended capability");
    return true;
}

bool Parser::Dump()
{
    if (words_.size() < 2 || words_.size() > 3)
        return Fail("\"dump\" takes a file and, optionally, the location of a function in it");
    // A dump fills the configuration space as a whole, so it must come before the lines that build
    // on it.
    if (current_->has_dump || current_->shaped)
        return Fail("\"dump\" comes first among a function's BARs and capabilities, once");
    std::string path = words_[1];
    if (!path.empty() && path[0] != '/' && !base_directory_.empty())
        path = base_directory_ + "/" + path;
    std::vector<ConfigDump> dumps;
    std::string reason;
    if (!ReadConfigDumpFile(path, &dumps, &reason))
        return Fail(reason);
    // Without a location the file's first function is taken; an empty file leaves null, which is
    // reported below.
    const ConfigDump *chosen = dumps.empty() ? nullptr : &dumps[0];
    if (words_.size() == 3) {
        PciAddress wanted;
        if (!PciAddress::Parse(words_[2], &wanted))
            return Fail("bad location \"" + words_[2] + "\"");
        // Cleared so that a location the file does not hold gives an error instead of the first
        // function.
        chosen = nullptr;
        for (const ConfigDump &dump : dumps) {
            if (dump.address == wanted)
                chosen = &dump;
        }
    }
    if (!chosen)
        return Fail("no such function in " + words_[1]);
    if (!current_->function->LoadConfig(chosen->bytes, &reason))
        return Fail(reason);
    current_->has_dump = true;
    // The vendor and device IDs came with the bytes. The bus numbers are not marked as given, so a
    // dumped bridge still needs its "buses" line.
    current_->has_ids = true;
    return true;
}

bool Parser::Model()
{
    if (words_.size() != 2)
        return Fail("\"model\" takes one kind");
    // One model for each function; "register" and most "setting" lines go to it and so have to
    // follow this line.
    if (current_->function->model())
        return Fail("the function has a model already");
    std::unique_ptr<DeviceModel> model = CreateModel(words_[1]);
    if (!model) {
        std::string kinds;
        // Lists the known kinds so that the error also shows what could have been written.
        for (const std::string &name : ModelKinds())
            kinds += (kinds.empty() ? "" : ", ") + name;
        return Fail("unknown device model \"" + words_[1] + "\" (known: " + kinds + ")");
    }
    current_->function->SetModel(std::move(model));
    current_->model_line = line_;
    return true;
}

// Sorts a setting three ways: faults on the configuration space for a function without a model,
// faults of a model, and the model's own settings. The names of the last group are checked against
// the model's list before it sees them.
bool Parser::Setting()
{
    if (words_.size() < 3 && current_->function->model())
        return Fail("\"setting\" needs a key and a value");
    // The remaining words are joined by single spaces, so a value may contain blanks, but a run of
    // several shrinks to one.
    std::string value = words_.size() < 3 ? std::string() : words_[2];
    for (size_t i = 3; i < words_.size(); i++)
        value += " " + words_[i];
    if (!current_->function->model()) {
        // A function without a model (a bridge) takes faults of its
        // configuration space only.
        const bool register_fault = words_.size() >= 3 && (words_[1] == "fault-read" || words_[1] == "fault-write" ||
                                                           words_[1] == "fault-access");
        if (!register_fault || value.rfind("config:", 0) != 0)
            return Fail("\"setting\" before the function's \"model\" line (a function without a model takes only "
                        "fault-read, fault-write and fault-access on config)");
        std::string reason;
        // Fail() returns false, so the line succeeds only when Configure() took it; otherwise its
        // reason becomes the error.
        return current_->function->injected_faults().Configure(words_[1], value, &reason) || Fail(reason);
    }
    DeviceModel *model = current_->function->model();
    // Fault settings are common to the models, so they are handled before the model's own list is
    // consulted, which does not need to name them.
    if (Faults::IsFaultSetting(words_[1])) {
        if (words_[1] == "fault-connection")
            return Fail("fault-connection is a remote-access server's fault; a function serves no connections");
        std::string reason;
        return model->injected_faults().Configure(words_[1], value, &reason) || Fail(reason);
    }
    const std::vector<std::string> known = model->Settings();
    if (std::find(known.begin(), known.end(), words_[1]) == known.end()) {
        std::string list;
        for (const std::string &name : known)
            list += (list.empty() ? "" : ", ") + name;
        return Fail("model \"" + model->Kind() + "\" has no setting \"" + words_[1] + "\" (" +
                    (list.empty() ? std::string("it takes none") : "known: " + list) + ")");
    }
    std::string reason;
    if (!model->Configure(words_[1], value, &reason))
        return Fail(reason);
    // Remembered so that Defaults() does not overwrite it with the board's value.
    current_->settings.push_back(words_[1]);
    return true;
}

// Adds one register to the model's register file. The BAR has to be declared in a line before this
// one, since the offset is checked against it at once.
bool Parser::RegisterLine()
{
    DeviceModel *model = current_->function->model();
    if (!model)
        return Fail("\"register\" before the function's \"model\" line");
    u64 bar;
    RegisterSpec spec;
    if (!Number(1, &bar, 5, "BAR number") || !Number(2, &spec.offset, ~0ull, "register offset"))
        return false;
    const BarSpec &declared = current_->function->bar((int)bar);
    if (declared.kind == BarKind::None)
        return Fail("the function has no BAR " + std::to_string(bar));
    if (spec.offset % 4 != 0 || spec.offset + 4 > declared.size)
        return Fail("register offset " + words_[2] + " is not a dword inside BAR " + std::to_string(bar));
    for (size_t i = 3; i < words_.size(); i++) {
        const std::string &key = words_[i];
        u64 value;
        // These four options share one form, a 32-bit number after the key; the nested conditional
        // below only picks the field it goes to.
        if (key == "reset" || key == "write" || key == "w1c" || key == "rc") {
            if (!Number(i + 1, &value, 0xFFFFFFFFu, key.c_str()))
                return false;
            (key == "reset" ? spec.reset : key == "write" ? spec.write_mask : key == "w1c" ? spec.write_one_to_clear
                                                                                          : spec.read_to_clear) =
                (u32)value;
            i++;
        } else if (key == "self-clear") {
            if (!Number(i + 1, &value, 0xFFFFFFFFu, "self-clear mask"))
                return false;
            if (i + 2 >= words_.size() || !ParseDelay(words_[i + 2], &spec.self_clear_ns))
                return Fail("\"self-clear\" needs a mask and a delay such as 1ms");
            spec.self_clear = (u32)value;
            // Steps over both the mask and the delay; the options above step over one word.
            i += 2;
        } else {
            return Fail("unknown register option \"" + key + "\"");
        }
    }
    std::string reason;
    if (!model->DefineRegister((int)bar, spec, &reason))
        return Fail(reason);
    return true;
}

// A function of a model gets what its topology leaves out from the model: the
// class code, the BARs and capabilities (only when it declares none of them),
// and the settings of a board of its device ID. A BAR the model's registers
// need and the function's own BARs leave out is the topology's error.
bool Parser::Defaults(Declared &declared)
{
    // Called by Finish(), after the last line, so it does not matter where in the function's block
    // a class or BAR line stood.
    SimFunction &function = *declared.function;
    DeviceModel *model = function.model();
    if (!model)
        return true;
    // The vendor and device IDs choose the board's defaults, which is why Finish() checks for the
    // IDs first.
    const ModelDefaults defaults = model->Defaults(function.config().Get(0x00, 2), function.config().Get(0x02, 2));
    // A class code of 0 means that the model has no default. The revision uses a negative number
    // for this, because 0 is a valid revision.
    if (!declared.has_class && defaults.class_code)
        function.SetClass(defaults.class_code);
    if (!declared.has_revision && defaults.revision >= 0)
        function.SetRevision((u8)defaults.revision);
    line_ = declared.model_line;
    // The model's shape is taken whole or not at all; it is never mixed with a dump or with BARs
    // and capabilities from the topology.
    if (!declared.shaped && !declared.has_dump && !defaults.shape.empty()) {
        // The shape is written in the topology's own language, so its lines run through the same
        // methods, which work on current_.
        current_ = &declared;
        std::istringstream lines(defaults.shape);
        for (std::string raw; std::getline(lines, raw);) {
            // Calls Text() directly instead of Lines(), which would count on; errors so stay at
            // the "model" line.
            if (!Text(raw)) {
                // error_ already begins with this position and Fail() will add it again, so it is
                // cut off first. It can be rebuilt exactly because neither the name nor the line
                // has changed since.
                const std::string prefix = origin_ + ":" + std::to_string(line_) + ": ";
                return Fail("the BARs and capabilities of model \"" + model->Kind() +
                            "\" do not fit function " + function.address().ToString() + ": " +
                            error_.substr(prefix.size()) + "; declare its BARs");
            }
        }
        current_ = nullptr;
    }
    // Checked after the shape was applied, so a BAR from there counts too. A negative number means
    // that the model needs no BAR for its registers.
    if (defaults.register_bar >= 0 && function.bar(defaults.register_bar).kind == BarKind::None)
        return Fail("model \"" + model->Kind() + "\" keeps its registers in BAR " +
                    std::to_string(defaults.register_bar) + ", which function " + function.address().ToString() +
                    " does not declare (declare it, or leave out every \"bar\" line for the model's own)");
    for (const auto &[key, value] : defaults.settings) {
        // The topology's own value wins over the board's.
        if (std::find(declared.settings.begin(), declared.settings.end(), key) != declared.settings.end())
            continue;
        std::string reason;
        if (!model->Configure(key, value, &reason))
            return Fail("the default " + key + " of model \"" + model->Kind() + "\" is refused: " + reason);
    }
    return true;
}

// Completes and checks each function once all lines are read. This lets a function stand in the
// text before the bridge that leads to it, as bus numbers are compared only here.
bool Parser::Finish()
{
    reopened_ = false; // the model's own BAR and capability lines go to every function
    for (Declared &declared : functions_) {
        line_ = declared.line;
        SimFunction &function = *declared.function;
        if (!declared.has_ids)
            return Fail("function " + function.address().ToString() + " has no \"ids\" line");
        if (!Defaults(declared))
            return false;
        // Defaults() may have moved the position to the "model" line.
        line_ = declared.line;
        if (function.is_bridge() && !declared.has_buses)
            return Fail("bridge " + function.address().ToString() + " has no \"buses\" line");
        const PciAddress &at = function.address();
        // Bus 0 is where the hierarchy starts, so no bridge is needed to reach it.
        if (at.bus == 0)
            continue;
        bool reachable = false;
        // One bridge on a lower bus whose range holds this bus is enough; whether that bridge can
        // be reached is settled in its own turn. In the default topology 03:00.0 is found behind
        // 00:1e.0, whose buses are 0 3 3.
        for (const Declared &other : functions_) {
            const SimFunction &bridge = *other.function;
            if (bridge.is_bridge() && bridge.address().segment == at.segment &&
                bridge.address().bus < at.bus && bridge.secondary_bus() <= at.bus &&
                bridge.subordinate_bus() >= at.bus)
                reachable = true;
        }
        if (!reachable)
            return Fail("function " + at.ToString() + " is on bus " + std::to_string(at.bus) +
                        ", which no bridge leads to");
    }
    // Comes last because placing the BARs needs the full set, including those the models brought.
    machine_.AssignResources();
    return true;
}

} // namespace

// Takes a plain delay, or the name of a counter wrap with an optional lead, and then starts that
// much before the wrap: "us32-wrap-5ms" begins 5 ms ahead of it. *start_ns is written only on
// success.
bool ParseClockStart(const std::string &text, u64 *start_ns)
{
    static const std::pair<const char *, u64> wraps[] = {
        {"us32-wrap", kMicrosecond32WrapNs},
        {"ms32-wrap", kMillisecond32WrapNs},
    };
    for (const auto &[name, wrap_ns] : wraps) {
        const std::string prefix = name;
        if (text.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Without a lead the clock starts one second before the wrap.
        u64 lead = 1000000000ull;
        // After the name the text must end or go on with "-" and a delay, so "us32-wrapped" is
        // refused.
        if (text.size() > prefix.size() &&
            (text[prefix.size()] != '-' || !ParseDelay(text.substr(prefix.size() + 1), &lead)))
            return false;
        // A longer lead would take the subtraction below zero and wrap it to a huge start time.
        if (lead > wrap_ns)
            return false;
        *start_ns = wrap_ns - lead;
        return true;
    }
    // Any text that names no wrap must be a delay, and zero is allowed here.
    return ParseDelay(text, start_ns);
}

// The machine is filled in place, so after a failure it may hold part of the topology and should
// not be used. The host may be null when only the machine is wanted.
bool BuildTopology(const std::string &text, const std::string &origin, Machine &machine, std::string *error,
                   const std::string &base_directory, HostSettings *host)
{
    Parser parser(origin, machine, base_directory, host);
    return parser.Run(text, error);
}

namespace {

// The host bridge and the root port of slot 1.
const char kHostAndSlotOne[] = R"(function 00:00.0                      # host bridge
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000

function 00:1c.0 bridge               # PCI Express root port with slot 1
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  interrupt 1 10
  capability pm
  capability msi 1 64
  capability pcie root-port speed 4 width 8 slot 1
  extended aer
)";

// The root port of slot 3.
const char kSlotThree[] = R"(
function 00:1e.0 bridge               # PCI Express root port with slot 3
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 3 3
  interrupt 1 10
  capability pm
  capability msi 1 64
  capability pcie root-port speed 4 width 8 slot 3
  extended aer
)";

// Two functions of a network device no module claims, on the given bus: a
// register file with a self-clearing reset bit, a read-only status, a
// read-to-clear cause and write-one-to-clear flags.
std::string PlaceholderFunctions(const char *bus)
{
    // The bus goes into the text as given and is read as hexadecimal there, like any location.
    std::string text;
    for (int port = 0; port < 2; port++) {
        text += std::string("\nfunction ") + bus + ":00." + std::to_string(port) +
                "                      # placeholder network function, port " + std::to_string(port) + "\n";
        text += R"(  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  revision 0x01
  bar 0 mem64 128K
  bar 2 io 32
  bar 3 mem32 16K
  capability pm
  capability msi 1 64
  capability msix 8 3 0x0 3 0x2000
  capability pcie endpoint speed 3 width 4
  extended aer
  model registers
  register 0 0x0000 self-clear 0x04000000 1ms     # control: the reset bit clears itself
  register 0 0x0008 reset 0x00000080 write 0x0    # status: read-only
  register 0 0x00c0 rc 0xffffffff write 0x0       # interrupt cause: read to clear
  register 0 0x00c8 w1c 0xffffffff                # event flags: write one to clear
)";
        text += "  interrupt " + std::to_string(port + 1) + " 11\n";
        // The port is the last digit, so the serial numbers end in 100 and 101. The fixed part has
        // 15 digits and leaves room for just one more.
        text += "  extended serial 0x00a0c9fffe00010" + std::to_string(port) + "\n";
    }
    return text;
}

} // namespace

// Built at the first call and kept, so the reference stays valid and later calls cost nothing. The
// pieces are joined as plain text, so each must end its last line before the next one begins.
const std::string &DefaultTopology()
{
    static const std::string text = std::string("# The built-in simulated host.\n") + kHostAndSlotOne +
                                    GigabitDefaultTopology(0) + GigabitFamiliesTopology(true) + kSlotThree +
                                    PlaceholderFunctions("03") + GigabitChipsetTopology() +
                                    DulmeDefaultTopology(true) + OzukDefaultTopology() +
                                    BrenmoorDefaultTopology();
    return text;
}

const std::string &TraximTopology()
{
    static const std::string text =
        std::string("# The 100-gigabit family's simulator model on a machine of its own.\n") + OzukTraximTopology();
    return text;
}

// The two built-in names are tested first, so a named machine cannot take their place. The origin
// is the name that errors in the machine's text will carry. Both outputs stay untouched when the
// name is unknown.
bool MachineByName(const std::string &name, std::string *text, std::string *origin)
{
    if (name == "default") {
        *text = DefaultTopology();
        *origin = "default topology";
    } else if (name == "traxim") {
        *text = TraximTopology();
        *origin = "traxim topology";
    } else if (const NamedMachine *machine = FindNamedMachine(name)) {
        *text = machine->topology;
        *origin = std::string(machine->name) + ".topology";
    } else {
        return false;
    }
    return true;
}

// Used for error messages. The built-in names are written out here by hand and must follow
// MachineByName().
std::string MachineNames()
{
    std::string names = "default, traxim";
    for (const NamedMachine &machine : NamedMachines())
        names += std::string(", ") + machine.name;
    return names;
}

// Here the placeholder functions sit on bus 1 behind slot 1, while the default machine has them on
// bus 3 behind slot 3. MachineByName() does not know this text, so no "machine" line can start
// from it.
const std::string &PlaceholderTopology()
{
    static const std::string text = std::string("# The simulated host of the access layer's tests.\n") +
                                    kHostAndSlotOne + PlaceholderFunctions("01") + GigabitDefaultTopology(2) +
                                    GigabitFamiliesTopology() + GigabitChipsetTopology();
    return text;
}

} // namespace zkt::sim
