// The device-instance base: what the driver server restores from the driver data file (the
// peripheral tree, the form-to-media map, the OS tray map, the resource mappings), the printer's
// names, the job settings, and the media, form, resolution, quick-set and stored-object
// questions that the rest of the driver asks without knowing the platform.
#pragma once

#include "engine/core/counted.h"
#include "engine/core/extension_host.h"
#include "engine/core/settings_source.h"
#include "engine/core/status.h"
#include "engine/services/platform_device.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

#include <cstdint>
#include <vector>

class GAttribute;
class GAttributeComposite;
class GConfiguration;
class GCustomMediaSize;
class GDeviceFontListComposite;
class GExtensionTable;
class GMediaPool;
class GResourceMapping;
class GPdlDevice;
class GPeripheral;
class GPrinterIdentity;
class GResourceMappingList;
class GUIInstance;
class MPersistentObject;

// Printer data names of the objects the user's tray and bin set-up is kept under.
constexpr const char16_t* kStoredBinPoolName = u"OstrelBinPool";
constexpr const char16_t* kStoredOSTrayMapName = u"OstrelOSTrayMap";
constexpr const char16_t* kStoredPdlTrayMapName = u"OstrelPDLTrayMap";
constexpr const char16_t* kStoredPjlBinMapName = u"OstrelPJLBinMap";
constexpr const char16_t* kStoredAddedFontsName = u"AddedFonts";

// Called by EnumMedia for each medium (a GMedia) and by EnumSourceMedia for each tray (a GTray)
// taken, with the map entry that names it (null when the walk takes unmapped ones and there is
// none).  Non-zero reports a match and ends the walk.
typedef int (*GDeviceEnumCallback)(MPersistentObject* item, GResourceMapping* mapping, void* user);

// Answers of EnumMedia and EnumSourceMedia.
constexpr int kEnumMatched = 1;
constexpr int kEnumNoMatch = -1;

// Answers of CheckMedia.
constexpr int kMediaSupported = 1;
constexpr int kMediaUnsupported = 2;
// CheckExtension with a name while extensions are off.
constexpr int kExtensionsOff = 5;

class GDevice : public GPlatformDevice, public GSettingsSource, public GExtensionHost {
 public:
  GDevice();
  GDevice(const GDevice&) = delete;
  GDevice& operator=(const GDevice&) = delete;
  ~GDevice() override;

  virtual void ClearAppFlags() = 0;
  // The rendering part, null for a device without one.
  virtual GPdlDevice* AsPdlDevice() = 0;
  virtual GUIInstance* AsUIInstance() = 0;
  virtual GAttributeComposite* CreateJobSettings() = 0;
  // Puts the device back to its state between jobs before it is cached.
  virtual void ResetJobState() = 0;
  // A new identity of the printer the device serves, owned by the caller.
  virtual GPrinterIdentity* GetPrinterIdentity() = 0;

  // Rebinds a reused device to another printer.  The derived device rebinds its handles first
  // and then calls this: the names follow the identity, the caches are dropped, and what came
  // from the previous printer's data (stored trays, bins, OS tray map) is put back to the data
  // file's own and loaded again from the new printer's data.
  virtual void Invalidate(const GPrinterIdentity& identity);
  // Copies the stored printer options (item 365 of the settings, null for the job settings)
  // into the device settings, installs the printer's stored tray and bin set-up (missing
  // objects are skipped) and installs the optional paper-handling units the options select.
  // Answers the number of stored objects installed.
  virtual int LoadStoredObjects(GAttributeComposite* settings);
  // Lets the device-object provider of the port (capability 0x10000) bring what it knows of the
  // printer into the printer attributes; kStatusNoProvider without one.  The flag is the UI
  // build's; the base does not read it.
  virtual GStatus UpdateFromProviders(int flag);
  // Frees what can be rebuilt; non-zero when something was freed.
  virtual int ReleaseMemory();
  virtual int IsRemotePrinter() { return 0; }
  // Whether the form is one of the pool's mapped media at the orientation and resolution, or a
  // custom medium of the job settings within the printer's custom size limits.  True when the
  // device has no job settings.
  virtual int IsMediaUsable(int32_t orientation, uint16_t resolution, int checkLimits, int16_t form);
  // Whether an installed input tray with an OS tray mapping has the id.
  virtual int HasMedia(int16_t id);
  virtual int16_t GetColorCapability();
  virtual int SupportsResolution(int16_t x, int16_t y);
  virtual int16_t MediaIdFromForm(int16_t form);
  virtual int16_t FormFromMediaId(int16_t id);
  virtual int32_t GetLocaleMediaClass();
  // Gives the media the first free user custom paper code of the list (a composite of custom
  // sizes), replaces a medium of the same name and takes the media into the list.  0, with the
  // media still the caller's, when no code is free.
  virtual int AddCustomMedia(GCustomMediaSize* media, MPersistentObject* list);
  // 0 when the media is not in the list.
  virtual int RemoveCustomMedia(GCustomMediaSize* media, MPersistentObject* list);
  virtual int CheckMediaForSettings(GAttributeComposite* settings, int16_t id);
  virtual int CheckMedia(GAttributeComposite* settings, int16_t id, int32_t orientation, int16_t x, int16_t y);
  virtual RWWString GetFileNameAttribute();
  virtual int ApplyQuickSet(const RWWString& name, GAttributeComposite* settings);
  virtual int16_t MatchDeviceMedia(int16_t id) { return id; }
  // With an empty name, printer attribute 984 (extensions on when non-zero); with a name while
  // extensions are off, kExtensionsOff; otherwise what the extension table answers for
  // registering (or, with unregister set, unregistering) the name.
  virtual int CheckExtension(const RWWString& name, int unregister);
  // The settings of the DEVMODE object the device works from; the base has none (the driver
  // instance answers its DEVMODE object's).
  virtual GAttributeComposite* GetDevModeSettings() const { return nullptr; }

