// The OKL PHY's SerDes-library binding: the handle and its SBus callbacks.
#include "phy_okl.h"

#include "adapter.h"
#include "phy_composition.h"

namespace {

enum : unsigned char { kSbusWrite = 1, kSbusRead = 2 };

// The two SBus paths as the adapter operations that carry them.
struct SbusPath {
    u32 (CAdapter::*write)(u32, u32, u32);
    u32 (CAdapter::*read)(u32, u32, u32 *);
};

uint RunSbus(const SbusPath &path, Sdal_t *handle, uint address, unsigned char reg, unsigned char command, uint *data)
{
    CAdapter *owner = handle ? static_cast<CAdapter *>(handle->client_data) : nullptr;
    if (!owner)
        return 0;
    u32 status = 0;
    if (command == kSbusWrite)
        status = (owner->*path.write)(address, reg, data ? *data : 0);
    else if (command == kSbusRead)
        status = (owner->*path.read)(address, reg, data);
    return status == 0 ? 1 : 0;
}

} // namespace

uint PhyOKL::SDALReadWriteSBUSPCIe(Sdal_t *handle, uint address, unsigned char reg, unsigned char command, uint *data)
{
    static const SbusPath kPcie = {&CAdapter::WritePCIeSBus, &CAdapter::ReadPCIeSBus};
    return RunSbus(kPcie, handle, address, reg, command, data);
}

uint PhyOKL::SDALReadWriteSBUSEthernet(Sdal_t *handle, uint address, unsigned char reg, unsigned char command,
                                       uint *data)
{
    static const SbusPath kEthernet = {&CAdapter::WriteEthW32, &CAdapter::ReadEthW32};
    return RunSbus(kEthernet, handle, address, reg, command, data);
}

int PhyOKL::OpenCloseSDAL(Sdal_t *) { return 0; }

PhyOKL::PhyOKL(CAdapter *owner) : adapter(owner) { InitializeSDAL(); }

PhyOKL::PhyOKL(CAdapter *owner, const std::string &tag) : adapter(owner)
{
    ComposePhy(*this, owner, PhyKind::OKL, tag);
    InitializeSDAL();
}

PhyOKL::~PhyOKL()
{
    if (sdal)
        sdal_destruct(sdal);
}

void PhyOKL::InitializeSDAL()
{
    sdal = nullptr;
    sdal = sdal_construct();
    if (!sdal)
        return;
    // The library's waits are the access layer's delays, so that on the
    // simulated host they pass on its virtual clock.
    sdal_set_sleep_hook([](void *, uint milliseconds) { ZelDelayMilliseconds(milliseconds); }, nullptr);
    sdal->client_data = adapter;
    sdal->debug = 0;
    sdal->stream_err_logging = 0;
    sdal->communication_method = 0;
    sdal_register_sbus_fn(sdal, SDALReadWriteSBUSPCIe, OpenCloseSDAL, OpenCloseSDAL);
    sdal_get_ip_info(sdal, 0);
    pcieSbus = 1;
}
