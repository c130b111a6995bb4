// A stage that records which attribute handler it was given, with what, and answers a chosen
// status.
#pragma once

#include "engine/core/enum_attribute.h"
#include "engine/core/peripheral.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"

#include <string>
#include <vector>

// Stands in for a peripheral in tests: each of the four attribute handlers passes its own name and
// argument to Record, which appends them to calls and returns answer, so a test sets answer first
// and reads calls afterwards.
class HandlerProbe : public GPeripheral {
 public:
  struct Call {
    std::string handler;
    // Kept as a bare pointer, so it may be read only while the attribute lives.
    const MPersistentObject* attribute;
  };

  uint32_t GetPageFlags() override { return 0; }
  GStatus SetValueAttribute(GValueAttribute* a) override { return Record("SetValueAttribute", a); }
  GStatus SetStringAttribute(GStringAttribute* a) override { return Record("SetStringAttribute", a); }
  GStatus SetEnumAttribute(GEnumAttribute* a) override { return Record("SetEnumAttribute", a); }
  GStatus SetRangeAttribute(GRangeAttribute* a) override { return Record("SetRangeAttribute", a); }

  std::vector<Call> calls;
  GStatus answer = kStatusOk;

 private:
  GStatus Record(const char* handler, const MPersistentObject* attribute) {
    calls.push_back({handler, attribute});
    return answer;
  }
};