  // GSettingsSource: the printer's configuration composite (item 76's attributes).
  MPersistentObject* GetPrinterAttributes() const override;
  // GPlatformDevice.
  MPersistentObject* GetDevicePrinterAttributes() const override { return GetPrinterAttributes(); }
  RWWString GetDevicePortName() const override { return portName_; }
  // GExtensionHost: the job settings and the printer's page-description generator.
  MPersistentObject* GetExtensionHostSettings() const override;
  MPersistentObject* FindExtensionHostGenerator() const override;
  GExtensionTable* GetExtensionTable() const { return extensionTable_; }

  const RWWString& GetPrinterName() const { return printerName_; }
  const RWWString& GetDriverName() const { return driverName_; }
  const RWWString& GetPortName() const { return portName_; }
  void SetPrinterName(const RWWString& name) { printerName_ = name; }
  void SetDriverName(const RWWString& name) { driverName_ = name; }
  void SetPortName(const RWWString& name) { portName_ = name; }
  uint32_t GetAppFlags() const { return appFlags_; }
  void SetAppFlags(uint32_t flags) { appFlags_ = flags; }

  // The data-file items.  The device owns what it is given and deletes what it held before;
  // an object of the wrong kind is deleted and the item left empty.
  MPersistentObject* GetConfiguration() const { return configuration_; }
  void SetConfiguration(MPersistentObject* configuration);
  GResourceMappingList* GetFormMediaMap() const { return formMediaMap_; }
  void SetFormMediaMap(MPersistentObject* map);
  GResourceMappingList* GetOSTrayMap() const { return osTrayMap_; }
  void SetOSTrayMap(MPersistentObject* map);
  GResourceMappingList* GetResourceMappings() const { return resourceMappings_; }
  void SetResourceMappings(MPersistentObject* list);
  GAttributeComposite* GetJobSettings() const { return jobSettings_; }
  void SetJobSettings(GAttributeComposite* settings);

  // Configuration item 76, or null.
  GPeripheral* GetPrinter() const;
  // The root of the peripheral tree (data-file item 353), through which every command of a job
  // passes: the page filters, then the printer.  The printer when the configuration is no
  // peripheral; null when there is neither.
  GPeripheral* GetPeripheralTree() const;
  // Printer item 189, or null.
  MPersistentObject* GetPrinterMediaPool() const;
  // The first descendant of the printer that is a page-description generator, or null.
  GPeripheral* FindPdlGenerator() const;
  // The media the job chooses from: printer item 195 when job value 711 is set, else item 189,
  // with job value 713 set as a copy (kept until Invalidate) whose margins are made symmetric.
  // Null when the printer has no such pool.
  GMediaPool* GetMediaPool();
  // Walks the pool's media at the orientation and resolution whose paper size lies within the
  // printer's custom size limits (checkLimits) or within 0..0x7FFF; onlyMapped takes only media
  // that the form-to-media map names.  The counter (may be null) is raised per medium taken.
  // kEnumMatched when a callback matched (without a callback: when any medium was taken).
  int EnumMedia(GDeviceEnumCallback callback, void* user, int32_t orientation, uint16_t resolution, int onlyMapped,
                int checkLimits, int32_t* counter);
  // Walks the trays of the selected configuration of every installed input unit of printer
  // item 90; onlyMapped takes only trays that the OS tray map names.  Answers as EnumMedia.
  int EnumSourceMedia(GDeviceEnumCallback callback, void* user, int onlyMapped, int32_t* counter);
  // Appends one mapping per entry of job-settings item 701; answers how many were added.
  int CollectResourceMappings(GResourceMappingList& list);
  int HasResourceMapping(int16_t id);

