// Document commands and the job abort.
#include "engine/core/document_command.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/peripheral.h"

namespace {

// Both functions start out null, so GDocumentStart tests each one before calling it. A document
// start saved before they are installed is written as having no device.
GDocumentDeviceLookup deviceLookup;

// Writes a version and nothing else; the restore reads it and nothing else.
template <class Stream>
void SaveVersionOnly(Stream& stream) {
  stream << int32_t(1);
}

}  // namespace

void SetDocumentDeviceLookup(const GDocumentDeviceLookup& lookup) { deviceLookup = lookup; }

TRV_DEFINE_ABSTRACT(GDocumentCommand, GCommand);
TRV_DEFINE_CLASS(GDocumentStart, GDocumentCommand);
TRV_DEFINE_CLASS(GDocumentEnd, GDocumentCommand);
TRV_DEFINE_CLASS(GJobAbort, GCommand);

// This and the next three constructors go through HoldState, so a new command has a GState from
// the start.
GDocumentCommand::GDocumentCommand(int32_t key) : GCommand(key) { HoldState(nullptr); }

GDocumentCommand::GDocumentCommand(const RWWString& documentName, const RWWString& portName, int32_t key)
    : GCommand(key), documentName_(documentName), portName_(portName) {
  HoldState(nullptr);
}

GDocumentCommand::GDocumentCommand(GState* attributes, int32_t key) : GCommand(key) { HoldState(attributes); }

GDocumentCommand::GDocumentCommand(const RWWString& documentName, const RWWString& portName, GState* attributes,
                                   int32_t key)
    : GCommand(key), documentName_(documentName), portName_(portName) {
  HoldState(attributes);
}

GDocumentCommand& GDocumentCommand::operator=(const GDocumentCommand& other) {
  if (this == &other) return *this;
  GCommand::operator=(other);
  documentName_ = other.documentName_;
  portName_ = other.portName_;
  channel_ = other.channel_;
  return *this;
}

void GDocumentCommand::HoldState(GState* attributes) {
  GState* state = attributes ? attributes : new GState(keys::peripheral::kDocumentState);
  // A state passed in by the caller is re-keyed as well, whatever key it had, so the settings are
  // found under the same key in every document command.
  state->SetKey(keys::peripheral::kDocumentState);
  HoldAttributes(state);
}

void GDocumentCommand::SetAttributes(MPersistentObject* object) {
  // An object that is not a GState leaves the present settings in place. It is destroyed only if
  // nothing else holds a reference to it.
  GState* state = DynCast<GState>(object);
  if (!state) {
    DestroyIfUnreferenced(object);
    return;
  }
  state->SetKey(keys::peripheral::kDocumentState);
  HoldAttributes(state);
}

// Hands the pointer over and forgets it in one step, so a second call returns null and the same
// channel cannot be deleted twice through this command.
GOutputChannel* GDocumentCommand::DetachChannel() {
  GOutputChannel* channel = channel_;
  channel_ = nullptr;
  return channel;
}

template <class Stream>
void GDocumentCommand::SaveFields(Stream& stream) const {
  // The channel is not written, as it is a pointer with meaning only in the running process;
  // RestoreFields leaves the channel pointer alone too.
  stream << int32_t(1) << documentName_ << portName_;
}

template <class Stream>
void GDocumentCommand::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  stream >> documentName_ >> portName_;
}

RWspace GDocumentCommand::binaryStoreSize() const {
  // The 4 is the version in front of the two names.
  return GCommand::binaryStoreSize() + 4 + documentName_.binaryStoreSize() + portName_.binaryStoreSize();
}

void GDocumentCommand::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  SaveFields(stream);
}

void GDocumentCommand::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  SaveFields(file);
}

void GDocumentCommand::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  // The base restore may leave no attributes or an object of another class. An empty state then
  // takes their place, which keeps the rule that a document command holds a GState.
  if (!IsA<GState>(GetAttributesPointer())) HoldState(nullptr);
  RestoreFields(stream);
}

void GDocumentCommand::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  if (!IsA<GState>(GetAttributesPointer())) HoldState(nullptr);
  RestoreFields(file);
}

bool GDocumentCommand::DocumentEquals(const MPersistentObject* other) const {
  if (other == this) return true;
  // The channel takes no part in the comparison below, so commands with the same names can be
  // equal while writing through different channels.
  if (!CommandEquals(other)) return false;
  const GDocumentCommand* command = static_cast<const GDocumentCommand*>(other);
  return portName_ == command->portName_ && documentName_ == command->documentName_;
}

