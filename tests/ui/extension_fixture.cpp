// The scripted extension's calls: the test libraries hand every query here.
#include "tests/ui/extension_fixture.h"

#include <cstdio>

namespace exttest {

namespace {

// Plays the driver extension for the tests: the two exported functions at the end receive queries
// and events from the test libraries, and a query hands back pointers to the local functions here.
// Those answer from one shared script, which a test fills in beforehand, and note each call in it
// so that the test can check the order afterwards.
void Note(const std::string& call) { Current().calls.push_back(call); }

// The record is filled in even when the status is a failure, so a caller has to go by the status.
uint16_t Describe(GExtensionRecord* record, uint16_t pdlKind) {
  Note("describe " + std::to_string(pdlKind));
  *record = Current().record;
  return Current().describeStatus;
}

// Hands out a pointer into the script's own storage, so it holds until the list is added to or the
// script is replaced.
uint16_t GetTrays(const void** list, uint16_t* groups, uint16_t) {
  Note("trays");
  *list = Current().trays.Data();
  *groups = Current().trayGroups;
  return 0;
}

uint16_t GetBins(const void** list, uint16_t* groups, uint16_t) {
  Note("bins");
  *list = Current().bins.Data();
  *groups = Current().binGroups;
  return 0;
}

void Installed() { Note("installed"); }
void Removed() { Note("removed"); }

// The length goes out in 16 bits, and the data pointer belongs to the script's string.
uint16_t GetDefaults(const char** data, const void**, uint16_t* length) {
  Note("defaults");
  *data = Current().defaults.data();
  *length = static_cast<uint16_t>(Current().defaults.size());
  return 0;
}

// Called twice: without descriptors it reports the number of pages, and with them it fills as many
// as the caller's count says, not the script's. The array must have room for that many.
uint16_t PageProcedure(uint16_t* count, GExtensionPageDescriptor* descriptors, GExtensionUIQuery query, void* manager) {
  Script& script = Current();
  script.query = query;
  script.manager = manager;
  if (!descriptors) {
    Note("count");
    *count = script.pageCount;
    return 0;
  }
  Note("fill " + std::to_string(*count));
  // Page h takes template 100 + h, so that the tests see which pages reached the entries.
  for (uint16_t h = 0; h < *count; ++h) {
    descriptors[h] = GExtensionPageDescriptor{PSP_DEFAULT, 0, MAKEINTRESOURCEW(100 + h), &ScriptedPageProc};
  }
  return 0;
}

uint16_t Release(void* manager) {
  Note("release");
  // Replaces the manager kept by the page procedure, so a test can see which one the release was
  // given.
  Current().manager = manager;
  return Current().releaseStatus;
}

}  // namespace

Script& Current() {
  // Made at first use and kept at the same address; tests start afresh by assigning a new script
  // to it.
  static Script script;
  return script;
}

GExtensionRecord FullRecord(const char* identifier, int32_t flags) {
  GExtensionRecord record{};
  // Each text is cut to its field and closed with a zero. The module name isn't set and stays
  // empty.
  std::snprintf(record.name, sizeof record.name, "Test %s", identifier);
  std::snprintf(record.identifier, sizeof record.identifier, "%s", identifier);
  std::snprintf(record.version, sizeof record.version, "1.0");
  std::snprintf(record.uiModuleName, sizeof record.uiModuleName, "%s", kPageLibrary);
  std::snprintf(record.support, sizeof record.support, "Tallowmere support");
  std::snprintf(record.note, sizeof record.note, "A scripted extension");
  record.flags = flags;
  return record;
}

INT_PTR ScriptedPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace exttest

using namespace exttest;

extern "C" uint16_t UiTestExtensionQuery(const char* module, uint16_t interfaceId, void* block) {
  Script& script = Current();
  script.calls.push_back(std::string(module) + " query " + std::to_string(interfaceId));
  if (script.queryStatus != 0) {
    // A failing query may have written into the block; the caller must not use it.
    std::memset(block, 0xA5,
                interfaceId == kExtensionInstallInterfaceId ? sizeof(GExtensionInstallInterface)
                                                            : sizeof(GExtensionPageInterface));
    return script.queryStatus;
  }
  if (interfaceId == kExtensionInstallInterfaceId) {
    auto* calls = static_cast<GExtensionInstallInterface*>(block);
    // A call switched off in the script is handed out as null, as by an extension that lacks it.
    calls->describe = script.describe ? &Describe : nullptr;
    calls->getTrays = script.getTrays ? &GetTrays : nullptr;
    calls->getBins = script.getBins ? &GetBins : nullptr;
    calls->installed = &Installed;
    calls->removed = &Removed;
    calls->getDefaults = script.getDefaults ? &GetDefaults : nullptr;
    return 0;
  }
  if (interfaceId == kExtensionPageInterfaceId && script.pageInterface) {
    auto* pages = static_cast<GExtensionPageInterface*>(block);
    pages->pageProcedure = &PageProcedure;
    pages->release = &Release;
    return 0;
  }
  // An unknown interface, or the page interface when switched off, answers 1 and leaves the block
  // untouched.
  return 1;
}

extern "C" void UiTestExtensionEvent(const char* module, const char* event) {
  Current().calls.push_back(std::string(module) + " " + event);
}
