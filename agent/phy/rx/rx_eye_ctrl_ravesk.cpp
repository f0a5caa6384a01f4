// The Ravesk eye-height monitor run: register choice, the start sequence,
// the two sweeps with their once-a-second FIFO reads, the fit and the
// register access of the MLW variant.
#include "rx_eye_ctrl_ravesk.h"

#include <cstdio>

#include "adapter.h"
#include "ehm_fit.h"
#include "io_controller.h"
#include "json_writer.h"
#include "zel_os.h"

namespace {

// Set A (ports 0 and 2); set B is set A plus 0x4000.
constexpr u32 kSetA[RxEyeCtrlRavesk::kEhmRegisters] = {
    0x4E50, 0x4EA4, 0x4A00, 0x4010, 0x4A04, 0x4F1C, 0x4F14, 0x5A60, 0x4F20, 0x420C,
    0x4F24, 0x4F28, 0x4F2C, 0x4F30, 0x4F34, 0x4F38, 0x4F3C, 0x4F40, 0x505C,
};
// Moves a register to the set of ports 1 and 3, so kSetup1 goes from 0x4E50 to 0x8E50.
constexpr u32 kSetBOffset = 0x4000;

template <typename... Args> std::string Format(const char *format, Args... args)
{
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

void Send(const std::string &text) { vexasend(text.c_str(), 1); }

} // namespace

RxEyeCtrlRavesk::RxEyeCtrlRavesk(CAdapter *adapter)
    : RxEyeCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    // The base constructor has just registered its object, and this takes the last one in the
    // list. It must therefore come before ehmWriter_ is added, or both pointers would name the
    // same object.
    eyeWriter_ = adapter->getJsonObjectList().back();
    ehmWriter_ = new JSONWriter(kTag);
    adapter->addJsonObj(ehmWriter_);
    for (u32 i = 0; i < kEhmRegisters; ++i)
        set_[i] = kSetA[i];
}

void RxEyeCtrlRavesk::Verbose(const std::string &text) const
{
    if (verbose_)
        Send(text);
}

// Later failures do not overwrite failure_, so runEhm can answer with the cause rather than a
// consequence. Callers here ignore the returned status and test failure_ at the points where a run
// may stop.
u32 RxEyeCtrlRavesk::ReadEhm(EhmRegister reg, u32 msb, u32 lsb, u32 &value)
{
    const u32 status = TeskRead(reg, msb, lsb, value);
    if (status && !failure_)
        failure_ = status;
    return status;
}

u32 RxEyeCtrlRavesk::WriteEhm(EhmRegister reg, u32 msb, u32 lsb, u32 value)
{
    const u32 status = TeskWrite(reg, msb, lsb, value);
    if (status && !failure_)
        failure_ = status;
    return status;
}

u32 RxEyeCtrlRavesk::TeskRead(EhmRegister reg, u32 msb, u32 lsb, u32 &value)
{
    value = 0;
    return adapter_->ReadTesk(page_, set_[reg], msb, lsb, &value);
}

u32 RxEyeCtrlRavesk::TeskWrite(EhmRegister reg, u32 msb, u32 lsb, u32 value)
{
    return adapter_->WriteTesk(page_, set_[reg], msb, lsb, value);
}

void RxEyeCtrlRavesk::SendPortLine() { Verbose(Format("(Port = %d)(Page = %d)\r\n", port_, page_)); }

// Ports 0 and 1 lie on page 0, ports 2 and 3 on page 1, and the odd ports use set B. Port 3 thus
// reaches kSetup1 at page 1, address 0x8E50. This has to run before the first monitor access of a
// run, since the constructor leaves set A and page 0 in place.
void RxEyeCtrlRavesk::initEhm()
{
    run_.clear();
    levels_.clear();
    page_ = port_ == 2 || port_ == 3 ? 1 : 0;
    const u32 offset = port_ == 1 || port_ == 3 ? kSetBOffset : 0;
    for (u32 i = 0; i < kEhmRegisters; ++i)
        set_[i] = kSetA[i] + offset;
    SendPortLine();
    Verbose("initEhm\r\n");
}

