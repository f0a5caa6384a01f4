// Fuzzing harness of the agent's command grammar. The paths are the agent's
// own: every top-level command word of its table and every SNIVA path
// (group, and group with operation) of every family open on the host of
// grammar_host.h. An input chooses a family, a path, a selector suffix and
// argument words by form, key and value (grammar_shapes.h), the keys and
// values drawn from the path's help and example; the line runs in a fresh
// interpreter with the agent's command set, the family's adapter current.
//
// A finding is a crash or sanitizer report, an exception out of the
// command, the guard's error line (an exception a command threw), a line
// that prints nothing and gives no error where the path's well-formed line
// prints, or an agent that no longer answers the next line.
//
// ZKT_GRAMMAR_LIST=1 lists the paths with their vocabulary at start-up;
// ZKT_GRAMMAR_SEEDS=<folder> writes one input per path there (its
// well-formed line) and exits; ZKT_GRAMMAR_SHOW=1 prints each input's line
// before it runs, ZKT_GRAMMAR_TIME=1 after it with the time it took, and
// ZKT_GRAMMAR_REACHED=1 at exit how many paths the inputs reached;
// ZKT_GRAMMAR_LINE=<line> runs that line in place of each input's (on the
// input's family), for looking at a finding.
#include <strings.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adapter.h"
#include "adapter_list.h"
#include "agent_startup.h"
#include "command_loop.h"
#include "function_info.h"
#include "fuzz/file_guard.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/grammar_host.h"
#include "fuzz/grammar_shapes.h"
#include "fuzz/output_channel.h"
#include "help_table.h"
#include "io_controller.h"
#include "online_help.h"
#include "sim/core/simulation.h"
#include "sniva_command.h"
#include "vtcl.h"
#include "vtcl_commands.h"

