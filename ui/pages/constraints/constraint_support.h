// What the option constraints share: the settings they read and write, the base of a constraint
// that owns a level and a message, the conflict boxes, the layout tests, and the tables that
// say which paper sizes a tray takes and which the printer can print on both sides.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwcstring.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/framework/constraint.h"
#include "ui/pages/framework/ui_state_ids.h"

#include <cstdint>
#include <initializer_list>

// Tray ids with a meaning of their own (19, selection by paper type, is the source list's
// kSourceByPaperType).
constexpr int16_t kTray1 = 6;

// Paper size codes the constraints name.
constexpr int16_t kLetterCode = 1;
constexpr int16_t kLegalCode = 6;
constexpr int16_t kA4Code = 23;
constexpr int16_t kLargestPaperCode = 17384;
constexpr int16_t kSmallestPaperCode = 17385;

// The output bins: 1 and 2 are the printer's own, 3 the stapler's, 4 the "DBM-80" stapler's.
constexpr int16_t kTopBin = 1;
constexpr int16_t kStaplerBin = 3;
constexpr int16_t kBinProcessorStaplerBin = 4;

// A constraint whose conflicts show through one level and one message in the UI state.  Reset
// clears both; Raise writes the level (only ever up) and the message.
class GLevelConstraint : public GConstraint {
 public:
  GLevelConstraint(GUIContext* context, uint16_t levelId, uint16_t messageId)
      : GConstraint(context), levelId_(levelId), messageId_(messageId) {}

  void Reset() override;

 protected:
  void Raise(int16_t level, int16_t message);
  void WriteMessage(int16_t message);
  uint16_t LevelId() const { return levelId_; }

 private:
  uint16_t levelId_;
  uint16_t messageId_;
};

namespace constraintsupport {

// The key is among the changed keys of the pass, or the pass is the initial one, in which
// every check runs.
bool Changed(const GChangedKeys& changed, int initial, int32_t key);
bool AnyChanged(const GChangedKeys& changed, int initial, std::initializer_list<int32_t> keys);

// Settings reads: a missing (or differently typed) attribute reads as the fallback.
int16_t Value(GUIContext* context, int32_t key, int16_t fallback = 0);
RWCString Text(GUIContext* context, int32_t key);
// Writes through the settings cursor (recorded; a missing attribute is left missing).
void SetValue(GUIContext* context, int32_t key, int16_t value);
void SetText(GUIContext* context, int32_t key, const RWCString& text);
// A configuration (capabilities) value.
int16_t ConfigurationValue(GUIContext* context, int32_t key, int16_t fallback = 0);
// Writes a UI-state value (created when missing).
void SetUIState(GUIContext* context, uint16_t id, int16_t value);
int16_t UIState(GUIContext* context, uint16_t id);

// An OK/Cancel conflict box (caption 5100, information icon) owned by the update window.
// Answers true for OK: the caller applies its correction.  Any other answer undoes the change
// that caused the conflict.
bool ConfirmConflict(GUIContext* context, uint16_t textId);
// A notice box (caption 5100, information icon, OK only); the change is always undone.
void NoticeConflict(GUIContext* context, uint16_t textId);

// Paper types that neither the duplex unit, the stapler nor the accessory bins take.
bool IsHeavyPaperType(const RWCString& type);

// The size the document prints on: the "Print Document On" size when that is on, else the
// paper size.
int16_t PrintedSize(GUIContext* context);

// The layout tests; each answers true for a conflict.
bool IsScaled(GUIContext* context);
bool IsMultiPage(GUIContext* context);
// TrueType goes as bitmaps where the printer cannot combine that with the layout options.
bool IsTrueTypeBitmap(GUIContext* context);
bool IsBooklet(GUIContext* context);
bool IsFitted(GUIContext* context);
// Capability bit 0 of set 135 in printer item 112.
bool TrueTypeBitmapsWithLayout(GUIContext* context);

// Whether the medium of the size (orientation 0, the smaller resolution of 249) has a short
// side of at least `shortTenths` and a long side of at least `longTenths` tenths of an inch.
// A size without a medium has no sides: false.
bool MediumAtLeast(GUIContext* context, int16_t code, int32_t shortTenths, int32_t longTenths);
// Whether the size, after the standard-name mapping, fits the tray.
bool SizeFitsSource(GUIContext* context, int16_t code, int16_t source);
// Whether the printer prints the size on both sides from the tray; strict asks for the duplex
// unit's own list only.
bool IsDuplexable(GUIContext* context, int16_t code, int16_t source, bool strict);

}  // namespace constraintsupport
