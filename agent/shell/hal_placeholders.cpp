// HALInterface placeholder.
#include "hal_placeholders.h"

#include "io_controller.h"

namespace {

constexpr u32 kNotDone = 2;

} // namespace

HALInterface::HALInterface() = default;

HALInterface::~HALInterface() = default;

u32 HALInterface::skerroToHAL()
{
    vexasend("inside HALInterface class\r\n", PRI_SILENT);
    return kNotDone;
}

u32 HALInterface::loadHALCommandSpec(HAL_LOADING_TYPE /*type*/)
{
    return kNotDone;
}

u32 HALInterface::loadCrossReference(HAL_LOADING_TYPE /*type*/)
{
    return kNotDone;
}
