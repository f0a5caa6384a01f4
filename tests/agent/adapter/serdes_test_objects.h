// Test SerDes objects: one whose fields a table sets (its getters keep them
// and record that they ran), and one that records what the SerDes commands
// hand it. Both answer 0.
#ifndef ZKT_TESTS_AGENT_SERDES_TEST_OBJECTS_H
#define ZKT_TESTS_AGENT_SERDES_TEST_OBJECTS_H

#include <string>
#include <vector>

#include "function_info.h"
#include "hss_base.h"
#include "rx_eye_ctrl.h"

namespace zkt::test {

class RecordingHss : public HSS_Base {
public:
    u32 GetAne() override { return Note("GetAne"); }
    u32 GetLinkMode() override { return Note("GetLinkMode"); }
    u32 Get1GbAne() override { return Note("Get1GbAne"); }
    u32 GetLPAne() override { return Note("GetLPAne"); }
    u32 GetDUTLPAbilities() override { return Note("GetDUTLPAbilities"); }
    u32 GetFECRequest() override { return Note("GetFECRequest"); }
    u32 GetFECAbility() override { return Note("GetFECAbility"); }
    u32 GetFECStatus() override { return Note("GetFECStatus"); }
    u32 GetPDD() override { return Note("GetPDD"); }
    u32 Get10GSerialDetect() override { return Note("Get10GSerialDetect"); }
    u32 Get10GParallelDetect() override { return Note("Get10GParallelDetect"); }
    u32 Get1GSerialDetect() override { return Note("Get1GSerialDetect"); }
    u32 GetTXFFE(CFunctionInfo *record, u8 all) override
    {
        record->AddResult(all ? "TXFFE_ALL" : "TXFFE", "1,2,3\r\n");
        return Note(all ? "GetTXFFE(1)" : "GetTXFFE(0)");
    }
    u32 GetXTX(CFunctionInfo *record) override
    {
        record->AddResult("XTX", u32{0x1F});
        return Note("GetXTX");
    }
    u32 GetSNR(CFunctionInfo *record) override
    {
        record->AddResult("SNR", u32{27});
        return Note("GetSNR");
    }
    u32 GetPCIVOM(u8 lane, CFunctionInfo *record) override
    {
        record->AddResult("VOM", u32{100u + lane});
        return Note("GetPCIVOM(" + std::to_string(lane) + ")");
    }
    u32 GetRXStatus(_td_RX_STATUS_SETTING setting, CFunctionInfo *record) override
    {
        rxStatus = setting;
        record->AddResult("RXSTATUS", "GOOD\r\n");
        return Note("GetRXStatus");
    }
    u32 SetHSS(HSS_SETTING setting, HSS_SET_CHK mask) override
    {
        lastSetting = setting;
        lastMask = mask;
        return Note("SetHSS");
    }
    u32 SetLinkMode(u32 mode) override { return Note("SetLinkMode(" + std::to_string(mode) + ")"); }
    u32 SetPattern(_DORV_IEEE_CONFORMANCE_TEST_SETTING setting) override
    {
        return Note("SetPattern(" + std::to_string(setting) + ")");
    }
    u32 SetTXFFE(u32 pre, u32 main, u32 post) override
    {
        return Note("SetTXFFE(" + std::to_string(pre) + "," + std::to_string(main) + "," + std::to_string(post) + ")");
    }
    u32 GetTTL(u64 timeout, u64 stable) override
    {
        return Note("GetTTL(" + std::to_string(timeout) + "," + std::to_string(stable) + ")");
    }

    std::vector<std::string> calls;
    HSS_SETTING lastSetting;
    u32 lastMask = 0xFFFFFFFF;
    _td_RX_STATUS_SETTING rxStatus;

private:
    u32 Note(const std::string &call)
    {
        calls.push_back(call);
        return 0;
    }
};

class RecordingEye : public RxEyeCtrl {
public:
    u32 runEhm(_EHM_PARAMS params) override
    {
        runs.push_back(params);
        return 0;
    }
    std::vector<_EHM_PARAMS> runs;
};

// A PHY carrying an eye-margining component.
class PhyWithEye : public Phy {
public:
    PhyWithEye() : Phy("TEST_EYE") { setRxEyeCtrl(&eye); }
    RecordingEye eye;
};

} // namespace zkt::test

#endif
