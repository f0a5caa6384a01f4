// The 100-gigabit family's handler words.
#include "oskaland_words.h"

#include <vector>

#include "adapter.h"
#include "command_checks.h"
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
    if (!IsNumber(value))
        return false;
    u32 number = 0;
    for (char c : value) {
        number = number * 10 + (u32)(c - '0');
        if (number > 0xFFFF)
            return false;
    }
    return true;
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
