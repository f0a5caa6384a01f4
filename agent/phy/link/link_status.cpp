// The link-status base's registration and the TRVQ variant's own object.
#include "link_status.h"

#include "adapter.h"
#include "json_writer.h"

LinkStatus::LinkStatus(CAdapter *adapter)
{
    initTags(adapter, {"LINKSTATUS", "LINKSTATUS-getANCapabilities", "LINKSTATUS-getForcedSpeed"});
}

LinkStatusTRVQ::LinkStatusTRVQ(CAdapter *adapter) : LinkStatus(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}
