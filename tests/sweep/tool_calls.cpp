// The sweep's table over the diagnostics tool: the families' cards and the
// battery's options run on each through the tool's main routine.
#include "tool_calls.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "option_hosts.h"
#include "tests/support/device_location.h"
#include "tova_main.h"

namespace zkt::sweep {
namespace {

using zkt::test::DeviceAt;

// The tests of the battery that pass on a healthy card of the built-in host
// (those a family does not have answer unsupported; their runs end in 0
// whatever fails, as nothing is tested). The external loopback needs a plug
// and the network test a responder on the cable, which the built-in host
// has not: they run on a host of their own (OptionMachine). The MAC
// address test takes the card's own address prefix.
const char *const kOptions[] = {"/REGS", "/EEPROM", "/IRQ",  "/FIFOS", "/FLASH",   "/LB",   "/LINK",
                                "/TTL",  "/MACLB",  "/PHYLB", "/TDR",  "/MACADDR", "/EXTLB", "/NWTEST"};

// What an option's host adds to the card's function on the built-in host:
// a loopback plug on its cable for the external loopback, a responder
// station for the network test; and, for the gigabit FIFO test, smaller
// packet buffers. Its size registers 0x2404 and 0x3404 give 60 KiB, a run
// of a million operations, of which the sweep keeps the sites of the first
// 262,144 only; with bit 5 of the receive size and bit 4 of the transmit
// size reading 0 the buffers are a fifth of that, and every step of the
// test (the patterns, the walking bit, what follows them, the release)
// comes inside the sites kept.
struct OptionHost {
    const char *family; // null: every family
    const char *option;
    const char *lines; // topology lines after the card's function line
};
const OptionHost kOptionHosts[] = {
    {nullptr, "/EXTLB", kLoopbackPlugLines},
    {nullptr, "/NWTEST", kResponderStationLines},
    {"gigabit", "/FIFOS", "  setting register-stuck-bit 0x2404:5:0\n  setting register-stuck-bit 0x3404:4:0\n"},
};

// The host an option runs on: the card's own machine, or the machine with
// the option's lines (option_hosts.h).
std::string OptionMachine(const ToolTarget &target, const std::string &option)
{
    const OptionHost *host = nullptr;
    for (const OptionHost &each : kOptionHosts)
        if (option == each.option && (!each.family || target.family == each.family))
            host = &each;
    if (!host)
        return target.target.machine;
    return HostWithLines(target.target, "card" + std::to_string(target.card) + "-" + option.substr(1), host->lines);
}

// The extended loopback (/LB) draws its frames' sizes and data from the C
// library's generator, which the library seeds once a process: each run of
// a sweep drew others, its count moved by hundreds of operations (thousands
// on the 10-gigabit card), and a run past the loop failed an operation of
// another site than the one counted. Each run starts the generator from one
// seed, so that every run makes the operations the counting run made.
constexpr unsigned kRunSeed = 1;

SweptCall Option(const ToolTarget &target, const std::string &option)
{
    const std::string card = "/CARD=" + std::to_string(target.card);
    const std::string prefix = option == "/MACADDR" ? target.address_prefix : "";
    SweptCall call{option,
                   [card, option, prefix](SweepFixture &) -> STATUS_CODE {
                       std::srand(kRunSeed);
                       std::vector<std::string> words = {"tova64e", card, option, "/LOGFILE=OFF"};
                       if (!prefix.empty())
                           words.insert(words.begin() + 3, prefix);
                       std::vector<char *> argv;
                       for (std::string &word : words)
                           argv.push_back(word.data());
                       argv.push_back(nullptr);
                       return ZelMain((int)words.size(), argv.data());
                   },
                   nullptr, true, nullptr, true};
    call.lines_with = {"PASSED", "FAILED", "UNSUPPORTED", "rror", "code"};
    return call;
}

} // namespace

const std::vector<ToolTarget> &ToolTargets()
{
    static const std::vector<ToolTarget> targets = {
        {"gigabit", {"gigabit JQ40 02:00.1", "default", DeviceAt(2, 0, 1), 0}, 5, "025A1E"},
        {"10-gigabit", {"10-gigabit ZV59 0002:00:00.0", "default", DeviceAt(0, 0, 0, 2), 0}, 7, "025A1E"},
        {"100-gigabit", {"100-gigabit OKL-C 0004:01:00.0", "default", DeviceAt(1, 0, 0, 4), 0}, 10, "020F00"},
        {"40-gigabit", {"40-gigabit A4-Q2 0005:01:00.0", "default", DeviceAt(1, 0, 0, 5), 0}, 12, "021E5A"},
    };
    return targets;
}

const ToolTarget *ToolTargetOf(const std::string &family)
{
    for (const ToolTarget &target : ToolTargets())
        if (target.family == family)
            return &target;
    return nullptr;
}

std::vector<SweptCall> ToolCalls(const ToolTarget &target)
{
    std::vector<SweptCall> calls;
    for (const char *option : kOptions)
        calls.push_back(Option(target, option));
    return calls;
}

SweepTarget ToolSweepTarget(const ToolTarget &target, const std::string &option)
{
    SweepTarget swept = target.target;
    swept.machine = OptionMachine(target, option);
    return swept;
}

SweptCall ToolCallNamed(const ToolTarget &target, const std::string &option)
{
    for (const char *each : kOptions)
        if (option == each)
            return Option(target, option);
    return {};
}

SweepResult SweepToolOption(const std::string &family, const std::string &option, const SweepOptions &options)
{
    const ToolTarget *target = ToolTargetOf(family);
    const SweptCall call = target ? ToolCallNamed(*target, option) : SweptCall{};
    if (!call.call) {
        SweepResult result;
        result.problem = "no option " + option + " on a " + family + " card in the table";
        return result;
    }
    return Sweep(ToolSweepTarget(*target, option), call, options);
}

} // namespace zkt::sweep
