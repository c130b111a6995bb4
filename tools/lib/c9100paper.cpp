// Paper handling of the Corvane 9100 model: input devices with their trays, the output bins,
// and the maps from Windows bin numbers and to the printer's paper-source codes.
#include "engine/core/assoc.h"
#include "engine/core/bin.h"
#include "engine/core/papdev.h"
#include "engine/core/tray.h"
#include "engine/core/valueattr.h"
#include "tools/lib/c9100parts.h"

namespace corvane9100 {
namespace {

using O = Origin;

struct TrayRow {
  int16_t id;
  const char* name;
  int32_t capacity;     // sheets
  int16_t windowsBin;   // the Windows bin number that selects it
  int16_t pclSource;    // the paper-source code the printer takes
  Origin origin;
};

struct BinRow {
  int16_t id;
  const char* name;
  int32_t capacity;
  int32_t outputFace;   // kFaceDownOutput or 0 (face up)
  Origin origin;
};

struct DeviceRow {
  const char* name;
  const char* text;     // the name shown to users
  int32_t kind;         // kInputUnit or kOutputUnit
  int32_t optional;
  int32_t installed;
  const TrayRow* trays;
  size_t trayCount;
  const BinRow* bins;
  size_t binCount;
  Origin origin;
};

// The ids are given: the printer picture selects 6 for Tray 1, 1 for the standard tray below
// it, 3 for the optional 250-sheet tray and 4 for the optional 500-sheet tray.  Names,
// capacities (but the optional trays' own), the Windows user-bin numbers (256 + tray id, the
// rule extension trays follow) and the source codes are chosen.
const TrayRow kStandardTrays[] = {
    {kTray1, "Tray 1", 100, 256 + kTray1, 4, O::given},
    {kTray2, "Tray 2", 500, 256 + kTray2, 1, O::given},
};
// The two optional trays sit in the same place below the printer, so only one is installed at
// a time; both are Tray 3 to the user.
const TrayRow k500SheetTray[] = {{kTray3Of500Sheets, "Tray 3", 500, 256 + kTray3Of500Sheets, 5, O::given}};
const TrayRow k250SheetTray[] = {{kTray3Of250Sheets, "Tray 3", 250, 256 + kTray3Of250Sheets, 5, O::given}};

// Bin 1 is the "Top Bin (Face-Down)" (PJL word UPPER) as given; bin 2, the other standard
// bin (LOWER), its name and both capacities are chosen.
const BinRow kStandardBins[] = {
    {kTopBin, "Top Bin (Face-Down)", 250, kFaceDownOutput, O::given},
    {kRearBin, "Rear Bin (Face-Up)", 50, 0, O::chosen},
};

// "XXXX1" and "XXXX2" with their texts are given; the standard units' names are chosen.
const DeviceRow kDevices[] = {
    {"STANDARD INPUT", "Standard Trays", kInputUnit, 0, 1, kStandardTrays, 2, nullptr, 0, O::chosen},
    {"XXXX1", "QX 500-Sheet Paper Tray", kInputUnit, 1, 0, k500SheetTray, 1, nullptr, 0, O::given},
    {"XXXX2", "QX 250-Sheet Paper Tray", kInputUnit, 1, 0, k250SheetTray, 1, nullptr, 0, O::given},
    {"STANDARD OUTPUT", "Standard Bins", kOutputUnit, 0, 1, nullptr, 0, kStandardBins, 2, O::chosen},
};

// Windows bin numbers outside the user range: automatic selection and the form source.
constexpr int16_t kWindowsAutoBin = 7;
constexpr int16_t kWindowsFormSource = 15;
// The string ids of the tray names follow the extension trays' rule: 10522 + tray id.
constexpr int32_t kTrayNameBase = 10522;

void addMapping(GResourceMappingList& map, int16_t windowsBin, int16_t trayId) {
  GResourceMapping* mapping = new GResourceMapping(kTrayNameBase + trayId, windowsBin, trayId);
  if (!map.AddMapping(mapping)) delete mapping;  // a tray id already mapped
}

GAttributeComposite* newConfiguration(const DeviceRow& device) {
  GAttributeComposite* configuration = new GAttributeComposite(1);
  for (size_t i = 0; i < device.trayCount; ++i) {
    const TrayRow& tray = device.trays[i];
    GTray* object = new GTray(RWCString(tray.name), tray.id, 0, 0, tray.capacity, kUnknownSheets, nullptr);
    object->SetDisplayString(GDisplayString(0, tray.name, ""));
    configuration->AddChild(object);
  }
  for (size_t i = 0; i < device.binCount; ++i) {
    const BinRow& bin = device.bins[i];
    GBin* object = new GBin(RWCString(bin.name), bin.id, 0, 0, bin.capacity, kUnknownSheets, bin.outputFace, 0);
    object->SetDisplayString(GDisplayString(0, bin.name, ""));
    configuration->AddChild(object);
  }
  return configuration;
}

template <class Visit>
void forEachTray(Visit visit) {
  for (const DeviceRow& device : kDevices) {
    for (size_t i = 0; i < device.trayCount; ++i) visit(device.trays[i]);
  }
}

}  // namespace

GAttributeComposite* BuildPaperHandlingDevices() {
  GAttributeComposite* devices = new GAttributeComposite(keys::printer::kPaperHandlingDevices);
  for (const DeviceRow& row : kDevices) {
    GPaperHandlingDevice* device =
        new GPaperHandlingDevice(0, RWCString(row.name), row.kind, row.optional, row.installed, kMatchNameEquals, 0,
                                 row.text, "");
    device->AddConfiguration(1, newConfiguration(row));
    devices->AddChild(device);
  }
  return devices;
}

GResourceMappingList* BuildOSTrayMap() {
  GResourceMappingList* map = new GResourceMappingList(keys::datafile::kOSTrayMap);
  forEachTray([&](const TrayRow& tray) { addMapping(*map, tray.windowsBin, tray.id); });
  addMapping(*map, kWindowsAutoBin, kTrayByPaperType);
  addMapping(*map, kWindowsFormSource, kFormSource);
  return map;
}

MPersistentObject* BuildPdlTrayMap() {
  MAssociationList* map = new MAssociationList(keys::printer::kPdlTrayMap);
  bool seen[kTrayByPaperType + 1] = {};
  forEachTray([&](const TrayRow& tray) {
    if (seen[tray.id]) return;
    seen[tray.id] = true;
    map->AddChild(new MPersistentAssociation(new GValueAttribute(tray.id, 0), new GValueAttribute(tray.pclSource, 0)));
  });
  // Selection by paper type leaves the choice to the printer: its automatic source.
  map->AddChild(new MPersistentAssociation(new GValueAttribute(kTrayByPaperType, 0), new GValueAttribute(7, 0)));
  return map;
}

}  // namespace corvane9100
