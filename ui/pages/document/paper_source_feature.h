// The paper source of the Paper tab: the tray (or "by paper type") of the page that the page
// selector shows: the first or all pages (258), the other pages (263) or the back cover (921).
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/ui_state_ids.h"
#include "ui/pages/framework/wrapper.h"

#include <vector>

constexpr int32_t kSourceListControl = 2020;
constexpr int32_t kSourceLabelControl = 2019;

// Source 19: the printer picks the tray by the paper type.
constexpr int16_t kSourceByPaperType = 19;
// The source after which the user is reminded to load paper (dialog 11535, closing by itself).
constexpr int16_t kSourceWithNotice = 18;
constexpr uint16_t kSourceNoticeDialogId = 11535;
constexpr uint16_t kSourceNoticeSeconds = 10;
// Paper type names that the list offers after the trays, and the range of type string ids a
// source may name.
constexpr uint16_t kFirstListedPaperType = 11102;
constexpr uint16_t kLastListedPaperType = 11112;
constexpr int16_t kFirstPaperTypeString = 11101;
constexpr int16_t kLastPaperTypeString = 11138;

class GPaperSourceFeature : public GSettingFeature {
 public:
  explicit GPaperSourceFeature(GUIContext* context) : GSettingFeature(context, keys::job::kSource) {}

  // The source of the page the selector shows.  On the back-cover page a back cover from the
  // first page's tray (920 = 1) first takes that tray.
  int16_t GetValue() override;
  // The level of the page's source; the back cover's list is disabled unless it comes from an
  // alternate source and no form is assigned to a tray.
  int16_t GetState() override;
  int IsChanged() override;
  // A tray id (1-47) or a paper type string id (11101-11138) for the page the selector shows.
  int SetValue(int16_t value) override;
  // The trays of the installed input devices, in stored order, with their names.
  void FillSourceList(std::vector<int16_t>& ids, std::vector<RWWString>& names);
  // The paper type name of the page the selector shows (261, 262 or 973); empty is plain paper.
  RWCString TypeName();

 private:
  int16_t Page() const;
};

class GPaperSourceWrapper : public GWrapper {
 public:
  explicit GPaperSourceWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();
  GPaperSourceFeature* Feature() const;
  // Dialog 11535 for ten seconds; its check box clears 926 so that it is not shown again.
  void ShowSourceNotice();

  GUIContext* context_;
  GComboBoxHelper list_;
};
