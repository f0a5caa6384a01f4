// The queue and traffic engines of the iWARP cluster model. Until they are
// in place a function has none: its doorbells and queue registers are plain
// registers.
#include "sim/vanq/vanq_model.h"

namespace zkt::sim {

std::unique_ptr<VanqEngineHooks> CreateVanqEngines(VanqModel &)
{
    return nullptr;
}

} // namespace zkt::sim
