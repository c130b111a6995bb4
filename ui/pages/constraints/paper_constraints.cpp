// Paper, tray, bin, duplex, staple, media-type, accessory and job-retention constraints.
#include "ui/pages/constraints/paper_constraints.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/form_tray.h"
#include "engine/core/pjl_text.h"
#include "os/kit/rwwstring.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <algorithm>
#include <vector>

using namespace constraintsupport;

namespace {

// Message ids.
constexpr int16_t kDuplexTypeBox = 5101;
constexpr int16_t kDuplexSizeBox = 5102;
constexpr int16_t kTrayTypeBox = 5103;
constexpr int16_t kTraySizeBox = 5104;
constexpr int16_t kTrayTypeNotice = 5105;
constexpr int16_t kTraySizeNotice = 5106;
constexpr int16_t kDuplexSizeMessage = 5111;
constexpr int16_t kDuplexTypeMessage = 5112;
// The same text id as the booklet's message for a size other than Letter or A4.
constexpr int16_t kStapleSizeMessage = 5116;
constexpr int16_t kStapleSizeBox = 5118;
constexpr int16_t kStapleTypeBox = 5138;
constexpr int16_t kBinSizeBox = 5140;
constexpr int16_t kBinTypeBox = 5141;
constexpr int16_t kBinSizeMessage = 5142;
constexpr int16_t kBinTypeMessage = 5143;
constexpr int16_t kStapleTypeMessage = 5145;
constexpr int16_t kPrintDocumentOnNote = 5301;
constexpr int16_t kStaplerNote = 5302;

constexpr int16_t kBackCoverPage = 2;
constexpr int16_t kTransparencyTray = 5;
constexpr int16_t kEmptyTypeId = 11101;
constexpr int16_t kOtherTypeId = 11139;

const char kLargeOutputTray[] = "2500SHEET OUTPUT TRAY";
const char kStaplerAccessory[] = "Z9005";
const char kLargeSizesAccessory[] = "Z9006";
const char kBinProcessor[] = "DBM-80";
// The multifunction mailbox's bin-process setting, written as a PJL SET line by the PJL writer's
// own line builder from PJL-safe text.
const char kBinProcessOn[] = "OUTBINPROCESS =0 ";
const char kBinProcessOff[] = "OUTBINPROCESS =1 ";

bool IsOwnBin(int16_t bin) { return bin == 1 || bin == 2; }

bool IsLetterOrA4(int16_t size) { return size == kLetterCode || size == kA4Code; }

// Sizes an accessory bin refuses: all but Letter, Legal and A4, though the "Z9006" alone
// refuses the large and the two unnamed sizes.
bool BinRefusesSize(int16_t size, const std::string& accessory) {
  if (size == kLetterCode || size == kLegalCode || size == kA4Code) return false;
  // Size 17 is taken with "Z9005" and refused with "Z9006"; a code outside both lists, such as 2,
  // is refused whatever the accessory.
  bool largeSize = size == 17 || size == 21 || size == 22 || size == 39 || size == 40;
  return !largeSize || accessory == kLargeSizesAccessory;
}

// The accessories whose bins have type and size limits. The names are compared exactly, and the
// large output tray is not among them, so the destination bin constraint stops before those checks
// for it.
bool HasBinAccessory(const std::string& accessory) {
  return accessory == kStaplerAccessory || accessory == kLargeSizesAccessory || accessory == "Z9007" ||
         accessory == kBinProcessor;
}

// Null when there are no settings, or when the attribute is missing or of another type. The object
// belongs to the settings, which an undo can replace, so look it up again after a conflict box
// instead of keeping the pointer.
GFormToTrayDatabase* FormTrays(GUIContext* context) {
  GAttributeComposite* settings = context->GetSettings();
  return settings ? DynCast<GFormToTrayDatabase>(settings->FindByKey(keys::settings::kFormToTrayDatabase)) : nullptr;
}

// Carries the size looked for into the enumeration callback and the result back out.
struct SoughtForm {
  int16_t code;
  bool found;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

GPaperSizeConstraint::GPaperSizeConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStatePaperSizeLevel, kUIStatePaperSizeMessage) {}

int GPaperSizeConstraint::MediaNameCallback(GResourceMapping*, int32_t, int16_t mediaId, const RWWString&,
                                            void* sought) {
  auto* form = static_cast<SoughtForm*>(sought);
  if (!form) return 0;
  // The result is overwritten on each call, so a match lasts only if no further call follows it.
  // That is what the 0 returned for a match is for: it asks the enumeration to stop, while 1 asks
  // for the next form.
  form->found = mediaId == form->code;
  return form->found ? 0 : 1;
}

bool GPaperSizeConstraint::IsUsableForm(int16_t code) {
  // Starts as not found, so an enumeration without a single form answers false.
  SoughtForm sought{code, false};
  GetContext()->EnumUsableForms(&GPaperSizeConstraint::MediaNameCallback, &sought, 1);
  return sought.found;
}

void GPaperSizeConstraint::Evaluate(const GChangedKeys&, int) {
  GUIContext* context = GetContext();
  int16_t size = Value(context, keys::document::kPaperCode);
  // With "Print Document On" off, or while the back cover page is selected, an unusable size is
  // replaced by the fit size and no note is shown.
  if (Value(context, keys::document::kFitToSize) != 1 || UIState(context, kUIStatePageSelector) == kBackCoverPage) {
    if (!IsUsableForm(size))
      SetValue(context, keys::document::kPaperCode, Value(context, keys::document::kFitPaperCode));
    return;
  }
  // "Print Document On" is on here. Where the printer does not scale large paper, an unusable size
  // cannot be kept: the default paper replaces it and the option goes off with it.
  if (Value(context, keys::options::kLargePaperScaling) == 0 && !IsUsableForm(size)) {
    SetValue(context, keys::document::kPaperCode, context->GetDefaultPaper());
    SetValue(context, keys::document::kFitToSize, 0);
    return;
  }
  // Nothing conflicts here; the note only tells that the two sizes differ. Legal (6) printed on
  // Letter (1) raises it, Letter on Letter does not.
  if (size != Value(context, keys::document::kFitPaperCode)) Raise(kLevelDisabled, kPrintDocumentOnNote);
}

// ---------------------------------------------------------------------------------------------

GDestinationBinConstraint::GDestinationBinConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateBinLevel, kUIStateBinMessage) {}

