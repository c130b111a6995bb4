// The font handle's stored form: the device's server id, the implementation's font id and
// revision.  The implementation itself goes to the device's downloaded-font database, and a
// restore takes it from there, found through the driver server by the device's id.
#include "engine/fonts/font.h"

#include "engine/devices/drvrsrvr.h"
#include "engine/devices/pdl_device.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/graphics/pdl_generator.h"

bool GFont::MayPrintAsGlyphImages() const {
  const GPdlGenerator* generator = device_ ? DynCast<GPdlGenerator>(device_->FindPdlGenerator()) : nullptr;
  return !generator || generator->MayDrawGlyphImages(*this, *device_);
}

RWspace GFont::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 16; }

template <class Stream>
void GFont::SaveFields(Stream& stream) const {
  uint32_t deviceId = device_ ? device_->GetServerId() : 0;
  if (implementation_) {
    implementation_->MarkDirty(deviceId);
    if (GFontDatabase* database = device_ ? device_->GetFontDatabase() : nullptr) {
      // Adding answers 1 whether or not the record was there.
      (void)database->Add(implementation_);
    }
  }
  const uint32_t fontId = implementation_ ? implementation_->GetFontId() : 0;
  const uint32_t revision = implementation_ ? implementation_->GetRevision() : 0;
  stream << kVersion << deviceId << fontId << revision;
}

template <class Stream>
void GFont::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  uint32_t deviceId = 0;
  uint32_t fontId = 0;
  uint32_t revision = 0;
  stream >> deviceId >> fontId >> revision;
  if (rwFailed(stream)) return;
  Release();
  GDriverServer* server = GDriverServer::Instance();
  device_ = server ? server->LookupDevice(deviceId) : nullptr;
  GFontDatabase* database = device_ ? device_->GetFontDatabase() : nullptr;
  // Find has already counted this handle's hold.
  implementation_ = database ? database->Find(fontId, revision) : nullptr;
}

void GFont::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GFont::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GFont::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GFont::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
