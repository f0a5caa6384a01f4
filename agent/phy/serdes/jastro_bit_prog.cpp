// The Jastro test programs: instruction words, starting a program, the
// completion check and wait, the program operations and the result
// read-outs. The text parsers are in jastro_bit_prog_parsers.cpp.
#include "jastro_bit_prog.h"

#include "adapter.h"
#include "jastro_cpi.h"
#include "zel_os.h"

namespace {

constexpr u32 kSpace = 2;
// Field widths and start bits of the instruction word, a1 to a7.
constexpr u32 kWidth[7] = {10, 4, 3, 3, 3, 5, 3};
constexpr u32 kShift[7] = {21, 17, 14, 11, 8, 3, 0};
constexpr u32 kStartBit = 0x80000000u;
constexpr u32 kChecks = 5, kCheckStepMs = 50, kWaits = 3;
constexpr u32 kLastLane = 7, kLaneBlock = 0x800, kFirstCounter = 0x4038, kSecondCounter = 0x4040, kTtl = 0x4060;

enum Code : u32 {
    kBerSingle = 0x182, kBerAll = 0x184, kCounterStart = 0x124, kCounterStop = 0x125, kCounterClear = 0x122,
    kEhm = 0x282, kRestartAn = 0x111, kTxEnable = 0x86, kRxToTx = 0x191, kTxToRx = 0x194, kRxPrbs = 0x127,
    kTxPrbs = 0x126, kTxFixed = 0x84, kSaveLink = 0x10, kRestoreLink = 0x11,
};

} // namespace

u32 JastroBitProg::ReadRegister(u32 address, u32 *value)
{
    return adapter_->ReadTesk(kSpace, address, 31, 0, value);
}

u32 JastroBitProg::WriteRegister(u32 address, u32 value)
{
    return adapter_->WriteTesk(kSpace, address, 31, 0, value);
}

u32 JastroBitProg::FormInstructionForDFXTest(u16 a1, u16 a2, u16 a3, u16 a4, u16 a5, u16 a6, u16 a7)
{
    const u16 values[7] = {a1, a2, a3, a4, a5, a6, a7};
    u32 word = 0;
    for (int i = 0; i < 7; i++)
        word |= (values[i] & ((1u << kWidth[i]) - 1)) << kShift[i];
    return word;
}

u32 JastroBitProg::ExecuteDFXTest(u32 instruction)
{
    WriteRegister(kCommand, 0);
    WriteRegister(kSummary, 0);
    WriteRegister(kStatus, 0);
    return WriteRegister(kCommand, instruction | kStartBit);
}

u32 JastroBitProg::ReadSummaryReg(u32 *word)
{
    *word = 0;
    return ReadRegister(kSummary, word);
}

bool JastroBitProg::isBitProgComplete()
{
    u32 state = 0;
    for (u32 attempt = 1; attempt <= kChecks; attempt++) {
        u32 word = 0;
        ExtractStatus(&word);
        state = GetStatusOfExecution(&word);
        ZelDelayMilliseconds(attempt * kCheckStepMs);
        if (state == 2 || state == 3)
            break;
    }
    return state != 1;
}

u32 JastroBitProg::Read64Bits(u32 lowAddress, u32 highAddress, u64 *value)
{
    u32 high = 0, low = 0;
    const u32 highStatus = ReadRegister(highAddress, &high);
    const u32 lowStatus = ReadRegister(lowAddress, &low);
    *value = static_cast<u64>(high) << 32 | low;
    return highStatus ? highStatus : lowStatus;
}

u32 JastroBitProg::Read64BitsFromDram(u32 lowAddress, u32 highAddress, u64 *value)
{
    // A half that could not be read counts as 0 and its status goes up: a
    // counter that was never read must not pass for a count of zero.
    u32 high = 0, low = 0;
    const u32 highStatus = cpi_->ReadDram(highAddress, &high);
    const u32 lowStatus = cpi_->ReadDram(lowAddress, &low);
    *value = static_cast<u64>(high) << 32 | low;
    return highStatus ? highStatus : lowStatus;
}

s32 JastroBitProg::getTwosComplement(u32 value, u16 msb, u16 lsb)
{
    return bitOperations::twosComplement(value, msb, lsb);
}

u32 JastroBitProg::Lane() const
{
    return LaneOfPort(adapter_->phyPort);
}

u32 JastroBitProg::LaneOfPort(u32 port) const
{
    return adapter_->GetPortAsLane(port);
}

