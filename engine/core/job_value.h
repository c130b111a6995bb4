// Job-value queries: extension modules ask about the job in progress (language, paper,
// orientation, media type, bins, duplex, resolution, finishing, copies, capabilities) by item
// code and get one 16-bit answer code.
#pragma once

#include <cstdint>

class GExtensionTable;
class MPersistentObject;

enum : uint16_t {
  kJobValueOk = 0,
  // No table or context, no result pointer, no command to read from, or the setting is absent.
  kJobValueNotFound = 1,
  kJobValueUnknownItem = 3,
  // A geometry item (60 to 67) asked with a source composite.
  kJobValueGeometryWithSource = 4,
};

// Looks the item up in source when given, else where the context's current command says.
// The result is written only when the answer is kJobValueOk.
uint16_t GetJobValue(uint16_t item, uint16_t* result, MPersistentObject* source, GExtensionTable* table);
