// The LTSSM logger component of a PHY: start and stop triggers on a main
// state, sub-state and exit arc, the log control word and the log records,
// and the translation between state codes and their names. The base answers
// "not implemented"; the 100-gigabit PHY's variant drives the logger through
// the PCIe LCB registers of space 0 and names states through the PCIe Gen4
// LTSSM dictionary.
#ifndef AGENT_PHY_LTSSM_LOGGER_H
#define AGENT_PHY_LTSSM_LOGGER_H

#include <list>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "phy_component.h"

class CAdapter;

// One position of the LTSSM; a code of -1 and the name "NONE" mean not set.
struct LTSSM_STATE {
    std::string subStateName = "NONE";
    std::string mainStateName = "NONE";
    std::string exitArcName = "NONE";
    s16 subStateValue = -1;
    s16 mainStateValue = -1;
    s16 exitArcValue = -1;
};

// One trigger (or the logger's state): the position it waits for and which
// parts of it are left uncompared.
struct LTSSM_STATUS {
    bool logEnabled = false;
    bool triggered = false;
    bool triggerEnabled = false;
    LTSSM_STATE state;
    bool anySubState = false;
    bool anyMainState = false;
    bool anyExitArc = false;
};

class LTSSMLogger : public PhyComponentObject {
public:
    explicit LTSSMLogger(CAdapter *adapter) : adapter_(adapter) {}

    CAdapter *GetCurrentAdapter() const { return adapter_; }

    virtual u32 GetStartTrigger(LTSSM_STATUS &, u16) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 GetStopTrigger(LTSSM_STATUS &, u16, bool &, bool &) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 SetStartTrigger(LTSSM_STATUS, u16) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 SetStopTrigger(LTSSM_STATUS, u16, bool) { return ZEL_NOT_IMPLEMENTED; }
    virtual u32 SetLog(bool, s16, s16) { return ZEL_NOT_IMPLEMENTED; }
    // Appends the selected record's five texts; speed in GT/s is carried
    // from one record to the next.
    virtual u32 GetLog(std::list<std::string> &, float &) { return ZEL_NOT_IMPLEMENTED; }
    virtual void LTSSMBinarytoString(LTSSM_STATE &) {}
    virtual void LTSSMStringtoBinary(LTSSM_STATE &) {}

protected:
    // The state dictionary, filled at first use by a variant's conversions.
    boost::property_tree::ptree dictionary_;

private:
    CAdapter *adapter_;
};

class LTSSMLoggerOKL : public LTSSMLogger {
public:
    using LTSSMLogger::LTSSMLogger;

    u32 GetStartTrigger(LTSSM_STATUS &status, u16 trigger) override;
    u32 GetStopTrigger(LTSSM_STATUS &status, u16 trigger, bool &bit29, bool &bit30) override;
    u32 SetStartTrigger(LTSSM_STATUS status, u16 trigger) override;
    u32 SetStopTrigger(LTSSM_STATUS status, u16 trigger, bool bit29) override;
    u32 SetLog(bool enable, s16 record, s16 selector) override;
    u32 GetLog(std::list<std::string> &texts, float &speed) override;
    void LTSSMBinarytoString(LTSSM_STATE &state) override;
    void LTSSMStringtoBinary(LTSSM_STATE &state) override;

private:
    void LoadDictionary();
    u32 Read(u32 address, u32 &value);
    u32 Write(u32 address, u32 value);
    // Reads a start or stop trigger word (told apart by its address) into
    // the codes, "any" flags and names of status.
    u32 ReadTrigger(u32 address, u32 &word, LTSSM_STATUS &status);
};

#endif
