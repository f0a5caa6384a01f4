// The words of the system-on-chip family's list handlers. A key word begins
// with its key and colon, character for character; it is split at colons, a
// run of colons counting as one separator, and must give exactly two parts
// (the key and the value, which may be empty). Words are taken in order and
// the first refused one ends the reading with its answer (1 for invalid
// input); what earlier words did stays done. Each handler is a table of
// keys with an action each, and its policy for words of no key: ignored,
// refused, or handed to an action of their own.
#ifndef AGENT_FAMILIES_PALMGATE_WORDS_H
#define AGENT_FAMILIES_PALMGATE_WORDS_H

#include <functional>
#include <initializer_list>
#include <list>
#include <string>
#include <vector>

#include "adapter_types.h"
#include "zel_types.h"

class CAdapter;

class PalmgateWords {
public:
    // What a word's value does: 0 when taken, kStop when the words after it
    // are not to be read, else the handler's answer.
    static constexpr u32 kStop = 0xFFFFFFFFu;
    using Action = std::function<u32(const std::string &value)>;
    struct Key {
        const char *key; // with its colon
        Action action;
    };
    enum class Others { kIgnore, kRefuse };

    PalmgateWords(std::vector<Key> keys, Others others = Others::kIgnore, Action other = {});

    // Each word in order; 0 (also after a word that stops the reading), or
    // the answer of the first word refused.
    u32 Read(const std::list<std::string> &words) const;

    static std::vector<std::string> Split(const std::string &word);
    static bool IsKeyWord(const std::string &word, const std::string &key) { return word.rfind(key, 0) == 0; }
    // The value of a word of that key; false unless it splits into two parts.
    static bool Value(const std::string &word, const std::string &key, std::string &value);

    // Actions every handler shares. "PHY:" makes the tagged PHY current
    // (1 when no PHY of the adapter carries it); with tags, any other tag is
    // refused first.
    static Action Phy(CAdapter &adapter, std::initializer_list<const char *> tags = {});
    // "SIDE:" with "LINE" only.
    static Action SideLine();
    // A handler's words when it takes only "PHY:" and "SIDE:LINE" and refuses
    // any other.
    static PalmgateWords OnlyPhyAndSideLine(CAdapter &adapter);
    static Action Store(std::string &into);
    // "F:" of the statistics commands: "HEX" sets, "DEC" clears.
    static Action HexOrDec(bool &hex);
    // "TRUE" or "FALSE" exactly.
    static Action Bool(bool &into);
    // A time in milliseconds read the way strtol with base 10 reads it (no
    // digits: 0); a negative one is refused, as a wait it would be nearly
    // endless, and so is one past 32 signed bits (never cut to fit).
    static Action Milliseconds(u64 &into);
    // The keys of a time-to-link command: "PHY:", "SIDE:", then the times
    // into the record ("GDI:", "GDS:", "T:", "ST:", "PS:") and "LD:" with the
    // command's own link-down action.
    static std::vector<Key> TimeToLinkKeys(CAdapter &adapter, _TTL_PARAMS &params, Action linkDown);
    static bool IsBool(const std::string &value) { return value == "TRUE" || value == "FALSE"; }
    // Decimal digits (no sign, leading zeros of any length) whose value
    // fits 16 bits.
    static bool IsU16Number(const std::string &text);

private:
    std::vector<Key> keys_;
    Others others_;
    Action other_;
};

#endif
