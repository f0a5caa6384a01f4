// The table of device-model kinds; each family's model adds its row here.
#include "sim/core/models.h"

#include <functional>

#include "sim/blocks/flash_port_model.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/dulme/dulme_model.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/gigabit/gbe_sriov.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "sim/ozuk/ozuk_model.h"
#include "sim/palmgate/palmgate_model.h"
#include "sim/pn40r/pn40r_model.h"
#include "sim/kzq7x/kzq7x_model.h"
#include "sim/kzv5x/kzv5x_model.h"
#include "sim/qdmx/qdmx_model.h"
#include "sim/vanq/vanq_model.h"
#include "sim/yrdc/yrdc_model.h"

namespace zkt::sim {

namespace {

// Ties the kind names a topology can give to factories of device models. One table serves both
// lookups, so a row added to it can at once be created by CreateModel and is listed by ModelKinds.
// CreateModel runs the factory of the first row whose name matches, so each call yields a separate
// model that belongs to the caller.
struct ModelKind {
    const char *name;
    std::function<std::unique_ptr<DeviceModel>()> create;
};

// The local static is built on the first call and only once, even when threads arrive together;
// later calls share it. Building it creates no model, because the rows hold only the lambdas.
const std::vector<ModelKind> &Kinds()
{
    static const std::vector<ModelKind> kinds = {
        {"registers", [] { return std::make_unique<RegisterFileModel>(); }},
        {GigabitModel::kKind, [] { return std::make_unique<GigabitModel>(); }},
        {GigabitSriovModel::kKind, [] { return std::make_unique<GigabitSriovModel>(); }},
        {FlashPortModel::kKind, [] { return std::make_unique<FlashPortModel>(); }},
        {GbeZv15Model::kKind, [] { return std::make_unique<GbeZv15Model>(); }},
        {GbeChipsetModel::kKind, [] { return std::make_unique<GbeChipsetModel>(); }},
        {BrenmoorModel::kKind, [] { return std::make_unique<BrenmoorModel>(); }},
        {DulmeModel::kKind, [] { return std::make_unique<DulmeModel>(); }},
        {OzukModel::kKind, [] { return std::make_unique<OzukModel>(); }},
        {OzukTraximModel::kKind, [] { return std::make_unique<OzukTraximModel>(); }},
        {PalmgateModel::kKind, [] { return std::make_unique<PalmgateModel>(); }},
        {Kzq7xModel::kKind, [] { return std::make_unique<Kzq7xModel>(); }},
        {Kzv5xModel::kKind, [] { return std::make_unique<Kzv5xModel>(); }},
        {QdmxModel::kKind, [] { return std::make_unique<QdmxModel>(); }},
        {VanqModel::kKind, [] { return std::make_unique<VanqModel>(); }},
        {Pn40rModel::kKind, [] { return std::make_unique<Pn40rModel>(); }},
        {YrdcModel::kKind, [] { return std::make_unique<YrdcModel>(); }},
    };
    return kinds;
}

} // namespace

std::unique_ptr<DeviceModel> CreateModel(const std::string &kind)
{
    for (const ModelKind &entry : Kinds()) {
        // The std::string comparison looks at the text, not the pointer, and is exact: "Registers"
        // does not find the row "registers".
        if (kind == entry.name)
            return entry.create();
    }
    return nullptr;
}

std::vector<std::string> ModelKinds()
{
    std::vector<std::string> names;
    // Names come out in table order, not sorted.
    for (const ModelKind &entry : Kinds())
        names.emplace_back(entry.name);
    return names;
}

} // namespace zkt::sim