u32 RxEyeCtrlRavesk::runEhm(_EHM_PARAMS record)
{
    // A status left from an earlier run would stop the sweeps before their first poll and hide a
    // new failure.
    failure_ = 0;
    clearAllJsonResults();
    run_.clear();
    levels_.clear();
    verbose_ = record.verbose;
    format_ = record.format;
    Verbose(Format("Output Format: %s\r\n", format_.c_str()));
    initEhm();
    // This mode is tested first, so it wins over a results selector in the same record. It takes
    // no samples and leaves those of the last run in place.
    if (record.mode == "MONCAL") {
        Send("RESET MONCAL\r\n");
        ZelDelayMilliseconds(3000);
        resetMonCal();
        Send("RESTART AUTONEG\r\n");
        restartAn();
        ZelDelayMilliseconds(3000);
        return failure_;
    }
    // Prints and stores what the last measuring run left in the sample lists and crossings,
    // without touching the monitor. That is why the lists are cleared only after this branch.
    if (record.results != "NONE") {
        printResults(record.results);
        storeAllResultsInJson();
        return 0;
    }
    negative_.clear();
    positive_.clear();
    Send("Link status check disabled\r\n");
    Send(Format("start = %d end = %d min = %d max = %d err = %d interval = %d\r\n", record.start, record.end,
                record.min, record.max, record.error, record.polls));
    // A monitor that cannot be reached or driven measured nothing: its
    // sweep's samples and crossing are no eye, so nothing is printed or
    // stored and the run answers the access's status.
    negative_poll(record);
    if (failure_)
        return failure_;
    printResults("NEG-CF");
    // pollEhm appends to run_, so without this the positive list and its fit would also contain
    // the negative side's samples.
    run_.clear();
    levels_.clear();
    positive_poll(record);
    if (failure_)
        return failure_;
    printResults("POS-CF");
    storeAllResultsInJson();
    return 0;
}

// Programs the monitor completely and then starts it through bit 30 of kMonitorControl. That bit
// goes low, rests for 100 ms and goes high last, after the range and limits are written. Access
// failures are only noted in failure_; the remaining writes still go out.
void RxEyeCtrlRavesk::startEhm(s32 first, s32 second, s32 min, s32 max, s32 err)
{
    Verbose("startEhm\r\n");
    // Each value is cut to its field so that it never reaches the
    // neighbouring bits.
    const u32 firstLevel = static_cast<u32>(first) & 0x1FF, secondLevel = static_cast<u32>(second) & 0x1FF;
    WriteEhm(kSetup1, 2, 0, 3);
    WriteEhm(kSetup2, 31, 0, 0x30880000);
    for (u32 bit : {3, 5, 9, 11})
        WriteEhm(kSetup3, bit, bit, 0);
    for (u32 bit : {3, 4})
        WriteEhm(kSetup4, bit, bit, 1);
    WriteEhm(kSetup5, 8, 8, 1);
    WriteEhm(kSweepRange, 17, 9, 0);
    WriteEhm(kSweepRange, 17, 9, firstLevel);
    WriteEhm(kSweepRange, 8, 0, 0);
    WriteEhm(kSweepRange, 8, 0, secondLevel);
    // Bit 0 tells the direction of the sweep: 1 when the first level is below the second, 0 when
    // it is above or equal.
    WriteEhm(kMonitorControl, 0, 0, first < second ? 1 : 0);
    // Only five bits fit here, so a max of 40 is written as 8.
    WriteEhm(kMonitorControl, 9, 5, static_cast<u32>(max) & 0x1F);
    // pollEhm reads this field back and hands it to addResult as the offset for decoding the FIFO
    // words.
    WriteEhm(kMonitorControl, 11, 10, static_cast<u32>(min) & 0x3);
    WriteEhm(kSetup6, 9, 9, 1);
    WriteEhm(kMonitorControl, 28, 28, 0);
    WriteEhm(kMonitorControl, 27, 12, static_cast<u32>(err) & 0xFFFF);
    WriteEhm(kMonitorControl, 30, 30, 0);
    ZelDelayMilliseconds(100);
    WriteEhm(kMonitorControl, 30, 30, 1);
    ZelDelayMilliseconds(100);
    Verbose("Finished ehm_init()\r\n");
}

