// The LTSSM main-state and sub-state tables of the 40-gigabit family.
#include "brenmoor_ltssm_tables.h"

namespace brenmoor_ltssm {

namespace {

constexpr SubState kDetect[] = {
    {0, "DET_QUIET_RST", true}, {1, "DET_QUIET_ENTER", true}, {2, "DET_QUIET", true},
    {3, "DET_ACT_128US", true}, {4, "RST_ASSERT", true},      {8, "DET_ACTIVE", true},
    {5, "DET_ACT2_128US", true}, {6, "DET_POL", true},        {7, "DET_EXIT_SQUELCH", true},
    {9, "DET_RECOMBINE", true}, {10, "DET_TRANS_GEN1", true}, {11, "DET_EXITP2", true},
    {12, "DET_SLEEPRST", true},
};
constexpr SubState kPolling[] = {
    {0, "POL_ACTIVE", true},         {1, "POL_CONFIG", true},           {2, "POL_COMP_G1", true},
    {4, "POL_COMP_G2_ENTRY", true},  {5, "POL_COMP_G2_PREP", true},     {6, "POL_COMP_G2", true},
    {7, "POL_PDP", true},            {8, "POL_COMP_G2_EXIT", true},     {9, "POL_COMP_G2_WAIT", true},
    {10, "POL_COMP_G2_PREP_EXIT", true}, {11, "POL_COMP_G1_EIOS", true}, {12, "POL_CHECK_COMPL", true},
    {13, "POL_COMP_G2_IDLE_WAIT", true}, {15, "POL_PDP_TS", true},
};
constexpr SubState kConfig[] = {
    {0, "CFG_LNKWID_START", true},
    {1, "CFG_LNKWID_ACCEPT", true},
    {2, "CFG_LANENUM_WAIT", true},
    {3, "CFG_LANENUM_ACCEPT", true},
    {4, "CFG_COMPLETE", true},
    {5, "CFG_IDLE", true},
    {6, "CFG_LNKWID_START_REC", true},
    {7, "CFG_IDLE_OLD", true},
    {8, "CFG_LWS_WAIT_FOR_TS", true},
    {9, "CFG_LNKWID_START_UPCFG", true},
    {10, "CFG_LNKWID_START_UPCFG_PREP_EXIT_MASTER", true},
    {11, "CFG_LNKWID_START_UPCFG_PREP_EXIT_SLAVE", true},
};
constexpr SubState kUp[] = {
    {0, "UP_L0", true},           {4, "UP_TXL0S_WAIT4EIOS", true}, {5, "UP_TXL0S_IDLE", true},
    {6, "UP_TXL0S_PREP_EXIT", true}, {7, "UP_TXL0S_FTS", true},    {8, "UP_L1L2_ENTRY", true},
    {9, "UP_L1_IDLE_WAIT", true}, {10, "UP_L1_IDLE", true},        {11, "UP_L1_EXIT", true},
    {12, "UP_UPSTREAM_L1L2_EIOS", true}, {13, "UP_L2_IDLE_WAIT", true}, {14, "UP_L2_IDLE", true},
    {1, "UP_UNDEF_1", false},     {2, "UP_UNDEF_2", false},        {3, "UP_UNDEF_3", false},
    {15, "UP_UNDEF_15", false},
};
constexpr SubState kRecovery[] = {
    {0, "REC_COMPLETE", true},     {1, "REC_RCVRCFG", true},          {2, "REC_RCVRLOCK", true},
    {3, "REC_IDLE", true},         {4, "REC_SPEED", true},            {5, "REC_RCVRCFG_SPEED", true},
    {6, "REC_WAIT_FOR_GEN_TRANS", true}, {7, "REC_EQUAL", true},      {10, "REC_SPEED_IDLE", true},
    {11, "REC_SPEED_WAIT_1US_PREP", true}, {12, "REC_SPEED_WAIT_1US", true}, {13, "REC_WAIT_EXIT_EI", true},
    {14, "REC_WAIT_BITLOCK_TO", true},
};
constexpr SubState kRecEqual[] = {
    {0, "REQ_PH0", true},      {1, "REQ_PH1", true},       {2, "REQ_MEVA_LCK", true}, {4, "REQ_MEVA_RUNWT4SUM", true},
    {5, "REQ_MEVA_RUN", true}, {6, "REQ_MEVA_EVL", true},  {7, "REQ_SEVA_SYNC", true}, {8, "REQ_SEVA", true},
};
constexpr SubState kLoopback[] = {
    {0, "LB_ENTRY_S", true},      {1, "LB_ACTIVE_S", true},   {2, "LB_EXIT_S", true},
    {3, "LB_EXIT1", true},        {4, "LB_ENTRY_M", true},    {5, "LB_ACTIVE_M", true},
    {6, "LB_EXIT_M", true},       {8, "LB_SPEED_CHANGE", true}, {9, "LB_SEND_EIOS", true},
    {10, "LB_SPEED_PREP_EXIT", true}, {11, "LB_SPEED_IDLE_WAIT", true},
};
constexpr SubState kHotReset[] = {
    {0, "SUB_HR_ENTRY", true}, {1, "SUB_HR_MAS", true}, {2, "SUB_HR_SLV", true},
    {4, "TS1", true},          {5, "TS2", true},        {6, "EIOS", true},
};
constexpr SubState kDisabled[] = {
    {0, "DIS_TS1", true}, {1, "DIS_EIOS", true}, {2, "DIS_EI", true},
    {3, "DIS_SUCC", true}, {4, "DIS_SUCC_WAIT", true}, {5, "DIS_EXIT", true},
};

constexpr MainState kMainStates[] = {
    {0, "DETECT", kDetect},     {1, "POLLING", kPolling},   {2, "CONFIG", kConfig},
    {3, "UP", kUp},             {4, "RECOVERY", kRecovery}, {12, "RECEQUAL", kRecEqual},
    {5, "LOOPBACK", kLoopback}, {6, "HOTRESET", kHotReset}, {7, "DISABLED", kDisabled},
};

} // namespace

std::span<const MainState> MainStates()
{
    return kMainStates;
}

const MainState *MainByCode(u32 code)
{
    for (const MainState &main : kMainStates)
        if (main.code == code)
            return &main;
    return nullptr;
}

const MainState *MainByName(const std::string &name)
{
    for (const MainState &main : kMainStates)
        if (name == main.name)
            return &main;
    return nullptr;
}

const SubState *SubByName(const std::string &name)
{
    for (const MainState &main : kMainStates)
        for (const SubState &sub : main.subStates)
            if (name == sub.name)
                return &sub;
    return nullptr;
}

void Decode(int mainCode, int subCode, std::string &main, std::string &sub)
{
    main = sub = "Not-Set";
    const MainState *state = mainCode < 0 ? nullptr : MainByCode(static_cast<u32>(mainCode));
    if (!state)
        return;
    main = state->name;
    for (const SubState &entry : state->subStates)
        if (subCode >= 0 && entry.code == static_cast<u32>(subCode))
            sub = entry.name;
}

} // namespace brenmoor_ltssm
