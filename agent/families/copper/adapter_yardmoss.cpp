// Adapter_Yardmoss: construction with the M46K PHY and the transmitter
// test modes by mode word.
#include "adapter_yardmoss.h"

#include "phy.h"
#include "phy_builder.h"
#include "tx_pat_gen.h"

namespace {

// Builds the adapter around a single M46K PHY and turns pattern words into transmitter test modes.
// TxSetPattern extracts a mode name, TestModeCode looks it up in a fixed table, and the current
// PHY's generator receives the code. The pattern path therefore depends on BuildPhy having made a
// PHY current.
struct TestMode {
    const char *word;
    u32 code;
};
constexpr TestMode kTestModes[] = {
    {"G0", 15},       {"G1", 16},       {"G2", 17},       {"G3", 18},       {"G4", 19},       {"2P5G1", 31},
    {"2P5G2", 32},    {"2P5G3", 33},    {"2P5G4DT1", 34}, {"2P5G4DT2", 35}, {"2P5G4DT3", 36}, {"2P5G4DT4", 37},
    {"2P5G4DT5", 38}, {"2P5G5", 39},    {"2P5G6", 40},    {"2P5G7", 41},
};

} // namespace

Adapter_Yardmoss::Adapter_Yardmoss() = default;

Adapter_Yardmoss::Adapter_Yardmoss(u32 slot, ZEL_DEVICE *record, u32 flags) : CZKTAdapter(slot, record, flags)
{
    BuildPhy();
}

// Drops the builder before the base class is torn down; PhyBuilder must be a complete type here,
// as the header only declares it.
Adapter_Yardmoss::~Adapter_Yardmoss() { phyBuilder.reset(); }

void Adapter_Yardmoss::BuildPhy()
{
    phyBuilder = std::make_unique<PhyBuilder>();
    addPhy(phyBuilder->createPhy(this, PHY_TYPE_M46K, "M46K"));
    internalPhyType = PHY_TYPE_M46K;
    setCurrentPhy("M46K");
}

u32 Adapter_Yardmoss::TestModeCode(const std::string &mode)
{
    for (const TestMode &row : kTestModes)
        if (mode == row.word)
            return row.code;
    return 0;
}

u32 Adapter_Yardmoss::TxSetPattern(std::list<std::string> &words, std::string &)
{
    if (words.empty())
        return 1;
    std::string mode;
    // No early exit, so a later "P:" word replaces an earlier one.
    for (const std::string &word : words) {
        if (word.compare(0, 2, "P:") != 0)
            continue;
        const size_t end = word.find(':', 2);
        // "P:G3:x" has its next colon at 4, so two characters are taken: "G3".
        mode = word.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    }
    PHY_PARAM params;
    params.patternCode = TestModeCode(mode);
    Phy *phy = getCurrentPhy();
    TxPatGen *generator = phy ? phy->getTxPatGenObj() : nullptr;
    return generator ? generator->setTxPattern(params) : ZEL_NOT_IMPLEMENTED;
}
