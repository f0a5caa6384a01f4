// The MAC kinds and their builder.
#include "mac.h"

#include "mac_status.h"

Mac::Mac() = default;
Mac::~Mac() = default;

void Mac::ownStatus(MacStatus *status)
{
    owned_.reset(status);
}

MacZkt::MacZkt(CAdapter *adapter, const std::string &) : adapter_(adapter)
{
    auto *status = new MacStatusZkt(adapter_);
    ownStatus(status);
    setMacStatus(status);
}

MacFp::MacFp(CAdapter *, const std::string &) {}

Mac *MacBuilder::createMac(CAdapter *adapter, MAC_TYPE type, const std::string &tag)
{
    switch (type) {
    case MAC_TYPE_ZKT: return new MacZkt(adapter, tag);
    case MAC_TYPE_FP: return new MacFp(adapter, tag);
    default: return new Mac();
    }
}