  // The printer's added fonts ("AddedFonts" in printer data) brought up to date with the font
  // lists of its mass-storage devices; stored back when anything changed.  Owned by the caller;
  // null when nothing is stored and no device offers a list.
  GDeviceFontListComposite* RefreshAddedFonts();

  // Copies the job layout values (266, 267, 268 of item 362 of from) into the device settings'
  // item 329 of to, where both hold them as plain values; answers to.
  GAttributeComposite* CopyDeviceSettings(GAttributeComposite* from, GAttributeComposite* to);
  // Cleans a settings object kept in printer data (under the decimal text of the key, or under
  // the name) by one pass through the settings stream against the device's defaults, and
  // stores it back; 1 when it was stored.
  int LoadObjectByNumber(int32_t key);
  int LoadObjectByName(const RWWString& name);

  // Stored objects in the printer's data, through the OS-services factory.
  MPersistentObject* LoadPersistentObject(const RWWString& name);
  int StorePersistentObject(const RWWString& name, const MPersistentObject* object);

  // The 32-bit id of an object's address, folded so that no address bits are lost silently.
  static uint32_t AddressId(const void* object);

 protected:
  int IsChanged() const { return changed_ != 0; }
  // Takes the media, its id given, into the list in place of a medium of the same name; 1.
  int PutCustomMedia(GCustomMediaSize* media, MPersistentObject* list);

 private:
  MPersistentObject* StoredOptions(GAttributeComposite* settings) const;
  void CopyStoredOptions(const MPersistentObject* options);
  void InstallSelectedUnits(const MPersistentObject* options);
  int OptionSets(MPersistentObject* (&sets)[3]) const;
  void TakeSnapshot();
  void RestoreSnapshot();
  void ReloadStoredOptions();
  MPersistentObject* CleanThroughSettingsStream(const MPersistentObject& object);
  int CleanStoredObject(const RWWString& name);
  int InstallStored(const char16_t* name, int32_t itemKey, MPersistentObject* container);
  MPersistentObject* PjlBinMapHolder() const;
  void KeepOriginal(int32_t itemKey, MPersistentObject* container);
  void RestoreOriginals();
  void DropOriginals();

  RWWString printerName_;
  RWWString driverName_;
  RWWString portName_;
  uint32_t appFlags_ = 0;
  MPersistentObject* configuration_ = nullptr;
  uint32_t changed_ = 1;
  int16_t colorCapability_ = 0;
  GResourceMappingList* formMediaMap_ = nullptr;
  GResourceMappingList* osTrayMap_ = nullptr;
  GResourceMappingList* resourceMappings_ = nullptr;
  GAttributeComposite* jobSettings_ = nullptr;
  MPersistentObject* mediaListCache_ = nullptr;
  int32_t localeMediaClass_ = 0;
  GExtensionTable* extensionTable_;
  // The data file's own versions of what stored objects replaced, so that a rebinding to
  // another printer starts from the data file again.
  GResourceMappingList* originalOSTrayMap_ = nullptr;
  struct Original {
    int32_t key;
    MPersistentObject* container;
    MPersistentObject* copy;
  };
  Original originals_[3] = {};
  int originalCount_ = 0;
  // The data file's values of what the stored options set and of the optional units' selection,
  // taken before the first change: the stored options of one printer must not stay behind
  // when the device moves to a printer that has none.
  struct OptionOriginal {
    GCountedHandle set;  // held: a set replaced meanwhile is restored harmlessly, never freed under us
    int32_t key;
    MPersistentObject* copy;  // null: the set had no such value
  };
  struct UnitOriginal {
    RWCString name;
    int32_t kind;
    int32_t installed;
    uint16_t configuration;
  };
  std::vector<OptionOriginal> optionOriginals_;
  std::vector<UnitOriginal> unitOriginals_;
  bool snapshotTaken_ = false;
};
