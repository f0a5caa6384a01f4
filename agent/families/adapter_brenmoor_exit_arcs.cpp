// Adapter_Brenmoor: the LTSSM exit arcs named both ways, over the shared
// exit-arc table and dictionary.
#include "adapter_brenmoor.h"
#include "ltssm_exit_arcs.h"

u32 Adapter_Brenmoor::GetLTSSMExitArcValue(std::string name, u32 &value)
{
    value = ltssm_exit_arcs::ArcValue(name);
    return 0;
}

u32 Adapter_Brenmoor::GetLTSSMExitArcNames(std::string path, std::string &name)
{
    name = ltssm_exit_arcs::ArcName(exitArcNames, path);
    return 0;
}