u32 JastroBitProg::Start(const Fields &fields)
{
    for (int i = 0; i < 7; i++)
        if (fields[i] >> kWidth[i])
            return 1;
    return ExecuteDFXTest(FormInstructionForDFXTest(static_cast<u16>(fields[0]), static_cast<u16>(fields[1]),
                                                    static_cast<u16>(fields[2]), static_cast<u16>(fields[3]),
                                                    static_cast<u16>(fields[4]), static_cast<u16>(fields[5]),
                                                    static_cast<u16>(fields[6])));
}

// A program whose named fields hold lanes. A lane past the last one is that
// of a port without a lane of its own (255 when no mapping was found): it
// has none to name, and no program is started for it.
u32 JastroBitProg::StartOnLanes(const Fields &fields, std::initializer_list<size_t> lanes, bool wait)
{
    for (size_t field : lanes)
        if (fields[field] > kLastLane)
            return ZEL_NOT_IMPLEMENTED;
    return wait ? StartAndWait(fields) : Start(fields);
}

u32 JastroBitProg::WaitForCompletion()
{
    for (u32 i = 0; i < kWaits; i++)
        if (isBitProgComplete())
            return 0;
    return kIncomplete;
}

u32 JastroBitProg::StartAndWait(const Fields &fields)
{
    if (const u32 status = Start(fields))
        return status;
    return WaitForCompletion();
}

// Fields: a1 code, a2 second lane, a3 lane or pattern, a4 lane or symbols,
// a5 lane or mode, a6 pattern, a7 flag, speed or fixed pattern.
u32 JastroBitProg::BERTestSingleLane() { return StartOnLanes({kBerSingle, 0, Lane(), 0, 0, 0, 0}, {2}); }
u32 JastroBitProg::BERTestAllLanes() { return Start({kBerAll, 0, 0, 0, 0, 0, 0}); }
u32 JastroBitProg::BERCounterStart() { return StartOnLanes({kCounterStart, 0, Lane(), 0, 0, 0, 0}, {2}); }
u32 JastroBitProg::BERCounterStop() { return StartOnLanes({kCounterStop, 0, Lane(), 0, 0, 0, 0}, {2}); }
u32 JastroBitProg::BERCounterClear() { return StartOnLanes({kCounterClear, 0, 0, 0, Lane(), 0, 0}, {4}); }
u32 JastroBitProg::EHM12() { return StartOnLanes({kEhm, 0, 0, 0, Lane(), 0, 0}, {4}); }
u32 JastroBitProg::RestartAn(bool) { return StartOnLanes({kRestartAn, 0, 0, Lane(), 0, 0, 0}, {3}); }

u32 JastroBitProg::SetTxEnable(u16 port, bool enable)
{
    u16 lane = 0;
    if (GetTxPort(std::to_string(port), &lane))
        return 1;
    return StartOnLanes({kTxEnable, 0, 0, lane, 0, 0, enable}, {3}, true);
}

u32 JastroBitProg::SetRxToTxLoopback(u16 port, bool enable, std::string)
{
    return StartOnLanes({kRxToTx, 0, 0, 0, LaneOfPort(port), 0, enable}, {4}, true);
}

u32 JastroBitProg::SetTxToRxLoopback(u16 port, bool enable)
{
    return StartOnLanes({kTxToRx, 0, 0, LaneOfPort(port), 0, 0, enable}, {3}, true);
}

u32 JastroBitProg::SetRxPRBSConfig(std::string pattern, bool enable)
{
    u16 code = 0;
    if (GetDFXPattern(pattern, &code) || code > 15)
        return 1;
    return StartOnLanes({kRxPrbs, 0, code, 0, Lane(), 0, enable}, {4});
}

u32 JastroBitProg::SetTxPRBSConfig(std::string pattern, std::string port, bool enable)
{
    u16 lane = 0, code = 0;
    GetTxPort(port, &lane);
    if (GetDFXPattern(pattern, &code))
        return 1;
    if (code < 16)
        return StartOnLanes({kTxPrbs, 0, code, lane, 0, 0, enable}, {3}, true);
    if (lane > kLastLane)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = StartAndWait({kTxPrbs, 0, 0, lane, 0, 0, enable}))
        return status;
    if (!enable)
        return 0;
    return StartAndWait({kTxFixed, 0, 0, lane, 0, 0, static_cast<u32>(code - 16)});
}

