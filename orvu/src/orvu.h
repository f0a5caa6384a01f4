/* The console UI library: everything a program includes. */
#ifndef ORVU_H
#define ORVU_H

#include "orvu_cmdparse.h"
#include "orvu_control.h"
#include "orvu_convert.h"
#include "orvu_device.h"
#include "orvu_message.h"
#include "orvu_os.h"
#include "orvu_register.h"
#include "orvu_scheme.h"
#include "orvu_screen.h"
#include "orvu_selection.h"
#include "orvu_terminal.h"
#include "orvu_types.h"

#endif
