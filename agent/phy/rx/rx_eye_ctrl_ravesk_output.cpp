// The Ravesk eye-height monitor's outputs: the printed result sets (text or
// JSON), the VTQM-tool data, the calibration data, the stored results, and
// the chipset variant's calibration read from firmware RAM.
#include <cstdio>
#include <vector>

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"
#include "rx_eye_ctrl_ravesk.h"

namespace {

// Reports what the sweeps left in the sample lists and crossings, and fetches the calibration
// table that one of the reports prints. printResults sends one selected result set at once,
// building JSON in eyeWriter_, while storeAllResultsInJson puts plots and crossings into the
// object tagged RX-EYE-CTRL-EHM. Nothing here measures: the lists hold the last sweeps' data, and
// MONCAL-DATA has rows only after getCalibrationData has succeeded. That method reaches firmware
// RAM word by word through getRamByAddress, and the two share ramFailure_.
template <typename... Args> void SendFormat(const char *format, Args... args)
{
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    vexasend(line, 1);
}

// Has no fixed buffer, unlike SendFormat, which cuts its text at 255 characters. JSON of any
// length must therefore go out this way.
void Send(const std::string &text) { vexasend(text.c_str(), 1); }

// A signed two's-complement number of the given width.
s32 SignExtend(u32 value, u32 bits)
{
    // Flipping the sign bit and subtracting it maps 9-bit 0x1FF to 0xFF - 0x100 = -1 and leaves
    // 0x0FF at 255. Bits above the given width must be clear, which the callers ensure by masking
    // with 0x1FF.
    const u32 sign = 1u << (bits - 1);
    return static_cast<s32>((value ^ sign) - sign);
}

// More zero monitor values than this make the calibration unusable.
constexpr int kMaxZeroMonitorValues = 5;

} // namespace

void RxEyeCtrlRavesk::clearAllJsonResults()
{
    for (JSONWriter *writer : adapter_->getJsonObjectList())
        if (writer == eyeWriter_ || writer == ehmWriter_)
            writer->clear();
}