// First corrects settings that the installed options rule out, without asking, then checks paper
// type and size against an accessory's bins. Settings are read again after each conflict box,
// because an answer other than OK undoes the last change.
void GDestinationBinConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  std::string accessory = Text(context, keys::options::kSelectedOutputUnit).std();
  // Without an accessory only bins 1 and 2 exist, so a stored bin 3, perhaps from a unit since
  // removed, becomes 1.
  if (AnyChanged(changed, initial, {keys::options::kSelectedOutputUnit, keys::document::kOutputBin}) &&
      (accessory.empty() || accessory == kLargeOutputTray) && !IsOwnBin(Value(context, keys::document::kOutputBin))) {
    SetValue(context, keys::document::kOutputBin, kTopBin);
  }
  if (AnyChanged(changed, initial, {keys::pages::kJobStorage, keys::document::kJobRetention}) &&
      Value(context, keys::pages::kJobStorage) == 0) {
    // A missing retention reads as 3 and takes the reset path, where SetValue leaves it missing.
    // Without job storage 1 and 3 become 0, while other values stay.
    int16_t retention = Value(context, keys::document::kJobRetention, 3);
    if (retention == 1 || retention == 3) SetValue(context, keys::document::kJobRetention, 0);
  }
  if (!HasBinAccessory(accessory)) return;

  if (AnyChanged(changed, initial, {keys::pages::kPaperTypeName, keys::document::kOutputBin}) &&
      !IsOwnBin(Value(context, keys::document::kOutputBin)) &&
      IsHeavyPaperType(Text(context, keys::pages::kPaperTypeName))) {
    // The answer is not needed. After OK the conflict still stands and the code below moves the
    // bin; after any other answer the undo has changed the settings, and the tests below read them
    // afresh.
    ConfirmConflict(context, kBinTypeBox);
  }
  // Both checks fail on the type or size alone, whichever bin is chosen: the accessory bins stay
  // disabled, with their reason, as long as the conflict lasts.
  bool typeFails = IsHeavyPaperType(Text(context, keys::pages::kPaperTypeName));
  // This box does not depend on the changed keys. It does not come back on the next pass, because
  // a conflict that remains moves the output to the top bin below.
  if (!IsOwnBin(Value(context, keys::document::kOutputBin)) && BinRefusesSize(PrintedSize(context), accessory)) {
    ConfirmConflict(context, kBinSizeBox);
  }
  bool sizeFails = BinRefusesSize(PrintedSize(context), accessory);

  int16_t message = typeFails ? kBinTypeMessage : sizeFails ? kBinSizeMessage : 0;
  if (!message) return;
  // Only an accessory bin is given up; a document already going to bin 2 stays there.
  if (!IsOwnBin(Value(context, keys::document::kOutputBin))) SetValue(context, keys::document::kOutputBin, kTopBin);
  Raise(kLevelDisabled, message);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Groups the source setting, the paper type setting and the UI level of one kind of page, so that
