// Pieces of the families' summary objects: the text reports added under
// their keys in order (the first failing one ends the summary with its
// status), and the lane counts of the primary PHY and, with an external
// PHY, of the companion PHY.
#ifndef AGENT_FAMILIES_FAMILY_SUMMARY_H
#define AGENT_FAMILIES_FAMILY_SUMMARY_H

#include <initializer_list>
#include <string>
#include <utility>

#include "adapter.h"
#include "json_writer.h"

template <typename Adapter>
using SummaryReport = std::pair<const char *, u32 (Adapter::*)(std::string &)>;

template <typename Adapter>
u32 AddSummaryReports(Adapter &adapter, JSONWriter &writer, std::initializer_list<SummaryReport<Adapter>> reports)
{
    for (const auto &report : reports) {
        std::string text;
        if (const u32 status = (adapter.*report.second)(text))
            return status;
        writer.AddKeyValue(report.first, text);
    }
    return 0;
}

inline void AddSummaryLaneCounts(const CAdapter &adapter, JSONWriter &writer)
{
    writer.AddKeyValue("LANES-PRIMARY-PHY-LINE", adapter.lanesPrimaryPhyLine);
    writer.AddKeyValue("LANES-PRIMARY-PHY-HOST", adapter.lanesPrimaryPhyHost);
    if (adapter.externalPhyType != 0) {
        writer.AddKeyValue("LANES-COMPANION-PHY-LINE", adapter.lanesCompanionPhyLine);
        writer.AddKeyValue("LANES-COMPANION-PHY-HOST", adapter.lanesCompanionPhyHost);
    }
}

#endif
