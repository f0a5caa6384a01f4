// HALInterface: placeholder of a hardware-abstraction layer the agent does
// not otherwise have; it answers with one fixed message.
#ifndef AGENT_SHELL_HAL_PLACEHOLDERS_H
#define AGENT_SHELL_HAL_PLACEHOLDERS_H

#include "zel_types.h"

// Argument type of the two loaders; no values are used.
enum HAL_LOADING_TYPE : u32 {
    HAL_LOADING_NONE = 0,
};

class HALInterface {
public:
    HALInterface();
    ~HALInterface();

    // Sends "inside HALInterface class\r\n"; returns 2.
    u32 skerroToHAL();
    // Do nothing; return 2.
    u32 loadHALCommandSpec(HAL_LOADING_TYPE type);
    u32 loadCrossReference(HAL_LOADING_TYPE type);
};

#endif
