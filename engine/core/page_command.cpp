// Page commands.
#include "engine/core/page_command.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/peripheral.h"

// Turns the two page boundaries of a job into calls on the peripheral: executing a command passes
// the command itself to StartPage or EndPage. The shared base keeps the page settings, and
// construction, replacement and restoring all set them through HoldState. Each class level stores
// one version number after its base's data and nothing else, so size, save and restore of a level
// must change together.
TRV_DEFINE_ABSTRACT(GPageCommand, GCommand);
TRV_DEFINE_CLASS(GPageStart, GPageCommand);
TRV_DEFINE_CLASS(GPageEnd, GPageCommand);

GPageCommand::GPageCommand(GState* attributes, int32_t key) : GCommand(key) { HoldState(attributes); }

void GPageCommand::HoldState(GState* attributes) {
  GState* state = attributes ? attributes : new GState(keys::peripheral::kPageState);
  state->SetKey(keys::peripheral::kPageState);
  HoldAttributes(state);
}

// A refused object, null included, leaves the state held until now in place.
void GPageCommand::SetAttributes(MPersistentObject* object) {
  GState* state = DynCast<GState>(object);
  if (!state) {
    DestroyIfUnreferenced(object);
    return;
  }
  HoldState(state);
}

// The 4 bytes are this level's version number; a page start or end adds 4 more for its own, 8
// beyond GCommand.
RWspace GPageCommand::binaryStoreSize() const { return GCommand::binaryStoreSize() + 4; }

void GPageCommand::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  stream << int32_t(1);
}

void GPageCommand::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  file << int32_t(1);
}

void GPageCommand::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  // The base may have restored no attributes or an object of another class. An empty state then
  // takes their place, before the version is read, so that the command holds a GState even when
  // the version is refused.
  if (!IsA<GState>(GetAttributesPointer())) HoldState(nullptr);
  ReadVersion(stream, 1);  // no fields follow
}

void GPageCommand::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  if (!IsA<GState>(GetAttributesPointer())) HoldState(nullptr);
  ReadVersion(file, 1);  // no fields follow
}

RWspace GPageStart::binaryStoreSize() const { return GPageCommand::binaryStoreSize() + 4; }

void GPageStart::saveGuts(RWvostream& stream) const {
  GPageCommand::saveGuts(stream);
  stream << int32_t(1);
}

void GPageStart::saveGuts(RWFile& file) const {
  GPageCommand::saveGuts(file);
  file << int32_t(1);
}

void GPageStart::restoreGuts(RWvistream& stream) {
  GPageCommand::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GPageStart::restoreGuts(RWFile& file) {
  GPageCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

GStatus GPageStart::Execute(GPeripheral* peripheral) { return peripheral->StartPage(this); }

RWspace GPageEnd::binaryStoreSize() const { return GPageCommand::binaryStoreSize() + 4; }

void GPageEnd::saveGuts(RWvostream& stream) const {
  GPageCommand::saveGuts(stream);
  stream << int32_t(1);
}

void GPageEnd::saveGuts(RWFile& file) const {
  GPageCommand::saveGuts(file);
  file << int32_t(1);
}

void GPageEnd::restoreGuts(RWvistream& stream) {
  GPageCommand::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GPageEnd::restoreGuts(RWFile& file) {
  GPageCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

GStatus GPageEnd::Execute(GPeripheral* peripheral) { return peripheral->EndPage(this); }
