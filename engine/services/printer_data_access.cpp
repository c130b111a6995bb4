// The printer-data accessor.
#include "engine/services/printer_data_access.h"

#include "engine/services/osfactry.h"

#include <string>

// Passes reads and writes of printer data to the factory, always for the one device given here.
// The factory is looked up once, so it must be installed before the accessor is made and must
// outlive it. Without a factory, writes answer 0 and reads answer 0, null or the caller's default.
GPrinterDataAccessor::GPrinterDataAccessor(GPlatformDevice* device)
    : device_(device), factory_(GOSFactory::Instance()) {}

GPrinterDataAccessor::~GPrinterDataAccessor() = default;

// Key 359 becomes the name "359" and -1 becomes "-1". Storing and loading by number share this, so
// an object can also be reached by its decimal name.
RWWString GPrinterDataAccessor::NameOfKey(int32_t key) { return RWWString::fromAscii(std::to_string(key).c_str()); }

int GPrinterDataAccessor::SetInt(const RWWString& name, uint32_t value) {
  return factory_ ? factory_->SetPrinterDataInt(device_, name, value) : 0;
}

int GPrinterDataAccessor::SetString(const RWWString& name, const RWWString& value) {
  return factory_ ? factory_->SetPrinterDataString(device_, name, value) : 0;
}

int GPrinterDataAccessor::SetBinary(const RWWString& name, const void* bytes, uint32_t size) {
  return factory_ ? factory_->SetPrinterDataBinary(device_, name, bytes, size) : 0;
}

int GPrinterDataAccessor::StoreObject(const RWWString& name, const MPersistentObject* object) {
  return factory_ ? factory_->StorePersistentObject(device_, name, object) : 0;
}

int GPrinterDataAccessor::StoreObjectByNumber(int32_t key, const MPersistentObject* object) {
  return StoreObject(NameOfKey(key), object);
}

uint32_t GPrinterDataAccessor::GetInt(const RWWString& name, uint32_t defaultValue) {
  return factory_ ? factory_->GetPrinterDataInt(device_, name, defaultValue) : defaultValue;
}

RWWString GPrinterDataAccessor::GetString(const RWWString& name, const RWWString& defaultValue) {
  return factory_ ? factory_->GetPrinterDataString(device_, name, defaultValue) : defaultValue;
}

// Without a factory `size` is left untouched, so the caller should set it beforehand.
int GPrinterDataAccessor::GetBinary(const RWWString& name, void* buffer, uint32_t bufferSize, uint32_t* size) {
  return factory_ ? factory_->GetPrinterDataBinary(device_, name, buffer, bufferSize, size) : 0;
}

// Null does not tell a missing value from an unreadable one.
MPersistentObject* GPrinterDataAccessor::LoadObject(const RWWString& name, int portable) {
  return factory_ ? factory_->LoadPersistentObject(device_, name, portable) : nullptr;
}

MPersistentObject* GPrinterDataAccessor::LoadObjectByNumber(int32_t key, int portable) {
  return LoadObject(NameOfKey(key), portable);
}