namespace {

struct Family {
    std::string name;  // machine and location
    u32 slot = 0;
    u32 systemType = 0;
};

struct Path {
    std::string words;  // the command word (selector goes after it) and the path words
    int family = -1;    // the family a SNIVA path belongs to; -1 for a top-level word
    bool selectorInExample = false;
    fuzz::GrammarVocabulary vocabulary;
};

fuzz::OutputChannel *g_channel = nullptr;
std::vector<Family> g_families;
std::vector<Path> g_paths;
// Per path and family: whether the path's well-formed line prints nothing.
std::map<std::pair<size_t, int>, bool> g_quiet;
// Per path, the distinct lines run (ZKT_GRAMMAR_REACHED=1).
bool g_countReached = false;
std::map<size_t, std::set<std::string>> g_reached;

// Reports a finding and ends the run, or with ZKT_GRAMMAR_GO_ON=1 (a sweep
// over many inputs) goes on with the next input.
void Finding(const char *what, const std::string &line, const std::string &detail = "")
{
    std::fprintf(stderr, "grammar finding: %s\n  line: %s\n%s%s", what, line.c_str(), detail.empty() ? "" : "  ",
                 detail.empty() ? "" : (detail + "\n").c_str());
    std::fflush(stderr);
    static const bool goOn = std::getenv("ZKT_GRAMMAR_GO_ON") != nullptr;
    if (!goOn)
        std::abort();
}

void AddUnique(std::vector<std::string> &list, const std::string &word)
{
    if (!word.empty() && std::find(list.begin(), list.end(), word) == list.end())
        list.push_back(word);
}

// Keys ("E" of "[E:x]") and alternative words ("[NA|ON|OFF]") of a usage or
// example text.
void ReadUsage(const std::string &text, fuzz::GrammarVocabulary &vocabulary)
{
    static const std::regex key("([A-Z][A-Z0-9_-]*):");
    static const std::regex word("[A-Z0-9][A-Z0-9_.-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it)
        AddUnique(vocabulary.keys, (*it)[1]);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        AddUnique(vocabulary.values, it->str());
}

// The vocabulary of a top-level word from the help table: its usage and
// example, and its parameters' rows.
void TopLevelVocabulary(Path &path)
{
    const std::string &name = path.words;
    for (u32 row = 1; row < kHelpRowCount; row++) {
        const char *const *text = help[row].text;
        const bool own = name == text[HELP_WORD] && std::strcmp(text[HELP_PARENT], "NO") == 0;
        const bool parameter = name == text[HELP_PARENT];
        if (!own && !parameter)
            continue;
        ReadUsage(text[HELP_USAGE], path.vocabulary);
        if (parameter)
            AddUnique(path.vocabulary.keys, text[HELP_WORD]);
        const std::string example = text[HELP_EXAMPLE];
        if (example == "0")
            continue;
        std::istringstream words(example);
        std::string first, word;
        words >> first;
        if (first.find(':') != std::string::npos)
            path.selectorInExample = true;
        std::vector<std::string> good;
        while (words >> word)
            good.push_back(word);
        // The command's own example is its well-formed line; a parameter's
        // adds its words.
        if (own && path.vocabulary.good.empty())
            path.vocabulary.good = good;
        for (const std::string &g : good) {
            if (parameter)
                AddUnique(path.vocabulary.good, g);
            ReadUsage(g, path.vocabulary);
        }
    }
}

// The vocabulary of a SNIVA operation from the family's help object: the
// usage's keys, the valid inputs' words and numbers, and a well-formed line
// of each key with its first valid input.
void SnivaVocabulary(CAdapter *adapter, const std::string &group, const std::string &operation, Path &path)
{
    for (const char *key : {"PHY", "SIDE", "L", "E"})
        AddUnique(path.vocabulary.keys, key);
    std::string text;
    if (operation.empty() || adapter->getHelp(group + " " + operation, text) != 0)
        return;
    if (std::getenv("ZKT_GRAMMAR_HELP"))
        std::fprintf(stderr, "help %s %s: %s\n", group.c_str(), operation.c_str(), text.c_str());
    static const std::regex usage("\"USAGE\"\\s*:\\s*\"([^\"]*)\"", std::regex::icase);
    static const std::regex input("\"([A-Za-z0-9_-]+)\"\\s*:\\s*(\\[[^\\]]*\\]|\"[^\"]*\")");
    static const std::regex item("\"([^\"]*)\"|(-?[0-9][0-9.]*)");
    std::map<std::string, std::string> first;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), input); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1], list = (*it)[2];
        if (strcasecmp(name.c_str(), "DESCRIPTION") == 0 || strcasecmp(name.c_str(), "USAGE") == 0)
            continue;
        for (auto v = std::sregex_iterator(list.begin(), list.end(), item); v != std::sregex_iterator(); ++v) {
            std::string value = (*v)[1].matched ? (*v)[1].str() : (*v)[2].str();
            // A describing text gives its words in capitals and its numbers
            // ("(Context) GLOBAL/PORT", "(Address) 0x0:0x6F").
            if (list[0] == '"') {
                static const std::regex token("[A-Za-z0-9_-]+");
                static const std::regex plain("0[xX][0-9A-Fa-f]+|[0-9]+|[A-Z][A-Z0-9_-]+");
                for (auto t = std::sregex_iterator(value.begin(), value.end(), token); t != std::sregex_iterator(); ++t) {
                    const std::string word = t->str();
                    if (!std::regex_match(word, plain))
                        continue;
                    AddUnique(path.vocabulary.values, word);
                    first.emplace(name, word);
                }
                continue;
            }
            AddUnique(path.vocabulary.values, value);
            first.emplace(name, value);
            // A valid number's neighbours: one past each end of a range.
            if (std::regex_match(value, std::regex("-?[0-9]+"))) {
                const long long number = std::strtoll(value.c_str(), nullptr, 10);
                AddUnique(path.vocabulary.values, std::to_string(number + 1));
                AddUnique(path.vocabulary.values, std::to_string(number - 1));
            }
        }
    }
    std::smatch found;
    if (!std::regex_search(text, found, usage))
        return;
    std::istringstream words(found[1].str());
    std::string word;
    while (words >> word) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) {
            // A bare placeholder ("z" of " PHY:x SIDE:y z") stands for a value.
            const auto value = first.find(word);
            if (value != first.end())
                path.vocabulary.good.push_back(value->second);
            continue;
        }
        if (colon == 0)
            continue;
        const std::string key = word.substr(0, colon), placeholder = word.substr(colon + 1);
        AddUnique(path.vocabulary.keys, key);
        const auto value = first.find(placeholder);
        path.vocabulary.good.push_back(key + ":" + (value != first.end() ? value->second : "0"));
    }
}

void ParseLocation(const std::string &text, u32 *segment, u32 *bus, u32 *device, u32 *function)
{
    *segment = 0;
    std::string rest = text;
    if (std::count(rest.begin(), rest.end(), ':') == 2) {
        *segment = static_cast<u32>(std::strtoul(rest.c_str(), nullptr, 16));
        rest = rest.substr(rest.find(':') + 1);
    }
    *bus = static_cast<u32>(std::strtoul(rest.c_str(), nullptr, 16));
    *device = static_cast<u32>(std::strtoul(rest.c_str() + rest.find(':') + 1, nullptr, 16));
    *function = static_cast<u32>(std::strtoul(rest.c_str() + rest.find('.') + 1, nullptr, 16));
}

