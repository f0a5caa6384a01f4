// Stand-in for what the device initialisation takes from code not built
// yet: there is no memory-cache operation table.
#include "ulviw_ctrl.h"

const ulviw_hmc_ops *ulviw_hmc_ops_table(void)
{
    return nullptr;
}
