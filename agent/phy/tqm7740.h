// Stand-in for the copper family's Halvik PHY interface, until that
// interface lands: the three test-mode calls the YSKA pattern generator
// makes. Each call is recorded with the current adapter and its arguments
// and answers the status a test scripted for it; unscripted, the IEEE
// test-mode call answers 0 for the speed classes 2 to 5 and 7 for any
// other, the two 100BASE-TX waveform calls answer 0. Nothing reaches a PHY.
#ifndef AGENT_PHY_TQM7740_H
#define AGENT_PHY_TQM7740_H

#include <map>
#include <string>
#include <vector>

#include "zel_types.h"

class TQM7740 {
public:
    struct Call {
        std::string name;
        void *adapter;
        std::vector<unsigned> arguments;
        bool operator==(const Call &other) const = default;
    };

    static void SetCurrentAdapterQNWK(void *adapter);
    static u32 TQM774x_set_IEEE_TestMode(unsigned port, unsigned char testMode, unsigned char speedClass,
                                         unsigned char tone);
    static u32 TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x(unsigned port, unsigned enable);
    static u32 TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_8_Duty_Cycle(unsigned port, unsigned enable);

    // The recorded calls (not SetCurrentAdapterQNWK), the answers by call
    // name, and a fresh start.
    static std::vector<Call> &Calls();
    static void Script(const std::string &name, u32 status);
    static void Reset();

private:
    static u32 Record(const char *name, std::vector<unsigned> arguments, u32 unscripted);
};

#endif