u32 SlotAt(const std::string &location)
{
    u32 segment, bus, device, function;
    ParseLocation(location, &segment, &bus, &device, &function);
    for (u32 slot = 1; slot < adapterList->devices.size(); slot++) {
        const DEVICE_LOCATION &at = adapterList->devices[slot].Location;
        if (at.Segment == segment && at.Bus == bus &&
            at.DeviceFunction == ZEL_LOCATION_DEVICE_FUNCTION(device, function))
            return slot;
    }
    return 0;
}

vtclInterp *NewInterp()
{
    vtclInterp *in = vtclCreateInterp();
    fuzz::GuardFileCommands(in);
    in->evalBudget = 20000;
    return in;
}

std::string Evaluate(const std::string &line, int *status)
{
    g_channel->output.clear();
    *status = vtclEval2(interp, line.c_str(), 1);
    vexasend();
    return g_channel->output;
}

void SetActive(int family)
{
    if (family >= 0 && family < static_cast<int>(g_families.size()))
        adapterList->SetActiveAdapter(g_families[family].slot);
    else
        adapterList->activeNode = nullptr;
}

// Stops the transmit workers a line started (they would take the host's
// time from the lines after it) and opens a family's function again when a
// line closed it.
void ReopenFamilies()
{
    for (ActiveAdapterNode *node = adapterList->openList; node; node = node->next) {
        node->adapter->KillTxThread();
        node->adapter->txThreadRunning = false;
    }
    for (const Family &family : g_families) {
        if (adapterList->FindAdapter(family.slot))
            continue;
        int status;
        Evaluate("ADD " + std::to_string(family.slot), &status);
    }
}

void OpenFamilies()
{
    for (const fuzz::GrammarFamily &row : fuzz::kGrammarFamilies) {
        const std::string location = std::strcmp(row.machine, "default") == 0
                                         ? std::string(row.location)
                                         : fuzz::GrammarLocation(row.machine, row.location);
        Family family;
        family.name = std::string(row.machine) + " " + row.location;
        family.slot = SlotAt(location);
        int status;
        const std::string said = Evaluate("ADD " + std::to_string(family.slot), &status);
        ActiveAdapterNode *node = family.slot ? adapterList->FindAdapter(family.slot) : nullptr;
        // A family that no longer opens would leave its paths out unseen.
        if (!node) {
            std::fprintf(stderr, "grammar: %s (%s) does not open: %s\n", family.name.c_str(), location.c_str(),
                         said.c_str());
            std::abort();
        }
        family.systemType = node->adapter->getSystemType();
        g_families.push_back(family);
    }
}

void CollectPaths()
{
    for (const std::string &name : vtclCommandNames()) {
        Path path;
        path.words = name;
        TopLevelVocabulary(path);
        g_paths.push_back(std::move(path));
    }
    for (size_t f = 0; f < g_families.size(); f++) {
        const std::vector<const SnivaChild *> &children = SnivaChildrenOf(g_families[f].systemType);
        SetActive(static_cast<int>(f));
        CAdapter *adapter = adapterList->FindAdapter(g_families[f].slot)->adapter;
        for (const SnivaChild *child : children) {
            CFunctionInfo record;
            ICommand *node = child->make(child->name, child->help, &record, nullptr, nullptr);
            std::vector<std::string> operations = node->GetOperationHelpString();
            delete node;
            operations.insert(operations.begin(), "");
            for (const std::string &operation : operations) {
                Path path;
                path.words = "SNIVA " + std::string(child->name) + (operation.empty() ? "" : " " + operation);
                path.family = static_cast<int>(f);
                SnivaVocabulary(adapter, child->name, operation, path);
                g_paths.push_back(std::move(path));
            }
        }
    }
}

std::string Line(const Path &path, int family, uint8_t selector, const std::vector<std::string> &words)
{
    const size_t blank = path.words.find(' ');
    const u32 slot = family >= 0 && family < static_cast<int>(g_families.size()) ? g_families[family].slot : 0;
    std::string line = path.words.substr(0, blank) + fuzz::GrammarSelector(selector, slot) +
                       (blank == std::string::npos ? "" : path.words.substr(blank));
    for (const std::string &word : words)
        line += " " + word;
    for (char &c : line)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return line;
}

