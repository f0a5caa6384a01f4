// The structured commands' help entries as the PCIe-LTSSM families keep
// them: a constant table of entries (description, usage suffix, PHY and
// further valid inputs) and the one entry builder that answers a help key
// with the entry's JSON object. Catalogues of PHY-family entries answer a
// missing key with "Unknown command. Help not found." and 1; catalogues of
// spelled entries answer 1 and leave the output alone.
#ifndef AGENT_FAMILIES_HELP_CATALOGUE_H
#define AGENT_FAMILIES_HELP_CATALOGUE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json_writer.h"
#include "zel_types.h"

namespace help_catalogue {

// One valid-input value: a text, an array of texts or an array of integers.
struct HelpValue {
    enum Kind { Text, Texts, Ints } kind;
    std::string text;
    std::vector<std::string> texts;
    std::vector<int> ints;

    explicit HelpValue(const char *value) : kind(Text), text(value) {}
    explicit HelpValue(std::vector<std::string> values) : kind(Texts), texts(std::move(values)) {}
    explicit HelpValue(std::vector<int> values) : kind(Ints), ints(std::move(values)) {}

    void AddTo(JSONWriter &out, const std::string &key) const
    {
        if (kind == Text)
            out.AddKeyValue(key, text);
        else if (kind == Texts)
            out.AddKeyValue(key, texts);
        else
            out.AddKeyValue(key, std::vector<int32_t>(ints.begin(), ints.end()));
    }
};

struct HelpEntry {
    const char *key;
    const char *usageSuffix;
    const char *description;
    HelpValue phy;
    std::vector<std::pair<const char *, HelpValue>> inputs; // after "x" and "y"
};

// Valid inputs both families' catalogues use.
inline const HelpValue kAnyPhy(" Use command LISTPHY to get valid PHYs.");
inline const HelpValue kOnOff(std::vector<std::string>{"TRUE", "FALSE"});
inline const HelpValue kFourLanes(std::vector<int>{0, 1, 2, 3});
inline const HelpValue kPrePostRange("-63 to 0");
inline const HelpValue kMainRange("0 to 63");
inline const HelpValue kPcieSpeeds(std::vector<std::string>{"2.5", "5.0", "8.0"});
inline const HelpValue kMainStateHint("This is an LTSSM main state. Use SNIVA PCIE-LINK GET-ALL-MAIN-STATES.");
inline const HelpValue kSubStateHint("This is an LTSSM sub state. Use SNIVA PCIE-LINK GET-ALL-SUB-STATES <main-state>.");
inline const HelpValue kExitArcHint("This is an LTSSM exit arc. Use SNIVA PCIE-LINK GET-ALL-EXIT-ARCS <sub-state>.");

// The spelling of an entry's description and usage keys.
struct HelpSpelling {
    const char *description;
    const char *usage;
};
inline constexpr HelpSpelling kMixedCaseKeys{"Description", "Usage"};
inline constexpr HelpSpelling kUpperCaseKeys{"DESCRIPTION", "USAGE"};

using HelpInputs = std::vector<std::pair<const char *, HelpValue>>;

// The one entry builder: description, usage (key followed by the suffix)
// and, unless `inputs` is null, "VALID-INPUTS" holding the inputs in order.
inline std::string RenderHelpEntry(const HelpSpelling &spelling, const std::string &key, const char *usageSuffix,
                                   const char *description, const HelpInputs *inputs)
{
    JSONWriter answer;
    answer.AddKeyValue(spelling.description, std::string(description));
    answer.AddKeyValue(spelling.usage, key + usageSuffix);
    if (inputs) {
        JSONWriter nested;
        for (const auto &input : *inputs)
            input.second.AddTo(nested, input.first);
        answer.AddKeyValue("VALID-INPUTS", nested);
    }
    return answer.GetJsonString();
}

inline constexpr const char *kHelpNotFound = "Unknown command. Help not found.";

// The entry of `key` (compared whole and exactly) into `out`, 0; otherwise
// the not-found text and 1.
inline u32 AnswerHelp(const std::vector<HelpEntry> &catalogue, const HelpValue &sides, const std::string &key,
                      std::string &out)
{
    for (const HelpEntry &entry : catalogue) {
        if (key != entry.key)
            continue;
        HelpInputs inputs{{"x", entry.phy}, {"y", sides}};
        inputs.insert(inputs.end(), entry.inputs.begin(), entry.inputs.end());
        out = RenderHelpEntry(kMixedCaseKeys, key, entry.usageSuffix, entry.description, &inputs);
        return 0;
    }
    out = kHelpNotFound;
    return 1;
}

// An entry that spells its own keys and lists all its inputs (PHY and side
// among them); `hasInputs` false leaves "VALID-INPUTS" out.
struct SpelledHelpEntry {
    const char *key;
    const HelpSpelling *spelling;
    const char *usageSuffix;
    const char *description;
    HelpInputs inputs;
    bool hasInputs = true;
};

// The entry of `key` (compared whole and exactly) into `out`, 0; otherwise 1
// with `out` untouched.
inline u32 AnswerSpelledHelp(const std::vector<SpelledHelpEntry> &catalogue, const std::string &key, std::string &out)
{
    for (const SpelledHelpEntry &entry : catalogue) {
        if (key == entry.key) {
            out = RenderHelpEntry(*entry.spelling, key, entry.usageSuffix, entry.description,
                                  entry.hasInputs ? &entry.inputs : nullptr);
            return 0;
        }
    }
    return 1;
}

template <typename Entry> std::vector<std::string> HelpKeys(const std::vector<Entry> &catalogue)
{
    std::vector<std::string> keys;
    for (const Entry &entry : catalogue)
        keys.emplace_back(entry.key);
    return keys;
}

} // namespace help_catalogue

#endif
