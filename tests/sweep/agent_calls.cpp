// The sweep's table over the agent's commands: the families' functions, the
// command lines swept on each, and the agent's objects each run makes and
// takes down around its line.
#include "agent_calls.h"

#include <cctype>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "adapter_list.h"
#include "mfq_shared_aq.h"
#include "online_help.h"
#include "phy.h"
#include "orvu.h"
#include "sim/core/simulation.h"
#include "sim/ozuk/ozuk_model.h"
#include "tests/agent/shell/function_info_capture.h"
#include "tests/support/device_location.h"
#include "vtcl.h"
#include "zel_status.h"

namespace zkt::sweep {
namespace {

using zkt::test::DeviceAt;

// What a line that showed an error answers the harness: any failure would do.
constexpr STATUS_CODE kShownAnError = ZEL_CONFIGURATION_FAILED;

// The channel of the run under way: one run at a time holds the agent.
std::unique_ptr<OutputCapture> &CurrentCapture()
{
    static std::unique_ptr<OutputCapture> capture;
    return capture;
}

// What each line showed the first time it ran without a failure, by target
// and line: a failing run's error line is one this output does not hold.
std::map<std::string, std::vector<std::string>> &References()
{
    static std::map<std::string, std::vector<std::string>> references;
    return references;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// Runs a line as the command loop does; what it showed, and the
// interpreter's result as a last line when there is one.
std::vector<std::string> Type(const std::string &line)
{
    CurrentCapture()->Clear();
    vtclEval2(interp, line.c_str(), 1);
    std::vector<std::string> shown = Lines(CurrentCapture()->Text());
    if (!interp->result.empty())
        shown.push_back("(result " + interp->result + ")");
    return shown;
}

// A line of the run without a failure that says the line fails there (a
// warning, such as ADD's "Failed to identify MAC", is no failure).
bool FailsWithoutAFailure(const std::string &text)
{
    return IsErrorLine(text) && text.rfind("Warning", 0) != 0;
}

// The console keeps the room its pending output once took, as the agent's
// console does after its first lines at start: a line one run prints there
// (a family's warning) is then no heap that run left. Written once, blank.
void OpenConsoleOnce()
{
    static const bool opened = [] {
        OrvuPrintText("%-160s\r", "");
        return true;
    }();
    (void)opened;
}

// The agent's objects on the run's host, as the agent makes them at start,
// and the function opened with ADD unless the line opens it (unswept).
SweepStep MakesAgent(u32 slot, bool add)
{
    return [slot, add](SweepFixture &) -> STATUS_CODE {
        OpenConsoleOnce();
        interp = vtclCreateInterp();
        onlineHelp = new COnlineHelp();
        CurrentCapture() = std::make_unique<OutputCapture>();
        adapterList = new AdapterList();
        if (!add)
            return ZEL_SUCCESS;
        const std::vector<std::string> shown = Type("ADD " + std::to_string(slot));
        if (adapterList->FindAdapter(slot))
            return ZEL_SUCCESS;
        for (const std::string &text : shown)
            std::cout << text << "\n";
        return kShownAnError;
    };
}

STATUS_CODE TakesAgentDown(SweepFixture &)
{
    if (adapterList) {
        adapterList->RemoveAll();
        delete adapterList;
        adapterList = nullptr;
    }
    CurrentCapture().reset();
    delete onlineHelp;
    onlineHelp = nullptr;
    vtclDeleteInterp(interp);
    interp = nullptr;
    return ZEL_SUCCESS;
}

// An operation of the agent's adapter objects that no command line of the
// family reaches, called on the adapter ADD opened, after a host step that
// makes it reach the steps an idle host never shows it. Its status is its
// answer, as an access-layer call's.
struct ObjectCall {
    const char *family;
    const char *name; // the call's name in the table (and for -c)
    void (*host)(SweepFixture &);
    STATUS_CODE (*call)(CAdapter *adapter);
};

// A firmware log event waiting on the 100-gigabit function's admin receive
// queue: the health search drops it and reads on.
void PostsLogEvent(SweepFixture &fixture)
{
    auto *model = static_cast<zkt::sim::OzukModel *>(fixture.sim->Function("0004:01:00.0")->model());
    model->fw_events().PostEvent(zkt::sim::OzukFwEvents::kLogOpcode, {1, 2, 3}, 3);
}

STATUS_CODE ReadsHealthEvents(CAdapter *adapter)
{
    Phy *phy = adapter->getCurrentPhy();
    SharedAQ *shared = phy ? phy->getSharedAQObj() : nullptr;
    if (!shared)
        return ZEL_NOT_IMPLEMENTED;
    std::string report;
    return shared->GetHealthEvents(adapter, report);
}

const ObjectCall kObjectCalls[] = {
    {"100-gigabit", "SharedAQ GetHealthEvents behind a log event", PostsLogEvent, ReadsHealthEvents},
};

const ObjectCall *ObjectCallOf(const AgentTarget &target, const std::string &name)
{
    for (const ObjectCall &call : kObjectCalls)
        if (target.family == call.family && name == call.name)
            return &call;
    return nullptr;
}

SweptCall Object(const AgentTarget &target, const ObjectCall &object)
{
    const u32 slot = target.slot;
    const SweepStep add = MakesAgent(slot, true);
    return {object.name,
            [slot, call = object.call](SweepFixture &) -> STATUS_CODE {
                ActiveAdapterNode *node = adapterList->FindAdapter(slot);
                return node ? call(node->adapter) : ZEL_INVALID_ADAPTER_HANDLE;
            },
            [add, host = object.host](SweepFixture &fixture) -> STATUS_CODE {
                const STATUS_CODE status = add(fixture);
                if (status == ZEL_SUCCESS)
                    host(fixture);
                return status;
            },
            true, TakesAgentDown};
}

// A line as a call: what it shows is held to what it showed without a
// failure; the lines it shows beyond that go to standard output, where the
// harness keeps them for the list.
SweptCall Line(const AgentTarget &target, const std::string &line)
{
    if (const ObjectCall *object = ObjectCallOf(target, line))
        return Object(target, *object);
    const bool add = line.rfind("ADD", 0) != 0;
    const std::string key = target.target.name + "|" + line;
    SweptCall call{line,
                   [key, line](SweepFixture &) -> STATUS_CODE {
                       const std::vector<std::string> shown = Type(line);
                       auto found = References().find(key);
                       if (found == References().end())
                           found = References().emplace(key, shown).first;
                       const std::set<std::string> before(found->second.begin(), found->second.end());
                       bool error = false;
                       for (const std::string &text : found->second) {
                           if (FailsWithoutAFailure(text)) {
                               error = true;
                               std::cout << text << "\n";
                           }
                       }
                       bool differs = false;
                       for (const std::string &text : shown) {
                           if (before.count(text))
                               continue;
                           differs = true;
                           error = error || IsErrorLine(text);
                           std::cout << text << "\n";
                       }
                       if (!differs)
                           std::cout << "(what the run without a failure showed)\n";
                       return error ? kShownAnError : ZEL_SUCCESS;
                   },
                   MakesAgent(target.slot, add), true, TakesAgentDown};
    call.screen = true;
    return call;
}

// The lines swept on every family: the open and close, registers, PHY,
// EEPROM and flash, the status and settings reports, traffic and counters.
const char *const kEveryFamily[] = {
    "DEL",       "RMAC 0 E:C", "WMAC 5400 12345678", "RMII 1",   "WMII 4 1E1", "REEP 0 E:3",  "WEEP 3F 1234",
    "EEPINFO",   "RFLASH 0 E:3", "FLASHINFO",        "RPCIE 0 E:C", "PCI",       "STATUS",      "DI",
    "T1 TXRX",   "TX",         "RX",                 "QT",       "QR",          "HC",          "GETSTATS",
    "WFLASH 10 5A", "WPCIE C 10", "STATUSBASET", "LBC STATUS",
};

// The structured groups' reads on the families that have them.
const char *const kFortyGigGroups[] = {
    "SNIVA SUMMARY GET-STATUS",  "SNIVA MODULE-INFO GET-ALL",  "SNIVA LINK GET-STATUS",   "SNIVA LANE GET-STATUS",
    "SNIVA TX GET-STATUS L:0",   "SNIVA RX GET-STATUS L:0",    "SNIVA PCIE-LINK GET-STATUS",
    "SNIVA PCIE-SUMMARY GET-STATUS", "SNIVA PCIE-DEVICE GET-STATUS", "SNIVA PCIE-TX GET-STATUS L:0",
    "SNIVA PCIE-RX GET-STATUS L:0", "SNIVA LTSSM-LOGGER GET-STATUS",
    "ADMINQ",                    "ADMINQ STATUS",              "ADMINQ ABILITY",          "ADMINQ READ 0",
};
// The 40-gigabit family's own admin-queue object carries its MAC registers
// (the lines above), its PHY and module registers, and each command of
// ADMINQ: the sub-commands that send, PHY management and resets through
// the PHY-debug command, the link restart, a link mode set (management
// switched on first) and a test mode set up (switched off for it).
const char *const kFortyGigAdminQueue[] = {
    "RI2C A0 0",          "WI2C A0 10 5A",       "ADMINQ VER",          "ADMINQ WRITE 16 5",
    "ADMINQ DUMPPHY 0 4", "ADMINQ MODPHY 0 1 BEEF", "ADMINQ RESIZE 8",  "ADMINQ MANAGE ON",
    "ADMINQ MANAGE OFF",  "ADMINQ MANAGEALL ON", "ADMINQ MANAGEALL OFF", "ADMINQ RESET",
    "ADMINQ RESET SOFT",  "ADMINQ RESET HARD",   "ADMINQ LINK",         "ADMINQ LINK DISABLE",
    "T1 MODE:KR4",        "S5",
};
const char *const kHundredGigGroups[] = {
    "SNIVA SUMMARY GET-STATUS",      "SNIVA LINK GET-STATUS",    "SNIVA TX GET-STATUS L:0",
    "SNIVA RX GET-STATUS L:0",       "SNIVA PCIE-LINK GET-STATUS", "SNIVA PCIE-TX GET-STATUS A:HOST L:0",
    "SNIVA PCIE-RX GET-STATUS A:HOST L:0", "SNIVA LTSSM-LOGGER GET-STATUS", "SNIVA FW GET-STATUS",
    "SNIVA MODULE-INFO GET-ALL",     "SNIVA LANE GET-STATUS",    "SNIVA PCIE-SUMMARY GET-STATUS",
    "SNIVA PCIE-DEVICE GET-STATUS",  "SNIVA REG RPCIE O:0 E:3 C:RAW S:UP",
    "SharedAQ GetHealthEvents behind a log event",
};

AgentTarget Family(const char *family, const char *name, DEVICE_LOCATION location, u32 slot,
                   std::initializer_list<const char *> extra = {})
{
    AgentTarget target{family, {name, "default", location, 0}, slot, {}};
    target.lines.push_back("ADD " + std::to_string(slot));
    for (const char *line : kEveryFamily)
        target.lines.emplace_back(line);
    target.lines.push_back("SHOW " + std::to_string(slot));
    for (const char *line : extra)
        target.lines.emplace_back(line);
    return target;
}

} // namespace

// A counter and its value ("CRC ERROR: 0000000000000000X", "Transmit Errors:
// 0000000000000000X 0000000000000000d"): a name of letters, digits, blanks
// and underscores, a colon, then only hexadecimal numbers, each perhaps
// marked X or d.
bool IsCounterLine(const std::string &line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; i++)
        if (!std::isalnum((unsigned char)line[i]) && line[i] != '_' && line[i] != ' ')
            return false;
    std::istringstream values(line.substr(colon + 1));
    bool any = false;
    for (std::string value; values >> value; any = true) {
        if (value.back() == 'X' || value.back() == 'd')
            value.pop_back();
        if (value.empty() || value.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return false;
    }
    return any;
}

bool IsErrorLine(const std::string &line)
{
    if (IsCounterLine(line))
        return false;
    // A structured answer's value the read behind it failed to give
    // ("CM1":"ERR", the 100-gigabit transmit taps).
    if (line.find(":\"ERR\"") != std::string::npos)
        return true;
    std::string lower;
    for (const char c : line)
        lower += (char)std::tolower((unsigned char)c);
    // "Error" opening the line or as a label ("Error: ...", "Error! AQ: ..."),
    // not a counter's name ("Transmit Errors: 0").
    if (lower.rfind("error", 0) == 0 || lower.find("error:") != std::string::npos ||
        lower.find("error!") != std::string::npos)
        return true;
    // A word of a counter's name ("TCP_SEG_CONTEXT_TX_FAIL: 0X") is none.
    static const char *const kWords[] = {"fail", "timeout", "time out", "not implemented", "unable", "cannot"};
    for (const char *word : kWords)
        for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1))
            if (at == 0 || lower[at - 1] != '_')
                return true;
    return false;
}

