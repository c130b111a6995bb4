// The extension table: loading the extension modules of a job and turning what they hand back
// at the job's boundaries into job attributes and pass-through commands.
#include "engine/core/extension_table.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/class_ids.h"
#include "engine/core/command.h"
#include "engine/core/command_composite.h"
#include "engine/core/job_value.h"
#include "engine/core/pass_through.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/dynamic_library.h"
#include "engine/services/error_report.h"
#include "engine/services/string_convert.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// An extension's rendering module that cannot be loaded or does not answer its interface: the
// job goes on without the extension.
constexpr int kErrorExtensionModuleUnusable = 640;
constexpr const char* kExtensionTableSource = "extension";

std::mutex& liveTablesLock() {
  static std::mutex lock;
  return lock;
}

// Callers hold liveTablesLock while they use the set. It is never deleted, so a table destroyed
// while the program's statics go down still finds it.
std::set<GExtensionTable*>& liveTables() {
  static std::set<GExtensionTable*>* tables = new std::set<GExtensionTable*>;
  return *tables;
}

// The array size is deduced from the field, and the field ends up terminated in every case: a
// missing or non-string attribute gives an empty text. With N = 8, a text of 10 characters is cut
// to 7 and the zero goes to field[7].
template <size_t N>
void copyText(char (&field)[N], const MPersistentObject* composite, int32_t key) {
  field[0] = '\0';
  const GStringAttribute* text = DynCast<GStringAttribute>(composite->FindByKey(key));
  if (!text) return;
  // Cut to the field, keeping room for the terminating zero.
  size_t length = std::min(text->GetValue().length(), N - 1);
  std::memcpy(field, text->GetValue().data(), length);
  field[length] = '\0';
}

// The slot a child composite names, or -1 when it names none.
int slotOf(const MPersistentObject* child) {
  const GValueAttribute* slot = DynCast<GValueAttribute>(child->FindByKey(kExtensionSlotKey));
  // The answer indexes the per-slot arrays directly, so with four slots 3 is accepted, while 4 or
  // a negative value gives -1.
  if (!slot || slot->GetValue() < 0 || slot->GetValue() >= kExtensionSlots) return -1;
  return slot->GetValue();
}

// The direct children of a composite, in order.
std::vector<MPersistentObject*> childrenOf(MPersistentObject* composite) {
  std::vector<MPersistentObject*> children;
  if (!composite) return children;
  // The iterator belongs to this function, but the children in the answer are only borrowed from
  // the composite. Next comes before the first Current, as the iterator starts ahead of the first
  // child.
  std::unique_ptr<MPersistentIterator> it(composite->CreateIterator());
  if (!it) return children;
  while (it->Next()) children.push_back(it->Current());
  return children;
}

// Answers a reference so that SetInstaller can assign through it. There is one installer for all
// tables, not one for each.
GExtensionInstaller*& currentInstaller() {
  static GExtensionInstaller* current = nullptr;
  return current;
}

// Compares the exact class: a generator of any other class, a derived one included, gives 0, as
// does no generator.
RWClassID passThroughTarget(const MPersistentObject* generator) {
  if (!generator) return 0;
  RWClassID id = generator->isA();
  if (id == GTamselId || id == GPcl5eId) return id;
  return 0;
}

}  // namespace

GExtensionTable::GExtensionTable(GExtensionHost* owner)
    : owner_(owner), query_(&QXDrv_QueryInterface), context_(new GJobValueContext) {
  context_->device = owner;
  // The table is entered last, so FromHandle cannot find it before its context exists.
  std::lock_guard<std::mutex> guard(liveTablesLock());
  liveTables().insert(this);
}

GExtensionTable::~GExtensionTable() {
  {
    // The table leaves the set before anything is torn down, so FromHandle no longer answers it.
    // The inner block ends the lock before FreeDocument, so modules are unloaded without it being
    // held.
    std::lock_guard<std::mutex> guard(liveTablesLock());
    liveTables().erase(this);
  }
  FreeDocument();
  delete context_;
}

GExtensionTable* GExtensionTable::FromHandle(void* handle) {
  std::lock_guard<std::mutex> guard(liveTablesLock());
  // The handle is only compared as an address, never followed, so one whose table has left the set
  // gives null.
  auto it = liveTables().find(static_cast<GExtensionTable*>(handle));
  return it == liveTables().end() ? nullptr : *it;
}

