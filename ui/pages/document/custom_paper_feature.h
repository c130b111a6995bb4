// Custom paper sizes: the size being edited in the Custom Paper Size dialog (UI-state 25), the
// printer's limits for it, the units sizes are shown in, and saving and deleting sizes as user
// forms of the printer (mirrored in the settings' list 276).  Other pages ask it for the saved
// sizes and the limits too.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwcstring.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"

#include <functional>
#include <memory>

class GCustomMediaSize;
class MPersistentObject;

// Paper size codes of custom sizes: the first code plus the position of the user form in the
// printer's form list.
constexpr int16_t kFirstCustomSizeCode = 16384;
constexpr int16_t kLastCustomSizeCode = 17383;
constexpr int16_t kLargestLimitCode = 17384;
constexpr int16_t kSmallestLimitCode = 17385;
constexpr int16_t kAlternativeLargestLimitCode = 17386;
constexpr int16_t kAlternativeSmallestLimitCode = 17387;
inline bool IsCustomSizeCode(int16_t code) { return code >= kFirstCustomSizeCode && code <= kLastCustomSizeCode; }

// Units of custom sizes as the dialog edits them.
constexpr int32_t kUnitsInches = 0;       // hundredths of an inch
constexpr int32_t kUnitsMillimetres = 3;  // thousandths of a millimetre

// The user's [intl] settings: whether sizes read in inches (iMeasure 1) and the decimal
// separator (the first character of sDecimal, "." when it is missing or empty).
bool LocaleMeasuresInInches();
char LocaleDecimalSeparator();

class GCustomPaperSizeFeature : public GSettingFeature {
 public:
  // Chooses the limit pair: media 17384/17385 unless the settings name a limit tray (977) that
  // no installed input device holds, then 17386/17387.
  explicit GCustomPaperSizeFeature(GUIContext* context);
  ~GCustomPaperSizeFeature() override;

  // Hidden on the other-pages and back-cover pages of the tab.
  int16_t GetState() override;
  // 260, 276, 264 or the edited size changed.
  int IsChanged() override;

  // kUnitsInches or kUnitsMillimetres: setting 285 when it is chosen, else the locale's.  The
  // answer is applied with SetUnits, so asking also stores 285.
  int32_t GetUnits();
  // Converts the edited size, the limits and every saved size to the unit; 285 follows.
  void SetUnits(int32_t unit);

  uint32_t GetWidth();
  uint32_t GetHeight();
  void SetWidth(uint32_t value);
  void SetHeight(uint32_t value);
  uint32_t GetMinWidth() const;
  uint32_t GetMinHeight() const;
  uint32_t GetMaxWidth() const;
  uint32_t GetMaxHeight() const;
  RWCString GetName();
  void SetName(const RWCString& name);
  int16_t GetId();

  // The saved size (the list keeps it) with the name or id, or null.
  GCustomMediaSize* FindByName(const RWCString& name) const;
  GCustomMediaSize* FindById(int16_t id) const;
  // Whether a saved size carries the edited size's name, id and measures.
  int IsSaved();
  // Makes a new edited size from the paper size code: a copy of a saved custom size, or an
  // unnamed size of the code's medium (of Letter for a custom code that is not saved).
  void LoadEditedSize(int16_t code);
  // Stores the edited size upright as a user form; 1 on success, 0 when the form could not be
  // written (a built-in form's name, a refusing spooler).
  int Save();
  // Deletes the saved size of the edited name; paper sizes that named it fall back to the
  // configuration's default paper, and those naming a renumbered size follow it by name.
  void DeleteSaved();
  // Name and id of each saved size, in stored order.
  void EnumerateSaved(const std::function<void(const RWCString& name, int16_t id)>& visit) const;

  // The edited size in the UI state, made from the paper size when there is none yet.
  GCustomMediaSize* GetEditedSize();
  const GCustomMediaSize& GetMinSize() const { return *minSize_; }
  const GCustomMediaSize& GetMaxSize() const { return *maxSize_; }

 private:
  MPersistentObject* FindList() const;
  // The list 276, made empty when the settings lack it.
  MPersistentObject* List();
  // The medium's paper size in hundredths of an inch, set on the size (which keeps its unit);
  // false when the printer has no medium for the code.
  bool FillFromMedium(int16_t code, GCustomMediaSize& size);
  void ReplaceEditedSize(GCustomMediaSize* size);
  // Records the edited size before it changes, so that the change is seen and can be undone.
  GCustomMediaSize* EditedSizeForWrite();
  void SetPaperCode(int32_t key, int16_t code);

  std::unique_ptr<GCustomMediaSize> minSize_;
  std::unique_ptr<GCustomMediaSize> maxSize_;
};
