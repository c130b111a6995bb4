// The one object that all pages, features, wrappers and constraints of a property-sheet
// request share: cursors on the composites, the undo log, the changed keys, the constraints
// and their propagation, transactions, and the way to the driver object and the host.
#pragma once

#include "engine/core/attribute_composite.h"
#include "os/kit/rwcstring.h"
#include "ui/core/ui_module_interface.h"
#include "ui/pages/framework/attribute_cursor.h"
#include "ui/pages/framework/constraint.h"

#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class GCustomMediaSize;
class GDevice;
class GMedia;
class GResourceMappingList;
class RWWString;

// A key path to an attribute inside nested composites of the settings.
typedef std::vector<int32_t> GAttributePath;

// A propagation stops after this many passes: constraints that keep changing each other's
// values would otherwise never settle.
constexpr uint16_t kMaxPropagationPasses = 101;

// Answers of CheckMedia.
constexpr int kCheckMediaFound = 1;
constexpr int kCheckMediaNotFound = 2;

// The program that refreshes the printer's status and configuration, in the driver's folder.
constexpr const char* kStatusProgramName = "TRVSTAT.exe";
// Printer data under which the Quick Sets pool is kept.
constexpr const char16_t* kQuicksetPoolValueName = u"QuicksetPool";

// A form enumeration callback as the driver instance takes it.
class GResourceMapping;
typedef int (*GUIFormEnumCallback)(GResourceMapping* mapping, int32_t index, int16_t mediaId, const RWWString& name,
                                   void* user);

// One entry of the undo log: the attribute as it was before a write, and the path of nested
// composites to it (none for a write through a cursor on the settings).
struct GChangeRecord {
  std::unique_ptr<MPersistentObject> attribute;
  std::optional<GAttributePath> path;
};
// Newest record first.
typedef std::deque<GChangeRecord> GChangeRecordList;

class GUIContext {
 public:
  // Takes the capabilities, settings and maps from the block's driver object, makes the
  // default settings and appends a new UI-state composite to the settings.
  explicit GUIContext(GUIData* data);
  GUIContext(const GUIContext&) = delete;
  GUIContext& operator=(const GUIContext&) = delete;

  // Frees constraints, records and transactions; a loaded Quick Sets pool is stored.
  virtual ~GUIContext();
  // Lets the constraints react to the changed keys until nothing changes any more (at most
  // kMaxPropagationPasses passes).  A call made while one runs does nothing.
  virtual void PropagateChanges(int initial);
  // The context owns the constraint.
  virtual void AddConstraint(GConstraint* constraint);
  // The outermost call starts a new undo log.
  virtual void BeginUpdate(HWND window);
  // Answers the nesting count left.
  virtual int16_t EndUpdate();
  // Puts back the recorded attributes, newest record first.
  virtual void ApplyChanges(const GChangeRecordList& records);
  // Undoes every write since the outermost BeginUpdate.
  virtual void RevertChanges();
  // The first call runs the initial propagation; then the page message goes to the host's hook.
  virtual INT_PTR NotifyHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // New default settings in place of the settings; the printer-wide items 367 and 366 and the
  // UI state are kept.
  virtual void RestoreDefaults();
  // Records the attribute as it is now (before a write), with the path that leads to it.
  virtual void RecordChange(const MPersistentObject* attribute, const GAttributePath* path);
  virtual void SetRefreshAll(int flag) { refreshAll_ = flag; }
  virtual void PushTransaction();
  // Closes the newest transaction; with cancel set its records are put back first.
  virtual void PopTransaction(int cancel);
  // Has the status program refresh the printer, then brings the configuration into the
  // settings.  Answers the providers' status.
  virtual int16_t UpdateNow();
  virtual int ReloadStoredObjects();
  virtual uint32_t GetAccess() const;
  virtual GResourceMappingList* GetFormMediaMap() const { return formMediaMap_; }
  virtual GResourceMappingList* GetOSTrayMap() const { return osTrayMap_; }
  virtual HWND GetUpdateWindow() const { return updateWindow_; }
  // 0 while updates are nested: only the outermost one refreshes.
  virtual int GetRefreshAll() const { return updateCount_ < 2 ? refreshAll_ : 0; }
  virtual int CheckMedia(int16_t mediaId);

  GAttributeCursor GetSettingsCursor() { return GAttributeCursor(settings_, this, 0); }
  GAttributeCursor GetUIStateCursor() { return GAttributeCursor(GetUIStateComposite(), this, 0); }
  GAttributeCursor GetCapabilitiesCursor() { return GAttributeCursor(capabilities_, this, 1); }
  GAttributeCursor GetDefaultsCursor() { return GAttributeCursor(defaults_, this, 1); }

