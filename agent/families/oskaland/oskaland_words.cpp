// The 100-gigabit family's handler words.
#include "oskaland_words.h"

#include <vector>

#include "adapter.h"
#include "command_checks.h"
#include "number_word.h"
#include "operation_node.h"

namespace {

bool StartsWith(const std::string &word, const char *prefix) { return word.rfind(prefix, 0) == 0; }

} // namespace

OskalandWords::OskalandWords(std::initializer_list<Key> keys, Style style, bool phyAndSide)
    : keys_(keys), style_(style), phyAndSide_(phyAndSide)
{
}

bool OskalandWords::IsU16(const std::string &value)
{
    return ReadDecimal(value, 0xFFFF);
}

s64 OskalandWords::DwellBits(const std::string &value)
{
    static const std::pair<const char *, s64> kDwells[] = {
        {"1E6", 1000000LL}, {"1E7", 10000000LL}, {"1E8", 100000000LL}, {"1E9", 1000000000LL}, {"1E10", 10000000000LL}};
    for (const auto &[word, bits] : kDwells)
        if (value == word)
            return bits;
    return -1;
}

OskalandWords OskalandWords::EyeReader(Key lane, std::vector<std::string> resolutions)
{
    auto dwell = [](const std::string &value) { return DwellBits(value) > 0; };
    auto step = [](const std::string &value) { return value == "1" || value == "2" || value == "4"; };
    auto resolution = [resolutions](const std::string &value) {
        for (const std::string &r : resolutions)
            if (value == r)
                return true;
        return false;
    };
    return OskalandWords({std::move(lane), {"MIN-DWELL:", dwell}, {"MAX-DWELL:", dwell}, {"Y-STEP:", step},
                          {"X-RES:", resolution}},
                         Style::kLenient, false);
}

bool OskalandWords::ReadEye(Eye &eye) const
{
    if (Has("MIN-DWELL:"))
        eye.minDwell = DwellBits(Value("MIN-DWELL:"));
    if (Has("MAX-DWELL:"))
        eye.maxDwell = DwellBits(Value("MAX-DWELL:"));
    if (Has("Y-STEP:"))
        eye.yStep = static_cast<u16>(CheckedDecimal(Value("Y-STEP:")));
    if (Has("X-RES:"))
        eye.xResolution = static_cast<u16>(CheckedDecimal(Value("X-RES:")));
    return eye.maxDwell >= eye.minDwell;
}

const std::string &OskalandWords::Value(const std::string &prefix) const
{
    static const std::string kNone;
    const auto found = values_.find(prefix);
    return found == values_.end() ? kNone : found->second;
}

u32 OskalandWords::Read(CAdapter &adapter, const std::list<std::string> &words)
{
    for (const std::string &word : words) {
        const bool phy = phyAndSide_ && StartsWith(word, "PHY:");
        const bool side = phyAndSide_ && StartsWith(word, "SIDE:");
        const Key *key = nullptr;
        for (const Key &candidate : keys_) {
            if (!phy && !side && StartsWith(word, candidate.prefix))
                key = &candidate;
        }
        if (!phy && !side && !key) {
            if (style_ == Style::kStrict)
                return 1;
            continue;
        }
        const std::vector<std::string> parts = SplitAtColons(word);
        if (parts.size() != 2)
            return 1;
        if (phy) {
            if (adapter.setCurrentPhy(parts[1]) != 0)
                return 1;
        } else if (side) {
            if (parts[1] != "LINE")
                return 1;
        } else {
            if (key->check && !key->check(parts[1]))
                return 1;
            values_[key->prefix] = parts[1];
        }
    }
    return 0;
}