const std::vector<AgentTarget> &AgentTargets()
{
    static const std::vector<AgentTarget> targets = [] {
        std::vector<AgentTarget> all = {
            Family("gigabit", "gigabit ZV15 01:00.0", DeviceAt(1, 0, 0), 1, {"HOSTINFO"}),
            Family("10-gigabit", "10-gigabit ZV59 0002:00:00.0", DeviceAt(0, 0, 0, 2), 9),
            Family("100-gigabit", "100-gigabit OKL-C 0004:01:00.0", DeviceAt(1, 0, 0, 4), 12),
            Family("40-gigabit", "40-gigabit A4-Q2 0005:01:00.0", DeviceAt(1, 0, 0, 5), 14),
            // The ZV59 has no flash: the 10-gigabit flash lines run on the WQ70.
            {"10-gigabit-flash", {"10-gigabit WQ70 0002:00:01.0", "default", DeviceAt(0, 1, 0, 2), 0}, 11,
             {"ADD 11", "RFLASH 0 E:3", "WFLASH 10 5A", "FLASHINFO"}},
            // The chipset family's admin-queue object: the link management
            // its ADD switches on and the ADMINQ words that switch it.
            {"drummet", {"drummet 0005:01:00.0", "drummet", DeviceAt(1, 0, 0, 5), 0}, 1,
             {"ADD 1", "ADMINQ MANAGE ON", "ADMINQ MANAGE OFF", "ADMINQ MANAGEALL ON", "ADMINQ MANAGEALL OFF"}},
            // The system-on-chip board with the LDRV copper PHY: its host-side
            // link edits, each a read of the PHY register it rewrites.
            {"palmgate-ldrv", {"palmgate LDRV 0004:00:01.0", "palmgate", DeviceAt(0, 1, 0, 4), 0}, 2,
             {"SNIVA LINK RESTART-AUTO-NEG SIDE:HOST PHY:LDRV",
              "SNIVA LINK RESTART-AUTO-NEG SIDE:HOST PHY:LDRV; SNIVA LINK SET-FEC-REQUESTED TRUE"}},
        };
        for (const char *line : kHundredGigGroups)
            all[2].lines.emplace_back(line);
        for (const char *line : kFortyGigGroups)
            all[3].lines.emplace_back(line);
        for (const char *line : kFortyGigAdminQueue)
            all[3].lines.emplace_back(line);
        return all;
    }();
    return targets;
}

const AgentTarget *AgentTargetOf(const std::string &family)
{
    for (const AgentTarget &target : AgentTargets())
        if (target.family == family)
            return &target;
    return nullptr;
}

std::vector<SweptCall> AgentCalls(const AgentTarget &target)
{
    std::vector<SweptCall> calls;
    for (const std::string &line : target.lines)
        calls.push_back(Line(target, line));
    return calls;
}

SweptCall AgentCallNamed(const AgentTarget &target, const std::string &line)
{
    for (const std::string &each : target.lines)
        if (each == line)
            return Line(target, line);
    return {};
}

} // namespace zkt::sweep
