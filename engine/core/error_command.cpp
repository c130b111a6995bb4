// Error and no-op commands.
#include "engine/core/error_command.h"

#include "engine/core/peripheral.h"

// Gives the error and no-op commands their stored form and behaviour. Both put a version number
// after the base command's part and check it again on restore. The error then stores its code, a
// flag and, when the flag is 1, the failed command, so saving, restoring and sizing must change
// together. Executing an error passes it to the peripheral's HandleError, while executing a no-op
// answers success without touching the peripheral.
TRV_DEFINE_CLASS(GErrorCommand, GCommand);
TRV_DEFINE_CLASS(GNoCommand, GCommand);

GErrorCommand::GErrorCommand(GStatus code, MPersistentObject* command, int32_t key)
    : GCommand(key), code_(code), command_(command) {}

GErrorCommand& GErrorCommand::operator=(const GErrorCommand& other) {
  if (this == &other) return *this;
  GCommand::operator=(other);
  code_ = other.code_;
  command_ = other.command_;
  return *this;
}

template <class Stream>
void GErrorCommand::SaveFields(Stream& stream) const {
  stream << int32_t(1) << code_;
  int32_t hasCommand = command_.IsNull() ? 0 : 1;
  stream << hasCommand;
  if (hasCommand) rwSaveObject(stream, command_.Get());
}

template <class Stream>
void GErrorCommand::RestoreFields(Stream& stream) {
  // When the version is refused, the code and held command stay as they were before the restore.
  if (!ReadVersion(stream, 1)) return;
  int32_t hasCommand = 0;
  stream >> code_;
  stream >> hasCommand;
  command_.Reset();
  if (hasCommand == 1) command_ = GCountedHandle(RestoreObjectAs<MPersistentObject>(stream));
}

RWspace GErrorCommand::binaryStoreSize() const {
  // Version 4, code 2 and flag 4: an error without a command takes 10 bytes beyond the base part.
  RWspace size = GCommand::binaryStoreSize() + 4 + 2 + 4;
  if (!command_.IsNull()) size += rwStoreSize(command_.Get());
  return size;
}

void GErrorCommand::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  SaveFields(stream);
}

void GErrorCommand::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  SaveFields(file);
}

void GErrorCommand::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  RestoreFields(stream);
}

void GErrorCommand::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  RestoreFields(file);
}

bool GErrorCommand::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!CommandEquals(other)) return false;
  // The cast is unchecked, so it relies on CommandEquals to turn away other classes. The failed
  // commands are then compared by address, so two equal but separate commands make the errors
  // differ.
  const GErrorCommand* error = static_cast<const GErrorCommand*>(other);
  return code_ == error->code_ && command_.Get() == error->command_.Get();
}

GStatus GErrorCommand::Execute(GPeripheral* peripheral) { return peripheral->HandleError(this); }

GStatus GErrorCommand::SetCode(GStatus code) {
  GStatus previous = code_;
  code_ = code;
  return previous;
}

void GErrorCommand::SetCommand(MPersistentObject* command) {
  // Setting the command already held leaves the handle alone.
  if (command != command_.Get()) command_ = GCountedHandle(command);
}

MPersistentObject* GErrorCommand::DetachCommand() { return ReleaseWithoutDelete(command_); }

RWspace GNoCommand::binaryStoreSize() const { return GCommand::binaryStoreSize() + 4; }

void GNoCommand::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  stream << int32_t(1);
}

void GNoCommand::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  file << int32_t(1);
}

void GNoCommand::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GNoCommand::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

void GNoCommand::SetAttributes(MPersistentObject* object) { DestroyIfUnreferenced(object); }

void GNoCommand::SetAttributesHandle(GCountedHandle& handle) { handle.Reset(); }

GStatus GNoCommand::Execute(GPeripheral*) { return kStatusOk; }
