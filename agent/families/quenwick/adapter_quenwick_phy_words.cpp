// The copper family's strict word form.
#include "adapter_quenwick_phy_words.h"

namespace {

bool StartsWith(const std::string &word, const std::string &prefix)
{
    return word.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool ParseQuenwickWords(const std::list<std::string> &words, size_t limit, const std::vector<std::string> &prefixes,
                        QuenwickWords *out)
{
    if (words.empty() || words.size() > limit)
        return false;
    bool phy = false;
    for (const std::string &word : words) {
        if (StartsWith(word, "PHY:")) {
            if (word.substr(4) != "YSKA")
                return false;
            phy = true;
            continue;
        }
        if (StartsWith(word, "SIDE:LINE"))
            continue;
        bool known = false;
        for (const std::string &prefix : prefixes) {
            if (StartsWith(word, prefix)) {
                out->values[prefix] = word.substr(prefix.size());
                out->given.emplace_back(prefix, word.substr(prefix.size()));
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return phy;
}

bool QuenwickNumber(const std::string &text, const char *signs, long low, long high, long *value)
{
    size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+') && std::string(signs).find(text[0]) != std::string::npos) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size())
        return false;
    long number = 0;
    for (; at < text.size(); at++) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
        if (number > 1000000)
            return false; // far outside every range here; no overflow
    }
    number = negative ? -number : number;
    if (number < low || number > high)
        return false;
    *value = number;
    return true;
}
