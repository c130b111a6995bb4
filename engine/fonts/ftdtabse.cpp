// Font ids and the database lock.
#include "engine/fonts/ftdtabse.h"

#include "engine/services/lock.h"
#include "engine/services/osfactry.h"

namespace {

GLock* databaseLock = nullptr;
// Post-incremented under the lock, so after ResetFontIds the callers get 0, 1, 2 and so on.
uint32_t nextFontId = 0;

}  // namespace

uint32_t GFontDatabase::NextFontId() {
  GLockScope scope(databaseLock, kFontDatabaseSource, kFontIdAcquireLine, kFontIdReleaseLine);
  return nextFontId++;
}

void GFontDatabase::CreateLock() {
  // Without a factory the lock stays null.
  if (GOSFactory* factory = GOSFactory::Instance()) factory->CreateLockOnce(databaseLock);
}

void GFontDatabase::DestroyLock() {
  delete databaseLock;
  // Nulled so that a second DestroyLock deletes nothing.
  databaseLock = nullptr;
}

void GFontDatabase::ResetFontIds() { nextFontId = 0; }
