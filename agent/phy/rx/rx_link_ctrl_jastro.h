// RxLinkCtrlJastro: the receive-lane component of the PalmGateNS PHY, on the
// firmware's test programs: bit-error tests and counters with their DRAM
// read-out, PMD loopbacks and a time-to-link run. Keys go to its own result
// object "RX-LINK-CTRL".
#ifndef AGENT_PHY_RX_LINK_CTRL_JASTRO_H
#define AGENT_PHY_RX_LINK_CTRL_JASTRO_H

#include "rx_link_ctrl.h"

class JastroBitProg;
class JSONWriter;

class RxLinkCtrlJastro : public RxLinkCtrl {
public:
    explicit RxLinkCtrlJastro(CAdapter *adapter);
    // Takes its result object out of the adapter's list.
    ~RxLinkCtrlJastro() override;

    void setBitProgObj(JastroBitProg *bitProg) { bitProg_ = bitProg; }

    // Without test programs attached each answers 0xC86A0003.
    u32 BitErrorRate(std::string type, std::string port, std::string symbols, std::string mode, std::string pattern,
                     std::string speed, bool allLanes) override;
    u32 BERCounterClear() override;
    u32 BERCounterStart() override;
    u32 BERCounterStop() override;
    u32 ReadDramData() override;
    u32 GetBERCountersRealTime() override;
    // 0xC86B8008 and no "TTL" when the firmware never completes.
    u32 GetTTL(bool read) override;
    u32 SetPmdRxLoopback(u16 lane, bool enable, std::string text) override;
    u32 SetPmdTxLoopback(u16 lane, bool enable) override;

    void GetBitProgExecutionStatus(u32 status);
    // Pass bits, counts and the ratio errors / (symbols x 40) as "%.2e".
    void AddDramDataToJson(u32 summary, u64 errors, u64 symbols);
    void GetErrorString(u32 code);

private:
    CAdapter *adapter_;
    JSONWriter *writer_;
    JastroBitProg *bitProg_ = nullptr;
};

#endif