u32 JastroBitProg::BitErrorRate(std::string type, std::string port, std::string symbol, std::string mode,
                                std::string pattern, std::string speed, bool)
{
    u16 typeCode = 0, speedCode = 0, txLane = 0, symbolCode = 0, modeCode = 0, patternCode = 0;
    if (GetBERTestType(type, &typeCode) || GetSpeed(speed, &speedCode))
        return 1;
    const u32 lane = Lane();
    if (typeCode == 0x190)
        txLane = static_cast<u16>(lane);
    else if (GetTxPort(port, &txLane))
        return 1;
    if (GetSymbol(symbol, &symbolCode) || GetMode(typeCode, mode, &modeCode) || GetDFXPattern(pattern, &patternCode))
        return 1;
    u32 word = 0;
    ExtractStatus(&word);
    if (GetStatusOfExecution(&word) == 1)
        return kRefused;
    return StartOnLanes({typeCode, txLane, lane, symbolCode, modeCode, patternCode, speedCode}, {1, 2});
}

u32 JastroBitProg::RxSaveLinkState(u16 port)
{
    return StartOnLanes({kSaveLink, 0, 0, LaneOfPort(port), Lane(), 0, 0}, {3, 4});
}
u32 JastroBitProg::RxRestoreLinkState(u16 port)
{
    return StartOnLanes({kRestoreLink, 0, 0, LaneOfPort(port), Lane(), 0, 0}, {3, 4});
}
u32 JastroBitProg::TxEnableORDisable(bool enable)
{
    return StartOnLanes({kTxEnable, 0, 0, Lane(), 0, 0, enable}, {3});
}

u32 JastroBitProg::GetEHMResult(bool *pass, s32 *margin)
{
    *pass = false;
    *margin = 0;
    ZelDelayMilliseconds(50);
    u32 summary = 0;
    const u32 status = ReadRegister(kSummary, &summary);
    if (status == 0) {
        *margin = getTwosComplement(summary, 27, 20);
        *pass = (summary >> 28 & 1) != 0;
    }
    return status;
}

// A port without a lane of its own (255 when no mapping was found) has no
// block in the DRAM nor counters of a lane group: its address would read
// another region and pass it off as the port's.
u32 JastroBitProg::OwnLane(u32 *lane) const
{
    *lane = Lane();
    return *lane > kLastLane ? ZEL_NOT_IMPLEMENTED : 0;
}

u32 JastroBitProg::GetSymbolCountErrorCount(u64 *first, u64 *second)
{
    u32 lane = 0;
    if (const u32 status = OwnLane(&lane)) {
        *first = *second = 0;
        return status;
    }
    const u32 block = lane * kLaneBlock;
    const u32 firstStatus = Read64BitsFromDram(block + kFirstCounter, block + kFirstCounter + 4, first);
    const u32 secondStatus = Read64BitsFromDram(block + kSecondCounter, block + kSecondCounter + 4, second);
    return firstStatus ? firstStatus : secondStatus;
}

u32 JastroBitProg::GetSymbolCountErrorCountRealTime(u64 *symbols, u64 *errors)
{
    u32 lane = 0;
    if (const u32 status = OwnLane(&lane)) {
        *symbols = *errors = 0;
        return status;
    }
    const bool low = lane < 4;
    const u32 symbolAddress = low ? 0x926B0 : 0x1126B0, errorAddress = low ? 0x926A4 : 0x1126A4;
    const u32 symbolStatus = Read64Bits(symbolAddress, symbolAddress + 4, symbols);
    const u32 errorStatus = Read64Bits(errorAddress, errorAddress + 4, errors);
    return symbolStatus ? symbolStatus : errorStatus;
}

u32 JastroBitProg::ReadTTLFromDram(u32 *ttl)
{
    *ttl = 0;
    u32 lane = 0;
    if (const u32 status = OwnLane(&lane))
        return status;
    return cpi_->ReadDram(lane * kLaneBlock + kTtl, ttl);
}

u32 JastroBitProg::getVersions(std::string &releaseDate, std::string &phyFw, std::string &bitProg, std::string &cpi,
                               std::string &calibrations)
{
    u32 date = 0, version = 0;
    const u32 dateStatus = ReadRegister(kReleaseDate, &date);
    if (dateStatus)
        date = 0;
    releaseDate = std::to_string(date >> 24) + "-" + std::to_string(date >> 16 & 0xFF) + "-" +
                  std::to_string(date >> 8 & 0xFF) + "-" + std::to_string(date & 0xFF);
    const u32 versionStatus = ReadRegister(kVersion, &version);
    if (versionStatus)
        version = 0;
    phyFw = std::to_string(version >> 24);
    bitProg = std::to_string(version >> 16 & 0xFF);
    cpi = std::to_string(version >> 8 & 0xFF);
    calibrations = std::to_string(version & 0xFF);
    return dateStatus || versionStatus ? 1 : 0;
}
