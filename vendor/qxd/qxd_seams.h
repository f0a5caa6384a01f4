// The one seam of the QXD interface: how it constructs the SerDes access
// library handle of a PHY (tests make construction fail).
#ifndef QXD_SEAMS_H
#define QXD_SEAMS_H

#include "sdal.h"

namespace qxd_seams {

using SerdesConstructor = Sdal_t *(*)();
// Installs a constructor (null: the library's own); returns the one before.
SerdesConstructor SetSerdesConstructor(SerdesConstructor construct);

} // namespace qxd_seams

#endif
