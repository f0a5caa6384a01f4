// The MAC status component behind STATUS and STATUSBASET: the parameter
// record the commands build, the base that only says it is not implemented,
// and the common adapter's MacStatusZkt, which reports link, speed, mode and
// type as key/value text or JSON.
#ifndef AGENT_PHY_MAC_STATUS_H
#define AGENT_PHY_MAC_STATUS_H

#include <list>
#include <string>

#include "zel_types.h"

class CAdapter;
class JSONWriter;

// The words of one STATUS call.
struct _STATUS_PARAMS {
    std::string format = "KV";    // not read by the components
    std::list<std::string> items; // the words after the command word
    bool itemize = false;         // items is not empty
};

class MacStatus {
public:
    virtual ~MacStatus() = default;
    // Sends "Warning: getStatus() is not implemented\r\n"; 0.
    virtual int getStatus(_STATUS_PARAMS params);
};

class MacStatusZkt : public MacStatus {
public:
    // Registers "MAC-STATUS-COMMON" and writes into the adapter's first
    // object with that tag.
    explicit MacStatusZkt(CAdapter *adapter);
    // Clears the result object, runs the reports the items name (all four
    // without items, or with the single item "JSON"), prints; 0. "JSON"
    // switches this component to JSON output for good.
    int getStatus(_STATUS_PARAMS params) override;

private:
    void ReportLink();
    void ReportSpeed();
    void ReportMode();
    void ReportType();
    // Reads the link speed code into the adapter and the two texts.
    void ReadSpeed();
    void Print();

    char output_[2048] = {};
    CAdapter *adapter_;
    JSONWriter *result_ = nullptr;
    std::string tag_ = "MAC-STATUS-COMMON";
    std::string typeText_ = "NA";
    std::string speedText_ = "NA";
    std::string outputFormat_ = "KV";
};

// A placeholder nothing constructs.
class MacStatusFp {};

#endif
