// The statistics commands' answer: named counters of a statistics record as
// one JSON object, each as an unsigned number or as a text of lower-case
// hexadecimal digits without prefix ("0" for zero).
#ifndef AGENT_FAMILIES_COUNTER_JSON_H
#define AGENT_FAMILIES_COUNTER_JSON_H

#include <list>
#include <sstream>
#include <string>

#include "json_writer.h"
#include "zel_types.h"

class CZKTAdapter;

// The statistics commands' common steps: the "F:" words (any other word
// skipped), the refreshed record, and the adapter's family checked against
// `family`. 0 with `counters` set, or the answer (1 for a bad word, another
// family or no record).
u32 ReadCounterRecord(CZKTAdapter &adapter, std::list<std::string> &words, u64 family, bool &hex,
                      const u64 *&counters);

class CounterJson {
public:
    CounterJson(const u64 *counters, bool hex) : counters_(counters), hex_(hex) {}
    void Add(const std::string &key, unsigned index)
    {
        if (!hex_) {
            w_.AddKeyValue(key, static_cast<uint64_t>(counters_[index]));
            return;
        }
        std::ostringstream text;
        text << std::hex << counters_[index];
        w_.AddKeyValue(key, text.str());
    }
    std::string Text() { return w_.GetJsonString(); }

private:
    const u64 *counters_;
    bool hex_;
    JSONWriter w_;
};

#endif