// CheckType can treat the first page, the other pages and the back cover with the same code.
struct SourcePage {
  int32_t source;
  int32_t type;
  uint16_t level;
};

constexpr SourcePage kFirstPage{keys::job::kSource, keys::pages::kPaperTypeName, kUIStateFirstSourceLevel};
constexpr SourcePage kOtherPages{keys::job::kLaterSource, keys::pages::kOtherPaperTypeName, kUIStateOtherSourceLevel};
constexpr SourcePage kBackCover{keys::pages::kBackCoverSource, keys::pages::kBackCoverPaperTypeName,
                                kUIStateBackCoverSourceLevel};

// Tray 5 and the type "Transparency" are the one pair refused here; the name must match exactly.
bool TypeConflicts(GUIContext* context, const SourcePage& page) {
  return Value(context, page.source) == kTransparencyTray && Text(context, page.type).std() == "Transparency";
}

// Tray 1 is accepted before the size is looked at, so CheckSize can end a size conflict by writing
// tray 1.
bool FirstSourceTakesSize(GUIContext* context) {
  int16_t source = Value(context, keys::job::kSource);
  return source == kTray1 || SizeFitsSource(context, MapCustomSizeToCode(context, PrintedSize(context)), source);
}

}  // namespace

// The first two levels are shared with GMediaTypeConstraint, which clears and raises them as well.
void GTrayMediaConstraint::Reset() {
  for (uint16_t level : {kUIStateFirstSourceLevel, kUIStateOtherSourceLevel, kUIStateBackCoverSourceLevel})
    ClearLevel(UIStateKey(level));
}

void GTrayMediaConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  // The source comes first: it may replace a tray that is no longer offered, and the type and size
  // checks must judge the replacement.
  CheckSource(changed, initial);
  CheckType(changed, initial);
  CheckSize(changed, initial);
}

void GTrayMediaConstraint::CheckSource(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  if (!AnyChanged(
          changed, initial,
          {keys::options::kOptionalSource, keys::job::kSource, keys::job::kLaterSource, keys::pages::kSecondFeeder}))
    return;
  std::vector<int16_t> trays;
  std::vector<RWWString> names;
  sources_.FillSourceList(trays, names);
  // A first-page source missing from the current list, such as a tray of an optional feeder that
  // was removed, falls back to selection by paper type.
  if (std::find(trays.begin(), trays.end(), Value(context, keys::job::kSource)) == trays.end()) {
    SetValue(context, keys::job::kSource, kSourceByPaperType);
  }
}

