// The exit-arc suffix table and the two views generated from it.
#include "ltssm_exit_arcs.h"

#include <boost/property_tree/json_parser.hpp>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace {

// One sub-state: its main state, its name and the arcs whose suffix is not
// their number, as "arc suffix" pairs separated by blanks. Rows stand in
// dictionary order.
struct ArcRow {
    const char *main, *sub, *special;
};

constexpr ArcRow kRows[] = {
    {"DETECT", "DET_QUIET_RST", "1 DEF 14 FRCDETP2 15 FRCDET"},
    {"DETECT", "DET_QUIET_ENTER", "2 DEF"},
    {"DETECT", "DET_QUIET", "1 NOTO 2 TO 3 EIE"},
    {"DETECT", "DET_ACT_128US", "1 DETALL 2 NODET 3 DETANY 4 NODETSLEEP"},
    {"DETECT", "RST_ASSERT", "1 DEF 2 NODLA"},
    {"DETECT", "DET_ACTIVE", "1 DEF"},
    {"DETECT", "DET_ACT2_128US", "1 GOPOL 2 DET"},
    {"DETECT", "DET_POL", "1 HRR 2 TO"},
    {"DETECT", "DET_EXIT_SQUELCH", "1 HRR 2 PDP 3 RTFM 4 RTFS 5 ENCMP 6 ENCMPG1 7 POL"},
    {"DETECT", "DET_RECOMBINE", "1 DEF"},
    {"DETECT", "DET_TRANS_GEN1", "1 DEF"},
    {"DETECT", "DET_EXITP2", "1 DEF"},
    {"DETECT", "DET_SLEEPRST", "1 DEF"},
    {"POLLING", "POL_ACTIVE",
     "1 ENCMP 2 ENCMP1 3 CFGLP 4 CFG 5 TO_DET 6 TO_CFG 7 TO_7 8 TO_ENCMP 9 TO_RXCMP 10 TO_ENCMP1 11 TO_RXCMP1 "
     "12 TO_CMP_LDBD 13 TO_PD"},
    {"POLLING", "POL_CONFIG", "1 TSANY 2 TO"},
    {"POLLING", "POL_COMP_G1", "1 EIE 2 ENCMP 3 RCVEIOS 4 OTH"},
    {"POLLING", "POL_COMP_G2_ENTRY", "1 DEF"},
    {"POLLING", "POL_COMP_G2_PREP", "1 DEF"},
    {"POLLING", "POL_COMP_G2", "1 EIE 2 ENCMP 3 EIOS 4 OTH"},
    {"POLLING", "POL_PDP", "1 DET 2 DETP2"},
    {"POLLING", "POL_COMP_G2_EXIT", "1 DEF"},
    {"POLLING", "POL_COMP_G2_WAIT", "1 DEF"},
    {"POLLING", "POL_COMP_G2_PREP_EXIT", "1 DEF"},
    {"POLLING", "POL_COMP_G1_EIOS", "1 DET 2 POL"},
    {"POLLING", "POL_CHECK_COMPL", "1 CMP1 2 CMP23"},
    {"POLLING", "POL_COMP_G2_IDLE_WAIT", "1 G2 2 G3"},
    {"POLLING", "POL_PDP_TS", "1 DEF"},
    {"CONFIG", "CFG_LNKWID_START",
     "1 DDIS 2 DMLB 3 DSLB 4 DTSALL 5 DTSANY 6 DTO 7 UDIS 8 URXDIS 9 UMLB 10 USLB 11 UTSALL 12 UTSANY 13 UTO"},
    {"CONFIG", "CFG_LNKWID_ACCEPT", "1 DN 2 UDIFF 3 UPDPD 4 UTO"},
    {"CONFIG", "CFG_LANENUM_WAIT", "1 TSALL 2 TSDIFF 3 UTS2ANY 4 PDPD 5 TO 6 TSANYERR"},
    {"CONFIG", "CFG_LANENUM_ACCEPT", "1 DTSALL 2 UTSALL 3 TSSOME 4 PDPD 5 TO"},
    {"CONFIG", "CFG_COMPLETE", "1 DB 2 IDL 3 TO_RL 4 TO"},
    {"CONFIG", "CFG_IDLE", "1 L0 2 TO_RL_DB 3 TO_RL_PTO 4 TO_RL 5 TO"},
    {"CONFIG", "CFG_LNKWID_START_REC", "1 DEF"},
    {"CONFIG", "CFG_IDLE_OLD", ""},
    {"CONFIG", "CFG_LWS_WAIT_FOR_TS", "1 UPCFGTO 2 UPCFGTSALL 3 DN"},
    {"CONFIG", "CFG_LNKWID_START_UPCFG", "1 TSALL 2 TO"},
    {"CONFIG", "CFG_LNKWID_START_UPCFG_PREP_EXIT_MASTER", "1 DEF"},
    {"CONFIG", "CFG_LNKWID_START_UPCFG_PREP_EXIT_SLAVE", ""},
    {"UP", "UP_L0",
     "1 DB 2 G3FE 3 L0SREC 4 FPREC 5 G3RTRN 6 MLB 7 UDCFGDISSBR 8 TSANY 9 DSC 10 LNKRI 11 G3REC 12 REC 13 L123 "
     "14 L0S 15 UPSTRLNKDN"},
    {"UP", "UP_TXL0S_WAIT4EIOS", "1 DEF"},
    {"UP", "UP_TXL0S_IDLE",
     "1 L12 2 TSANY 3 DISSBR 4 MLB 5 G3RTRN 6 REC 7 G3REC 8 L0SEXIT 9 LNKRI 10 L0NOEIOS 11 DB 12 FPREC 13 L0SREC "
     "14 G3FE 15 UPSTRLNKDN"},
    {"UP", "UP_TXL0S_PREP_EXIT", "1 DEF"},
    {"UP", "UP_TXL0S_FTS", "1 DEF"},
    {"UP", "UP_L1L2_ENTRY", "1 L1 2 L23 3 UEIOS"},
    {"UP", "UP_L1_IDLE_WAIT", "1 DEF"},
    {"UP", "UP_L1_IDLE", "1 SBR 2 MLB 3 DIS 4 LRI 5 EXIT 6 EIE 7 UPSTRLNKDN 8 RL 9 WK100MS"},
    {"UP", "UP_L1_EXIT", "1 DEF"},
    {"UP", "UP_UPSTREAM_L1L2_EIOS", "1 L1 2 L23 3 RI 4 TSANY 5 TO"},
    {"UP", "UP_L2_IDLE_WAIT", "1 DEF"},
    {"UP", "UP_L2_IDLE", "1 SBR 2 MLB 3 DIS 4 EXIT 5 EIE 6 UPSTRLNKDN 7 FRCDET 8 FRCDETP2"},
    {"RECOVERY", "REC_COMPLETE", "1 RLCK"},
    {"RECOVERY", "REC_RCVRCFG",
     "1 TSALLWTSOS 2 TSALL 3 TSMISM 4 SPDFAILNOEIOS 5 SPDFAILEIOS 6 FAIL2SPDNOEIOS 7 FAIL2SPDEIOS 8 TO 9 TO_RIDL"},
    {"RECOVERY", "REC_RCVRLOCK",
     "1 TSALL 2 TSALLSPD 3 RLK2RLK 4 TO_RCFGSPD 5 TO_FAIL2SPD 6 TO_SPDCHFAIL 7 TO_CFG 8 TO_DET 9 SEQ 10 SWEQ"},
    {"RECOVERY", "REC_IDLE",
     "1 DIS 2 TO_RLK_PTO 3 HR 4 PDTSANY 5 DOWNCFG 6 UPCFG 7 UPCFGUNSUP 8 MLB 9 SLB 10 UPL0 11 TO_RLK 12 TO_DBLTS "
     "13 TO_CSRGORL 14 TO_DET 15 TO_RLK_DB"},
    {"RECOVERY", "REC_SPEED", "1 DEF"},
    {"RECOVERY", "REC_RCVRCFG_SPEED",
     "1 SPEED 2 SPEED1 3 IDLE 4 CFG 5 CFGSPDCH 6 SPDFAILNOEIOS 7 SPDFAILEIOS 8 FAIL2SPDNOEIOS 9 FAIL2SPDEIOS 10 TO "
     "11 TO_RIDL 12 ALLEQTS 13 ANYEQTS"},
    {"RECOVERY", "REC_WAIT_FOR_GEN_TRANS", "1 G1 2 G2 3 G3"},
    {"RECOVERY", "REC_EQUAL", "1 REVERTSPEED 2 DONE 3 FAIL2SPEED"},
    {"RECOVERY", "REC_SPEED_IDLE", "1 EIALL 2 TO 3 TOP2"},
    {"RECOVERY", "REC_SPEED_WAIT_1US_PREP", "1 DEF"},
    {"RECOVERY", "REC_SPEED_WAIT_1US", "1 DEF"},
    {"RECOVERY", "REC_WAIT_EXIT_EI", "1 EIE 2 TO"},
    {"RECOVERY", "REC_WAIT_BITLOCK_TO", "1 DEF"},
    {"RECEQUAL", "REQ_PH0", "1 DET 2 EC1 3 FAILCHGSPD 4 FAIL"},
    {"RECEQUAL", "REQ_PH1", "1 DET 2 EC2U 3 EC0U 4 EC1SKP 5 EC1D 6 FAILCHGSPD 7 FAIL"},
    {"RECEQUAL", "REQ_MEVA_LCK", "1 DET 2 RUN 3 FAILCHGSPD 4 FAIL"},
    {"RECEQUAL", "REQ_MEVA_RUNWT4SUM", "1 DET 2 RUN 3 SKP 4 FAILCHGSPD 5 FAIL"},
    {"RECEQUAL", "REQ_MEVA_RUN", "1 DET 2 EVL 3 FAILCHGSPD 4 FAIL"},
    {"RECEQUAL", "REQ_MEVA_EVL", "1 DET 2 SSYNC 3 DONE 4 MLCK 5 FAILCHGSPD 6 FAIL"},
    {"RECEQUAL", "REQ_SEVA_SYNC", "1 DET 2 EC0U 3 SEVA 4 MLCK 5 FAILCHGSPD 6 FAIL"},
    {"RECEQUAL", "REQ_SEVA", "1 DET 2 EC0U 3 MLCK 4 FAILCHGSPD 5 FAIL"},
    {"LOOPBACK", "LB_ENTRY_S", "1 FRMCFG 2 ACT 3 G3ACT 4 G3CMPACT"},
    {"LOOPBACK", "LB_ACTIVE_S", "1 CSREXIT 2 EIOS 3 EI"},
    {"LOOPBACK", "LB_EXIT_S", "1 EIOS 2 TO"},
    {"LOOPBACK", "LB_EXIT1", "1 DEF 2 DEFP2"},
    {"LOOPBACK", "LB_ENTRY_M", "1 FRMCFG 2 TSALL 3 TO_RTCMP 4 TO_CMP 5 TO"},
    {"LOOPBACK", "LB_ACTIVE_M", "1 EXIT"},
    {"LOOPBACK", "LB_EXIT_M", "1 DEF"},
    {"LOOPBACK", "LB_SPEED_CHANGE", "1 G1 2 G2 3 G3"},
    {"LOOPBACK", "LB_SEND_EIOS", "1 DEF"},
    {"LOOPBACK", "LB_SPEED_PREP_EXIT", "1 M 2 S"},
    {"LOOPBACK", "LB_SPEED_IDLE_WAIT", "1 DEF"},
    {"HOTRESET", "SUB_HR_ENTRY", "1 SBR 2 HR"},
    {"HOTRESET", "SUB_HR_MAS", "1 TO"},
    {"HOTRESET", "SUB_HR_SLV", "1 RCVDHR 2 TO"},
    {"HOTRESET", "TS1", "1 DEF"},
    {"HOTRESET", "TS2", "1 DEF"},
    {"HOTRESET", "EIOS", "1 DET 2 DETP2"},
    {"DISABLED", "DIS_TS1", "1 DEF"},
    {"DISABLED", "DIS_EIOS", "1 PRIOREIOS 2 EIOS 3 SENTEIOS"},
    {"DISABLED", "DIS_EI", "1 RCVDEIOS 2 DN 3 TO 4 TOP2"},
    {"DISABLED", "DIS_SUCC", "1 P2TOP0 2 DET"},
    {"DISABLED", "DIS_SUCC_WAIT", "1 DEF"},
    {"DISABLED", "DIS_EXIT", "1 DEF"},
};