  // The Quick Sets pool, loaded from printer data on first use; `loaded` is 0 when nothing was
  // stored and an empty pool was made.
  GAttributeComposite* GetQuicksetPool(int* loaded);
  // The help file (capability 374) in the UI module's folder.
  RWCString GetHelpFilePath() const;
  // The first listed resolution when it is square, else 0x7FFF.
  int16_t GetDefaultResolution() const;
  // The printable medium of the custom paper at the resolution, kept in the UI state; null when
  // there is no such custom paper.
  GMedia* GetCustomMedia(int16_t paperId, uint16_t resolutionX, uint16_t resolutionY);
  // The job's own custom size (paper 0x4000 with a width and a length, which no form names),
  // or null when the paper is another.
  std::unique_ptr<GCustomMediaSize> GetJobCustomSize() const;
  // Whether the newest record of the key was made with a matching path.
  int WasChanged(int32_t key, const GAttributePath* path) const;

  // The driver object's form and media operations, with the settings.
  int EnumUsableForms(GUIFormEnumCallback callback, void* user, int check);
  int EnumAllForms(GUIFormEnumCallback callback, void* user, int check);
  // The name the job's own custom size is listed under ("Custom Size").
  static constexpr UINT kJobCustomSizeString = 10120;
  int16_t GetDefaultPaper();
  int AddCustomMedia(GCustomMediaSize* media, MPersistentObject* list);
  int RemoveCustomMedia(GCustomMediaSize* media, MPersistentObject* list);
  GDevice* GetDriverObject() const;

  void AddUIStateItem(MPersistentObject* object);
  // The removed item, owned by the caller, or null.
  MPersistentObject* RemoveUIStateItem(uint16_t id);
  MPersistentObject* FindUIStateItem(uint16_t id) const;

  // Settings items 314 (the output bins' names), 378 (the watermark list) and 701 (the media
  // names), or null.
  MPersistentObject* FindOutputBinNames() const;
  MPersistentObject* FindWatermarkList() const;
  MPersistentObject* FindMediaNames() const;

  // Addresses and drawing handles that pages keep in pairs of 16-bit UI-state values travel as
  // small ids of this table instead: a pair cannot hold a 64-bit value.  Ids run from 1 to
  // 65535 (0: none, or the table is full).
  uint16_t AddHandle(void* handle);
  void* FindHandle(uint16_t id) const;
  void RemoveHandle(uint16_t id);

  // The built-in module's UI_CONFIGTOSETTINGS, which UpdateNow runs; set by the module that
  // made the context.
  void SetConfigToSettings(UIConfigToSettingsProc configToSettings) { configToSettings_ = configToSettings; }

  GAttributeComposite* GetSettings() const { return settings_; }
  MPersistentObject* GetCapabilities() const { return capabilities_; }
  GAttributeComposite* GetUIStateComposite() const;
  GUIData* GetData() const { return data_; }
  int16_t GetUpdateCount() const { return updateCount_; }
  // The registered constraints, in the order they run.
  const std::vector<std::unique_ptr<GConstraint>>& GetConstraints() const { return constraints_; }
  const GChangedKeys& GetChangedKeys() const { return changedKeys_; }
  int IsInitialPropagationDone() const { return initialDone_; }

 private:
  // The records of one transaction, and the keys they hold (each key once).
  struct Transaction {
    GChangeRecordList records;
    std::unordered_set<int32_t> keys;
  };

  void ReplacePool(const MPersistentObject* recorded);
  // The printer's forms, the usable ones or all, then the job's own custom size.
  int EnumForms(GUIFormEnumCallback callback, void* user, int check, bool usableOnly);

  MPersistentObject* capabilities_ = nullptr;
  GAttributeComposite* settings_ = nullptr;
  GAttributeComposite* defaults_ = nullptr;
  GAttributeComposite* quicksetPool_ = nullptr;
  GUIData* data_ = nullptr;
  std::vector<std::unique_ptr<GConstraint>> constraints_;
  GChangeRecordList records_;
  GChangedKeys changedKeys_;
  std::deque<Transaction> transactions_;
  int16_t updateCount_ = 0;
  int initialDone_ = 0;
  int refreshAll_ = 0;
  int propagating_ = 0;
  HWND updateWindow_ = nullptr;
  GResourceMappingList* formMediaMap_ = nullptr;
  GResourceMappingList* osTrayMap_ = nullptr;
  UIConfigToSettingsProc configToSettings_ = nullptr;
  std::vector<void*> handles_;
  std::vector<uint16_t> freeHandleIds_;
};
