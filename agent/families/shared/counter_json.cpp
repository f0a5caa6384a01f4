// The statistics commands' common steps before their counters are listed.
#include "counter_json.h"

#include "dorv.h"
#include "palmgate_words.h"
#include "zkt_adapter.h"

u32 ReadCounterRecord(CZKTAdapter &adapter, std::list<std::string> &words, u64 family, bool &hex,
                      const u64 *&counters)
{
    constexpr u32 kRefused = 1;
    hex = false;
    const PalmgateWords read({{"F:", PalmgateWords::HexOrDec(hex)}});
    if (const u32 status = read.Read(words))
        return status;
    if (const u32 status = adapter.GetStats())
        return status;
    if (adapter.deviceFamily != family)
        return kRefused;
    counters = static_cast<const u64 *>(DorvGetHardwareStatsStruct(&adapter.adapterNode));
    return counters ? 0 : kRefused;
}
