// Helpers of the PHY component tests: a small adapter whose MAC registers
// are a register file of the simulated host (with reads that can be made to
// fail and a log of the registers read), and a caller that runs one virtual
// operation of a role interface with sentinel arguments and tells whether
// its reference arguments kept them.
#ifndef ZKT_TESTS_AGENT_PHY_PHY_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_PHY_PHY_TEST_SUPPORT_H

#include <functional>
#include <list>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "adapter.h"
#include "json_writer.h"
#include "phy_ctrl_status.h"
#include "rx_status_phy.h"
#include "sim/blocks/register_file.h"

namespace zkt::test {

class RegisterFileAdapter : public CAdapter {
public:
    u32 ReadMac(u32 reg, u32 *value) override
    {
        reads.push_back(reg);
        if (failing.count(reg))
            return ZEL_HARDWARE_FAILURE;
        *value = registers.Peek(reg);
        return 0;
    }
    u32 WriteMac(u32 reg, u32 value) override
    {
        registers.Poke(reg, value);
        return 0;
    }

    zkt::sim::RegisterFile registers;
    std::set<u32> failing;
    std::vector<u32> reads;
};

// Sentinel contents of the arguments a default must leave alone.
inline void Fill(std::string &v) { v = "untouched"; }
inline void Fill(bool &v) { v = true; }
template <typename T> requires std::is_arithmetic_v<T> void Fill(T &v) { v = static_cast<T>(0x5A); }
inline void Fill(std::vector<std::string> &v) { v = {"kept"}; }
inline void Fill(std::list<s32> &v) { v = {7}; }
inline void Fill(std::list<std::pair<std::string, s32>> &v) { v = {{"kept", 7}}; }
inline void Fill(TXFFE_COEF &v)
{
    v = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
}
template <typename T> void Fill(T *&v) { v = nullptr; }
inline void Fill(PHY_PARAM &v)
{
    v.lane = 0x5A;
    v.cm1 = v.c0 = v.c1 = 0x5A;
    v.modeText = "untouched";
}
inline bool operator==(const PHY_PARAM &a, const PHY_PARAM &b)
{
    return a.lane == b.lane && a.cm1 == b.cm1 && a.c0 == b.c0 && a.c1 == b.c1 && a.modeText == b.modeText;
}
template <typename T> requires std::is_enum_v<T> void Fill(T &v) { v = static_cast<T>(0x5A); }
inline void Fill(JSONWriter &v)
{
    v.clear();
    v.AddKeyValue("kept", true);
}
inline bool operator==(const JSONWriter &a, const JSONWriter &b) { return a.GetJsonString() == b.GetJsonString(); }

inline bool operator==(const TXFFE_COEF &a, const TXFFE_COEF &b)
{
    return a.pre == b.pre && a.main == b.main && a.post == b.post && a.extra1 == b.extra1 && a.extra2 == b.extra2;
}

template <typename T> struct Sentinel {
    Sentinel() { Fill(value); }
    bool Kept() const
    {
        Sentinel fresh;
        return value == fresh.value;
    }
    T value;
};

// Runs the operation with sentinel arguments: its answer (0 for a void one)
// and whether every argument still holds its sentinel afterwards.
template <typename C, typename R, typename... Args>
u64 CallWithSentinels(C &object, R (C::*operation)(Args...), bool &kept)
{
    std::tuple<Sentinel<std::remove_cvref_t<Args>>...> args;
    u64 answer = 0;
    std::apply(
        [&](auto &...arg) {
            if constexpr (std::is_void_v<R>)
                (object.*operation)(arg.value...);
            else
                answer = static_cast<u64>((object.*operation)(arg.value...));
        },
        args);
    kept = std::apply([](const auto &...arg) { return (arg.Kept() && ...); }, args);
    return answer;
}

// One slot of an interface: its name and a call of it with sentinels.
template <typename C> struct SlotCall {
    std::string name;
    std::function<u64(C &, bool &)> call;
};

// The slots of a slot list, in order; Iface names the interface.
#define PHY_TEST_COLLECT_SLOT(result, name, params, answer)                                                            \
    slots.push_back({#name, [](Iface &o, bool &kept) {                                                                 \
                         return zkt::test::CallWithSentinels(o, static_cast<result(Iface::*) params>(&Iface::name),    \
                                                             kept);                                                    \
                     }});

} // namespace zkt::test

#endif