void GExtensionTable::SetInstaller(GExtensionInstaller* installer) { currentInstaller() = installer; }

int GExtensionTable::RegisterExtension(const char* name) {
  if (GExtensionInstaller* current = currentInstaller()) return current->Install(owner_, name);
  count_ = 0;
  return 1;
}

int GExtensionTable::UnregisterExtension(const char* name) {
  if (GExtensionInstaller* current = currentInstaller()) return current->Remove(owner_, name);
  return 1;
}

int GExtensionTable::FindExtensionSettings() {
  MPersistentObject* settings = owner_ ? owner_->GetExtensionHostSettings() : nullptr;
  extensionSettings_ = settings ? settings->FindByKey(kExtensionSettingsKey) : nullptr;
  // Answers 1 when the device has settings at all, even if they hold no extension part.
  // ReadEntries then finds no list, while ReadSettingsStrings still looks in the whole settings.
  return settings ? 1 : 0;
}

// An entry whose module was not loaded, or refused its interface, has a zeroed interface and fails
// on getData. After EndDocument the entries and interfaces are null, so no slot takes any event
// and the page methods answer their command unchanged.
bool GExtensionTable::Takes(int slot, uint32_t event) const {
  return entries_[slot] && interfaces_[slot] && interfaces_[slot]->getData && (masks_[slot] & event);
}

// Entries, modules and interfaces of the previous document are given back: a second document
// start without an end starts afresh.
void GExtensionTable::FreeDocument() {
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    delete interfaces_[slot];
    interfaces_[slot] = nullptr;
    delete entries_[slot];
    entries_[slot] = nullptr;
    // The context only borrows the entry deleted just above, so its pointer must go with it.
    context_->entries[slot] = nullptr;
    if (modules_[slot]) {
      modules_[slot]->Unload();
      delete modules_[slot];
      modules_[slot] = nullptr;
    }
    masks_[slot] = 0;
  }
}

void GExtensionTable::ClearDocument() {
  FreeDocument();
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    // Every slot gets an interface, even one that stays without an extension. LoadModules and
    // InitializeModules rely on this and use interfaces_[slot] without a null check for it.
    interfaces_[slot] = new GExtensionInterface{};
    context_->settingsStrings[slot] = RWCString();
  }
  context_->count = 0;
  context_->device = owner_;
  context_->generator = owner_ ? owner_->FindExtensionHostGenerator() : nullptr;
  context_->settings = owner_ ? owner_->GetExtensionHostSettings() : nullptr;
}

// A slot named twice keeps the later extension; slots outside 0 to 3 are skipped.
void GExtensionTable::ReadEntries() {
  MPersistentObject* list = extensionSettings_ ? extensionSettings_->FindByKey(kExtensionListKey) : nullptr;
  for (MPersistentObject* child : childrenOf(list)) {
    int slot = slotOf(child);
    if (slot < 0) continue;
    GExtensionEntry* entry = new GExtensionEntry{};
    copyText(entry->textA, child, kExtensionTextAKey);
    copyText(entry->name, child, kExtensionNameKey);
    copyText(entry->textB, child, kExtensionTextBKey);
    copyText(entry->uiModuleName, child, kExtensionUIModuleKey);
    copyText(entry->moduleName, child, kExtensionModuleKey);
    copyText(entry->textD, child, kExtensionTextDKey);
    copyText(entry->textE, child, kExtensionTextEKey);
    const GValueAttribute* flags = DynCast<GValueAttribute>(child->FindByKey(kExtensionFlagsKey));
    entry->flags = flags ? flags->GetValue() : 0;
    // Counts filled slots, not children read: two children naming slot 1 and one naming slot 2
    // give 2. The test must come before the new entry is stored.
    if (!entries_[slot]) ++count_;
    delete entries_[slot];
    entries_[slot] = entry;
    context_->entries[slot] = entry;
  }
  context_->count = count_;
}

