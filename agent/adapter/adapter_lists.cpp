// The adapter's PHY, MAC and JSON object lists, the current PHY and its side,
// the PHY type numbers of the tags, lane counts, HSS selection, the system
// type and the test matrix.
#include <algorithm>
#include <cstdio>

#include "adapter.h"
#include "hss_base.h"
#include "device_roles.h"
#include "hal_matrix.h"
#include "io_controller.h"
#include "json_writer.h"

namespace {

void SendLine(const char *format, const char *text)
{
    char line[256];
    std::snprintf(line, sizeof(line), format, text);
    vexasend(line, PRI_SILENT);
}

void SendSize(size_t size)
{
    char line[256];
    std::snprintf(line, sizeof(line), "SIZE:%d\r\n", static_cast<int>(size));
    vexasend(line, PRI_SILENT);
}

bool IsSingleLane(u32 deviceId)
{
    return IsDeviceRole(deviceId, DeviceRole::SingleLaneController);
}

} // namespace

u32 CAdapter::PhyTypeOfTag(const std::string &tag)
{
    static const std::pair<const char *, u32> kTags[] = {
        {"ONDEL_BNQ", 4}, {"RAVESK", 1},        {"RAVESK73", 3},         {"RAVESK73_MLW", 8},
        {"MEROPHY", 2},   {"ORRIMO_OR4223", 5}, {"OTHER_BASET_PHY", 11}, {"OSML", 6},
        {"LDRV", 7},      {"TRVQ", 9},          {"QLLN", 10},            {"JASTRO", 15},
    };
    for (const auto &entry : kTags) {
        if (tag == entry.first)
            return entry.second;
    }
    return 0;
}

namespace {

// Takes ownership of an object once, however often it is added.
template <typename T> void Own(std::vector<std::unique_ptr<T>> &owned, T *object)
{
    if (!object)
        return;
    for (const auto &held : owned) {
        if (held.get() == object)
            return;
    }
    owned.emplace_back(object);
}

} // namespace

u32 CAdapter::addPhy(Phy *phy)
{
    Own(ownedPhys_, phy);
    phyList.push_back(phy);
    lastAddedPhy = phy;
    return 0;
}

Phy *CAdapter::selectPhy(unsigned index)
{
    return index < phyList.size() ? phyList[index] : nullptr;
}

Phy *CAdapter::selectPhy(const std::string &tag)
{
    for (Phy *phy : phyList) {
        if (phy && phy->getTag() == tag)
            return phy;
    }
    return nullptr;
}

u32 CAdapter::setCurrentPhy(unsigned index)
{
    currentPhy = index;
    return 0;
}

u32 CAdapter::setCurrentPhy(const std::string &tag)
{
    bool matched = false;
    for (size_t i = 0; i < phyList.size(); i++) {
        if (phyList[i] && phyList[i]->getTag() == tag) {
            currentPhy = static_cast<u32>(i);
            matched = true;
        }
    }
    return matched ? 0 : 1;
}

Phy *CAdapter::getCurrentPhy()
{
    return selectPhy(currentPhy);
}

u32 CAdapter::getCurrentPhyType()
{
    Phy *phy = getCurrentPhy();
    return phy ? PhyTypeOfTag(phy->getTag()) : 0;
}

std::string CAdapter::determineInternalExternalPhyByTag(const std::string &tag)
{
    return tag == "ORRIMO_OR4223" || tag == "OSML" || tag == "LDRV" ? "COMPANION" : "PRIMARY";
}

u32 CAdapter::showPhyList()
{
    SendSize(phyList.size());
    for (Phy *phy : phyList) {
        const std::string tag = phy ? phy->getTag() : "";
        const std::string line = determineInternalExternalPhyByTag(tag) + " : " + tag;
        SendLine("%s", line.c_str());
        vexasend("\r\n", PRI_SILENT);
    }
    return 0;
}

u32 CAdapter::GetExternalPhyType(std::string &name)
{
    switch (externalPhyType) {
    case 5: name = "ORRIMO_OR4223"; break;
    case 6: name = "OSML"; break;
    case 7: name = "LDRV"; break;
    case 10: name = "QLLN"; break;
    case 13: name = "YSKA"; break;
    default: name = "None"; break;
    }
    return 0;
}

u32 CAdapter::getSystemType()
{
    const u32 external = externalPhyType;
    switch (internalPhyType) {
    case 1:
        return external == 7 ? 5 : 4;
    case 3:
        if (external == 7) return 7;
        if (external == 5) return 8;
        if (external == 11) return 9;
        return 6;
    case 4:
        if (external == 7) return 2;
        if (external == 6) return 3;
        if (external == 10) return 15;
        if (IsDeviceRole(deviceId, DeviceRole::TenGigSerialController)) return 17;
        if (IsDeviceRole(deviceId, DeviceRole::CopperFamilyController)) return 17;
        if (external == 13) return 17;
        return 1;
    case 8:
        if (external == 7) return 11;
        if (external == 5) return 12;
        if (external == 11) return 13;
        return 10;
    case 9: return 14;
    case 12: return 16;
    case 14: return 18;
    case 15: case 16: return 19;
    default: return 0;
    }
}

