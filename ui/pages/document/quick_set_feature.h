// Quick Sets: named snapshots of the document settings kept per printer in the Quick Sets pool,
// and the feature through which every document tab's Quick Sets box saves, renames, deletes and
// applies them.  The features of one UI context share one state (the factory set's name, the
// limit, the custom paper sizes and the boxes' shared block), found through the context's
// handle table.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "os/win32/user.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"

#include <cstdint>
#include <memory>

class GAttributeComposite;
class GCustomPaperSizeFeature;
class GWatermarkSelectFeature;
class MPersistentObject;

// UI-state ids of the Quick Sets.

// Strings of the Quick Sets.
constexpr UINT kQuickSetTooManyString = 11012;
constexpr UINT kQuickSetSaveString = 11026;
constexpr UINT kQuickSetRenameString = 11027;
constexpr UINT kQuickSetDeleteString = 11028;
constexpr UINT kQuickSetUntitledString = 11029;
constexpr UINT kQuickSetFactoryString = 11052;
constexpr UINT kQuickSetReplaceQuestion = 11053;
constexpr UINT kQuickSetNameRefused = 11054;
constexpr UINT kQuickSetCaption = 11056;
constexpr UINT kQuickSetNamePrompt = 11057;
constexpr UINT kQuickSetDeleteQuestion = 13600;
constexpr UINT kQuickSetWarningCaption = 13601;
// Names that only a multifunction finisher's printer lists.
constexpr UINT kFirstReservedNameString = 14001;
constexpr UINT kLastReservedNameString = 14004;

// The pool holds at most this many sets before a new one is refused (so one more fits).
constexpr uint16_t kQuickSetCountLimit = 10;

struct GQuickSetWrapperBlock;

// One per UI context, shared by the Quick Sets features of all tabs.
struct GQuickSetShared {
  uint16_t shareCount = 0;
  RWCString factoryName;
  uint16_t countLimit = kQuickSetCountLimit;
  std::unique_ptr<GCustomPaperSizeFeature> customPaper;
  // Made by the first box and freed with the last.
  GQuickSetWrapperBlock* wrappers = nullptr;
  uint16_t handleId = 0;
};

class GQuickSetFeature : public GFeature {
 public:
  // The first feature of a context makes the shared state and publishes its handle id in
  // UI-state 106 and 107; later ones share it.
  explicit GQuickSetFeature(GUIContext* context);
  // The last one takes the factory set out of the pool, so that it is never stored, and frees
  // the shared state.
  ~GQuickSetFeature() override;

  int16_t GetState() override { return kControlShown; }

  // The pool, started with the factory sets when nothing was stored.
  GAttributeComposite* GetPool();
  // The first set of the name in the pool, or null.
  GAttributeComposite* FindQuickSet(const RWCString& name, GAttributeComposite* pool);
  int Exists(const RWCString& name);
  int GetCurrentName(RWCString& name);
  void SetCurrentName(const RWCString& name);
  int16_t GetEditState();
  void SetEditState(int16_t value);

  // A new set (owned by the caller, key 0) of the settings the template covers, with the
  // custom paper's name when one is chosen.
  GAttributeComposite* MakeSnapshot();
  // Whether the settings equal the set of the name (its name aside); 0 when there is none.
  int Matches(const RWCString& name);
  // No current name, or the settings differ from its set.
  int IsUnsaved();
  // The settings as a set of the name, replacing one of the same name; 0 (after telling the
  // user) when the pool is full.  Undoable.
  int SaveQuickSet(const RWCString& name);
  // Renames the current set, dropping another one of the new name.  Undoable.
  int RenameCurrent(const RWCString& newName);
  // Undoable; 0 when there is no such set.
  int DeleteQuickSet(const RWCString& name);
  // The set's settings replace the current ones; a set whose custom paper or watermark is gone
  // is saved again without it.
  void ApplyQuickSet(const RWCString& name);
  // The " Factory Defaults" set afresh from the template, the locale's paper and the bin.
  void CreateFactoryDefaults(const RWCString& name);
  // The sets of capability 431, named by their strings (a new pool only).
  void LoadFactoryQuickSets(GAttributeComposite* pool);
  // The factory sets' bin follows setting 918 and 1004.
  void RefreshFactoryBins();
  void RefreshBin(const RWCString& name);

  // The names of the sets in pool order; 0 past the last.
  int FirstName(RWCString& name);
  int NextName(RWCString& name);
  // 376, 377 or the pool changed in the current update.
  int IsChanged();
  int AccessAllowed();
  int16_t ComputeSetting248();
  int ShowReservedNames();

  GQuickSetShared& Shared() { return *shared_; }
  const RWCString& GetFactoryName() const { return shared_->factoryName; }

 private:
  // The set's name, or empty for an object that is no named set.
  static int NameOf(const MPersistentObject* set, RWCString& name);
  int FindKeyInTemplate(int32_t key) const;
  MPersistentObject* Template() const;
  void RemoveNamed(GAttributeComposite* pool, const RWCString& name);
  void RecordPool(GAttributeComposite* pool);
  // Finds or makes the shared state.
  void JoinShared();

  GQuickSetShared* shared_ = nullptr;
  // Where FirstName and NextName are in the pool.
  uint32_t position_ = 0;
  // Whether the watermark a set names is still in the list.
  std::unique_ptr<GWatermarkSelectFeature> watermarks_;
};
