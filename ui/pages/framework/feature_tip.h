// The feature tip: a small owner-drawn button beside an option that a constraint may restrict.
// It shows while the option's constraint reports a conflict (or a note) and, clicked, explains
// it in a message box.
#pragma once

#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/wrapper.h"

// The cursor shown over a tip, its pictures (kind 1 normal and pressed, any other kind normal
// and pressed) and the message box's caption.
constexpr UINT kTipCursorId = 11270;
constexpr UINT kTipBulbBitmapId = 11282;
constexpr UINT kTipBulbPressedBitmapId = 11283;
constexpr UINT kTipWarningBitmapId = 11280;
constexpr UINT kTipWarningPressedBitmapId = 11281;
constexpr UINT kTipCaptionStringId = 11901;
// A message that keeps the tip hidden although its option is disabled.
constexpr int16_t kHiddenTipMessage = 11902;

// Icon kinds: the bulb of most tips, the warning of the TrueType-as-bitmap tip.
constexpr int kTipIconWarning = 0;
constexpr int kTipIconBulb = 1;

class GFeatureTipFeature : public GFeature {
 public:
  // Both keys are UI-state keys: the level and the message of one constraint.
  GFeatureTipFeature(GUIContext* context, int32_t levelKey, int32_t messageKey)
      : GFeature(context), levelKey_(levelKey), messageKey_(messageKey) {}

  // Hidden for read-only settings; shown at level 1 (unless the message is 11902) and for a
  // note at any level; hidden otherwise.
  int16_t GetState() override;
  // The string id of the explanation; 0 for none.
  int16_t GetMessage() const;

  int32_t GetLevelKey() const { return levelKey_; }
  int32_t GetMessageKey() const { return messageKey_; }

 private:
  int32_t levelKey_;
  int32_t messageKey_;
};

class GFeatureTipWrapper : public GWrapper {
 public:
  // Owns the feature.  The list holds the tip button alone, without a help topic
  // ({id, -1}).
  GFeatureTipWrapper(GFeatureTipFeature* feature, const GControlEntry* controls, int iconKind);
  ~GFeatureTipWrapper() override;

  // A tip never reports a settings change: every answer is 0.
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void InitControls() override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override;

  int GetIconKind() const { return iconKind_; }

 private:
  void DrawButton(const DRAWITEMSTRUCT& item) const;
  void ShowExplanation() const;
  void ClaimCursor() const;

  GFeatureTipFeature* tip_;
  int iconKind_;
  HCURSOR cursor_ = nullptr;
};

// A tip over the level and message of the UI-state ids given, for the controls given.
GFeatureTipWrapper* NewFeatureTip(GUIContext* context, const GControlEntry* controls, uint16_t levelId,
                                  uint16_t messageId, int iconKind = kTipIconBulb);
