// The system-on-chip family's list-handler words: splitting, the reading
// loop and the shared actions.
#include "palmgate_words.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "adapter.h"
#include "number_word.h"

namespace {

constexpr u32 kPalmgateRefused = 1;

} // namespace

PalmgateWords::PalmgateWords(std::vector<Key> keys, Others others, Action other)
    : keys_(std::move(keys)), others_(others), other_(std::move(other))
{
}

std::vector<std::string> PalmgateWords::Split(const std::string &word)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < word.size(); i++) {
        if (word[i] != ':') {
            parts.back() += word[i];
            continue;
        }
        while (i + 1 < word.size() && word[i + 1] == ':')
            i++;
        parts.emplace_back();
    }
    return parts;
}

bool PalmgateWords::Value(const std::string &word, const std::string &key, std::string &value)
{
    if (!IsKeyWord(word, key))
        return false;
    const std::vector<std::string> parts = Split(word);
    if (parts.size() != 2)
        return false;
    value = parts[1];
    return true;
}

u32 PalmgateWords::Read(const std::list<std::string> &words) const
{
    for (const std::string &word : words) {
        const auto key = std::find_if(keys_.begin(), keys_.end(),
                                      [&](const Key &k) { return IsKeyWord(word, k.key); });
        u32 answer = 0;
        if (key != keys_.end()) {
            std::string value;
            answer = Value(word, key->key, value) ? key->action(value) : kPalmgateRefused;
        } else if (other_) {
            answer = other_(word);
        } else if (others_ == Others::kRefuse) {
            answer = kPalmgateRefused;
        }
        if (answer == kStop)
            return 0;
        if (answer != 0)
            return answer;
    }
    return 0;
}

bool PalmgateWords::IsU16Number(const std::string &text)
{
    return ReadDecimal(text, 0xFFFF);
}

PalmgateWords::Action PalmgateWords::Phy(CAdapter &adapter, std::initializer_list<const char *> tags)
{
    std::vector<std::string> accepted(tags.begin(), tags.end());
    return [&adapter, accepted](const std::string &tag) -> u32 {
        if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), tag) == accepted.end())
            return kPalmgateRefused;
        return adapter.setCurrentPhy(tag) == 0 ? 0 : kPalmgateRefused;
    };
}

PalmgateWords::Action PalmgateWords::SideLine()
{
    return [](const std::string &side) -> u32 { return side == "LINE" ? 0 : kPalmgateRefused; };
}

PalmgateWords PalmgateWords::OnlyPhyAndSideLine(CAdapter &adapter)
{
    return PalmgateWords({{"PHY:", Phy(adapter)}, {"SIDE:", SideLine()}}, Others::kRefuse);
}

PalmgateWords::Action PalmgateWords::Store(std::string &into)
{
    return [&into](const std::string &value) -> u32 {
        into = value;
        return 0;
    };
}

PalmgateWords::Action PalmgateWords::HexOrDec(bool &hex)
{
    return [&hex](const std::string &format) -> u32 {
        if (format != "HEX" && format != "DEC")
            return kPalmgateRefused;
        hex = format == "HEX";
        return 0;
    };
}

PalmgateWords::Action PalmgateWords::Bool(bool &into)
{
    return [&into](const std::string &value) -> u32 {
        if (!IsBool(value))
            return kPalmgateRefused;
        into = value == "TRUE";
        return 0;
    };
}

PalmgateWords::Action PalmgateWords::Milliseconds(u64 &into)
{
    return [&into](const std::string &text) -> u32 {
        s64 number = 0;
        if (!ReadNumber(text, NumberForm::Lenient(), 0, std::numeric_limits<s32>::max(), &number))
            return kPalmgateRefused;
        into = static_cast<u64>(number);
        return 0;
    };
}

std::vector<PalmgateWords::Key> PalmgateWords::TimeToLinkKeys(CAdapter &adapter, _TTL_PARAMS &params, Action linkDown)
{
    return {{"PHY:", Phy(adapter)},
            {"SIDE:", SideLine()},
            {"GDI:", Milliseconds(params.glitchDurationMs)},
            {"GDS:", Milliseconds(params.glitchSampleIntervalMs)},
            {"T:", Milliseconds(params.timeoutMs)},
            {"ST:", Milliseconds(params.initialWaitMs)},
            {"PS:", Milliseconds(params.pollIntervalMs)},
            {"LD:", std::move(linkDown)}};
}
