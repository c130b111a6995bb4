// Paper handling of the Corvane 9100 model: the standard units and the optional accessories
// with their trays, bins and configurations, and the maps from Windows bin numbers and to the
// printer's paper-source codes.
#include "engine/core/association.h"
#include "engine/core/bin.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "tools/lib/c9100_parts.h"

#include <set>

namespace corvane9100 {
namespace {

using O = Origin;

struct TrayRow {
  int16_t id;
  const char* name;
  int32_t capacity;   // sheets
  int16_t pclSource;  // the paper-source code the printer takes
};

struct BinRow {
  int16_t id;
  const char* name;
  int32_t capacity;
  int32_t outputFace;  // kFaceDownOutput or 0 (face up)
};

// One configuration of a unit: its trays or its bins.
struct ConfigurationRow {
  uint16_t id;
  const TrayRow* trays;
  size_t trayCount;
  const BinRow* bins;
  size_t binCount;
};

struct DeviceRow {
  const char* name;
  const char* text;  // the name shown to users
  uint16_t textId;   // the string of that name, 0 for none
  int32_t kind;      // kInputUnit or kOutputUnit
  int32_t optional;
  int32_t installed;
  int32_t matchMode;  // how discovery recognises the unit in the printer's reply
  int32_t replyKind;  // 1: the reply's memory block chooses the configuration
  const ConfigurationRow* configurations;
  size_t configurationCount;
  Origin origin;  // of the name and text; every tray, bin, mode and capacity is chosen
};

template <class Row, size_t N>
constexpr size_t count(const Row (&)[N]) {
  return N;
}

// The ids of the standard and of the optional Tray 3 are given: the printer picture selects 6
// for Tray 1, 1 for the standard tray below it, 3 for the optional 250-sheet tray and 4 for the
// optional 500-sheet tray.  Names, capacities (but the optional trays' own) and the source
// codes (PCL 5e's: 4 the multipurpose tray, 1 the main tray, 5 the optional tray, 6 the
// envelope feeder, 8 and 9 the high-capacity feeders, 20 upward external trays) are chosen.
const TrayRow kStandardTrays[] = {{kTray1, "Tray 1", 100, 4}, {kTray2, "Tray 2", 500, 1}};
// The two optional trays sit in the same place below the printer, so only one is installed at
// a time; both are Tray 3 to the user.
const TrayRow k500SheetTray[] = {{kTray3Of500Sheets, "Tray 3", 500, 5}};
const TrayRow k250SheetTray[] = {{kTray3Of250Sheets, "Tray 3", 250, 5}};
const TrayRow kEnvelopeFeeder[] = {{kEnvelopeFeederTray, "Envelope Feeder", 75, 6}};
const TrayRow kLargeInput[] = {{kLargeInputTray, "Tray 4", 2000, 8}};
const TrayRow kSecondFeeder[] = {{kSecondFeederTray, "Tray 5", 500, 9}};
// The towers' 500-sheet trays: ids from 21 (the 7-bin towers from 20), which discovery's
// capacity test maps to the reported input indexes 6 to 12.
const TrayRow kTowerTrays[] = {
    {kLargeInputTray, "Tower Tray 1", 500, 20},     {kFirstTowerTray, "Tower Tray 1", 500, 21},
    {kFirstTowerTray + 1, "Tower Tray 2", 500, 22}, {kFirstTowerTray + 2, "Tower Tray 3", 500, 23},
    {kFirstTowerTray + 3, "Tower Tray 4", 500, 24}, {kFirstTowerTray + 4, "Tower Tray 5", 500, 25},
    {kFirstTowerTray + 5, "Tower Tray 6", 500, 26},
};
// A tower of n trays from 21; a 7-tray tower starts at 20.
constexpr const TrayRow* towerOf(size_t trays) { return trays == 7 ? kTowerTrays : kTowerTrays + 1; }

// Bin 1 is the "Top Bin (Face-Down)" (PJL word UPPER) as given; bin 2, the other standard bin
// (LOWER), its name and the capacities are chosen.  The accessories' bins take the ids the
// user interface gives them: 3 the stapler bin, 4 the stapler bin of the "DBM-80", 13 to 17
// mailbox bins (PJL OPTIONALOUTBIN2 to 6; 11 and 12 are the writer's face-up and face-down
// processing values), 2 the bin of the 2500-sheet tray, which the user interface keeps among the
// standard bins 1 and 2.
const BinRow kStandardBins[] = {
    {kTopBin, "Top Bin (Face-Down)", 250, kFaceDownOutput},
    {kRearBin, "Rear Bin (Face-Up)", 50, 0},
};
const BinRow kStaplerBins[] = {{kStaplerBin, "Stapler Bin", 500, kFaceDownOutput}};
const BinRow kMailboxBins[] = {
    {kFirstMailboxBin, "Mailbox Bin 1", 100, kFaceDownOutput},
    {kFirstMailboxBin + 1, "Mailbox Bin 2", 100, kFaceDownOutput},
    {kFirstMailboxBin + 2, "Mailbox Bin 3", 100, kFaceDownOutput},
    {kFirstMailboxBin + 3, "Mailbox Bin 4", 100, kFaceDownOutput},
    {kFirstMailboxBin + 4, "Mailbox Bin 5", 100, kFaceDownOutput},
};
const BinRow kMultifunctionMailbox[] = {
    {kMailboxStaplerBin, "Mailbox Stapler Bin", 250, kFaceDownOutput},
    {kFirstMailboxBin, "Mailbox Bin 1", 100, kFaceDownOutput},
    {kFirstMailboxBin + 1, "Mailbox Bin 2", 100, kFaceDownOutput},
    {kFirstMailboxBin + 2, "Mailbox Bin 3", 100, kFaceDownOutput},
    {kFirstMailboxBin + 3, "Mailbox Bin 4", 100, kFaceDownOutput},
};
const BinRow kMultifunctionStacker[] = {
    {kMailboxStaplerBin, "Mailbox Stapler Bin", 250, kFaceDownOutput},
    {kFirstMailboxBin, "Stacker Bin", 1000, kFaceDownOutput},
};
const BinRow kLargeOutput[] = {{kRearBin, "2500-Sheet Output Tray", 2500, kFaceDownOutput}};

const ConfigurationRow kStandardInput[] = {{1, kStandardTrays, 2, nullptr, 0}};
const ConfigurationRow k500Sheet[] = {{1, k500SheetTray, 1, nullptr, 0}};
const ConfigurationRow k250Sheet[] = {{1, k250SheetTray, 1, nullptr, 0}};
const ConfigurationRow kEnvelope[] = {{1, kEnvelopeFeeder, 1, nullptr, 0}};
const ConfigurationRow kLarge[] = {{1, kLargeInput, 1, nullptr, 0}};
const ConfigurationRow kSecond[] = {{1, kSecondFeeder, 1, nullptr, 0}};
const ConfigurationRow kTower2[] = {{1, towerOf(2), 2, nullptr, 0}};
const ConfigurationRow kTower3[] = {{1, towerOf(3), 3, nullptr, 0}};
const ConfigurationRow kTower4[] = {{1, towerOf(4), 4, nullptr, 0}};
const ConfigurationRow kTower5[] = {{1, towerOf(5), 5, nullptr, 0}};
const ConfigurationRow kTower6[] = {{1, towerOf(6), 6, nullptr, 0}};
const ConfigurationRow kTower7[] = {{1, towerOf(7), 7, nullptr, 0}};
const ConfigurationRow kStandardOutput[] = {{1, nullptr, 0, kStandardBins, 2}};
const ConfigurationRow kStapler[] = {{1, nullptr, 0, kStaplerBins, 1}};
const ConfigurationRow kFiveBins[] = {{1, nullptr, 0, kMailboxBins, 5}};
const ConfigurationRow kFourBins[] = {{1, nullptr, 0, kMailboxBins, 4}};
// The "DBM-80" works as a mailbox (2), job separator (3), stacker (4) or collator (5), the
// output-accessory kinds the Configure tab names; the printer's reply chooses one.
const ConfigurationRow kMultifunction[] = {
    {2, nullptr, 0, kMultifunctionMailbox, 5},
    {3, nullptr, 0, kMultifunctionMailbox, 3},
    {4, nullptr, 0, kMultifunctionStacker, 2},
    {5, nullptr, 0, kMultifunctionMailbox, 5},
};
// Configuration 2: the PJL writer names bin 2 OPTIONALOUTBIN1 while it is installed.
const ConfigurationRow kLargeOutputTray[] = {{2, nullptr, 0, kLargeOutput, 1}};

constexpr int32_t kIn = kInputUnit;
constexpr int32_t kOut = kOutputUnit;
constexpr int32_t kEquals = kMatchNameEquals;
constexpr int32_t kOccurs = kMatchNameOccurs;
constexpr int32_t kPerConfiguration = kMatchPerConfiguration;

#define TRV_CONFIGURATIONS(rows) rows, count(rows)
// "XXXX1" and "XXXX2" with their texts and string ids, the towers' names, texts and string
// ids, and the accessory part numbers are given; the standard units' names and the
// accessories' texts are chosen.  Morrance towers are recognised by their trays' capacities,
// Pilecrest towers by a model name that contains theirs, the rest by their exact name.
const DeviceRow kDevices[] = {
    {"STANDARD INPUT", "Standard Trays", 0, kIn, 0, 1, kEquals, 0, TRV_CONFIGURATIONS(kStandardInput), O::chosen},
    {"XXXX1", "QX 500-Sheet Paper Tray", 11192, kIn, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(k500Sheet), O::given},
    {"XXXX2", "QX 250-Sheet Paper Tray", 11212, kIn, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(k250Sheet), O::given},
    {"Z9002", "QX Envelope Feeder", 0, kIn, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(kEnvelope), O::given},
    {"Z9003", "QX 2000-Sheet Input Tray", 0, kIn, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(kLarge), O::given},
    {"Z9004", "QX 500-Sheet Feeder", 0, kIn, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(kSecond), O::given},
    {"MORRANCE MV 3-BIN", "3x500-Sheet Morrance 33", 11179, kIn, 1, 0, kPerConfiguration, 0,
     TRV_CONFIGURATIONS(kTower3), O::given},
    {"MORRANCE MV 4-BIN", "4x500-Sheet Morrance 44", 11180, kIn, 1, 0, kPerConfiguration, 0,
     TRV_CONFIGURATIONS(kTower4), O::given},
    {"MORRANCE MV 7-BIN", "7x500-Sheet Morrance 77", 11182, kIn, 1, 0, kPerConfiguration, 0,
     TRV_CONFIGURATIONS(kTower7), O::given},
    {"PILECREST 2-BIN", "2x500-Sheet Pilecrest KQ 2", 13301, kIn, 1, 0, kOccurs, 0, TRV_CONFIGURATIONS(kTower2),
     O::given},
    {"PILECREST 3-BIN", "3x500-Sheet Pilecrest KQ 3", 11196, kIn, 1, 0, kOccurs, 0, TRV_CONFIGURATIONS(kTower3),
     O::given},
    {"PILECREST 4-BIN", "4x500-Sheet Pilecrest KQ 4", 11197, kIn, 1, 0, kOccurs, 0, TRV_CONFIGURATIONS(kTower4),
     O::given},
    {"PILECREST 5-BIN", "5x500-Sheet Pilecrest KQ 5", 13302, kIn, 1, 0, kOccurs, 0, TRV_CONFIGURATIONS(kTower5),
     O::given},
    {"PILECREST 6-BIN", "6x500-Sheet Pilecrest KQ 6", 11198, kIn, 1, 0, kOccurs, 0, TRV_CONFIGURATIONS(kTower6),
     O::given},
    {"PILECREST 7-BIN", "7x500-Sheet Pilecrest KQ 7", 11199, kIn, 1, 0, kOccurs, 0, TRV_CONFIGURATIONS(kTower7),
     O::given},
    {"STANDARD OUTPUT", "Standard Bins", 0, kOut, 0, 1, kEquals, 0, TRV_CONFIGURATIONS(kStandardOutput), O::chosen},
    {"Z9005", "QX Stapler/Stacker", 0, kOut, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(kStapler), O::given},
    {"Z9006", "QX 5-Bin Mailbox", 0, kOut, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(kFiveBins), O::given},
    {"Z9007", "QX 4-Bin Mailbox", 0, kOut, 1, 0, kEquals, 0, TRV_CONFIGURATIONS(kFourBins), O::given},
    {"DBM-80", "QX Multifunction Mailbox", 0, kOut, 1, 0, kEquals, 1, TRV_CONFIGURATIONS(kMultifunction), O::given},
    {"2500SHEET OUTPUT TRAY", "QX 2500-Sheet Output Tray", 0, kOut, 1, 0, kEquals, 0,
     TRV_CONFIGURATIONS(kLargeOutputTray), O::given},
};
#undef TRV_CONFIGURATIONS

// Windows bin numbers outside the user range: automatic selection and the form source.
constexpr int16_t kWindowsAutoBin = 7;
constexpr int16_t kWindowsFormSource = 15;
// The Windows user bin of a tray is 256 + its id and the string id of its name 10522 + its id,
// the rule extension trays follow (given), applied to the model's own trays (chosen).
constexpr int16_t kWindowsUserBins = 256;
constexpr int32_t kTrayNameBase = 10522;

void addMapping(GResourceMappingList& map, int16_t windowsBin, int16_t trayId) {
  GResourceMapping* mapping = new GResourceMapping(kTrayNameBase + trayId, windowsBin, trayId);
  if (!map.AddMapping(mapping)) delete mapping;  // a tray id already mapped
}

GAttributeComposite* newConfiguration(const ConfigurationRow& row) {
  GAttributeComposite* configuration = new GAttributeComposite(1);
  for (size_t i = 0; i < row.trayCount; ++i) {
    const TrayRow& tray = row.trays[i];
    GTray* object = new GTray(RWCString(tray.name), tray.id, 0, 0, tray.capacity, kUnknownSheets, nullptr);
    object->SetDisplayString(GDisplayString(0, tray.name, ""));
    configuration->AddChild(object);
  }
  for (size_t i = 0; i < row.binCount; ++i) {
    const BinRow& bin = row.bins[i];
    GBin* object = new GBin(RWCString(bin.name), bin.id, 0, 0, bin.capacity, kUnknownSheets, bin.outputFace, 0);
    object->SetDisplayString(GDisplayString(0, bin.name, ""));
    configuration->AddChild(object);
  }
  return configuration;
}

// Every tray of every configuration of every input unit, in device order.
template <class Visit>
void forEachTray(Visit visit) {
  for (const DeviceRow& device : kDevices) {
    for (size_t c = 0; c < device.configurationCount; ++c) {
      const ConfigurationRow& configuration = device.configurations[c];
      for (size_t i = 0; i < configuration.trayCount; ++i) visit(device, configuration.trays[i]);
    }
  }
}

}  // namespace

GAttributeComposite* BuildPaperHandlingDevices() {
  GAttributeComposite* devices = new GAttributeComposite(keys::printer::kPaperHandlingDevices);
  for (const DeviceRow& row : kDevices) {
    GPaperHandlingDevice* device = new GPaperHandlingDevice(row.textId, RWCString(row.name), row.kind, row.optional,
                                                            row.installed, row.matchMode, row.replyKind, row.text, "");
    for (size_t c = 0; c < row.configurationCount; ++c) {
      device->AddConfiguration(row.configurations[c].id, newConfiguration(row.configurations[c]));
    }
    devices->AddChild(device);
  }
  return devices;
}

std::vector<TrayInfo> AllTrays() {
  std::vector<TrayInfo> trays;
  forEachTray([&](const DeviceRow& device, const TrayRow& tray) { trays.push_back({tray.id, device.optional == 0}); });
  return trays;
}

GResourceMappingList* BuildOSTrayMap() {
  GResourceMappingList* map = new GResourceMappingList(keys::datafile::kOSTrayMap);
  forEachTray([&](const DeviceRow&, const TrayRow& tray) {
    addMapping(*map, static_cast<int16_t>(kWindowsUserBins + tray.id), tray.id);
  });
  addMapping(*map, kWindowsAutoBin, kTrayByPaperType);
  addMapping(*map, kWindowsFormSource, kFormSource);
  return map;
}

MPersistentObject* BuildPdlTrayMap() {
  MAssociationList* map = new MAssociationList(keys::printer::kPdlTrayMap);
  std::set<int16_t> seen;
  forEachTray([&](const DeviceRow&, const TrayRow& tray) {
    // Units that share a place below the printer share tray ids: the first one's code stands.
    if (!seen.insert(tray.id).second) return;
    map->AddChild(new MPersistentAssociation(new GValueAttribute(tray.id, 0), new GValueAttribute(tray.pclSource, 0)));
  });
  // Selection by paper type leaves the choice to the printer: its automatic source.
  map->AddChild(new MPersistentAssociation(new GValueAttribute(kTrayByPaperType, 0), new GValueAttribute(7, 0)));
  return map;
}

}  // namespace corvane9100