// An input holding the path's well-formed line: its good words in order.
std::vector<uint8_t> SeedOf(size_t index)
{
    const Path &path = g_paths[index];
    const int family = path.family >= 0 ? path.family : 0;
    std::vector<uint8_t> seed = {static_cast<uint8_t>(family), static_cast<uint8_t>(index & 0xFF),
                                 static_cast<uint8_t>(index >> 8),
                                 static_cast<uint8_t>(path.selectorInExample ? 0 : 0xFF)};
    for (size_t i = 0; i < path.vocabulary.good.size() && i < 12; i++) {
        seed.push_back(fuzz::kGood);
        seed.push_back(static_cast<uint8_t>(i));
        seed.push_back(0);
    }
    return seed;
}

// The path's well-formed line.
std::string GoodLine(size_t index, int family)
{
    const std::vector<uint8_t> seed = SeedOf(index);
    return Line(g_paths[index], family, seed[3],
                fuzz::GrammarWords(g_paths[index].vocabulary, seed.data() + 4, seed.size() - 4));
}

bool Silent(const std::string &said, int status)
{
    return said.empty() && status == VTCL_OK && interp->result.empty();
}

// Whether the path's well-formed line prints no result on the family (the
// interpreter's own commands, which answer in the result, commands that act
// without a word, and lines the host's state refuses), known from its first
// run: only a path whose well-formed line prints a result is held to
// printing.
const bool *KnownQuiet(size_t index, int family)
{
    const auto known = g_quiet.find({index, family});
    return known != g_quiet.end() ? &known->second : nullptr;
}

// A well-formed line's answer that sets the path's printing: a result, not
// an error (an error of the host's state says nothing of what the command
// prints when it works).
bool PrintsResult(const std::string &said)
{
    static const std::regex failure("error|fail|invalid|not supported|not implemented|missing", std::regex::icase);
    return !said.empty() && !std::regex_search(said, failure);
}

bool IsQuiet(size_t index, int family)
{
    if (const bool *known = KnownQuiet(index, family))
        return *known;
    int status;
    return g_quiet[{index, family}] = !PrintsResult(Evaluate(GoodLine(index, family), &status));
}

// Command words whose answer to some words is nothing at all: help and the
// procedure listing with more words, the commands that ignore words that do
// not fit or name no channel, the status display words that match no item,
// the admin-queue words that are valid but do nothing first, PCI and PHY on
// a selector that names no listed device or open adapter, and HSS, which
// shows the status without words and sets the SerDes without answering. The SNIVA tree answers through
// its record, which an operation that acts leaves empty.
bool SilentByDesign(const Path &path)
{
    static const char *const kWords[] = {"H",      "PRINTTCL",    "SUB",    "SETBUFFER", "SETINTERFACE", "HOSTINFO", "HAL",
                                         "STATUS", "STATUSBASET", "ADMINQ", "SETOUTPUT", "PCI",          "PHY",
                                         "HSS"};
    if (path.family >= 0)
        return true;
    for (const char *word : kWords)
        if (path.words == word)
            return true;
    return false;
}

void ListPaths()
{
    for (const Family &family : g_families)
        std::fprintf(stderr, "family %s slot %u system type %u\n", family.name.c_str(), family.slot,
                     family.systemType);
    for (size_t i = 0; i < g_paths.size(); i++) {
        const Path &path = g_paths[i];
        std::string keys, good;
        for (const std::string &k : path.vocabulary.keys)
            keys += " " + k;
        for (const std::string &g : path.vocabulary.good)
            good += " " + g;
        std::fprintf(stderr, "path %zu [%s] %s | keys%s | good%s | %zu values\n", i,
                     path.family >= 0 ? g_families[path.family].name.c_str() : "any", path.words.c_str(),
                     keys.c_str(), good.c_str(), path.vocabulary.values.size());
    }
}