void GTrayMediaConstraint::CheckType(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  // One kind of page is checked per pass, the first with a changed key. The initial pass counts as
  // a change of each key, so it takes the first page.
  const SourcePage* page = nullptr;
  if (AnyChanged(changed, initial, {keys::job::kSource, keys::pages::kPaperTypeName})) {
    page = &kFirstPage;
  } else if (AnyChanged(changed, initial, {keys::job::kLaterSource, keys::pages::kOtherPaperTypeName})) {
    page = &kOtherPages;
  } else if (AnyChanged(changed, initial, {keys::pages::kBackCoverSource, keys::pages::kBackCoverPaperTypeName})) {
    page = &kBackCover;
  }
  if (!page || !TypeConflicts(context, *page)) return;
  // A tray chosen by the user is put back; a paper type chosen for the tray asks first.
  if (Changed(changed, initial, keys::job::kSource)) {
    NoticeConflict(context, kTrayTypeNotice);
  } else {
    ConfirmConflict(context, kTrayTypeBox);
  }
  // The undo may have ended the conflict; then the source keeps its value and its list stays
  // enabled. Otherwise tray 1 is written, which TypeConflicts never refuses.
  if (!TypeConflicts(context, *page)) return;
  SetValue(context, page->source, kTray1);
  RaiseLevel(UIStateKey(page->level), kLevelDisabled);
}

void GTrayMediaConstraint::CheckSize(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  if (!AnyChanged(
          changed, initial,
          {keys::document::kPaperCode, keys::job::kSource, keys::document::kFitToSize, keys::document::kFitPaperCode}))
    return;
  if (FirstSourceTakesSize(context)) return;
  if (Changed(changed, initial, keys::job::kSource)) {
    NoticeConflict(context, kTraySizeNotice);
  } else {
    ConfirmConflict(context, kTraySizeBox);
  }
  // Asked again for the same reason as in CheckType: after an undo the size or the tray may be
  // back at a pair that fits, and nothing is to be corrected.
  if (FirstSourceTakesSize(context)) return;
  SetValue(context, keys::job::kSource, kTray1);
  RaiseLevel(UIStateKey(kUIStateFirstSourceLevel), kLevelDisabled);
}

// ---------------------------------------------------------------------------------------------

GDuplexConstraint::GDuplexConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateDuplexLevel, kUIStateDuplexMessage) {}

// Both checks can open a box, so their order decides which question the user sees first, and a
// failed check keeps the second from asking in the same pass.
void GDuplexConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  bool unit = Value(context, keys::options::kDuplexUnit) != 0;
  bool manual = Value(context, keys::options::kManualDuplex) != 0;
  if (!unit && !manual) {
    // Two-sided printing is impossible: the controls go, and the message is left as it is.  A
    // DEVMODE that asks for both sides (an application's, or one made for another printer)
    // loses the request with them, so that the sheet keeps what the job prints: one side.
    RaiseLevel(UIStateKey(LevelId()), kLevelHidden);
    if (Value(context, keys::document::kDuplex) != 0) SetValue(context, keys::document::kDuplex, 0);
    return;
  }
  int16_t message = 0;
  if (unit) {
    // With manual duplex as a way out, the lenient size check goes first. With the unit alone the
    // type goes first, and then the size must be on the unit's own list.
    if (manual && !CheckSize(changed, initial, false)) {
      message = kDuplexSizeMessage;
    } else if (!CheckType(changed, initial)) {
      message = kDuplexTypeMessage;
    } else if (!manual && !CheckSize(changed, initial, true)) {
      message = kDuplexSizeMessage;
    }
  } else if (!CheckSize(changed, initial, false)) {
    message = kDuplexSizeMessage;
  } else if (!CheckType(changed, initial)) {
    message = kDuplexTypeMessage;
  }
  if (message) RaiseLevel(UIStateKey(LevelId()), kLevelDisabled);
  WriteMessage(message);
}

