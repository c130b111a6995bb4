// A persistent, named handle on an image (an add-on or extension module) that the OS-services
// factory loads from the printer-driver directory and whose named exports are called.  The
// rendering library enables and disables its images through two fixed exports; the UI
// library's factory loads them without.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwwstring.h"

constexpr RWClassID GDynamicLibraryId = 780;

// Images are enabled with "EnableAddon" and disabled with "DisableAddon"; exports called
// through CallExport take two 32-bit values, those called through CallExportV one pointer to
// their arguments.  Answers are pointer-sized so that an export may hand back an object.
typedef uint32_t (*GAddonEnableFunction)(uint32_t argument);
typedef void (*GAddonDisableFunction)(uint32_t cookie);
typedef uint32_t (*GExportFunction2)(uint32_t a, uint32_t b);
typedef uintptr_t (*GExportFunctionV)(const void* arguments);

class GDynamicLibrary : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GDynamicLibrary);
  GDynamicLibrary() = default;
  explicit GDynamicLibrary(const RWWString& name) : name_(name) {}
  // Shares the image: the copy reports loaded with the same handle (and no cookie).  The
  // image stays loaded until the last holder unloads it.
  GDynamicLibrary(const GDynamicLibrary& other);
  GDynamicLibrary& operator=(const GDynamicLibrary& other);
  ~GDynamicLibrary() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Loads the image and, where the factory enables images, enables it; answers the loaded
  // flag.  An image that is missing, or (when enabled) lacks "EnableAddon" or whose
  // "EnableAddon" answers 0, is not kept.
  int Load();
  void Unload();
  int IsLoaded() const { return loaded_; }
  // Calls a narrow-named export with two values (loading first when needed); 0 when missing.
  uint16_t CallExport(const char* name, uint32_t a, uint32_t b);
  // Calls a narrow-named export with the address of its arguments; 0 when missing.
  uintptr_t CallExportV(const char* name, const void* arguments);
  bool HasExport(const char* name) { return FindExport(name) != nullptr; }
  // The address of a narrow-named export of the loaded image; null when not loaded or missing.
  void* FindExport(const char* name);
  const RWWString& GetName() const { return name_; }
  void* GetImage() const { return image_; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);

  RWWString name_;
  int32_t loaded_ = 0;
  void* image_ = nullptr;
  uint32_t cookie_ = 0;
};