bool GDocumentCommand::IsEqualTo(const MPersistentObject* other) const { return DocumentEquals(other); }

GDocumentStart::GDocumentStart(const RWWString& documentName, const RWWString& portName, GPdlDevice* device,
                               int32_t key)
    : GDocumentCommand(documentName, portName, key), device_(device) {}

GDocumentStart::GDocumentStart(const RWWString& documentName, const RWWString& portName, GPdlDevice* device,
                               GState* attributes, int32_t key)
    : GDocumentCommand(documentName, portName, attributes, key), device_(device) {}

template <class Stream>
void GDocumentStart::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  // A device without an installed id function counts as no device, because there would be no id to
  // write.
  bool stored = device_ && deviceLookup.serverIdOf;
  stream << int32_t(stored ? 1 : 0);
  // The id follows only a flag of 1, and RestoreFields reads it under the same condition;
  // otherwise the reader would take the next four bytes of the stream for an id.
  if (stored) stream << deviceLookup.serverIdOf(device_);
}

template <class Stream>
void GDocumentStart::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int32_t hasDevice = 0;
  stream >> hasDevice;
  if (hasDevice != 1) return;
  uint32_t id = 0;
  stream >> id;
  // The stream carries an id instead of an address, so the device is looked up anew. Without a
  // lookup function the command ends up with no device.
  device_ = deviceLookup.lookUp ? deviceLookup.lookUp(id) : nullptr;
}

RWspace GDocumentStart::binaryStoreSize() const {
  // Must be the same test as in SaveFields. The 8 covers version and flag and the 4 the id, so
  // this class adds 8 bytes without a stored device and 12 with one. Installing other lookup
  // functions between sizing and saving could make the two disagree.
  bool stored = device_ && deviceLookup.serverIdOf;
  return GDocumentCommand::binaryStoreSize() + 8 + (stored ? 4 : 0);
}

void GDocumentStart::saveGuts(RWvostream& stream) const {
  GDocumentCommand::saveGuts(stream);
  SaveFields(stream);
}

void GDocumentStart::saveGuts(RWFile& file) const {
  GDocumentCommand::saveGuts(file);
  SaveFields(file);
}

void GDocumentStart::restoreGuts(RWvistream& stream) {
  GDocumentCommand::restoreGuts(stream);
  RestoreFields(stream);
}

void GDocumentStart::restoreGuts(RWFile& file) {
  GDocumentCommand::restoreGuts(file);
  RestoreFields(file);
}

bool GDocumentStart::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!DocumentEquals(other)) return false;
  // Compares the device pointers themselves, not their server ids.
  return device_ == static_cast<const GDocumentStart*>(other)->device_;
}

// The command selects the peripheral's method for its own type and passes the status back
// unchanged. The peripheral is dereferenced unchecked, so it must not be null; the same holds for
// the other Execute methods here.
GStatus GDocumentStart::Execute(GPeripheral* peripheral) { return peripheral->StartDocument(this); }

// This class has no fields of its own but still writes a version, which the 4 accounts for.
RWspace GDocumentEnd::binaryStoreSize() const { return GDocumentCommand::binaryStoreSize() + 4; }

void GDocumentEnd::saveGuts(RWvostream& stream) const {
  GDocumentCommand::saveGuts(stream);
  SaveVersionOnly(stream);
}

void GDocumentEnd::saveGuts(RWFile& file) const {
  GDocumentCommand::saveGuts(file);
  SaveVersionOnly(file);
}

void GDocumentEnd::restoreGuts(RWvistream& stream) {
  GDocumentCommand::restoreGuts(stream);
  // The version has to be read even though nothing follows it, or the next object in the stream
  // would begin four bytes too early.
  ReadVersion(stream, 1);  // no fields follow
}

void GDocumentEnd::restoreGuts(RWFile& file) {
  GDocumentCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

GStatus GDocumentEnd::Execute(GPeripheral* peripheral) { return peripheral->EndDocument(this); }

// An abort derives straight from GCommand, so its stored form has no document or port name, just
// the command part and a version.
RWspace GJobAbort::binaryStoreSize() const { return GCommand::binaryStoreSize() + 4; }

void GJobAbort::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  SaveVersionOnly(stream);
}

void GJobAbort::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  SaveVersionOnly(file);
}

void GJobAbort::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GJobAbort::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

GStatus GJobAbort::Execute(GPeripheral* peripheral) { return peripheral->AbortJob(this); }