// Follows its own path through the device's settings, apart from the extension list, so a string
// is kept even for a slot without an entry. A slot for which no string is found keeps the empty
// one set by ClearDocument.
void GExtensionTable::ReadSettingsStrings() {
  MPersistentObject* settings = context_->settings;
  MPersistentObject* own = settings ? settings->FindByKey(kExtensionOwnSettingsKey) : nullptr;
  MPersistentObject* list = own ? own->FindByKey(kExtensionOwnSettingsListKey) : nullptr;
  for (MPersistentObject* child : childrenOf(list)) {
    int slot = slotOf(child);
    if (slot < 0) continue;
    const GStringAttribute* text = DynCast<GStringAttribute>(child->FindByKey(kExtensionSettingsStringKey));
    if (text) context_->settingsStrings[slot] = text->GetValue();
  }
}

void GExtensionTable::LoadModules() {
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    // An extension without this flag keeps its entry and counts as one, but its interface stays
    // zeroed and it is never asked for data.
    if (!entries_[slot] || !(entries_[slot]->flags & kExtensionLoadsModule)) continue;
    RWWString name;
    NarrowToWide(entries_[slot]->moduleName, name);
    modules_[slot] = new GDynamicLibrary(name);
    GExtensionModuleQuery query =
        modules_[slot]->Load()
            ? reinterpret_cast<GExtensionModuleQuery>(modules_[slot]->FindExport("QXExt_QueryInterface"))
            : nullptr;
    // The query answers 0 when it has filled in the interface. After a refusal the interface is
    // zeroed again, since the module may have written part of it, and a leftover function pointer
    // would be called later.
    if (!query || query(kExtensionModuleInterfaceId, interfaces_[slot]) != 0) {
      *interfaces_[slot] = GExtensionInterface{};
      // The job prints without what the extension would add for the user's choices: say so.
      const std::string text = std::string("extension \"") + entries_[slot]->name + "\": its rendering module " +
                               entries_[slot]->moduleName +
                               (query ? " refuses its interface" : " is missing or cannot be loaded") +
                               "; the job prints without the extension's choices";
      ReportError(kSeverityWarning, kErrorExtensionModuleUnusable, kExtensionTableSource, __LINE__, text.c_str());
    }
  }
}

void GExtensionTable::InitializeModules() {
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    // A module without initialize keeps the mask 0 left by FreeDocument and so takes no event.
    if (!entries_[slot] || !interfaces_[slot]->initialize) continue;
    masks_[slot] = kExtensionEventNone;
    // The module writes the events it wants into its mask. If it then fails, whatever it wrote is
    // discarded so that Takes turns it down.
    if (interfaces_[slot]->initialize(query_, &masks_[slot], this) != 0) masks_[slot] = kExtensionEventNone;
  }
}

// Gathers one string from each module that takes the event, in slot order, in a single composite
// under the key. Answers from slots 0 and 2 give two children. Modules are asked even when the
// command is null or has no attributes; the composite is then dropped.
void GExtensionTable::AddLines(GCommand* command, int32_t key, uint32_t event) {
  std::unique_ptr<GAttributeComposite> lines(new GAttributeComposite(key));
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    if (!Takes(slot, event)) continue;
    const uint8_t* data = nullptr;
    uint16_t length = 0;
    if (interfaces_[slot]->getData(event, &data, &length, this) != 0) continue;
    // A null pointer with length 0 counts as an empty string and is added; a null pointer with any
    // other length is ignored.
    if (data || length == 0) {
      lines->AddChild(new GStringAttribute(RWCString(reinterpret_cast<const char*>(data), data ? length : 0), 0));
    }
    // Each successful getData is paired with one freeData, even when nothing was added. This comes
    // after the string is built, because the bytes belong to the module until then.
    if (interfaces_[slot]->freeData) interfaces_[slot]->freeData(data, this);
  }
  MPersistentObject* attributes = command ? command->GetAttributesPointer() : nullptr;
  if (lines->GetCount() == 0 || !attributes) return;
  // The attributes take over the composite only here; every earlier way out destroys it.
  attributes->AddChild(lines.release());
}