// The selector picks the side and the kind of data, and format_ picks text or JSON. A selector
// that matches no branch sends nothing.
void RxEyeCtrlRavesk::printResults(const std::string &selector)
{
    const bool negativeSide = selector == "NEG" || selector == "NEG-E" || selector == "NEG-CF";
    const std::list<RxFifoStatus> &samples = negativeSide ? negative_ : positive_;
    const char *side = negativeSide ? "Negative" : "Positive";
    const bool errors = selector == "NEG-E" || selector == "POS-E";
    const bool ratios = selector == "NEG" || selector == "POS";
    const bool crossing = selector == "NEG-CF" || selector == "POS-CF";
    const double crossingValue = negativeSide ? negativeCrossing_ : positiveCrossing_;
    // Human text covers the ratio, error and crossing selectors only. The tool and calibration
    // selectors send nothing in this format and leave eyeWriter_ as it was.
    if (format_ == "HUMAN") {
        if (ratios || errors) {
            SendFormat("%s %s:\r\n", side, ratios ? "Results" : "Errors");
            for (const RxFifoStatus &s : samples)
                if (ratios)
                    SendFormat("Mon_level = %d Log_error = %f\r\n", s.level, static_cast<double>(s.log_error));
                else
                    SendFormat("Mon_level = %d nse = %d\r\n", s.level, s.nse);
        } else if (crossing) {
            SendFormat("10^-12 BER at %s(mv): %f\r\n", side, crossingValue);
        }
        return;
    }
    // The printed results go through this component's own object only.
    eyeWriter_->clear();
    // The minus sign marks the side, as the samples store their level unsigned: level 40 of the
    // negative side gets the key "-40".
    const std::string prefix = negativeSide ? "-" : "";
    if (ratios || errors) {
        for (const RxFifoStatus &s : samples)
            if (ratios)
                eyeWriter_->AddKeyValue(prefix + std::to_string(s.level), static_cast<double>(s.log_error));
            else
                eyeWriter_->AddKeyValue(prefix + std::to_string(s.level), s.nse);
    } else if (crossing) {
        eyeWriter_->AddKeyValue(std::string("10^-12 BER at ") + side + "(mv)", crossingValue);
    } else if (selector == "VTQM-TOOLS-JSON") {
        // The four arrays run in parallel, so one index names the same sample in each. add must go
        // on pushing to all of them.
        std::vector<s32> level, nse, ncb, mantissa;
        auto add = [&](const RxFifoStatus &s, s32 sign) {
            level.push_back(sign * static_cast<s32>(s.level));
            nse.push_back(static_cast<s32>(s.nse));
            ncb.push_back(static_cast<s32>(s.log_ncb));
            mantissa.push_back(static_cast<s32>(s.mantissa));
        };
        for (const RxFifoStatus &s : negative_)
            add(s, -1);
        // The positive side is walked from its last sample to its first, here and in the
        // plain-text variant below, so both outputs list the samples in the same order.
        for (auto s = positive_.rbegin(); s != positive_.rend(); ++s)
            add(*s, 1);
        eyeWriter_->AddKeyValue("MON_LEVEL", level);
        eyeWriter_->AddKeyValue("NSE", nse);
        eyeWriter_->AddKeyValue("NCB", ncb);
        eyeWriter_->AddKeyValue("MANTISSA", mantissa);
    } else if (selector == "VTQM-TOOLS") {
        for (const RxFifoStatus &s : negative_)
            SendFormat("-%d,%d,%d,%d\r\n", s.level, s.nse, s.log_ncb, s.mantissa);
        for (auto s = positive_.rbegin(); s != positive_.rend(); ++s)
            SendFormat("%d,%d,%d,%d\r\n", s->level, s->nse, s->log_ncb, s->mantissa);
        return;
    } else if (selector == "MONCAL-DATA") {
        Send("mon,slc\r\n");
        int zeros = 0;
        for (const auto &[monitor, slicer] : calibration_) {
            SendFormat("%d,%4.3f\r\n", monitor, static_cast<double>(slicer));
            // The comparison adds 1 for each monitor value of 0. The rows are sent before the
            // verdict, so unusable data still appears, followed by the warning.
            zeros += monitor == 0;
        }
        if (calibration_.empty() || zeros > kMaxZeroMonitorValues)
            Send("Warning:MonCal Data is not available\r\n");
        return;
    } else {
        return;
    }
    // Only the branches that filled eyeWriter_ get here; the plain-text ones have returned and
    // leave it empty.
    Send(eyeWriter_->GetJsonString());
}

void RxEyeCtrlRavesk::storeAllResultsInJson()
{
    // The object is looked up by tag rather than through ehmWriter_, so the result goes to the one
    // the adapter finds under that name.
    JSONWriter *out = adapter_->selectJsonObj(std::string(kTag));
    if (!out) {
        Send("Json object not found\r\n");
        return;
    }
    // Each plot is an object of its own under its name, so that the plots'
    // level keys never meet in one object.
    auto plot = [&](const char *name, const std::list<RxFifoStatus> &samples, bool errors) {
        // Level keys carry no minus sign here, unlike in printResults, because the plot's name
        // already tells the side.
        JSONWriter inner;
        for (const RxFifoStatus &s : samples)
            if (errors)
                inner.AddKeyValue(std::to_string(s.level), s.nse);
            else
                inner.AddKeyValue(std::to_string(s.level), static_cast<double>(s.log_error));
        out->AddKeyValue(name, inner);
    };
    plot("Negative Plot", negative_, false);
    plot("Positive Plot", positive_, false);
    plot("Negative Errors Plot", negative_, true);
    plot("Positive Errors Plot", positive_, true);
    JSONWriter fit;
    fit.AddKeyValue("10^-12 BER at Negative(mv)", negativeCrossing_);
    fit.AddKeyValue("10^-12 BER at Positive(mv)", positiveCrossing_);
    out->AddKeyValue("CurveFit Values", fit);
}

