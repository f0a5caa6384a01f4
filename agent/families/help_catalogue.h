// The structured commands' help entries as the PCIe-LTSSM families keep
// them: a constant table of entries (description, usage suffix, PHY and
// further valid inputs) and the builder that answers one help key with the
// entry's JSON object, or "Unknown command. Help not found." and 1.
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

// The entry of `key` (compared whole and exactly) into `out`, 0; otherwise
// the not-found text and 1.
inline u32 AnswerHelp(const std::vector<HelpEntry> &catalogue, const HelpValue &sides, const std::string &key,
                      std::string &out)
{
    for (const HelpEntry &entry : catalogue) {
        if (key != entry.key)
            continue;
        JSONWriter answer;
        JSONWriter inputs;
        answer.AddKeyValue("Description", std::string(entry.description));
        answer.AddKeyValue("Usage", key + entry.usageSuffix);
        entry.phy.AddTo(inputs, "x");
        sides.AddTo(inputs, "y");
        for (const auto &input : entry.inputs)
            input.second.AddTo(inputs, input.first);
        answer.AddKeyValue("VALID-INPUTS", inputs);
        out = answer.GetJsonString();
        return 0;
    }
    out = "Unknown command. Help not found.";
    return 1;
}

inline std::vector<std::string> HelpKeys(const std::vector<HelpEntry> &catalogue)
{
    std::vector<std::string> keys;
    for (const HelpEntry &entry : catalogue)
        keys.emplace_back(entry.key);
    return keys;
}

} // namespace help_catalogue

#endif
