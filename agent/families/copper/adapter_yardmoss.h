// Adapter_Yardmoss: the agent's adapter class of the 2.5-gigabit copper
// family (gigabit module, MAC type 0x46). A CZKTAdapter with the M46K PHY
// current and the list form of the test-pattern operation, which puts the
// PHY into the IEEE gigabit and 2.5-gigabit transmitter test modes.
#ifndef AGENT_FAMILIES_ADAPTER_YARDMOSS_H
#define AGENT_FAMILIES_ADAPTER_YARDMOSS_H

#include <list>
#include <memory>
#include <string>

#include "zkt_adapter.h"

class PhyBuilder;

class Adapter_Yardmoss : public CZKTAdapter {
public:
    Adapter_Yardmoss();
    Adapter_Yardmoss(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_Yardmoss() override;

    std::string GetClassName() override { return "Adapter_Yardmoss"; }

    // The last word beginning "P:" names the test mode (its second
    // ":"-piece, compared exactly); an unknown or missing mode sends code 0.
    // 1 for no words; otherwise the generator's status. `out` is not written.
    u32 TxSetPattern(std::list<std::string> &words, std::string &out) override;
    using CZKTAdapter::TxSetPattern;

    // The test-mode code of a mode word, 0 when it has none.
    static u32 TestModeCode(const std::string &mode);

    std::unique_ptr<PhyBuilder> phyBuilder;

protected:
    // Builds the M46K PHY and makes it current.
    void BuildPhy();
};

#endif