// Points the MAC window at the address and then reads the word behind it, so the order of the two
// accesses matters. A failure is kept in ramFailure_ and not returned, so a caller has to test
// that field before trusting the word.
u32 RxEyeCtrlRavesk73::getRamByAddress(u32, u32 address)
{
    constexpr u32 kWindow = 0x83240, kWindowData = 0x83248;
    const auto note = [this](u32 status) {
        if (status && !ramFailure_)
            ramFailure_ = status;
    };
    u32 window = 0;
    note(adapter_->ReadMac(kWindow, &window));
    // The low 21 bits take the address, bit 25 is set and the other bits keep what was read. With
    // a window of 0, address 0x301234 is written as 0x2101234.
    note(adapter_->WriteMac(kWindow, (window & ~0x1FFFFFu) | (address & 0x1FFFFF) | 1u << 25));
    u32 value = 0;
    note(adapter_->ReadMac(kWindowData, &value));
    if (verbose_) {
        SendFormat("gl_mng_friacr_inst_val = 0x%x\r\n", window);
        SendFormat("value = 0x%x\r\n", value);
    }
    return value;
}

u32 RxEyeCtrlRavesk73::getCalibrationData()
{
    // A pointer or RAM word that cannot be read would place the table
    // anywhere: the calibration is then not available (an empty list) and
    // the access's status is the answer.
    constexpr u32 kWords = 21;
    calibration_.clear();
    ramFailure_ = 0;
    // Page and pointer are worked out from the port here, so the method does not depend on initEhm
    // having run. The two addresses are the kCalibrationPointer entries of sets A and B.
    const u32 page = port_ == 2 || port_ == 3 ? 1 : 0;
    const u32 pointer = port_ == 1 || port_ == 3 ? 0x905C : 0x505C;
    u32 base = 0;
    if (const u32 status = adapter_->ReadTesk(page, pointer, 31, 0, &base))
        return status;
    // The block at base holds the table's address at 0x14 and the distance between ports at 0x18.
    // With table 0x1000, distance 0x54 and port 2, the words start at 0x10A8.
    const u32 stride = getRamByAddress(0, base + 0x18);
    const u32 lane = getRamByAddress(0, base + 0x14) + stride * port_;
    // Tested before the loop, because a failed read would make lane a meaningless address.
    if (ramFailure_)
        return ramFailure_;
    if (verbose_) {
        SendFormat("globAddress = 0x%x\r\n", base);
        SendFormat("monSlicerAddress = 0x%x\r\n", base + 0x14);
        SendFormat("monSlicerOffset = 0x%x\r\n", stride);
        SendFormat("lanePortAddress = 0x%x\r\n", lane);
    }
    for (u32 i = 0; i < kWords; ++i) {
        const u32 word = getRamByAddress(0, lane + 4 * i);
        // Each word packs two signed 9-bit values, the monitor in bits 0 to 8 and the slicer in
        // bits 16 to 24, the latter divided by 1000. The word 0x01F60005 gives monitor 5 and
        // slicer -10 / 1000 = -0.010.
        const s32 monitor = SignExtend(word & 0x1FF, 9);
        const float slicer = static_cast<float>(SignExtend(word >> 16 & 0x1FF, 9)) / 1000.0f;
        calibration_.emplace_back(monitor, slicer);
        if (verbose_) {
            SendFormat("Raw value = 0x%x\r\n", word);
            SendFormat("Raw slcValue = 0x%x\r\n", word >> 16 & 0x1FF);
            SendFormat("Raw vtqmTwosComp slcValue = %f\r\n", static_cast<double>(slicer));
            SendFormat("Raw vtqmTwosComp signedMonCalibValue = %d\r\n", monitor);
        }
        // The entry just added came from the failed read, so the whole list is dropped rather than
        // left partly filled.
        if (ramFailure_) {
            calibration_.clear();
            return ramFailure_;
        }
    }
    return 0;
}