constexpr unsigned kArcs = 16;

// The 16 arc names of a row, arc number order.
std::vector<std::string> ArcNames(const ArcRow &row)
{
    std::vector<std::string> suffix(kArcs);
    for (unsigned arc = 0; arc < kArcs; arc++)
        suffix[arc] = std::to_string(arc);
    std::istringstream special(row.special);
    unsigned arc = 0;
    std::string text;
    while (special >> arc >> text)
        if (arc < kArcs)
            suffix[arc] = text;
    std::vector<std::string> names;
    for (const std::string &s : suffix)
        names.push_back(std::string("LT_") + row.sub + "_" + s);
    return names;
}

// The dictionary members of the main states from first up to (not
// including) last, each followed by a comma.
std::string Members(const char *first, const char *last)
{
    std::string text;
    bool inside = false;
    std::string open;
    for (const ArcRow &row : kRows) {
        if (std::string(row.main) == first)
            inside = true;
        if (last && std::string(row.main) == last)
            break;
        if (!inside)
            continue;
        if (open != row.main) {
            if (!open.empty())
                text += "},";
            text += std::string("\"") + row.main + "\":{";
            open = row.main;
        } else {
            text += ",";
        }
        text += std::string("\"") + row.sub + "\":{";
        const std::vector<std::string> names = ArcNames(row);
        for (unsigned arc = 0; arc < kArcs; arc++)
            text += (arc ? ",\"" : "\"") + std::to_string(arc) + "\":\"" + names[arc] + "\"";
        text += "}";
    }
    return text + "},";
}

} // namespace

