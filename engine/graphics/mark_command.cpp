// Marker commands.
#include "engine/graphics/mark_command.h"

#include "engine/core/peripheral.h"

// Saves, restores and executes two commands that add no stored fields of their own. Each writes
// its base class's data and then a version number of 1, and restoring reads them back in that
// order.
TRV_DEFINE_CLASS(GNullCommand, GCommand);
TRV_DEFINE_CLASS(GManualDuplexFirstHalf, GDocumentCommand);

// The extra 4 bytes are the int32_t version that saveGuts writes, so the two must change together.
RWspace GNullCommand::binaryStoreSize() const { return GCommand::binaryStoreSize() + 4; }

void GNullCommand::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  stream << int32_t(1);
}

void GNullCommand::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  file << int32_t(1);
}

void GNullCommand::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GNullCommand::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

GStatus GNullCommand::Execute(GPeripheral*) { return kStatusOk; }

RWspace GManualDuplexFirstHalf::binaryStoreSize() const { return GDocumentCommand::binaryStoreSize() + 4; }

void GManualDuplexFirstHalf::saveGuts(RWvostream& stream) const {
  GDocumentCommand::saveGuts(stream);
  stream << int32_t(1);
}

void GManualDuplexFirstHalf::saveGuts(RWFile& file) const {
  GDocumentCommand::saveGuts(file);
  file << int32_t(1);
}

void GManualDuplexFirstHalf::restoreGuts(RWvistream& stream) {
  GDocumentCommand::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GManualDuplexFirstHalf::restoreGuts(RWFile& file) {
  GDocumentCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

// The work is left to the peripheral, which must not be null here, and its status is returned
// unchanged.
GStatus GManualDuplexFirstHalf::Execute(GPeripheral* peripheral) { return peripheral->EndManualDuplexFirstHalf(this); }