bool GDuplexConstraint::CheckType(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  // The initial pass asks about the type once. After that the flag drops the initial state from
  // this test, and only a real change of the two keys asks again.
  const bool ask = AnyChanged(changed, initial && !askedType_, {keys::document::kDuplex, keys::pages::kPaperTypeName});
  if (ask && Value(context, keys::document::kDuplex) != 0 &&
      IsHeavyPaperType(Text(context, keys::pages::kPaperTypeName))) {
    askedType_ = askedType_ || initial != 0;
    // OK switches two-sided printing off; any other answer has already undone the change that led
    // here.
    if (ConfirmConflict(context, kDuplexTypeBox)) SetValue(context, keys::document::kDuplex, 0);
  }
  // Judged on the type alone, even with two-sided printing now off, so the controls stay disabled
  // while a heavy paper is chosen.
  return !IsHeavyPaperType(Text(context, keys::pages::kPaperTypeName));
}

bool GDuplexConstraint::CheckSize(const GChangedKeys& changed, int initial, bool strict) {
  GUIContext* context = GetContext();
  // Only a change of size, source or two-sided printing asks the user.  The verdict itself is
  // taken on every pass: the message is written on every pass, and a check that passed for want
  // of a change would clear it (and a later propagation the level) while the size still cannot
  // be printed on both sides.
  bool asked = AnyChanged(changed, initial && !askedSize_,
                          {keys::document::kDuplex, keys::document::kPaperCode, keys::job::kSource,
                           keys::document::kFitToSize, keys::document::kFitPaperCode});
  // The strict check asks as the lenient one does: a size the duplex unit cannot turn, chosen
  // while both sides are on, would otherwise leave two-sided printing on under a disabled
  // control, and the job would ask the printer for what it cannot do.
  if (asked && Value(context, keys::document::kDuplex) != 0 &&
      !IsDuplexable(context, PrintedSize(context), Value(context, keys::job::kSource), strict)) {
    askedSize_ = askedSize_ || initial != 0;
    if (ConfirmConflict(context, kDuplexSizeBox)) SetValue(context, keys::document::kDuplex, 0);
  }
  return IsDuplexable(context, PrintedSize(context), Value(context, keys::job::kSource), strict);
}

// ---------------------------------------------------------------------------------------------

GStapleConstraint::GStapleConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateStapleLevel, kUIStateStapleMessage) {}

// Bin and staple are matched first, then size and type are checked against the result. Only a pass
// without a conflict reaches the PJL line and the note.
void GStapleConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  if (Value(context, keys::options::kStapler) == 0) {
    // Without a stapler the setting and its bin must go too, or a hidden control would still leave
    // stapling in the job.
    RaiseLevel(UIStateKey(LevelId()), kLevelHidden);
    SetValue(context, keys::pages::kStaple, 0);
    if (Value(context, keys::document::kOutputBin) == kStaplerBin)
      SetValue(context, keys::document::kOutputBin, kTopBin);
    return;
  }
  CoupleBinAndStaple(changed, initial);
  bool sizePasses = CheckSize();
  // The type is checked only if the size passed, so one pass does not ask about both. A skipped
  // check counts as passed, and the size message is used.
  bool typePasses = !sizePasses || CheckType();
  int16_t message = !sizePasses ? kStapleSizeMessage : !typePasses ? kStapleTypeMessage : 0;
  if (message) {
    Raise(kLevelDisabled, message);
    return;
  }
  std::string accessory = Text(context, keys::options::kSelectedOutputUnit).std();
  bool staple = Value(context, keys::pages::kStaple) != 0;
  // The "DBM-80" gets its setting as literal PJL, rewritten on each pass that gets here so that it
  // follows the check box: stapling on sends the value 0, off sends 1.
  if (accessory == kBinProcessor) {
    SetText(context, keys::pages::kLiteralPjl, RWCString(PjlSetLine(PjlSafe(staple ? kBinProcessOn : kBinProcessOff))));
  }
  ClearLevel(UIStateKey(LevelId()));
  // A note: the tip shows it although nothing conflicts.
  WriteMessage(staple && accessory == kStaplerAccessory ? kStaplerNote : 0);
}

