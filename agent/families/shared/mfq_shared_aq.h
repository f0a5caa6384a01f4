// MFQSharedAQ: the 100-gigabit family's shared admin-queue component: the
// firmware's health reporting (scope, events from the admin receive queue,
// clear) and the controller's port options (list and selection).
#ifndef AGENT_FAMILIES_MFQ_SHARED_AQ_H
#define AGENT_FAMILIES_MFQ_SHARED_AQ_H

#include <string>

#include "phy_component.h"

class MFQSharedAQ : public SharedAQ {
public:
    // Registers the tag "MFQSHAREDAQ" with the adapter.
    explicit MFQSharedAQ(CAdapter *adapter);

    // "PF", "ALLPF" or "GLOBAL" (0xFF20); 1 for another scope, nothing sent.
    u32 SetHealthConfig(CAdapter *adapter, std::string scope) override;
    // The first health-status event (0xFF22) of the admin receive queue, at
    // most 10 records; other events are dropped. A report of count 0 when
    // none is found; the report is left as it was for an event of no
    // records or of a non-zero return value.
    u32 GetHealthEvents(CAdapter *adapter, std::string &report) override;
    u32 ClearHealthEvents(CAdapter *adapter) override;
    // 0x06EB, then the NVM checksum; 1 in recovery mode or for an option
    // above 15 (nothing sent), or when the checksum update fails. A refused
    // command is the result and leaves the checksum alone.
    u32 SetPortOption(CAdapter *adapter, u32 option) override;
    // 0x06EA: at most 12 options with their PMD count and speed, the active
    // one, the firmware's recovery mode and a pending reboot. A failed
    // command is printed on the console and is the result; the report is
    // left as it was.
    u32 GetPortOptions(CAdapter *adapter, std::string &report) override;
};

#endif
