// The time-to-link component of a PHY: it takes the link down by one of the
// LINKDOWN_METHOD ways, watches the MAC link (and an external PHY's link)
// drop and come back, and reports the times in milliseconds as JSON, printed
// and left in the adapter's "TTL" object. An optional glitch check samples
// the MAC link afterwards. TtlCtrl is the base of PHY kinds without the
// measurement; TtlCtrlGeneric measures.
#ifndef AGENT_PHY_TTL_CTRL_H
#define AGENT_PHY_TTL_CTRL_H

#include <string>

#include "adapter_types.h"
#include "phy_component.h"

// What a failed measurement answers ("Link test failed"); the report says why.
constexpr u32 kTtlMeasurementFailed = 0xC86B8007u;

class TtlCtrl : public PhyComponentObject {
public:
    // Registers the tag "TTL" with the adapter.
    explicit TtlCtrl(CAdapter *adapter);
    // Warns that the measurement is not implemented; 0xC86A0003.
    virtual u32 runTtl(_TTL_PARAMS params);
};

class TtlCtrlGeneric : public TtlCtrl {
public:
    explicit TtlCtrlGeneric(CAdapter *adapter);

    // One measurement; prints its report. 0 when the link was measured,
    // kTtlMeasurementFailed when the report carries an error.
    u32 runTtl(_TTL_PARAMS params) override;

    void resetToggleCount();
    void setTtlParams(_TTL_PARAMS params);
    // Parameters, stamps, times and counters to zero.
    void init();
    void setLinkDown(LINKDOWN_METHOD method);
    // Restarts autonegotiation on the PHY the adapter's PHY types choose.
    void restartAN();
    bool isMacLinkUp();
    bool isExtPhyExist();
    bool isExtPhyLinkUp();
    // Samples the MAC link for the glitch duration; true when a sample saw
    // it down.
    bool isGlitchDetected();
    // Adds the report's keys to the "TTL" object.
    void generateOutput(const std::string &errorText);
    void printOutput();
    // Reports a failed run: the run's parameters stay, its stamps and times
    // read 0 and the glitch check does not run.
    void printOutputErr(CAdapter *adapter, const std::string &errorText);

private:
    // The path of the current PHY's tag.
    enum class Path { Mac, Osml, Qlln };

    u64 Now() const;
    bool Reached(u64 since, u64 limit) const;
    double Ms(u64 from, u64 to) const;
    // Polls probe without pause until it answers false or limit passes.
    template <typename Probe> bool WaitForDown(u64 t0, u64 limit, Probe probe);
    void WatchLinkUp(u64 limit);
    // The error text of a finished MAC or OSML watch, empty on success.
    std::string EvaluateWatch(u64 addedMs);
    u32 Measure(std::string *error);
    void ZeroResults();

    CAdapter *adapter_;
    char outputBuffer_[2048] = {};
    _TTL_PARAMS params_;
    JSONWriter *writer_ = nullptr;
    u64 startStamp_ = 0, macUpStamp_ = 0, phyUpStamp_ = 0;
    double macTtlMs_ = 0, phyTtlMs_ = 0;
    u32 macUpCount_ = 0, macDownCount_ = 0, phyUpCount_ = 0, phyDownCount_ = 0;
    u64 ticksPerMs_ = 1;
    Path path_ = Path::Mac;
    bool runGlitchCheck_ = true;
};

#endif
