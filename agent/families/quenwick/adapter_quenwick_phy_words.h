// The strict word form of the copper family's settings and status commands:
// a limit counted on all words, "PHY:YSKA" required, "SIDE:LINE" accepted,
// and the handler's own prefixes compared case-sensitively; each own value
// is kept (the last word of a prefix wins), and every own word in its order
// so that a bad value is not hidden by a later word of its kind.
#ifndef AGENT_FAMILIES_ADAPTER_QUENWICK_PHY_WORDS_H
#define AGENT_FAMILIES_ADAPTER_QUENWICK_PHY_WORDS_H

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zel_types.h"

struct QuenwickWords {
    // The own values by prefix ("EN:" → "TRUE"); a prefix absent when no
    // word gave it.
    std::map<std::string, std::string> values;
    // Every own word as prefix and value, in the order given.
    std::vector<std::pair<std::string, std::string>> given;
    bool Has(const std::string &prefix) const { return values.count(prefix) != 0; }
    const std::string &Value(const std::string &prefix) const { return values.at(prefix); }
};

// Checks the words: false for an empty list, more words than the limit, a
// word of no known prefix, a PHY other than "YSKA", or no "PHY:YSKA".
bool ParseQuenwickWords(const std::list<std::string> &words, size_t limit, const std::vector<std::string> &prefixes,
                        QuenwickWords *out);

// A decimal number of the text within [low, high]: digits (at least one),
// after one leading sign when `signs` holds it ("-" or "+-"); false for any
// other text or a number outside the range.
bool QuenwickNumber(const std::string &text, const char *signs, long low, long high, long *value);

#endif
