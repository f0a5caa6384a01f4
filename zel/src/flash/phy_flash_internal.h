// What the external PHY NVM files share: PHY flash ownership held for one
// routine unless its caller holds it already.
#ifndef ZEL_PHY_FLASH_INTERNAL_H
#define ZEL_PHY_FLASH_INTERNAL_H

#include "public_call.h"
#include "zel_phy_calls.h"

namespace zel::phy_nvm {

// Taken at construction when not held; given back at destruction only when
// taken here. A failure to take it is the routine's answer.
class Ownership {
public:
    explicit Ownership(ADAPTER_HANDLE adapter) : adapter_(adapter)
    {
        if (zel::core::Adapter(adapter)->PhyFlash.OwnershipHeld == 1)
            return;
        status_ = ZelAcquirePhyFlashOwnership(adapter);
        taken_ = status_ == ZEL_SUCCESS;
    }
    ~Ownership() { Release(); }
    Ownership(const Ownership &) = delete;
    Ownership &operator=(const Ownership &) = delete;

    STATUS_CODE status() const { return status_; }
    // Gives back what was taken here now rather than at the end.
    void Release()
    {
        if (taken_)
            ZelReleasePhyFlashOwnership(adapter_);
        taken_ = false;
    }

private:
    ADAPTER_HANDLE adapter_;
    STATUS_CODE status_ = ZEL_SUCCESS;
    bool taken_ = false;
};

} // namespace zel::phy_nvm

#endif
