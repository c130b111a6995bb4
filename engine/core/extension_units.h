// Paper-handling units that an extension brings along: the user-interface side adds them to
// the printer's list of units when an extension is registered and removes them again when it
// is unregistered.  The rendering side never calls these.
#pragma once

#include <cstdint>

class MPersistentObject;

struct GExtensionTrayItem {
  const char* name;
  int16_t number;  // the tray id is number + 28, at most 47
};

struct GExtensionBinItem {
  const char* name;
  int16_t number;  // the bin id is number + 41, at most 70
  uint32_t reserved;
};

// One unit and its trays or bins.  Each record carries its own item array, so that several
// records can be passed in one call.
struct GExtensionTrayRecord {
  const char* name;
  uint16_t count;
  const GExtensionTrayItem* items;
};

struct GExtensionBinRecord {
  const char* name;
  uint16_t count;
  const GExtensionBinItem* items;
};

struct GExtensionUnitName {
  const char* name;
  uint32_t reserved;
};

// Each adds one optional, installed unit per record to list, its configuration 0 holding the
// trays (key 82) or bins (key 91) whose ids fit; answer 0.
int AddExtensionTrays(MPersistentObject* list, const GExtensionTrayRecord* records, uint32_t count);
int AddExtensionBins(MPersistentObject* list, const GExtensionBinRecord* records, uint32_t count);
// Each removes from list every optional input (trays) or output (bins) unit of one of the
// names; answer 0.
int RemoveExtensionTrays(MPersistentObject* list, const GExtensionUnitName* names, uint32_t count);
int RemoveExtensionBins(MPersistentObject* list, const GExtensionUnitName* names, uint32_t count);