void WriteSeeds(const char *folder)
{
    for (size_t i = 0; i < g_paths.size(); i++) {
        const std::vector<uint8_t> seed = SeedOf(i);
        char name[32];
        std::snprintf(name, sizeof name, "/path%04zu", i);
        std::ofstream out(std::string(folder) + name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    std::fprintf(stderr, "grammar: %zu seeds written to %s\n", g_paths.size(), folder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ScratchFolder();
    std::string error;
    if (!zkt::sim::InstallTopology(fuzz::GrammarTopology(), "grammar", &error)) {
        std::fprintf(stderr, "grammar: the host does not build: %s\n", error.c_str());
        std::abort();
    }
    if (!Initialize())
        std::abort();
    adapterList = new AdapterList();
    onlineHelp = new COnlineHelp();
    interfaces = new IoController;
    g_channel = new fuzz::OutputChannel(true);
    interfaces->AddInterface(g_channel);
    ioInterfaceMask = 1;
    vtclSetGetsStream(std::fopen("/dev/null", "r"));
    fuzz::ReadFileHandlers();
    interp = NewInterp();
    OpenFamilies();
    // The adapters close (their transmit and receive workers stop) before
    // the simulated host goes at exit, as at the agent's own shut-down.
    std::atexit([] { adapterList->RemoveAll(); });
    CollectPaths();
    vtclDeleteInterp(interp);
    interp = nullptr;
    const char *list = std::getenv("ZKT_GRAMMAR_LIST");
    if (list && std::strcmp(list, "1") == 0)
        ListPaths();
    if (const char *reached = std::getenv("ZKT_GRAMMAR_REACHED"); reached && std::strcmp(reached, "1") == 0) {
        g_countReached = true;
        std::atexit([] {
            size_t beyond = 0, lines = 0;
            for (const auto &path : g_reached) {
                beyond += path.second.size() > 1;
                lines += path.second.size();
            }
            std::fprintf(stderr, "grammar: %zu of %zu paths reached, %zu with more than one line, %zu lines\n",
                         g_reached.size(), g_paths.size(), beyond, lines);
        });
    }
    if (const char *seeds = std::getenv("ZKT_GRAMMAR_SEEDS")) {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || g_paths.empty())
        return 0;
    const size_t index = static_cast<size_t>(data[1] | data[2] << 8) % g_paths.size();
    const Path &path = g_paths[index];
    const int family =
        path.family >= 0 ? path.family : static_cast<int>(data[0] % (g_families.size() + 1));
    const char *given = std::getenv("ZKT_GRAMMAR_LINE");
    const std::string line =
        given ? std::string(given) : Line(path, family, data[3], fuzz::GrammarWords(path.vocabulary, data + 4, size - 4));

    if (g_countReached)
        g_reached[index].insert(line);
    if (std::getenv("ZKT_GRAMMAR_SHOW"))
        std::fprintf(stderr, "line: %s\n", line.c_str());
    const auto started = std::chrono::steady_clock::now();
    interp = NewInterp();
    // Whether the path's well-formed line prints is known before the line
    // runs (the first time, by running it, unless the line is that one).
    // Paths not held to printing never run it.
    SetActive(family);
    const bool judged = !SilentByDesign(path);
    const bool isGood = judged && !KnownQuiet(index, family) && line == GoodLine(index, family);
    const bool quiet = !judged || isGood || IsQuiet(index, family);
    SetActive(family);
    int status = VTCL_OK;
    std::string said;
    try {
        said = Evaluate(line, &status);
    } catch (const std::exception &thrown) {
        Finding("an exception left the command", line, thrown.what());
    } catch (...) {
        Finding("an exception left the command", line);
    }
    if (std::getenv("ZKT_GRAMMAR_SHOW"))
        std::fprintf(stderr, "said (status %d, result \"%s\"):\n%s\n", status, interp->result.c_str(), said.c_str());
    // The command loop's guard answers a throw with "Error: WORD command
    // failed: what": a line evaluated through it is a finding all the same.
    static const std::regex guardLine("Error: [^ \r\n]+ command failed: ");
    if (said.find(" command failed: ") != std::string::npos && std::regex_search(said, guardLine))
        Finding("the command threw (the guard's error line)", line, said);
    const bool silent = Silent(said, status);
    if (isGood)
        g_quiet[{index, family}] = !PrintsResult(said);
    else if (silent && !quiet)
        Finding("the line printed nothing and gave no error", line);

    // What a line may change for the lines after it: the output channels,
    // the stop request, the open adapters.
    exitApp = 0;
    ioInterfaceMask = 1;
    g_channel->mask = ALLPRI;
    g_channel->enabled = 1;
    interfaces->RemoveFile();
    ReopenFamilies();
    int probe;
    if (Evaluate("PUTS PROBE", &probe).find("PROBE") == std::string::npos)
        Finding("the agent does not answer the next line", line, "PUTS PROBE printed nothing");

    vtclDeleteInterp(interp);
    interp = nullptr;
    adapterList->activeNode = nullptr;
    if (std::getenv("ZKT_GRAMMAR_TIME"))
        std::fprintf(stderr, "time %lld ms: %s\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - started)
                                                .count()),
                     line.c_str());
    return 0;
}
