// Printer data of one device: every operation forwards to the OS-services factory with the
// bound device.
#pragma once

#include "os/kit/rwwstring.h"

#include <cstdint>

class GOSFactory;
class GPlatformDevice;
class MPersistentObject;

class GPrinterDataAccessor {
 public:
  explicit GPrinterDataAccessor(GPlatformDevice* device);
  virtual ~GPrinterDataAccessor();

  virtual int SetInt(const RWWString& name, uint32_t value);
  virtual int SetString(const RWWString& name, const RWWString& value);
  virtual int SetBinary(const RWWString& name, const void* bytes, uint32_t size);
  virtual int StoreObject(const RWWString& name, const MPersistentObject* object);
  // The value is named by the decimal text of the key ("365").
  virtual int StoreObjectByNumber(int32_t key, const MPersistentObject* object);
  virtual uint32_t GetInt(const RWWString& name, uint32_t defaultValue);
  virtual RWWString GetString(const RWWString& name, const RWWString& defaultValue);
  virtual int GetBinary(const RWWString& name, void* buffer, uint32_t bufferSize, uint32_t* size);
  virtual MPersistentObject* LoadObject(const RWWString& name, int portable);
  virtual MPersistentObject* LoadObjectByNumber(int32_t key, int portable);

  // The value name of a numeric key.
  static RWWString NameOfKey(int32_t key);

 private:
  GPlatformDevice* device_;
  GOSFactory* factory_;
};
