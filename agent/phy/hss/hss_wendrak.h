// HSS_Wendrak: the high-speed SerDes object of the 10-gigabit MAC of MAC type
// 0x30002. It works on the MAC's autonegotiation and link registers
// (0x42A0-0x42B8, 0x4324) and on the analog SerDes registers behind the
// adapter's TESK window: link and ability queries, link-mode read-back and
// forcing, autonegotiation restart, link reset, lane selection and time to
// link (hss_wendrak.cpp, hss_wendrak_ttl.cpp), IEEE test patterns and the
// PRBS31 bit-error test (hss_wendrak_patterns.cpp), the transmit FFE and
// the receive read-outs (hss_wendrak_readouts.cpp), and I2C devices on the
// bus lines of MAC register 0x28 (i2c_bitbang.h).
#ifndef AGENT_PHY_HSS_WENDRAK_H
#define AGENT_PHY_HSS_WENDRAK_H

#include "function_info.h"
#include "hss_base.h"

class HSS_Wendrak : public HSS_Base {
public:
    HSS_Wendrak() = default;
    // Keeps the adapter; unlike the other family objects the port stays 0.
    explicit HSS_Wendrak(CAdapter *owner) : adapter(owner) {}

    using HSS_Base::GetPPM;
    using HSS_Base::GetRXDFE;
    using HSS_Base::GetRXFFE;
    using HSS_Base::GetRXTDFE;
    using HSS_Base::GetTTL;
    using HSS_Base::SetLinkMode;
    using HSS_Base::SetPattern;

    // Link and ability queries: one register bit into one cache member each.
    u32 GetAne() override;
    u32 GetLink() override;
    u32 Get1GbAne() override;
    u32 GetLPAne() override;
    u32 GetFECRequest() override;
    u32 GetFECAbility() override;
    u32 GetFECStatus() override;
    u32 GetPDD() override;
    u32 Get10GSerialDetect() override;
    u32 Get10GParallelDetect() override;
    u32 Get1GSerialDetect() override;
    u32 GetDUTLPAbilities() override;

    // Link mode read-back and forcing.
    u32 GetLinkMode() override;
    u32 SetLinkMode(u32 linkMode) override;
    u32 ResetAutoNegotiation() override;
    u32 resetLink() override;
    u32 SetLanes(_DORV_IEEE_HSS_LANES lanes) override;
    u32 SetFunctions() override;
    u32 SetDirectAttach() override;
    u32 SetSRLRAttach() override;
    u32 SetDefaultAttach() override;
    u32 GetTTL(u64 timeout, u64 stable) override;

    // Without a caller; they take a byte, so they are not the interface's rows.
    u32 SetDUTLPAbilities(u32 linkMode, u8 on);
    u32 SetFECRequest(u8 on);
    u32 SetFECAbility(u8 on);
    u32 SetPDD(u8 on);

    // Patterns and the bit-error test.
    u32 SetPattern(_DORV_IEEE_CONFORMANCE_TEST_SETTING code) override;
    u32 BERPrbs31(u32 seconds) override;

    // Transmit FFE and read-outs.
    u32 SetTXFFE(u32 cm1, u32 c0, u32 c1) override;
    u32 GetTXFFE(CFunctionInfo *info, u8 all) override;
    u32 GetRXFFE(CFunctionInfo *info) override;
    u32 GetRXDFE(CFunctionInfo *info) override;
    u32 GetRXTDFE(CFunctionInfo *info) override;
    u32 GetAGC(CFunctionInfo *info) override;
    u32 GetXTX(CFunctionInfo *info) override;
    u32 GetSNR(CFunctionInfo *info) override;
    u32 GetMSE(CFunctionInfo *info) override;
    u32 GetPPM(CFunctionInfo *info) override;

    // I2C devices on the bus lines of MAC register 0x28.
    u32 ReadI2C(u32 device, u32 reg, u32 *value) override;
    u32 WriteI2C(u32 device, u32 reg, u32 value) override;

    bool controlSaved = false;
    u32 savedControl = 0;  // the last forced control word, without the restart bit
    u32 savedControl2 = 0; // the last forced control word 2
    CAdapter *adapter = nullptr;

    // The MAC registers the class works on.
    static constexpr u32 kDeviceControl = 0x0, kI2cLines = 0x28, kAnControl = 0x42A0, kLinkStatus = 0x42A4,
                         kAnControl2 = 0x42A8, kPartner1 = 0x42B0, kPartner2 = 0x42B4, kLaneControl = 0x42B8,
                         kPatternData1 = 0x42C4, kPatternData2 = 0x42C8, kTestControl = 0x42F0,
                         kErrorCounter = 0x4308, kPartnerStatus = 0x4324, kPpmSelect = 0x16000,
                         kPpmResult = 0x16038;

private:
    // A MAC register read into a cleared word (the status is not looked at).
    u32 Mac(u32 reg);
    void SetMac(u32 reg, u32 value);
    // One bit of a register into a cache member; 0.
    u32 Query(u32 reg, u32 bit, bool &member);
    // Read-modify-write of one bit; 0, or the read's status with nothing
    // written.
    u32 SetBit(u32 reg, u32 bit, u8 on);
    // A TESK field (space, register, high..low bit).
    u32 Tesk(u32 space, u32 reg, u32 high, u32 low);
    void SetTesk(u32 space, u32 reg, u32 high, u32 low, u32 value);
    // The byte of (space, reg): kept bits AND keep, then OR set; 1 ms between
    // the read and the write. A byte that cannot be read is not written: the
    // read's status.
    u32 ChangeTeskByte(u32 space, u32 reg, u32 keep, u32 set);
};

#endif