void GExtensionTable::StartDocument(GCommand* command) {
  ClearDocument();
  context_->command = command;
  // FreeDocument leaves the count alone and ReadEntries only adds to it, so without this a second
  // document would count on from the first.
  count_ = 0;
  if (FindExtensionSettings() == 1) {
    ReadEntries();
    ReadSettingsStrings();
  }
  context_->count = count_;
  // Loading needs the flags and module names from the entries, and initializing needs the loaded
  // interfaces. The context is complete by now, so a module that asks back through query_ during
  // initialize finds this document's values.
  LoadModules();
  InitializeModules();
  AddLines(command, keys::document::kPjlLines, kExtensionEventDocumentStartPjl);
  AddLines(command, keys::document::kRawJobStrings, kExtensionEventDocumentStartPdl);
}

void GExtensionTable::EndDocument(GCommand* command) {
  context_->command = command;
  // The last data is collected before terminate, and terminate runs before FreeDocument unloads
  // the code it lies in.
  AddLines(command, keys::document::kPjlLines, kExtensionEventDocumentEndPjl);
  AddLines(command, keys::document::kRawJobStrings, kExtensionEventDocumentEndPdl);
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    if (entries_[slot] && interfaces_[slot] && interfaces_[slot]->terminate) interfaces_[slot]->terminate(this);
  }
  FreeDocument();
}

// The caller must have checked Takes for the slot, as the interface and its getData are used
// unchecked. Null means the module failed, gave a null pointer with a length, or its data could
// not be made private.
GCommand* GExtensionTable::MakePassThrough(int slot, uint32_t event) {
  const uint8_t* data = nullptr;
  uint16_t length = 0;
  if (interfaces_[slot]->getData(event, &data, &length, this) != 0) return nullptr;
  GPassThroughCommand* passThrough = nullptr;
  if (data || length == 0) {
    RWClassID target = passThroughTarget(owner_ ? owner_->FindExtensionHostGenerator() : nullptr);
    passThrough = new GPassThroughCommand(data, length, target, 0);
    // The command needs its own copy of the bytes before freeData below hands the module's buffer
    // back.
    if (!passThrough->MakeDataPrivate()) {
      delete passThrough;
      passThrough = nullptr;
    }
  }
  if (interfaces_[slot]->freeData) interfaces_[slot]->freeData(data, this);
  return passThrough;
}

// The composite is made only when a module hands back data, so that the page command is never
// held by a composite that is then thrown away.
GCommand* GExtensionTable::AddPageStartData(GCommand* command, int variant) {
  // Variant 0 picks the plain event, any other value the variant 1 event.
  uint32_t event = variant == 0 ? kExtensionEventPageStart : kExtensionEventPageStartVariant1;
  context_->command = command;
  if (command) command->Prepare();
  std::vector<GCommand*> added;
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    if (!Takes(slot, event)) continue;
    GCommand* passThrough = MakePassThrough(slot, event);
    if (passThrough) added.push_back(passThrough);
  }
  if (added.empty()) return command;
  GCommandComposite* composite = new GCommandComposite;
  // The page command comes first and the data follows in slot order: with slots 0 and 2 answering,
  // the composite holds command, slot 0, slot 2. A null command leaves only the data.
  if (command) composite->AddChild(command);
  for (GCommand* passThrough : added) composite->AddChild(passThrough);
  return composite;
}

GCommand* GExtensionTable::AddPageEndData(GCommand* command, int variant) {
  uint32_t event = variant == 0 ? kExtensionEventPageEnd : kExtensionEventPageEndVariant1;
  context_->command = command;
  std::vector<GCommand*> added;
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    if (!Takes(slot, event)) continue;
    GCommand* passThrough = MakePassThrough(slot, event);
    if (passThrough) added.push_back(passThrough);
  }
  if (added.empty()) return command;
  GCommandComposite* composite = new GCommandComposite;
  // The reverse of the page start: the data goes ahead of the page command, giving slot 0, slot 2,
  // command.
  for (GCommand* passThrough : added) composite->AddChild(passThrough);
  if (command) {
    command->Prepare();
    composite->AddChild(command);
  }
  return composite;
}

uint16_t GExtensionTable::GetValue(uint16_t item, uint16_t* result, MPersistentObject* source) {
  // The generator is looked up again at each request, because the context otherwise keeps the one
  // found at document start.
  context_->generator = owner_ ? owner_->FindExtensionHostGenerator() : nullptr;
  return GetJobValue(item, result, source, this);
}
