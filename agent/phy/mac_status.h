// The MAC status component behind the STATUS command on adapters without
// the long status report, with the parameter record it takes, and the
// receive eye-margining component the EHM command drives. These are the
// bases: until the per-family components exist, they only say so.
#ifndef AGENT_PHY_MAC_STATUS_H
#define AGENT_PHY_MAC_STATUS_H

#include <list>
#include <string>

#include "adapter_types.h"

// The display words of one STATUS call.
struct _STATUS_PARAMS {
    std::string format = "KV";
    std::list<std::string> words;
    bool wordsGiven = false;
};

class MacStatus {
public:
    virtual ~MacStatus() = default;
    // Sends "Warning: getStatus() is not implemented\r\n"; 0.
    virtual u32 getStatus(_STATUS_PARAMS params);
};

class RxEyeCtrl {
public:
    virtual ~RxEyeCtrl() = default;
    // Runs and prints an eye-height margining measurement.
    virtual u32 runEhm(_EHM_PARAMS params) = 0;
};

#endif
