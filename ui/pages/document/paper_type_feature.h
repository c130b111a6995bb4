// The paper type ("Optimize for:") of the page the Paper tab's selector shows: stored by an
// English name in 261 (first or all pages) or 262 (other pages), shown by a resource string, and
// passed to the printer as a media-type code in 907.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwcstring.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/wrapper.h"

#include <cstddef>
#include <memory>

class MPersistentIterator;

constexpr int32_t kPaperTypeListControl = 2018;
constexpr int32_t kPaperTypeLabelControl = 2017;

// The first item data of the user-defined types; only this many of them are offered.
constexpr uint16_t kFirstUserPaperType = 11139;
constexpr size_t kMaxUserPaperTypes = 5;

// The types the list offers, in ascending string-id order.
struct GPaperType {
  uint16_t stringId;
  const char* storedName;
  int16_t mediaTypeCode;
};
constexpr GPaperType kPaperTypes[] = {
    {11102, "Plain", 1},  {11105, "Transparency", 4}, {11107, "Labels", 6},
    {11108, "Bond", 7},   {11111, "Card Stock", 10},  {11112, "Rough", 11},
    {11119, "Heavy", 17}, {11123, "Envelope", 16},    {11132, "Thin", 26},
};
constexpr uint16_t kPlainPaperType = 11102;
constexpr uint16_t kCardstockPaperType = 11111;

class GPaperTypeFeature : public GFeature {
 public:
  explicit GPaperTypeFeature(GUIContext* context);
  ~GPaperTypeFeature() override;

  // Shown and enabled on every page.
  int16_t GetState() override { return kControlShown; }

  int HasFormToTrayAssignments() const;
  // Whether some tray is assigned both the type and the paper size that counts (the "Print
  // Document On" size while that is on).
  int IsTypeAvailable(uint16_t stringId) const;
  // Walks the user-defined types: 1 and the next entry's name, 0 past the last.
  void StartUserTypes();
  int NextUserType(RWCString& name);
  // The shown text of the selected page's type.
  void GetValue(RWCString& text) const;
  // A standard type stores its English name; a user-defined one (item data from
  // kFirstUserPaperType) stores its own name, with media-type code 1.
  int SetValue(const RWCString& text, uint16_t stringId);
  int IsChanged() const;

 private:
  int16_t Page() const;

  std::unique_ptr<MPersistentIterator> userTypes_;
};

class GPaperTypeWrapper : public GWrapper {
 public:
  explicit GPaperTypeWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();
  GPaperTypeFeature* Feature() const;

  GComboBoxHelper list_;
};

// The table's entry for a string id, or null.
const GPaperType* FindPaperType(uint16_t stringId);
// The string id a stored name is shown by: an empty name counts as "Plain"; a name outside the
// table gives kFirstUserPaperType.
uint16_t PaperTypeStringId(const RWCString& storedName);
