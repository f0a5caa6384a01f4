// The recording Halvik PHY interface stand-in.
#include "tqm7740.h"

namespace {
void *g_adapter = nullptr;
std::map<std::string, u32> &Answers()
{
    static std::map<std::string, u32> answers;
    return answers;
}
constexpr u32 kBadSpeedClass = 7;
} // namespace

std::vector<TQM7740::Call> &TQM7740::Calls()
{
    static std::vector<Call> calls;
    return calls;
}

void TQM7740::Script(const std::string &name, u32 status)
{
    Answers()[name] = status;
}

void TQM7740::Reset()
{
    Calls().clear();
    Answers().clear();
    g_adapter = nullptr;
}

u32 TQM7740::Record(const char *name, std::vector<unsigned> arguments, u32 unscripted)
{
    Calls().push_back({name, g_adapter, std::move(arguments)});
    const auto scripted = Answers().find(name);
    return scripted == Answers().end() ? unscripted : scripted->second;
}

void TQM7740::SetCurrentAdapterQNWK(void *adapter)
{
    g_adapter = adapter;
}

u32 TQM7740::TQM774x_set_IEEE_TestMode(unsigned port, unsigned char testMode, unsigned char speedClass,
                                       unsigned char tone)
{
    const bool known = speedClass >= 2 && speedClass <= 5;
    return Record("IEEE_TestMode", {port, testMode, speedClass, tone}, known ? 0 : kBadSpeedClass);
}

u32 TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x(unsigned port, unsigned enable)
{
    return Record("CLAUSE_9_1_x", {port, enable}, 0);
}

u32 TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_8_Duty_Cycle(unsigned port, unsigned enable)
{
    return Record("CLAUSE_9_1_8_Duty_Cycle", {port, enable}, 0);
}
