// The pattern generator base's registration and texts, and the Ondel
// generator.
#include "tx_pat_gen.h"

#include "adapter.h"
#include "io_controller.h"

u32 TxPatSaysNotImplemented(int form)
{
    const std::string line = "setTxPattern(" + std::to_string(form) + ") is not implemented\r\n";
    vexasend(line.c_str(), PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

u32 TxPatSaysNotSupported()
{
    vexasend("Pattern not supported\r\n", PRI_SILENT);
    return 0;
}

TxPatGen::TxPatGen(CAdapter *adapter)
{
    initTags(adapter, {"TXPATGEN"});
}

TxPatGenOndel::TxPatGenOndel(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    (void)adapter_;
    (void)port_;
}
