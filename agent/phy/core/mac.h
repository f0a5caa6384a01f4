// The MAC model of an adapter: Mac with its status component and tag, the
// common adapter's MacZkt (which makes its MacStatusZkt), MacFp (no status)
// and MacBuilder, which picks the kind by MAC type.
#ifndef AGENT_PHY_MAC_H
#define AGENT_PHY_MAC_H

#include <memory>
#include <string>

#include "zel_types.h"

class CAdapter;
class MacStatus;

class Mac {
public:
    Mac();
    Mac(const Mac &) = delete;
    Mac &operator=(const Mac &) = delete;
    // Frees the status component the MAC kind made; the adapter frees MACs
    // through this base.
    virtual ~Mac();

    // The status component; null until set. Setting replaces the pointer
    // without destroying the one before.
    MacStatus *getMacStatusObj() const { return status_; }
    void setMacStatus(MacStatus *status) { status_ = status; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    std::string getTag() const { return tag_; }

protected:
    // Takes ownership of a status component this MAC created.
    void ownStatus(MacStatus *status);

private:
    MacStatus *status_ = nullptr;
    std::string tag_;
    std::unique_ptr<MacStatus> owned_;
};

// The common adapter's MAC. Neither kind keeps the tag it is given.
class MacZkt : public Mac {
public:
    MacZkt(CAdapter *adapter, const std::string &tag);

private:
    CAdapter *adapter_;
};

class MacFp : public Mac {
public:
    MacFp(CAdapter *adapter, const std::string &tag);
};

// MAC types: 0 MacZkt, 1 MacFp, any other a bare Mac.
enum MAC_TYPE : u32 { MAC_TYPE_ZKT = 0, MAC_TYPE_FP = 1 };

class MacBuilder {
public:
    Mac *createMac(CAdapter *adapter, MAC_TYPE type, const std::string &tag);
};

#endif
