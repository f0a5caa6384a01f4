// The command node classes of the PCIe and receive/transmit group: the typed
// PCIE-LINK, PCIE-SUMMARY, PCIE-DEVICE, PCIE-RX, PCIE-TX, LTSSM-LOGGER, RX and
// TX nodes and their list-style counterparts, each accepting the system
// types of its group; and the ADMINQ node of the 100-gigabit family. The
// operation words of each class are registered as they are built. The
// PCIE-LINK, PCIE-SUMMARY and PCIE-DEVICE nodes are in pcie_link_commands.h,
// the LTSSM-LOGGER nodes in ltssm_logger_commands.h, the PCIE-RX and PCIE-TX
// nodes in pcie_lane_commands.h, the RX and TX nodes in rx_commands.h and
// tx_commands.h.
#ifndef AGENT_COMMANDS_SNIVA_PCIE_RXTX_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_PCIE_RXTX_COMMANDS_H

#include "ltssm_logger_commands.h"
#include "operation_node.h"
#include "pcie_lane_commands.h"
#include "pcie_link_commands.h"
#include "rx_commands.h"
#include "tx_commands.h"

// The system types each typed class accepts.
bool PcieTypedAccepts(u32 type);  // 1, 2, 3 and 14
bool RxTypedAccepts(u32 type);    // 1 to 15
bool TxTypedAccepts(u32 type);    // 1 to 13 and 15

// A list-style class: the adapter check; the words of its system types.
#define SNIVA_LIST_GROUP_NODE(Class)                                                                                   \
    class Class : public ListCommand<Class> {                                                                          \
    public:                                                                                                            \
        SNIVA_NODE_CONSTRUCTOR(Class, ListCommand<Class>)                                                              \
        void LoadFunctors() { ListSystemType(); }                                                                      \
    };

// "ADMINQ" of system types 16 and 19 (admin_queue_node.h).
#include "admin_queue_node.h"

#endif