u32 CAdapter::SetMaxLanes()
{
    lanesPrimaryPhyLine = 0;
    lanesPrimaryPhyHost = 0;
    switch (internalPhyType) {
    case 1: case 3: case 8: lanesPrimaryPhyLine = 1; break;
    case 4: lanesPrimaryPhyLine = IsSingleLane(deviceId) ? 1 : 4; break;
    case 9: lanesPrimaryPhyLine = 4; lanesPrimaryPhyHost = 1; break;
    default: break;
    }
    lanesCompanionPhyLine = 0;
    lanesCompanionPhyHost = 0;
    switch (externalPhyType) {
    case 5: case 6: case 7: lanesCompanionPhyLine = 1; break;
    case 10: lanesCompanionPhyLine = 4; lanesCompanionPhyHost = 4; break;
    case 13: lanesCompanionPhyLine = 4; break;
    default: break;
    }
    return 0;
}

u32 CAdapter::GetPhyLaneCount()
{
    const u32 type = getCurrentPhyType();
    if (phySide == 1)
        return type == 7 ? 1 : type == 10 ? 4 : 0;
    switch (type) {
    case 1: case 3: case 5: case 6: case 8: return 1;
    case 4: case 7: case 9: case 10: return IsSingleLane(deviceId) ? 1 : 4;
    default: return 0;
    }
}

u32 CAdapter::setHSSPhyType(CurrentHssPhyDef kind)
{
    hssPhyType = kind;
    useHss = 1;
    if (kind == HSS_PHY_INTERNAL) {
        currentHss = internalHss;
    } else if (kind == HSS_PHY_EXTERNAL) {
        currentHss = externalHss;
        useHss = 0;
    } else if (kind == HSS_PHY_NONE) {
        useHss = 0;
    }
    return 0;
}

HSS_Base *CAdapter::KeepHss(HSS_Base *hss)
{
    if (hss)
        ownedHss_.emplace_back(hss);
    return hss;
}

CurrentHssPhyDef CAdapter::getcurrentHSSPhyType()
{
    return hssPhyType;
}

u32 CAdapter::addMac(Mac *mac)
{
    Own(ownedMacs_, mac);
    macList.push_back(mac);
    lastAddedMac = mac;
    return 0;
}

Mac *CAdapter::selectMac(unsigned index)
{
    return index < macList.size() ? macList[index] : nullptr;
}

Mac *CAdapter::selectMac(const std::string &tag)
{
    for (Mac *mac : macList) {
        if (mac && mac->getTag() == tag)
            return mac;
    }
    return nullptr;
}

u32 CAdapter::showMacList()
{
    SendSize(macList.size());
    for (Mac *mac : macList) {
        SendLine("Tag:%s", mac ? mac->getTag().c_str() : "");
        vexasend("\r\n", PRI_SILENT);
    }
    return 0;
}

u32 CAdapter::addJsonObj(JSONWriter *writer)
{
    Own(ownedJson_, writer);
    jsonObjList.push_back(writer);
    return 0;
}

JSONWriter *CAdapter::selectJsonObj(unsigned index)
{
    return index < jsonObjList.size() ? jsonObjList[index] : nullptr;
}

JSONWriter *CAdapter::selectJsonObj(const std::string &tag)
{
    for (JSONWriter *writer : jsonObjList) {
        if (writer && writer->getTag() == tag)
            return writer;
    }
    return nullptr;
}

u32 CAdapter::getIndexOfSelectJsonObj(JSONWriter *writer)
{
    if (!writer)
        return 0xFFFFFFFFu;
    auto found = std::find(jsonObjList.begin(), jsonObjList.end(), writer);
    return found == jsonObjList.end() ? 0xFFFFFFFFu : static_cast<u32>(found - jsonObjList.begin());
}

u32 CAdapter::deleteJSonObjectListByIndex(unsigned index)
{
    if (index < jsonObjList.size())
        jsonObjList.erase(jsonObjList.begin() + index);
    return 0;
}

u32 CAdapter::deleteByObjectReference(JSONWriter *writer)
{
    return deleteJSonObjectListByIndex(getIndexOfSelectJsonObj(writer));
}

u32 CAdapter::deleteByKey(const std::string &tag)
{
    return deleteByObjectReference(selectJsonObj(tag));
}

u32 CAdapter::showJsonObjList()
{
    SendSize(jsonObjList.size());
    for (JSONWriter *writer : jsonObjList) {
        SendLine("TAG:%s", writer ? writer->getTag().c_str() : "");
        vexasend("\r\n", PRI_SILENT);
    }
    return 0;
}

std::vector<JSONWriter *> CAdapter::getJsonObjectList()
{
    return jsonObjList;
}

u32 CAdapter::AddMatrix(HAL_Matrix *matrix)
{
    if (testMatrix != matrix)
        delete testMatrix;
    if (matrix)
        matrix->AddAdapter(this);
    testMatrix = matrix;
    return 0;
}
