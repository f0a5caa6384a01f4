// The copper receive-status variants. LDRV reads the PMA/PMD registers of
// the pair (SNR margins, skew, signal power, PMD signal, polarity) through
// the adapter's MDIO read; TRVQ is LDRV with a second "RX-STATUS" writer of
// its own; YSKA asks the Halvik PHY through TQM7740 and writes an error text
// in place of a margin the PHY could not give. Each registers a writer tagged
// "RX-STATUS" with the adapter at construction and writes to the adapter's
// first writer of that tag.
#ifndef AGENT_PHY_BASE_T_RX_STATUS_VARIANTS_H
#define AGENT_PHY_BASE_T_RX_STATUS_VARIANTS_H

#include <string>

#include "base_t_rx_status.h"

class JSONWriter;

class BaseTRxStatusPhyLDRV : public BaseTRxStatusPhy {
public:
    explicit BaseTRxStatusPhyLDRV(CAdapter *adapter);
    // Each getter whose register read fails answers that read's status and
    // writes nothing.
    u32 GetSNROperatingMargin(std::string pair) override;
    u32 GetSNRMinimumOperatingMargin(std::string pair) override;
    u32 GetSkewDelay(std::string pair) override;
    u32 GetRxSignalPower(std::string pair) override;
    u32 GetPMDSignal(std::string pair) override;
    u32 GetMDIPairPolarity(std::string pair) override;

    // The decodings: a margin register ("NA" outside the two signed forms)
    // and a signal-power register.
    static std::string MarginText(u16 raw, double *margin);
    static std::string PowerText(u16 raw);

protected:
    CAdapter *adapter_;
    u32 port_;
    std::string tag_;

private:
    // The PMA/PMD register's MDIO read: its status, 0 with the value.
    u32 Read(u16 reg, u16 *value);
    u32 Margin(const std::string &pair, u16 first, const char *key);
};

class BaseTRxStatusPhyTRVQ : public BaseTRxStatusPhyLDRV {
public:
    // Registers a second "RX-STATUS" writer after the LDRV one.
    explicit BaseTRxStatusPhyTRVQ(CAdapter *adapter);

private:
    CAdapter *ownAdapter_;
    u32 ownPort_;
    std::string ownTag_;
};

class BaseTRxStatusPhyYSKA : public BaseTRxStatusPhy {
public:
    explicit BaseTRxStatusPhyYSKA(CAdapter *adapter);
    ~BaseTRxStatusPhyYSKA() override;
    u32 GetSNROperatingMargin(std::string pair) override;
    u32 GetSNRMinimumOperatingMargin(std::string pair) override;
    u32 GetSkewDelay(std::string pair) override;
    u32 GetMDIPairPolarity(std::string pair) override;
    u32 GetPMDSignalDetected(std::string pair) override;

private:
    CAdapter *adapter_;
    u32 port_;
    std::string tag_;
    JSONWriter *writer_;
};

#endif
