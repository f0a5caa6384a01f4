// The PHY container's destructor: the components it owns go with it.
#include "phy.h"

Phy::~Phy() = default;
