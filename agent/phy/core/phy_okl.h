// The OKL PHY (100-gigabit family): a Phy that owns a handle of the SerDes
// access library, whose SBus callbacks reach the SerDes through the adapter
// (the PCIe path or the Ethernet path).
#ifndef AGENT_PHY_PHY_OKL_H
#define AGENT_PHY_PHY_OKL_H

#include "phy.h"
#include "sdal.h"

class CAdapter;

class PhyOKL : public Phy {
public:
    // The handle alone, no components.
    explicit PhyOKL(CAdapter *owner);
    // The OKL composition with the tag, then the handle.
    PhyOKL(CAdapter *owner, const std::string &tag);
    ~PhyOKL() override;

    // SBus callbacks: command 1 writes, 2 reads, any other does nothing and
    // answers 1; 1 when the adapter operation returned 0, else 0; 0 for a
    // handle without its adapter.
    static uint SDALReadWriteSBUSPCIe(Sdal_t *handle, uint address, unsigned char reg, unsigned char command,
                                      uint *data);
    static uint SDALReadWriteSBUSEthernet(Sdal_t *handle, uint address, unsigned char reg, unsigned char command,
                                          uint *data);
    // The open and close callback: nothing to open.
    static int OpenCloseSDAL(Sdal_t *handle);

    // Creates the handle over the PCIe path and runs the library's discovery.
    void InitializeSDAL();

    Sdal_t *sdal = nullptr;
    unsigned char pcieSbus = 0;
    CAdapter *adapter = nullptr;
};

#endif
