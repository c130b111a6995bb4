// Images loaded from the printer-driver directory through the OS-services factory.
#include "engine/services/dynamic_library.h"

#include "engine/services/osfactry.h"

#include <map>
#include <mutex>

TRV_DEFINE_CLASS(GDynamicLibrary, MPersistentObject);

namespace {

// Copies of a loaded library share its image; the image is disabled and unloaded when its last
// holder lets go, never twice.
struct ImageUse {
  int holders = 0;
  uint32_t cookie = 0;
};

std::mutex& imageLock() {
  static std::mutex m;
  return m;
}

std::map<void*, ImageUse>& imageUses() {
  static std::map<void*, ImageUse>* uses = new std::map<void*, ImageUse>;
  return *uses;
}

void holdImage(void* image, uint32_t cookie, bool first) {
  std::lock_guard<std::mutex> guard(imageLock());
  ImageUse& use = imageUses()[image];
  ++use.holders;
  if (first) use.cookie = cookie;
}

// Answers true when this was the last holder; the image's cookie goes to cookie.
bool releaseImage(void* image, uint32_t& cookie) {
  std::lock_guard<std::mutex> guard(imageLock());
  auto it = imageUses().find(image);
  if (it == imageUses().end()) return true;
  cookie = it->second.cookie;
  if (--it->second.holders > 0) return false;
  imageUses().erase(it);
  return true;
}

// Module names come from settings that a user can edit: only a bare file name is taken, so
// that nothing outside the driver directory is ever loaded.
bool isBareFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string::npos) return false;
  return name.find_first_of(u"/\\:") == std::u16string::npos;
}

}  // namespace

GDynamicLibrary::GDynamicLibrary(const GDynamicLibrary& other)
    : MPersistentObject(other), name_(other.name_), loaded_(other.loaded_), image_(other.image_) {
  if (loaded_) holdImage(image_, 0, false);
}

GDynamicLibrary& GDynamicLibrary::operator=(const GDynamicLibrary& other) {
  if (this == &other) return *this;
  Unload();
  MPersistentObject::operator=(other);
  name_ = other.name_;
  loaded_ = other.loaded_;
  image_ = other.image_;
  cookie_ = 0;
  if (loaded_) holdImage(image_, 0, false);
  return *this;
}

GDynamicLibrary::~GDynamicLibrary() { Unload(); }

RWspace GDynamicLibrary::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 2 * static_cast<RWspace>(name_.length()) + 8;
}

template <class Stream>
void GDynamicLibrary::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  RWWString name;
  stream >> name;
  name_ = name;
  // A restored library is never loaded.
  Unload();
}

void GDynamicLibrary::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1) << name_;
}

void GDynamicLibrary::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1) << name_;
}

void GDynamicLibrary::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GDynamicLibrary::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GDynamicLibrary::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GDynamicLibrary* library = static_cast<const GDynamicLibrary*>(other);
  return library->name_ == name_ && library->loaded_ == loaded_ && library->image_ == image_;
}

void* GDynamicLibrary::FindExport(const char* name) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!image_ || !name || !factory) return nullptr;
  return factory->FindImageExport(image_, name);
}

int GDynamicLibrary::Load() {
  if (loaded_) return 1;
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory || !isBareFileName(name_.std())) return 0;
  void* image = factory->LoadImage(name_);
  if (!image) return 0;
  image_ = image;
  loaded_ = 1;
  if (!factory->EnablesAddonImages()) {
    holdImage(image_, 0, true);
    return loaded_;
  }
  GAddonEnableFunction enable = reinterpret_cast<GAddonEnableFunction>(FindExport("EnableAddon"));
  cookie_ = enable ? enable(0) : 0;
  if (cookie_ == 0) {
    factory->UnloadImage(image_);
    image_ = nullptr;
    loaded_ = 0;
    return 0;
  }
  holdImage(image_, cookie_, true);
  return loaded_;
}

void GDynamicLibrary::Unload() {
  if (!loaded_) return;
  uint32_t cookie = 0;
  // The factory that loaded the image unloads it; without one the process is ending.
  GOSFactory* factory = GOSFactory::Instance();
  if (releaseImage(image_, cookie) && factory) {
    if (factory->EnablesAddonImages()) {
      GAddonDisableFunction disable = reinterpret_cast<GAddonDisableFunction>(FindExport("DisableAddon"));
      if (disable) disable(cookie);
    }
    factory->UnloadImage(image_);
  }
  image_ = nullptr;
  loaded_ = 0;
  cookie_ = 0;
}

uint16_t GDynamicLibrary::CallExport(const char* name, uint32_t a, uint32_t b) {
  if (!Load()) return 0;
  GExportFunction2 function = reinterpret_cast<GExportFunction2>(FindExport(name));
  return function ? static_cast<uint16_t>(function(a, b)) : 0;
}

uintptr_t GDynamicLibrary::CallExportV(const char* name, const void* arguments) {
  if (!Load()) return 0;
  GExportFunctionV function = reinterpret_cast<GExportFunctionV>(FindExport(name));
  return function ? function(arguments) : 0;
}
