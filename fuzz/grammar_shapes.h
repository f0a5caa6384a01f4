// The words of the grammar harness: argument words by form, key and value
// (three input bytes each), the values that break number and word readers,
// and the selector suffixes of a command word.
#ifndef FUZZ_GRAMMAR_SHAPES_H
#define FUZZ_GRAMMAR_SHAPES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The words a path knows: its option keys ("E" of "E:3"), the values its
// help and example give, and the words of one well-formed line.
struct GrammarVocabulary {
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<std::string> good;
};

// Values at and past the limits readers have: the empty text, a sign or a
// prefix alone, 8-, 16-, 32- and 64-bit limits and one past each, non-hex,
// fractions, ranges and lists, and very long numbers.
inline const std::vector<std::string> &GrammarBreakingValues()
{
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v = {
            "", "0", "1", "7", "0x", "0X", "-", "+", "-1", "+1", "-0", "0x-1", "1.5", ".", "1E3", "G", "0xG", "FG",
            "ZZZ", "0x0x1", "00000000000000000000001", "255", "256", "0xFF", "0x100", "65535", "65536", "0xFFFF",
            "0x10000", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
            "0xFFFFFFFF", "0x100000000", "9223372036854775807", "9223372036854775808", "18446744073709551615",
            "18446744073709551616", "0xFFFFFFFFFFFFFFFF", "0x10000000000000000", "ALL", "NONE", "TRUE", "1-2",
            "2-1", "1,2", "1:2", "1-", "-1-", "1..2", "0,", ",0"};
        v.push_back(std::string(300, '9'));
        v.push_back("0x" + std::string(300, 'F'));
        v.push_back("1" + std::string(299, '0'));
        v.push_back("-" + std::string(300, '9'));
        return v;
    }();
    return values;
}

// Keys no path has, and keys of the option words every typed node reads.
inline const char *const kGrammarOtherKeys[] = {"ZZ", "Q", "A1", "-H", "H", "L", "E", "PHY", "SIDE", "P", "W"};

// The forms of an argument word, K a key and V a value.
enum GrammarForm : uint8_t {
    kGood,          // a word of the path's well-formed line
    kKeyValue,      // K:V
    kKeyAlone,      // K
    kKeyEmpty,      // K:
    kValueAlone,    // V
    kColonValue,    // :V
    kDoubleColon,   // K::V
    kTrailingColon, // K:V:
    kEquals,        // K=V
    kCommaList,     // K:V,V
    kDashRange,     // K:V-V
    kOtherKey,      // an unknown or another node's key with V
    kRaw,           // the next bytes as a word
    kRepeat,        // the word before again
    kFormCount
};

// The raw word's alphabet: digits, hex and other letters, the separators.
inline constexpr char kGrammarRawAlphabet[] = "0123456789ABCDEFGXZ:.,=-+_";

inline std::string GrammarValue(const GrammarVocabulary &vocabulary, uint8_t index)
{
    const std::vector<std::string> &breaking = GrammarBreakingValues();
    const size_t total = vocabulary.values.size() + breaking.size();
    const size_t at = index % total;
    return at < vocabulary.values.size() ? vocabulary.values[at] : breaking[at - vocabulary.values.size()];
}

inline std::string GrammarKey(const GrammarVocabulary &vocabulary, uint8_t index)
{
    if (vocabulary.keys.empty())
        return kGrammarOtherKeys[index % std::size(kGrammarOtherKeys)];
    return vocabulary.keys[index % vocabulary.keys.size()];
}

// The argument words of an input for a path of that vocabulary; at most 12.
inline std::vector<std::string> GrammarWords(const GrammarVocabulary &vocabulary, const uint8_t *data, size_t size)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at + 3 <= size && words.size() < 12) {
        const uint8_t form = data[at] % kFormCount, keyByte = data[at + 1], valueByte = data[at + 2];
        at += 3;
        const std::string key = GrammarKey(vocabulary, keyByte), value = GrammarValue(vocabulary, valueByte);
        const std::string other = GrammarValue(vocabulary, static_cast<uint8_t>(valueByte * 7 + 1));
        switch (form) {
        case kGood:
            if (!vocabulary.good.empty()) {
                words.push_back(vocabulary.good[keyByte % vocabulary.good.size()]);
                break;
            }
            [[fallthrough]];
        case kKeyValue: words.push_back(key + ":" + value); break;
        case kKeyAlone: words.push_back(key); break;
        case kKeyEmpty: words.push_back(key + ":"); break;
        case kValueAlone: words.push_back(value.empty() ? "0" : value); break;
        case kColonValue: words.push_back(":" + value); break;
        case kDoubleColon: words.push_back(key + "::" + value); break;
        case kTrailingColon: words.push_back(key + ":" + value + ":"); break;
        case kEquals: words.push_back(key + "=" + value); break;
        case kCommaList: words.push_back(key + ":" + value + "," + other); break;
        case kDashRange: words.push_back(key + ":" + value + "-" + other); break;
        case kOtherKey:
            words.push_back(std::string(kGrammarOtherKeys[keyByte % std::size(kGrammarOtherKeys)]) + ":" + value);
            break;
        case kRaw: {
            std::string word;
            const size_t length = 1 + keyByte % 12;
            for (size_t i = 0; i < length && at < size; i++, at++)
                word += kGrammarRawAlphabet[data[at] % (sizeof kGrammarRawAlphabet - 1)];
            words.push_back(word.empty() ? "0" : word);
            break;
        }
        case kRepeat:
            words.push_back(words.empty() ? key + ":" + value : words.back());
            break;
        default: break;
        }
    }
    return words;
}

// The selector suffixes of a command word: none (most inputs), the
// family's own slot, and the malformed ones.
inline std::string GrammarSelector(uint8_t form, unsigned slot)
{
    switch (form % 16) {
    case 0: return ":" + std::to_string(slot);
    case 1: return ":";
    case 2: return ":0";
    case 3: return ":-1";
    case 4: return ":0x1";
    case 5: return ":99999999999";
    case 6: return ":" + std::to_string(slot) + ":1";
    case 7: return ":A";
    case 8: return "::" + std::to_string(slot);
    default: return "";
    }
}

} // namespace fuzz

#endif
