// The YSKA copper receive status: the pair's margins, skew, polarity and PMD
// signal as the Halvik PHY interface reports them.
#include "adapter.h"
#include "base_t_rx_status_variants.h"
#include "json_writer.h"
#include "tqm7740_api_cmdhandler.h"

namespace {

// Answers queries about one wire pair by reading the PHY through the TQM7740 library and adding
// the answer to the result object tagged RX-STATUS. A getter turns the pair text into a number,
// selects the adapter, reads the values of the port and picks out the pair's entry. The two margin
// getters share YskaMargin and differ in key and library call. A pair text that does not parse
// gives 1 before the PHY is touched.
constexpr const char *kRxStatus = "RX-STATUS";
constexpr u32 kPort = 0;

// The text in place of a margin the PHY could not give.
std::string MarginError(u32 status)
{
    // Bits 16 to 31 of the status play no part: 0x30000 counts as no error here and in YskaMargin,
    // which tests the same low half.
    switch (status & 0xFFFF) {
    case TQM7740::kSnrOutOfRange: return "Invalid";
    case TQM7740::kMailboxTimeout: return "Timeout";
    case TQM7740::kFirmwareError: return "Execution error";
    default: return "None";
    }
}

} // namespace

BaseTRxStatusPhyYSKA::BaseTRxStatusPhyYSKA(CAdapter *adapter)
    : BaseTRxStatusPhy(adapter), adapter_(adapter), port_(adapter->phyPort), tag_(kRxStatus),
      writer_(new JSONWriter(kRxStatus))
{
    (void)port_;
    // The getters find this object again by its tag, so it must be in the adapter's list before
    // the first of them runs.
    adapter_->addJsonObj(writer_);
}

// The adapter owns the writer it was given; the pointer is only forgotten.
BaseTRxStatusPhyYSKA::~BaseTRxStatusPhyYSKA()
{
    writer_ = nullptr;
}

namespace {

template <typename Read> u32 YskaMargin(CAdapter *adapter, const std::string &pair, const char *key, Read read)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    // The library reads take a port but no adapter, so the adapter has to be chosen before the
    // read.
    TQM7740::SetCurrentAdapterQNWK(adapter);
    float margins[4] = {};
    const u32 status = read(margins);
    JSONWriter *writer = adapter->selectJsonObj(kRxStatus);
    // A failed read still yields the key, with text instead of a number, and the return value
    // stays 0; the failure shows in the JSON alone.
    if (status & 0xFFFF)
        writer->AddKeyValue(key, MarginError(status));
    else
        writer->AddKeyValue(key, (double)margins[number]);
    return 0;
}

} // namespace

u32 BaseTRxStatusPhyYSKA::GetSNROperatingMargin(std::string pair)
{
    return YskaMargin(adapter_, pair, "SNR-OP-MARGIN",
                      [](float *m) { return TQM7740::TQM774x_get_snr_margin(kPort, m); });
}

u32 BaseTRxStatusPhyYSKA::GetSNRMinimumOperatingMargin(std::string pair)
{
    return YskaMargin(adapter_, pair, "SNR-MIN-OP-MARGIN",
                      [](float *m) { return TQM7740::TQM774x_get_min_snr_margin(kPort, m); });
}

u32 BaseTRxStatusPhyYSKA::GetSkewDelay(std::string pair)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    // Pair 0 is the reference for the skews, so it adds no key and still succeeds. Returning here
    // also keeps number - 1 from wrapping below zero.
    if (number == 0)
        return 0;
    TQM7740::SetCurrentAdapterQNWK(adapter_);
    s16 skew[3] = {};
    TQM7740::TQM774x_get_skew(kPort, skew);
    adapter_->selectJsonObj(kRxStatus)->AddKeyValue("SKEW-DELAY-TO-PAIR-A", skew[number - 1]);
    return 0;
}

u32 BaseTRxStatusPhyYSKA::GetMDIPairPolarity(std::string pair)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    TQM7740::SetCurrentAdapterQNWK(adapter_);
    u8 polarity[4] = {};
    TQM7740::TQM774x_get_polarity(kPort, polarity);
    adapter_->selectJsonObj(kRxStatus)->AddKeyValue("POLARITY",
                                                     std::string(polarity[number] == 1 ? "REVERSED" : "NORMAL"));
    return 0;
}

u32 BaseTRxStatusPhyYSKA::GetPMDSignalDetected(std::string pair)
{
    unsigned number = 0;
    if (!BaseTPairNumber(pair, &number))
        return 1;
    TQM7740::SetCurrentAdapterQNWK(adapter_);
    u8 signal = 0;
    TQM7740::TQM774x_get_pmd_signal_all_pairs(kPort, &signal);
    // Pair 0 sits in bit 1 and pair 3 in bit 4: with signal 0x06, pairs 0 and 1 report true, pairs
    // 2 and 3 false.
    adapter_->selectJsonObj(kRxStatus)->AddKeyValue("PMD-SIGNAL-DETECTED", (bool)((signal >> (number + 1)) & 1));
    return 0;
}