void RxEyeCtrlRavesk::Sweep(const _EHM_PARAMS &record, bool negative)
{
    const s32 start = static_cast<s32>(record.start), end = static_cast<s32>(record.end);
    const s32 min = static_cast<s32>(record.min), max = static_cast<s32>(record.max);
    const s32 err = static_cast<s32>(record.error);
    // The two sides swap the ends of the range. With start 100 and end 200 the negative sweep gets
    // 200, 100 and direction bit 0, the positive one 100, 200 and direction bit 1.
    if (negative)
        startEhm(end, start, min, max, err);
    else
        startEhm(start, end, min, max, err);
    Send(negative ? "Negative polling" : "Positive polling");
    std::list<RxFifoStatus> &samples = negative ? negative_ : positive_;
    // polls is therefore roughly the sweep's length in seconds. A failure already noted by
    // startEhm skips the loop altogether.
    for (u32 i = 0; i < record.polls && !failure_; ++i) {
        ZelDelayMilliseconds(1000);
        Send(".");
        pollEhm();
        if (failure_)
            break;
        // run_ holds the samples of all polls so far, so the side's list is replaced, not
        // extended. After a failing poll it keeps the state of the last good one.
        samples = run_;
    }
    Send("\r\n");
    // After a failed access the sweep stops polling and is not fitted; the
    // monitor is still switched off.
    (negative ? negativeCrossing_ : positiveCrossing_) = failure_ ? 0 : runCurveFit();
    stopEhm();
}

void RxEyeCtrlRavesk::negative_poll(const _EHM_PARAMS &record) { Sweep(record, true); }

void RxEyeCtrlRavesk::positive_poll(const _EHM_PARAMS &record) { Sweep(record, false); }

// Drains the result FIFO once into run_ and levels_. The return value is 0 on each path; a failed
// access shows in failure_, which Sweep tests after the call.
u32 RxEyeCtrlRavesk::pollEhm()
{
    u32 status = 0;
    ReadEhm(kFifoStatus, 31, 0, status);
    const bool done = status & 1;
    if (status >> 18 & 1) {
        Verbose("Fifo is full\r\n");
    } else {
        // Bits 20 to 22 hold the count: a status of 0x00300000 means 3. The count decides only
        // between leaving and reading, since a non-empty FIFO is read as eight words.
        const u32 count = status >> 20 & 0x7;
        Verbose(Format("Fifo = %d\r\n", count));
        if (count == 0) {
            if (done)
                Verbose("Done!\r\n");
            return 0;
        }
    }
    u32 offset = 0;
    ReadEhm(kMonitorControl, 11, 10, offset);
    for (u32 i = 0; i < 8; ++i) {
        u32 word = 0;
        ReadEhm(static_cast<EhmRegister>(kFifoData0 + i), 31, 0, word);
        RxFifoStatus sample;
        sample.addResult(word, offset, verbose_);
        // levels_ keeps the latest sample per level for the verbose listing, while run_ keeps
        // repeated levels too, and the fit uses run_.
        levels_[sample.level] = sample;
        run_.push_back(sample);
    }
    // One write of bit 31 follows for each of the eight words read.
    for (u32 i = 0; i < 8; ++i)
        WriteEhm(kMonitorControl, 31, 31, 1);
    for (const auto &[level, sample] : levels_)
        Verbose(Format("Mon_level = %d Log_error = %f\r\n", level, static_cast<double>(sample.log_error)));
    return 0;
}

void RxEyeCtrlRavesk::stopEhm()
{
    WriteEhm(kMonitorControl, 30, 30, 0);
    Verbose("stopEhm()\r\n");
}

void RxEyeCtrlRavesk::resetMonCal() { WriteEhm(kMonitorControl, 30, 30, 0); }

void RxEyeCtrlRavesk::restartAn() { WriteEhm(kAnControl, 31, 31, 1); }

double RxEyeCtrlRavesk::runCurveFit()
{
    const std::list<RxFifoStatus> samples = run_;
    return FitEhmSamples(samples, {verbose_ != 0, RealRootsInWarning()});
}

RxEyeCtrlRavesk73MLW::RxEyeCtrlRavesk73MLW(CAdapter *adapter) : RxEyeCtrlRavesk73(adapter)
{
    adapter->addJsonObj(new JSONWriter(kTag));
}

// Addresses come straight from set A, and the port number takes the place of page and set offset.
// Where the base class reads page 1, address 0x8E50 for port 3, this passes port 3 and 0x4E50.
u32 RxEyeCtrlRavesk73MLW::TeskRead(EhmRegister reg, u32 msb, u32 lsb, u32 &value)
{
    value = 0;
    return adapter_->ReadTeskByPort(port_, kSetA[reg], msb, lsb, &value);
}

u32 RxEyeCtrlRavesk73MLW::TeskWrite(EhmRegister reg, u32 msb, u32 lsb, u32 value)
{
    return adapter_->WriteTeskByPort(port_, kSetA[reg], msb, lsb, value);
}

void RxEyeCtrlRavesk73MLW::SendPortLine() { Verbose(Format("(Port = %d)\r\n", port_)); }
