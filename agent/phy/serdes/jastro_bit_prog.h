// JastroBitProg: the test programs of the Jastro SerDes firmware (bit-error
// tests and counters, eye-height margining, autonegotiation restart,
// transmitter enable, loopbacks, PRBS generator and checker). A program is a
// 32-bit instruction word written to the command register of TESK space 2;
// its state and results come back in the status and summary registers and in
// the firmware's DRAM, read through the command port.
#ifndef AGENT_PHY_JASTRO_BIT_PROG_H
#define AGENT_PHY_JASTRO_BIT_PROG_H

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "zel_types.h"

class CAdapter;
class JastroCPI;

class JastroBitProg {
public:
    static constexpr u32 kCommand = 0x180BC8, kSummary = 0x180BAC, kStatus = 0x180BCC;
    static constexpr u32 kVersion = 0x180BC0, kReleaseDate = 0x180BC4;
    static constexpr u32 kRefused = 0xC86B8001u, kIncomplete = 0xC86B8008u;

    JastroBitProg(CAdapter *adapter, JastroCPI *cpi) : adapter_(adapter), cpi_(cpi) {}

    u32 ReadRegister(u32 address, u32 *value);
    u32 WriteRegister(u32 address, u32 value);
    // The seven fields at bits 30:21, 20:17, 16:14, 13:11, 10:8, 7:3, 2:0,
    // each cut to its width.
    static u32 FormInstructionForDFXTest(u16 a1, u16 a2, u16 a3, u16 a4, u16 a5, u16 a6, u16 a7);
    // Clears command, summary and status, then writes the word with bit 31.
    u32 ExecuteDFXTest(u32 instruction);
    u32 ExtractStatus(u32 *word) { return ReadRegister(kStatus, word); }
    u32 ReadSummaryReg(u32 *word);
    static u32 GetStatusOfExecution(const u32 *word) { return *word >> 30; }
    static u32 GetBERTestStatus(const u32 *word) { return *word >> 31 & 1; }
    static u32 GetDFXTestStatus(const u32 *word) { return *word >> 30 & 1; }
    // Five status reads, 50 to 250 ms apart; false only while in progress.
    bool isBitProgComplete();
    u32 Read64Bits(u32 lowAddress, u32 highAddress, u64 *value);
    u32 Read64BitsFromDram(u32 lowAddress, u32 highAddress, u64 *value);
    static s32 getTwosComplement(u32 value, u16 msb, u16 lsb);

    // Programs (see the table in jastro_bit_prog.cpp). A field that does not
    // fit its bits answers 1 before anything is written.
    u32 BERTestSingleLane();
    u32 BERTestAllLanes();
    u32 BERCounterStart();
    u32 BERCounterStop();
    u32 BERCounterClear();
    u32 EHM12();
    u32 RestartAn(bool read);
    u32 SetTxEnable(u16 port, bool enable);
    u32 SetRxToTxLoopback(u16 port, bool enable, std::string text);
    u32 SetTxToRxLoopback(u16 port, bool enable);
    u32 SetRxPRBSConfig(std::string pattern, bool enable);
    u32 SetTxPRBSConfig(std::string pattern, std::string port, bool enable);
    u32 BitErrorRate(std::string type, std::string port, std::string symbol, std::string mode, std::string pattern,
                     std::string speed, bool allLanes);
    // Programs nothing in the system starts.
    u32 RxSaveLinkState(u16 port);
    u32 RxRestoreLinkState(u16 port);
    u32 TxEnableORDisable(bool enable);

    // Result read-outs; the lane's counters and time to link answer
    // 0xC86A0003 (reading 0) for a lane above 7, a port without a mapping.
    u32 GetEHMResult(bool *pass, s32 *margin);
    u32 GetSymbolCountErrorCount(u64 *first, u64 *second);
    u32 GetSymbolCountErrorCountRealTime(u64 *symbols, u64 *errors);
    u32 ReadTTLFromDram(u32 *ttl);
    // Release date (the register's four bytes, most significant first, as
    // decimal numbers joined by "-") and the four version bytes.
    u32 getVersions(std::string &releaseDate, std::string &phyFw, std::string &bitProg, std::string &cpi,
                    std::string &calibrations);

    // Text parsers: 0 and the code, or 1 (code 0) for a text outside the table.
    u32 GetBERTestType(const std::string &text, u16 *code);
    u32 GetSpeed(const std::string &text, u16 *code);
    u32 GetTxPort(const std::string &text, u16 *lane);
    u32 GetSymbol(const std::string &text, u16 *code);
    u32 GetDFXPattern(const std::string &text, u16 *code);
    u32 GetMode(u16 testType, const std::string &text, u16 *code);

    // The lane of the adapter's port, and of a given port.
    u32 Lane() const;
    u32 LaneOfPort(u32 port) const;

private:
    using Fields = std::array<u32, 7>;
    // The adapter's lane; 0xC86A0003 when it is above 7.
    u32 OwnLane(u32 *lane) const;
    // Starts the program with the fields; 1 when one is too wide.
    u32 Start(const Fields &fields);
    // Starts it and runs the completion wait.
    u32 StartAndWait(const Fields &fields);
    u32 StartOnLanes(const Fields &fields, std::initializer_list<size_t> lanes, bool wait = false);
    u32 WaitForCompletion();

    CAdapter *adapter_;
    JastroCPI *cpi_;
};

#endif