const std::string DP = "{" + Members("DETECT", "CONFIG");
const std::string CFG = Members("CONFIG", "UP");
const std::string URR = Members("UP", "LOOPBACK");
const std::string LHD = [] {
    std::string text = Members("LOOPBACK", nullptr);
    text.back() = '}';
    return text;
}();

namespace ltssm_exit_arcs {

namespace {

const std::unordered_map<std::string, u32> &Table()
{
    static const std::unordered_map<std::string, u32> table = [] {
        std::unordered_map<std::string, u32> built;
        for (const ArcRow &row : kRows) {
            const std::vector<std::string> names = ArcNames(row);
            for (u32 arc = 0; arc < kArcs; arc++)
                built.emplace(names[arc], arc);
        }
        return built;
    }();
    return table;
}

} // namespace

u32 ArcValue(const std::string &name)
{
    const auto found = Table().find(name);
    return found == Table().end() ? 0 : found->second;
}

size_t ArcCount()
{
    return Table().size();
}

std::string ArcName(boost::property_tree::ptree &tree, const std::string &path)
{
    if (tree.empty()) {
        std::stringstream text;
        text << DP << CFG << URR << LHD;
        boost::property_tree::read_json(text, tree);
    }
    const auto found = tree.get_optional<std::string>(path);
    return found ? *found : std::string("FAILED");
}

} // namespace ltssm_exit_arcs