// Whichever of the two settings the user changed leads, and the other follows. The initial pass
// counts as a change of the bin, so there the bin leads.
void GStapleConstraint::CoupleBinAndStaple(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  bool binProcessor = Text(context, keys::options::kSelectedOutputUnit).std() == kBinProcessor;
  int16_t staplerBin = binProcessor ? kBinProcessorStaplerBin : kStaplerBin;
  bool staple = Value(context, keys::pages::kStaple) != 0;
  int16_t bin = Value(context, keys::document::kOutputBin);
  if (Changed(changed, initial, keys::document::kOutputBin)) {
    // Choosing bin 3 with stapling off turns it on; with stapling on, leaving the stapler's bin
    // turns it off. Bin 4 chosen with stapling off leaves it off.
    if (!staple && bin == kStaplerBin) {
      SetValue(context, keys::pages::kStaple, 1);
    } else if (staple && bin != staplerBin) {
      SetValue(context, keys::pages::kStaple, 0);
    }
    return;
  }
  // The bin did not change, so stapling leads: staple 1 with bin 1 moves the output to bin 3, or
  // to bin 4 with the "DBM-80". Stapling switched off sends bin 3 back to the top bin.
  if (staple) {
    if (bin != staplerBin) SetValue(context, keys::document::kOutputBin, staplerBin);
    return;
  }
  if (bin == kStaplerBin) SetValue(context, keys::document::kOutputBin, kTopBin);
}

void GStapleConstraint::TurnStapleOff() {
  GUIContext* context = GetContext();
  SetValue(context, keys::pages::kStaple, 0);
  // The stapler bin goes with the staple at once.  Left there, the next pass would see a bin
  // just written and stapling off, turn stapling on again and ask the same question twice.
  if (Value(context, keys::document::kOutputBin) == kStaplerBin) SetValue(context, keys::document::kOutputBin, kTopBin);
}

// Only "Z9005" limits the size, to Letter and A4. The question needs stapling to be on, but the
// verdict does not, so the check box stays disabled while the size is wrong.
bool GStapleConstraint::CheckSize() {
  GUIContext* context = GetContext();
  if (Value(context, keys::pages::kStaple) != 0 &&
      Text(context, keys::options::kSelectedOutputUnit).std() == kStaplerAccessory &&
      !IsLetterOrA4(PrintedSize(context))) {
    ConfirmConflict(context, kStapleSizeBox);
  }
  if (Text(context, keys::options::kSelectedOutputUnit).std() != kStaplerAccessory ||
      IsLetterOrA4(PrintedSize(context)))
    return true;
  TurnStapleOff();
  return false;
}

bool GStapleConstraint::CheckType() {
  GUIContext* context = GetContext();
  bool passes = true;
  // Either type is enough to fail. Once the first has turned stapling off, the second fails
  // without asking, since the question needs stapling to be on.
  for (int32_t typeKey : {keys::pages::kPaperTypeName, keys::pages::kOtherPaperTypeName}) {
    if (Value(context, keys::pages::kStaple) != 0 && IsHeavyPaperType(Text(context, typeKey))) {
      ConfirmConflict(context, kStapleTypeBox);
    }
    // Read again after the box: an undo may have brought back a type that can be stapled.
    if (!IsHeavyPaperType(Text(context, typeKey))) continue;
    TurnStapleOff();
    passes = false;
  }
  return passes;
}

// ---------------------------------------------------------------------------------------------

void GMediaTypeConstraint::Reset() {
  ClearLevel(UIStateKey(kUIStateFirstSourceLevel));
  ClearLevel(UIStateKey(kUIStateOtherSourceLevel));
  GFormToTrayDatabase* trays = FormTrays(GetContext());
  // Evaluate relies on this flag, so Reset has to run before it in order to notice assignments
  // that were added or removed.
  hasAssignments_ = trays && trays->HasAssignments();
}

// The id follows from the position in the table, so the order of the names must not change:
// "Plain" at index 1 gives 11102, "Rough" at index 11 gives 11112. Names are compared exactly, and
// an unknown one gives 11139.
int16_t GMediaTypeConstraint::PaperTypeId(const RWCString& name) {
  static const char* const kNames[] = {"",       "Plain", "Preprinted", "Letterhead", "Transparency", "Prepunched",
                                       "Labels", "Bond",  "Recycled",   "Color",      "Card Stock",   "Rough"};
  for (size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i) {
    if (name.std() == kNames[i]) return int16_t(kEmptyTypeId + i);
  }
  return kOtherTypeId;
}

void GMediaTypeConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  if (!hasAssignments_) return;
  GUIContext* context = GetContext();
  // The trays are chosen by form and type: the source lists are disabled.
  SetValue(context, keys::job::kSource, kSourceByPaperType);
  if (Value(context, keys::job::kOwnFirstPageSource) == 1) {
    SetValue(context, keys::job::kLaterSource, kSourceByPaperType);
    RaiseLevel(UIStateKey(kUIStateOtherSourceLevel), kLevelDisabled);
  }
  RaiseLevel(UIStateKey(kUIStateFirstSourceLevel), kLevelDisabled);

  if (AnyChanged(changed, initial,
                 {keys::pages::kPaperTypeName, keys::pages::kOtherPaperTypeName, keys::document::kPaperCode,
                  keys::document::kFitToSize, keys::document::kFitPaperCode, keys::job::kOwnFirstPageSource})) {
    GFormToTrayDatabase* trays = FormTrays(context);
    // A size without an assigned tray is replaced by the first assigned form. "Print Document On"
    // goes off first, because while it is on the printed size comes from the fit size and the new
    // paper code would have no effect.
    if (trays && !trays->IsFormAssigned(PrintedSize(context))) {
      if (Value(context, keys::document::kFitToSize) == 1) SetValue(context, keys::document::kFitToSize, 0);
      SetValue(context, keys::document::kPaperCode, trays->GetFirstAssignedForm());
    }
  }
  // Must follow the size correction, as a type is looked up together with the printed size.
  KeepTypeAssigned(keys::pages::kPaperTypeName);
  if (Value(context, keys::job::kOwnFirstPageSource) == 1) KeepTypeAssigned(keys::pages::kOtherPaperTypeName);
}

void GMediaTypeConstraint::KeepTypeAssigned(int32_t typeKey) {
  GUIContext* context = GetContext();
  // Looked up again: an undo may have put another database in place.
  GFormToTrayDatabase* trays = FormTrays(context);
  if (!trays) return;
  int16_t typeId = PaperTypeId(Text(context, typeKey));
  // A type with no tray for this size is cleared. The empty type is not looked up, so a cleared
  // type is left alone on the next pass.
  if (typeId != kEmptyTypeId && !trays->IsAssigned(PrintedSize(context), typeId))
    SetText(context, typeKey, RWCString());
}

// ---------------------------------------------------------------------------------------------

void GSourceMirrorConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  if (!Changed(changed, initial, keys::options::kOptionalSource)) return;
  // Without a standard configuration the mirrored one keeps its value. The reload below runs
  // either way, after the copy, so that it finds the new value.
  if (context->GetSettingsCursor().Exists(keys::pages::kStandardInputConfiguration)) {
    SetValue(context, keys::pages::kMirroredInputConfiguration,
             Value(context, keys::pages::kStandardInputConfiguration));
  }
  context->ReloadStoredObjects();
}

void GJobRetentionConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  GUIContext* context = GetContext();
  if (!AnyChanged(changed, initial, {keys::pages::kJobStorage, keys::pages::kHeldJobsCopy})) return;
  int16_t storage = Value(context, keys::pages::kJobStorage);
  if (storage == 1) {
    // A configuration without the held-jobs value copies 0.
    SetValue(context, keys::pages::kHeldJobsCopy, ConfigurationValue(context, keys::discovery::kHeldJobs, 0));
    return;
  }
  // Resets the retention whatever its value, unlike the destination bin constraint, which resets
  // only 1 and 3. A configuration default of 0 prevents it; a missing one reads as 1 and allows
  // it.
  if (storage == 0 && ConfigurationValue(context, keys::ui::kJobRetentionDefault, 1) != 0)
    SetValue(context, keys::document::kJobRetention, 0);
}
