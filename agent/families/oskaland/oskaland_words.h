// The 100-gigabit family's handler words: each handler names the keyword
// prefixes it takes (colon included, case-sensitive), and every recognised
// word is split at every ':' (adjacent colons kept, so "L::1" gives three
// parts) and must give exactly two parts. "PHY:" makes the named PHY
// current at once, "SIDE:" is taken only as "SIDE:LINE". A value given twice
// counts by its later word. Each value may be checked as it is read; the
// first malformed or refused word ends the reading with 1, before any
// hardware access. Lenient handlers skip empty words and words of no prefix,
// strict ones answer 1 for them.
#ifndef AGENT_FAMILIES_OSKALAND_WORDS_H
#define AGENT_FAMILIES_OSKALAND_WORDS_H

#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "zel_types.h"

class CAdapter;

class OskalandWords {
public:
    using Check = std::function<bool(const std::string &value)>;
    struct Key {
        const char *prefix;
        Check check; // empty: any value
    };
    enum class Style { kLenient, kStrict };

    // phyAndSide: whether "PHY:" and "SIDE:" are taken (else they are words
    // of no prefix).
    OskalandWords(std::initializer_list<Key> keys, Style style = Style::kLenient, bool phyAndSide = true);

    // Reads the words; 0, or 1 at the first malformed or refused word.
    u32 Read(CAdapter &adapter, const std::list<std::string> &words);

    bool Has(const std::string &prefix) const { return values_.count(prefix) != 0; }
    const std::string &Value(const std::string &prefix) const;

    // Value checks shared by the handlers.
    static bool IsBool(const std::string &value) { return value == "TRUE" || value == "FALSE"; }
    static bool ToBool(const std::string &value) { return value == "TRUE"; }
    // Decimal digits that fit 16 bits.
    static bool IsU16(const std::string &value);
    // An eye's dwell word ("1E6" to "1E10") as bits; -1 for any other.
    static s64 DwellBits(const std::string &value);

    // Eye captures: the lane key, then "MIN-DWELL:" and "MAX-DWELL:" (dwell
    // words), "Y-STEP:" (1, 2 or 4) and "X-RES:" (one of the resolutions);
    // lenient, and "PHY:" and "SIDE:" are no words of theirs.
    struct Eye {
        s64 minDwell, maxDwell;
        u16 yStep, xResolution;
    };
    static OskalandWords EyeReader(Key lane, std::vector<std::string> resolutions);
    // The settings read over the defaults; false when the maximum dwell is
    // below the minimum.
    bool ReadEye(Eye &eye) const;

private:
    std::list<Key> keys_;
    Style style_;
    bool phyAndSide_;
    std::map<std::string, std::string> values_;
};

#endif
