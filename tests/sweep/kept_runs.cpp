// The catalogue of kept runs: reading its lines and matching a run to them.
#include "kept_runs.h"

#include "sweep_kept_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zkt::sweep {
namespace {

// The early return matters: for blank text the substr call would start at npos and throw. Carriage
// returns count as blanks, so lines with CRLF endings read the same.
std::string KeptTrim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Always gives at least one part, and keeps empty ones: "a,,b" gives "a", "" and "b", and empty
// text gives one empty part. The separator must not be empty, or the search would never advance.
std::vector<std::string> KeptSplit(const std::string &text, const std::string &by)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(by, at);
        parts.push_back(KeptTrim(text.substr(at, next == std::string::npos ? std::string::npos : next - at)));
        if (next == std::string::npos)
            return parts;
        at = next + by.size();
    }
}

bool KeptAny(const std::string &field)
{
    return field == "*";
}

// One part of a site field: a text the site holds, or after '!' one it
// does not.
bool KeptPartHolds(const std::string &part, const std::string &site)
{
    // A lone "!" can never hold, since every site contains the empty text; an empty part holds for
    // every site.
    if (!part.empty() && part[0] == '!')
        return site.find(part.substr(1)) == std::string::npos;
    return site.find(part) != std::string::npos;
}

// An empty list stands for "*" and names every target.
bool KeptTargetsName(const std::vector<std::string> &targets, const std::string &target)
{
    return targets.empty() || std::any_of(targets.begin(), targets.end(), [&target](const std::string &text) {
               return target.find(text) != std::string::npos;
           });
}

bool KeptPartsHold(const std::vector<std::string> &parts, const std::string &site)
{
    return std::all_of(parts.begin(), parts.end(),
                       [&site](const std::string &part) { return KeptPartHolds(part, site); });
}

} // namespace

// KeptSplit never returns an empty list, so "*" has to be tested before splitting or it would be
// searched for literally.
bool KeptTargetNamed(const std::string &field, const std::string &target)
{
    return KeptAny(field) || KeptTargetsName(KeptSplit(field, ","), target);
}

bool KeptSiteHolds(const std::string &field, const std::string &site)
{
    return KeptAny(field) || KeptPartsHold(KeptSplit(field, " & "), site);
}

void ReadKeptLines(const std::string &file, const std::string &text, KeptCatalogue *catalogue)
{
    std::istringstream lines(text);
    std::string line;
    // The number advances on skipped lines too, so a reported position is the real one in the
    // file.
    for (int number = 1; std::getline(lines, line); number++) {
        const std::string trimmed = KeptTrim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const std::string where = file + ":" + std::to_string(number);
        // A reason holding " | " itself splits into a sixth field, and the line is then refused.
        const std::vector<std::string> fields = KeptSplit(trimmed, " | ");
        if (fields.size() != 5) {
            catalogue->problems.push_back(where + ": " + std::to_string(fields.size()) +
                                          " fields, not target | calls | kind | site | reason");
            continue;
        }
        KeptEntry entry;
        entry.where = where;
        entry.target = fields[0];
        entry.kind = fields[2];
        entry.reason = fields[4];
        // For "*" the lists stay empty, which Match reads as no restriction; the kind keeps its
        // "*" as text and is compared as such.
        if (!KeptAny(fields[0]))
            entry.targets = KeptSplit(fields[0], ",");
        if (!KeptAny(fields[1]))
            entry.calls = KeptSplit(fields[1], ",");
        if (!KeptAny(fields[3]))
            entry.site = KeptSplit(fields[3], " & ");
        // A stray comma, as in "ZV15,", leaves an empty target text that every name contains, so
        // the entry would match all targets; such a line is refused whole.
        const auto empty = [](const std::string &part) { return part.empty() || part == "!"; };
        if (entry.target.empty() || entry.kind.empty() || entry.reason.empty() ||
            std::any_of(entry.targets.begin(), entry.targets.end(), empty) ||
            std::any_of(entry.calls.begin(), entry.calls.end(), empty) ||
            std::any_of(entry.site.begin(), entry.site.end(), empty)) {
            catalogue->problems.push_back(where + ": an empty field");
            continue;
        }
        catalogue->entries.push_back(entry);
    }
}

// The first entry that fits wins, in reading order. The pointer refers into entries, so it holds
// only while that vector is unchanged.
const KeptEntry *KeptCatalogue::Match(const std::string &target, const std::string &call, const std::string &kind,
                                      const std::string &site) const
{
    for (const KeptEntry &entry : entries) {
        if (!KeptTargetsName(entry.targets, target))
            continue;
        // Calls compare whole, unlike targets: an entry for "test 5" does not keep "test 55".
        if (!entry.calls.empty() && std::find(entry.calls.begin(), entry.calls.end(), call) == entry.calls.end())
            continue;
        if (!KeptAny(entry.kind) && entry.kind != kind)
            continue;
        if (KeptPartsHold(entry.site, site))
            return &entry;
    }
    return nullptr;
}

const KeptCatalogue &SweepKeptCatalogue()
{
    // Built on the first call, so later changes to the environment or the folder are not seen.
    static const KeptCatalogue catalogue = [] {
        KeptCatalogue read;
        const char *named = getenv("ZKT_SWEEP_KEPT");
        const std::string folder = named && *named ? named : ZKT_SWEEP_KEPT_DIR;
        if (folder == "none")
            return read;
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto &item : std::filesystem::directory_iterator(folder, error))
            if (item.path().extension() == ".txt")
                files.push_back(item.path());
        // A folder that cannot be opened gives an empty iteration, so the error shows up here as a
        // catalogue problem.
        if (error) {
            read.problems.push_back(folder + ": " + error.message());
            return read;
        }
        // Directory order is unspecified; sorting keeps the winning entry the same from run to
        // run.
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            ReadKeptLines(file.filename().string(), text.str(), &read);
        }
        return read;
    }();
    return catalogue;
}

} // namespace zkt::sweep
