// The sheets' option constraints over trvsettings' choices.
#include "tools/trvsettings/sheet_rules.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/driver_instance.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/services/string_convert.h"
#include "os/win32/user.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/utf.h"
#include "tools/lib/folded_text.h"
#include "ui/core/resource_module.h"
#include "ui/core/ui_device.h"
#include "ui/pages/constraints/constraint_support.h"
#include "ui/pages/constraints/layout_constraints.h"
#include "ui/pages/constraints/option_constraints.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/document/finishing_features.h"
#include "ui/pages/document/finishing_wrappers.h"
#include "ui/pages/document/first_page_features.h"
#include "ui/pages/document/orientation.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/document/paper_type_feature.h"
#include "ui/pages/document/print_quality_feature.h"
#include "ui/pages/document/quality_details_features.h"
#include "ui/pages/document/quick_set_feature.h"
#include "ui/pages/document/scaling.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

using foldedtext::Folded;
using foldedtext::SameFoldedText;

constexpr uint16_t kConflictCaption = 5100;
// The sheets answer every question of a step from this many answers at most.
constexpr size_t kAnswersPerStep = 16;

// The printer as the UI pages see it: a UI device over the printer the run bound, with the
// model of its own driver data file, the units its stored configuration (item 365 of the
// settings) installs, and the bound printer's forms database and printer data.
class SheetDevice : public GUIDevice, public GDriverInstance {
 public:
  explicit SheetDevice(GDriverInstance& bound) : bound_(bound) {
    SetPrinterName(bound.GetPrinterName());
    SetDriverName(bound.GetDriverName());
    SetPortName(bound.GetPortName());
  }
  ~SheetDevice() override = default;
  SheetDevice(const SheetDevice&) = delete;
  SheetDevice& operator=(const SheetDevice&) = delete;

  bool Load(GAttributeComposite& settings) {
    GDriverServer* server = GDriverServer::Instance();
    if (!server || !server->LoadDataFile(this)) return false;
    static_cast<void>(LoadStoredObjects(&settings));  // nothing stored is the model's own set-up
    return true;
  }

  GPrinterIdentity* GetPrinterIdentity() override { return nullptr; }
  HANDLE GetDevicePrinterHandle() const override { return bound_.GetDevicePrinterHandle(); }
  HDEV GetDeviceGdiHandle() const override { return bound_.GetDeviceGdiHandle(); }

 private:
  GDriverInstance& bound_;
};

// A value or text of the settings at its key path.
struct Leaf {
  std::vector<int32_t> path;   // the composites' keys, then the leaf's
  std::vector<size_t> places;  // the position of each in its composite: list entries share keys
  bool isText = false;
  int16_t value = 0;
  std::string text;
  bool SameValue(const Leaf& other) const {
    return isText == other.isText && value == other.value && text == other.text;
  }
};

void CollectLeaves(const MPersistentObject* object, Leaf& at, std::vector<Leaf>& leaves) {
  std::unique_ptr<MPersistentIterator> it(object ? object->CreateIterator() : nullptr);
  for (size_t place = 0; it && it->Next(); ++place) {
    const MPersistentObject* child = it->Current();
    // The UI state is the sheets' own, never a setting.
    if (!child || child->GetKey() == keys::settings::kSetAside) continue;
    at.path.push_back(child->GetKey());
    at.places.push_back(place);
    if (const auto* value = DynCast<GValueAttribute>(child)) {
      Leaf leaf = at;
      leaf.value = value->GetValue();
      leaves.push_back(leaf);
    } else if (const auto* text = DynCast<GStringAttribute>(child)) {
      Leaf leaf = at;
      leaf.isText = true;
      leaf.text = text->GetValue().std();
      leaves.push_back(leaf);
    } else {
      CollectLeaves(child, at, leaves);
    }
    at.path.pop_back();
    at.places.pop_back();
  }
}

std::vector<Leaf> Leaves(const MPersistentObject& settings) {
  std::vector<Leaf> leaves;
  Leaf at;
  CollectLeaves(&settings, at, leaves);
  return leaves;
}

bool SamePlace(const Leaf& a, const Leaf& b) { return a.path == b.path && a.places == b.places; }

const Leaf* FindLeaf(const std::vector<Leaf>& leaves, const Leaf& like) {
  for (const Leaf& leaf : leaves) {
    if (SamePlace(leaf, like)) return &leaf;
  }
  return nullptr;
}

// The leaves of `after` that `before` holds otherwise (or not at all).  Both are collected in
// the settings' order and mostly hold the same places, so the leaf at the same index is looked
// at first: a search of `before` for each leaf made this quadratic in the settings' size.  A
// place is held by one leaf only, so the leaf found is the one the search finds.
std::vector<Leaf> Differences(const std::vector<Leaf>& before, const std::vector<Leaf>& after) {
  std::vector<Leaf> changed;
  for (size_t i = 0; i < after.size(); ++i) {
    const Leaf& leaf = after[i];
    const Leaf* old = i < before.size() && SamePlace(before[i], leaf) ? &before[i] : FindLeaf(before, leaf);
    if (!old || !old->SameValue(leaf)) changed.push_back(leaf);
  }
  return changed;
}

// Whether a pass's changes turned booklet printing off: two-sided printing then changes with
// it, and the booklet's level counts among its reasons.
bool EndsBooklet(const std::vector<Leaf>& changed) {
  return std::any_of(changed.begin(), changed.end(),
                     [](const Leaf& leaf) { return leaf.path.back() == keys::document::kBooklet && leaf.value == 0; });
}

std::string PathText(const std::vector<int32_t>& path) {
  std::string text;
  for (int32_t key : path) text += (text.empty() ? "" : "/") + std::to_string(key);
  return text;
}

// A text of the settings (in the machine's ANSI code page) for the terminal.
std::string FromAnsi(const std::string& text) {
  std::u16string wide;
  if (!CodePageToUtf16(CP_ACP, text.data(), text.size(), wide)) return text;
  return Utf16ToUtf8(wide);
}

// A text typed in the terminal (UTF-8) in the machine's ANSI code page, as the settings hold it.
std::string ToAnsi(const std::string& typed) {
  const std::u16string wide = Utf8ToUtf16(typed);
  std::string ansi;
  return CodePageFromUtf16(CP_ACP, wide.data(), wide.size(), ansi) ? ansi : typed;
}

std::string Shown(const Leaf* leaf) {
  if (!leaf) return "(none)";
  return leaf->isText ? "\"" + FromAnsi(leaf->text) + "\"" : std::to_string(leaf->value);
}

// Messages go to the terminal in UTF-8, whatever the machine's code page.
std::string Narrow(const RWWString& wide) { return Utf16ToUtf8(std::u16string(wide.data(), wide.length())); }

// A string of the resource module, or its number when the module has none.
std::string MessageText(uint16_t id) {
  std::string text = Narrow(ResourceString(id));
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text.empty() ? "message " + std::to_string(id) : text;
}

// What the sheets say beside a control when a constraint disables (level 1) or hides (level 2)
// it: the level's UI-state id, its message id, the control's name and the settings it shows.
struct LevelName {
  uint16_t level;
  uint16_t message;  // 0: the constraint writes none
  const char* control;
  std::vector<int32_t> settings;
};
const std::vector<LevelName>& LevelNames() {
  namespace d = keys::document;
  static const std::vector<LevelName> names = {
      {kUIStateDuplexLevel, kUIStateDuplexMessage, "Print on Both Sides", {d::kDuplex}},
      {kUIStateLayoutLevel, kUIStateLayoutMessage, "Pages per Sheet", {d::kPagesPerSheet}},
      {kUIStateScaleLevel, kUIStateScaleMessage, "% of Normal Size", {d::kScalePercent}},
      {kUIStateBookletLevel, kUIStateBookletMessage, "Booklet Printing", {d::kBooklet}},
      {kUIStateFitLevel, kUIStateFitMessage, "Print Document On", {d::kFitToSize, d::kFitPaperCode}},
      {kUIStateStapleLevel, kUIStateStapleMessage, "Staple", {d::kStapling, d::kOutputBin}},
      {kUIStateBinLevel, kUIStateBinMessage, "the destination bin", {d::kOutputBin}},
      {kUIStatePaperSizeLevel, kUIStatePaperSizeMessage, "the paper size", {d::kPaperCode, d::kFitToSize}},
      {kUIStateResolutionLevel, kUIStateResolutionMessage, "edge smoothing", {d::kEdgeSmoothing}},
      {kUIStateTrueTypeLevel, kUIStateTrueTypeMessage, "Send TrueType as Bitmaps", {d::kTrueTypeAsBitmaps}},
      {kUIStateFirstSourceLevel, 0, "the paper source", {keys::job::kSource}},
      {kUIStateOtherSourceLevel, 0, "the other pages' source", {keys::job::kLaterSource}},
      {kUIStateBackCoverSourceLevel, 0, "the back cover's source", {d::kBackCoverTray}},
  };
  return names;
}

// The booklet constraint's message when two-sided printing is off, which its tip shows without
// a text.
constexpr int16_t kBookletNeedsDuplexMessage = 11902;

// What the control of a level says beside it, "" when it says nothing.
std::string LevelReason(GUIContext& context, const LevelName& name) {
  const int16_t level = constraintsupport::UIState(&context, name.level);
  if (level == 0) return std::string();
  const int16_t message = name.message ? constraintsupport::UIState(&context, name.message) : int16_t(0);
  if (level >= 2) return std::string(name.control) + " is not offered with the printer's configuration";
  if (message == kBookletNeedsDuplexMessage) return std::string(name.control) + " needs two-sided printing";
  if (message != 0) return std::string(name.control) + ": " + MessageText(uint16_t(message));
  return std::string();
}

// Why the sheets keep a setting from its value: what the control of each level that shows the
// setting says; with `only`, what that level's control alone says (the control of the choice
// itself, not the others that show the same setting).  Two-sided printing changes with booklet
// printing only where the booklet went off in the same step.
std::vector<std::string> LevelReasons(GUIContext& context, int32_t key, uint16_t only, bool bookletOff) {
  std::vector<std::string> reasons;
  for (const LevelName& name : LevelNames()) {
    if (only != 0 && name.level != only) continue;
    const bool shows = std::find(name.settings.begin(), name.settings.end(), key) != name.settings.end() ||
                       (bookletOff && name.level == kUIStateBookletLevel && key == keys::document::kDuplex);
    if (!shows) continue;
    const std::string reason = LevelReason(context, name);
    if (!reason.empty()) reasons.push_back(reason);
  }
  return reasons;
}

// The controls of the choices a constraint may disable without changing their settings: a value
// chosen by name where its control is disabled is one no user could choose on the sheets, and
// the job would print without it (two-sided printing on an envelope prints one side).
struct DisabledControl {
  const char* choice;
  uint16_t level;
  std::vector<int32_t> path;
  int16_t off;  // the value that asks for nothing, which a disabled control keeps
};
const std::vector<DisabledControl>& DisabledControls() {
  namespace d = keys::document;
  const int32_t doc = keys::settings::kDocument;
  static const std::vector<DisabledControl> controls = {
      {"duplex", kUIStateDuplexLevel, {doc, d::kDuplex}, 0},
      {"pages-per-sheet", kUIStateLayoutLevel, {doc, d::kPagesPerSheetGroup, d::kPagesPerSheet}, 1},
      {"scale", kUIStateScaleLevel, {doc, d::kScalePercent}, 100},
      {"booklet", kUIStateBookletLevel, {doc, d::kBooklet}, 0},
      {"booklet-paper", kUIStateBookletLevel, {doc, d::kBooklet}, 0},
      {"fit-to", kUIStateFitLevel, {doc, d::kFitToSize}, 0},
      {"staple", kUIStateStapleLevel, {doc, d::kStapling}, 0},
  };
  return controls;
}

// Why a constraint changed a setting that no level explains: the settings it keeps to the
// printer's configuration without a word.
std::string SilentReason(const std::vector<int32_t>& path) {
  switch (path.empty() ? 0 : path.back()) {
    case keys::document::kJobRetention:
      return "the printer's configuration has no job storage";
    case keys::job::kSource:
    case keys::job::kLaterSource:
    case keys::document::kBackCoverTray:
      return "the tray is not installed in the printer's configuration";
    case keys::document::kOutputBin:
      return "the output bin follows stapling and the printer's output bins";
    default:
      return "the sheets' option constraints";
  }
}

// The name of a choice NAME=VALUE, folded to lower case.
std::string ChoiceName(const std::string& choice) { return Folded(choice.substr(0, choice.find('='))); }

// One step of the user on the sheets: the choices made together (a booklet entry with its
// paper, a custom size with its width and length), each in its named form where a named
// setting owns its key path, and the choices as given, for the messages.
struct SheetStep {
  std::vector<std::string> named;
  std::string what;
};

// The document sheet's tabs, in the order the sheet holds them: it opens on Finishing, its
// first page.
enum class SheetTab { kFinishing, kEffects, kPaper, kBasics, kNone, kAny };

// The tab whose control makes a choice: kNone for a setting no tab shows (the job's margins,
// collation, job storage), which takes no tab forward; kAny for the Quick Sets box, which every
// tab carries.
SheetTab TabOf(const std::string& choice) {
  static const std::pair<const char*, SheetTab> kTabs[] = {
      {"orientation", SheetTab::kBasics},
      {"copies", SheetTab::kBasics},
      {"paper", SheetTab::kPaper},
      {"width", SheetTab::kPaper},
      {"length", SheetTab::kPaper},
      {"source", SheetTab::kPaper},
      {"paper-type", SheetTab::kPaper},
      {"back-cover", SheetTab::kPaper},
      {"back-cover-tray", SheetTab::kPaper},
      {"duplex", SheetTab::kFinishing},
      {"booklet", SheetTab::kFinishing},
      {"booklet-paper", SheetTab::kFinishing},
      {"pages-per-sheet", SheetTab::kFinishing},
      {"page-order", SheetTab::kFinishing},
      {"page-borders", SheetTab::kFinishing},
      {"staple", SheetTab::kFinishing},
      {"resolution", SheetTab::kFinishing},
      {"render-mode", SheetTab::kFinishing},
      {"scale", SheetTab::kEffects},
      {"fit-to", SheetTab::kEffects},
      {"fit-scale", SheetTab::kEffects},
      {"quick-set", SheetTab::kAny},
  };
  const std::string name = ChoiceName(choice);
  for (const auto& tab : kTabs) {
    if (name == tab.first) return tab.second;
  }
  return SheetTab::kNone;
}

const char* TabTitle(SheetTab tab) {
  switch (tab) {
    case SheetTab::kFinishing:
      return "Finishing";
    case SheetTab::kEffects:
      return "Effects";
    case SheetTab::kPaper:
      return "Paper";
    case SheetTab::kBasics:
      return "Basics";
    case SheetTab::kNone:
    case SheetTab::kAny:
      break;
  }
  return "";
}

// The choices applied to a copy of the settings; null with a message when one cannot be.
std::unique_ptr<MPersistentObject> WithChoices(const GAttributeComposite& settings, const JobOffer& offer,
                                               const std::vector<std::string>& choices, std::string& error) {
  JobChoices chosen(offer);
  std::unique_ptr<MPersistentObject> copy(settings.DeepCopy());
  auto* target = DynCast<GAttributeComposite>(copy.get());
  bool applied = target != nullptr;
  for (const std::string& choice : choices) applied = applied && chosen.Add(choice, error);
  if (!applied || !chosen.Apply(*target, error)) {
    if (error.empty()) error = "the settings cannot be copied";
    return nullptr;
  }
  return copy;
}

// The choices in the order their entries are made: a booklet paper named before any binding
// waits for the next binding, as the list makes them together as one entry (the later of two
// such papers stands); each with its named form.
std::vector<std::pair<std::string, std::string>> InEntryOrder(const JobOffer& offer,
                                                              const std::vector<std::string>& choices) {
  const JobChoices reader(offer);
  std::vector<std::pair<std::string, std::string>> ordered;
  std::vector<std::string> names;
  for (const std::string& choice : choices) names.push_back(ChoiceName(reader.Named(choice)));
  bool bindingNamed = false;
  size_t waiting = SIZE_MAX;
  for (size_t i = 0; i < choices.size(); ++i) {
    const bool laterBinding = std::find(names.begin() + long(i), names.end(), "booklet") != names.end();
    if (names[i] == "booklet-paper") waiting = SIZE_MAX;
    if (names[i] == "booklet-paper" && !bindingNamed && laterBinding && names[i + 1] != "booklet") {
      waiting = i;
      continue;
    }
    if (names[i] == "booklet" && waiting != SIZE_MAX) {
      ordered.emplace_back(choices[waiting], reader.Named(choices[waiting]));
      waiting = SIZE_MAX;
    }
    bindingNamed = bindingNamed || names[i] == "booklet";
    ordered.emplace_back(choices[i], reader.Named(choices[i]));
  }
  return ordered;
}

// The user's steps, in the order of the choices: each choice by name or key path is one step,
// but the booklet's binding and paper are one entry of one list, and a custom size's parts go
// with the first of them, as its dialog makes them together.
std::vector<SheetStep> Steps(const JobOffer& offer, const std::vector<std::string>& choices) {
  std::vector<SheetStep> steps;
  size_t customStep = SIZE_MAX;
  size_t bookletStep = SIZE_MAX;
  for (const auto& [choice, named] : InEntryOrder(offer, choices)) {
    const std::string what = named == choice ? choice : choice + " (" + named + ")";
    const std::string name = ChoiceName(named);
    const bool booklet = name == "booklet" || name == "booklet-paper";
    const bool custom = name == "width" || name == "length" ||
                        (name == "paper" && SameFoldedText(named.substr(named.find('=') + 1), "custom"));
    size_t& joined = booklet ? bookletStep : customStep;
    // Only the choice right after the step joins it: a later one is a later step of its own.
    if (joined != SIZE_MAX && joined + 1 != steps.size()) joined = SIZE_MAX;
    const bool again =
        joined != SIZE_MAX && std::any_of(steps[joined].named.begin(), steps[joined].named.end(),
                                          [&](const std::string& one) { return ChoiceName(one) == name; });
    if ((booklet || custom) && joined != SIZE_MAX && !again) {
      steps[joined].named.push_back(named);
      steps[joined].what += " " + what;
      continue;
    }
    if (booklet || custom) joined = steps.size();
    steps.push_back({{named}, what});
  }
  return steps;
}

class SheetRun {
 public:
  SheetRun(GDriverInstance& bound, GAttributeComposite& settings) : device_(bound), settings_(settings) {
    loaded_ = device_.Load(settings);
    data_.size = sizeof(GUIData);
    data_.driverObject = &device_;
    data_.settings = &settings;
    context_ = std::make_unique<GUIContext>(&data_);
    // The Finishing page's layout constraint comes first, as the page adds it when it is built;
    // without a window it arranges nothing.
    context_->AddConstraint(new GFinishingLayoutConstraint(context_.get(), nullptr));
    AddOptionConstraints(*context_);
    paperSize_ = std::make_unique<GPaperSizeFeature>(context_.get());
  }
  ~SheetRun() {
    paperSize_.reset();
    // The last Quick Sets feature takes the factory set out of the pool the context stores.
    quickSets_.reset();
    context_.reset();
    // The UI state the context appended is the sheets' alone.
    if (MPersistentObject* state = settings_.RemoveDescendantByKey(keys::settings::kSetAside)) {
      deviceutil::DeleteUnheld(state);
    }
  }
  SheetRun(const SheetRun&) = delete;
  SheetRun& operator=(const SheetRun&) = delete;
  // Whether the printer's model could be read for the sheets.
  bool Loaded() const { return loaded_; }

  // The sheets open over the settings (the --from DEVMODE's, or the printer's), and their
  // first propagation runs every check.
  bool Open(SheetOutcome& outcome) {
    const bool opened = Step(outcome, "opening the sheets", 1, {}, [](std::vector<Leaf>&) { return true; });
    // The Paper tab, built before any choice of it is made: without a different first page the
    // other pages take the first page's tray and paper type then, and keep them when a
    // constraint later moves the first page to another tray.
    GDiffFirstPageFeature firstPage(context_.get());
    // The Quick Sets boxes of the tabs live as long as the sheet: the factory set made as they
    // open stays in the pool until it closes.
    quickSets_ = std::make_unique<GQuickSetFeature>(context_.get());
    NameQuickSet();
    opened_ = Leaves(settings_);
    return opened;
  }

  // What the tabs write as they refresh after the last choice, which the sheet's OK then keeps:
  // the Quick Sets box's edit state.  Written here, a DEVMODE of trvsettings comes back from
  // the sheet's first OK as it went in.
  void Settle() { FollowQuickSetsBox(); }

  // A choice by name left on a control the sheets disabled after it was made: the sheets keep
  // its value, and the job may print without it (two-sided printing on an envelope prints one
  // side); said, as the control says it.
  void CheckDisabled(SheetOutcome& outcome, const std::vector<SheetStep>& steps) {
    const std::vector<Leaf> now = Leaves(settings_);
    for (const SheetStep& step : steps) {
      for (const std::string& choice : step.named) {
        const DisabledControl* control = DisabledFor(choice);
        if (!control) continue;
        const Leaf* after = FindByPath(now, control->path);
        const Leaf* before = FindByPath(opened_, control->path);
        if (!after || after->isText || after->value == control->off) continue;
        if (before && before->SameValue(*after)) continue;
        const std::string because = DisabledBecause(*control);
        if (because.empty()) continue;
        outcome.notes.push_back(step.what + ": the sheets keep it on a control they disable later: " + because);
      }
    }
  }

  // One step made on the sheets as the user makes it, then the propagation.  A control the
  // sheets disable at that moment cannot be reached: a choice that would change its setting, by
  // name or by key path, is refused.  The paper size, the orientation and pages per sheet are
  // chosen through the sheets' own controls' features, which carry their rules: an oversize
  // paper turns "Print Document On" on (asking first where pages per sheet, a scale or a
  // booklet stand in the way) and the next paper within the printer's limits gives back what it
  // replaced; a change of paper ends a booklet; a turn between portrait and landscape swaps the
  // duplex binding edge; the pages per sheet box takes only the counts it lists.
  bool Choose(SheetOutcome& outcome, const JobOffer& offer, const SheetStep& step) {
    BringTabForward(outcome, step);
    if (!ChooseOnSheets(outcome, offer, step)) return false;
    bool details = false;
    for (const std::string& one : step.named) {
      details = details || ChoiceName(one) == "resolution" || ChoiceName(one) == "render-mode";
    }
    if (details) {
      // The Details dialog's OK keeps the settings it leaves as the custom quality when they
      // are no preset's.
      GPrintQualityFeature quality(context_.get());
      context_->BeginUpdate(nullptr);
      if (quality.GetCurrentPreset() == kCustomQualityPreset) quality.SaveCustomPreset();
      context_->PropagateChanges(0);
      context_->EndUpdate();
    }
    return true;
  }

  // The tab of the step's control, brought forward as the user clicks it first.  The sheet
  // tells a page it is shown (PSN_SETACTIVE) only when another page was, and the page then runs
  // every check again from cleared levels: a control greyed by a pass whose reason a later
  // correction took away comes back (Pages per Sheet, greyed for a booklet that a paper type
  // then ended).  On the tab already shown nothing runs, and the source list keeps the grey an
  // envelope gave it.
  void BringTabForward(SheetOutcome& outcome, const SheetStep& step) {
    const SheetTab tab = step.named.empty() ? SheetTab::kNone : TabOf(step.named.front());
    if (tab == SheetTab::kNone || tab == shownTab_) return;
    shownTab_ = tab;
    // The Quick Sets box is on every tab, and which one the user took it from is not known; its
    // set runs every check itself, and the next choice's tab runs them again, which changes
    // nothing after that.
    if (tab == SheetTab::kAny) return;
    Pass pass;
    // The page left hears PSN_KILLACTIVE inside an update of its own, which starts the list of
    // changes that a notice of the new page's checks would undo.
    RunPass(true, true, pass, [&] {
      context_->BeginUpdate(nullptr);
      context_->EndUpdate();
      context_->PropagateChanges(1);
      return true;
    });
    const std::vector<Leaf>& before = pass.before;
    const std::vector<std::string>& asked = pass.asked;
    const std::vector<Leaf> changed = Differences(before, pass.after);
    const bool bookletOff = EndsBooklet(changed);
    const std::string what = step.what + ": the " + TabTitle(tab) + " tab brought forward";
    for (const Leaf& leaf : changed) {
      outcome.notes.push_back(what + ", the sheets make " + PathText(leaf.path) + " " + Shown(&leaf) + " in place of " +
                              Shown(FindLeaf(before, leaf)) + ": " + Joined(Reasons(asked, leaf, {}, bookletOff)));
    }
    if (changed.empty()) {
      for (const std::string& question : asked) outcome.notes.push_back(what + ", " + question);
    }
  }

  bool ChooseOnSheets(SheetOutcome& outcome, const JobOffer& offer, const SheetStep& step) {
    std::unique_ptr<MPersistentObject> wanted = WithChoices(settings_, offer, step.named, outcome.error);
    if (!wanted) return false;
    const std::vector<Leaf> wantedLeaves = Leaves(*wanted);
    std::vector<Leaf> writes = Differences(Leaves(settings_), wantedLeaves);
    namespace d = keys::document;
    const int32_t doc = keys::settings::kDocument;
    bool choosesPaper = false;
    bool choosesAngle = false;
    bool choosesDuplex = false;
    bool choosesResolution = false;
    bool choosesSource = false;
    std::string quickSet;  // the Quick Set chosen, as the box lists it
    for (const std::string& one : step.named) {
      if (ChoiceName(one) == "quick-set" &&
          !FindQuickSet(outcome, one.substr(one.find('=') + 1), step.what, quickSet)) {
        return false;
      }
      choosesSource = choosesSource || ChoiceName(one) == "source";
      choosesResolution = choosesResolution || ChoiceName(one) == "resolution";
      choosesPaper = choosesPaper || ChoiceName(one) == "paper";
      choosesAngle = choosesAngle || ChoiceName(one) == "orientation";
      choosesDuplex = choosesDuplex || ChoiceName(one) == "duplex";
    }
    const Leaf* paper = choosesPaper ? FindByPath(wantedLeaves, {doc, d::kPaperCode}) : nullptr;
    const Leaf* angle = choosesAngle ? FindByPath(wantedLeaves, {doc, d::kOrientation}) : nullptr;
    const Leaf* duplex = choosesDuplex ? FindByPath(wantedLeaves, {doc, d::kDuplex}) : nullptr;
    const std::vector<int32_t> sourcePath = {keys::settings::kJobAttributes, keys::job::kSource};
    const std::vector<int32_t> quickSetPath = {keys::settings::kJobAttributes, keys::pages::kQuickSetName};
    const Leaf* source = choosesSource ? FindByPath(wantedLeaves, sourcePath) : nullptr;
    writes.erase(
        std::remove_if(
            writes.begin(), writes.end(),
            [&](const Leaf& leaf) {
              const std::vector<int32_t> fit[] = {
                  {doc, d::kPaperCode}, {doc, d::kFitToSize}, {doc, d::kScaleToFit}, {doc, d::kFitPaperCode}};
              if (paper && std::find(std::begin(fit), std::end(fit), leaf.path) != std::end(fit)) return true;
              if (duplex && leaf.path == std::vector<int32_t>{doc, d::kDuplex}) return true;
              if (source && leaf.path == sourcePath) return true;
              if (!quickSet.empty() && leaf.path == quickSetPath) return true;
              if (choosesResolution && std::find(leaf.path.begin(), leaf.path.end(), d::kResolution) != leaf.path.end())
                return true;
              return angle && leaf.path == std::vector<int32_t>{doc, d::kOrientation};
            }),
        writes.end());
    for (Leaf& leaf : writes) {
      // The box snaps a count it does not list to the next it does, as the user sees it there.
      if (leaf.isText || leaf.path != std::vector<int32_t>{doc, d::kPagesPerSheetGroup, d::kPagesPerSheet}) continue;
      const int16_t snapped = GPagesPerSheetWrapper::Snap(leaf.value);
      if (snapped != leaf.value) {
        outcome.notes.push_back(step.what + ": the sheets' Pages per Sheet box makes it " + std::to_string(snapped) +
                                " (it offers 1, 2, 4, 6, 9 and 16)");
      }
      leaf.value = snapped;
    }
    for (const Leaf& leaf : writes) {
      const std::string because = Unreachable(leaf, writes);
      if (!because.empty()) {
        outcome.refusal = step.what + ": the sheets do not offer it: " + because;
        return false;
      }
    }
    // The source list as the user sees it: the tray it shows already takes no click (the list
    // notes no tray as chosen last), and while a constraint greys it, having put the first page
    // on the tray its paper size or type needs, no other tray can be chosen.
    if (source) {
      const std::vector<Leaf> standing = Leaves(settings_);
      const Leaf* shown = FindByPath(standing, sourcePath);
      if (shown && shown->SameValue(*source)) {
        source = nullptr;
      } else if (constraintsupport::UIState(context_.get(), kUIStateFirstSourceLevel) != 0) {
        outcome.refusal =
            step.what +
            ": the sheets do not offer it: the paper source list is greyed while the first page takes the "
            "tray its paper needs";
        return false;
      }
    }
    // Two-sided printing is the box, "Flip Pages Up" and "Straight Paper Path": the binding
    // edge a mode names depends on the orientation, and booklet printing holds the flip box.
    int16_t duplexValue = 0;
    const int16_t standingDuplex = ReadValue(d::kDuplex, 0);
    const int16_t angleNow = ReadValue(d::kOrientation, 0);
    const bool upright = angleNow == kPortrait || angleNow == kRotatedPortrait;
    // With a booklet, "Flip Pages Up" is held at the edge the orientation turns the booklet's
    // sheets on, whatever mode the settings hold: a mode it shows already takes no click and the
    // sheets keep the settings as they are; another is out of reach.
    const bool flipHeld = duplex && duplex->value != 0 && standingDuplex != 0 && ReadValue(d::kBooklet, 0) != 0;
    if (flipHeld) {
      const bool flip = duplex->value == 1 ? upright : !upright;
      if (flip != !upright) {
        outcome.refusal = step.what + ": the sheets do not offer it: Flip Pages Up is held with booklet printing";
        return false;
      }
      if (standingDuplex != duplex->value) {
        outcome.notes.push_back(step.what + ": the sheets' Flip Pages Up shows it already with booklet printing; " +
                                PathText({doc, d::kDuplex}) + " stays " + std::to_string(standingDuplex));
      }
      duplex = nullptr;
    }
    // A mode the settings hold already takes no click.
    if (duplex && standingDuplex == duplex->value) duplex = nullptr;
    if (duplex) {
      const std::string because = Unreachable(*duplex, {*duplex});
      if (!because.empty()) {
        outcome.refusal = step.what + ": the sheets do not offer it: " + because;
        return false;
      }
      const bool flip = duplex->value == 1 ? upright : !upright;
      const bool straight = standingDuplex != 0 && ReadValue(keys::pages::kStraightPaperPath, 0) != 0;
      duplexValue = duplex->value == 0 ? 0 : int16_t((straight ? 3 : 1) + (flip ? 1 : 0));
    }
    // The percentage field shows the fitted scale while Print Document On is on: disabled, it
    // takes no number other than the one it shows, even one the settings hold already.
    for (const std::string& one : step.named) {
      if (ChoiceName(one) != "scale") continue;
      const Leaf* percent = FindByPath(wantedLeaves, {doc, d::kScalePercent});
      GScaleFeature scale(context_.get());
      const int16_t shown = scale.IsFitOn() ? scale.FitScale() : scale.GetValue();
      const DisabledControl* control = DisabledFor("scale");
      const std::string because = control ? DisabledBecause(*control) : std::string();
      if (percent && shown != percent->value && !because.empty()) {
        outcome.refusal = step.what + ": the sheets do not offer it: " + because;
        return false;
      }
    }
    if (angle && angle->value == kRotatedPortrait) {
      GOrientationFeature orientation(context_.get());
      if (!orientation.IsAvailableAt(kRotatedPortrait)) {
        outcome.refusal =
            step.what + ": the sheets do not offer it: \"Rotated\" is disabled in portrait for this paper";
        return false;
      }
    }
    bookletShown_ = GBookletFeature(context_.get()).GetValue();
    return Step(outcome, step.what, 0, step.named, [&](std::vector<Leaf>& written) {
      for (const Leaf& leaf : writes) {
        GAttributeCursor cursor = context_->GetSettingsCursor();
        // A setting the defaults lack (a custom size's width and length, a private job's PIN) is
        // added, as a DEVMODE that carries it brings it: the cursors write only what is there.
        if (!Write(cursor, leaf, context_.get()) && !Add(leaf)) {
          outcome.error = "the sheets cannot write " + PathText(leaf.path);
          return false;
        }
        written.push_back(leaf);
      }
      if (paper) {
        // The size list's feature lives as long as the sheet: what an oversize paper replaced
        // comes back with the next paper.
        if (paperSize_->SetValue(paper->value) != 1) {
          outcome.error = "the sheets cannot choose the paper size";
          return false;
        }
        written.push_back(*paper);
      }
      if (choosesResolution) {
        // The Details dialog's list: the triple of the entry, and edge smoothing as it asks.
        const Leaf* x = FindEnding(wantedLeaves, d::kResolution, keys::resolution::kX);
        const Leaf* y = FindEnding(wantedLeaves, d::kResolution, keys::resolution::kY);
        const Leaf* depth = FindEnding(wantedLeaves, d::kResolution, keys::resolution::kDepth);
        GResolutionFeature feature(context_.get());
        if (x && y && depth) {
          feature.SetResolution(ResolutionIndexOf(x->value, y->value, depth->value, 0, feature.HasScreenChoices()));
          for (const Leaf* leaf : {x, y, depth}) written.push_back(*leaf);
        }
      }
      if (source) {
        // The Paper tab's source list, on the page of all pages: the other pages and the back
        // cover follow the tray, and the list notes the one chosen last.
        GPaperSourceFeature feature(context_.get());
        static_cast<void>(feature.SetValue(source->value));
        written.push_back(*source);
      }
      if (duplex) {
        GDuplexFeature feature(context_.get());
        if (feature.SetValue(duplexValue) != 1) {
          outcome.error = "the sheets cannot set two-sided printing";
          return false;
        }
        written.push_back(*duplex);
      }
      if (angle) {
        GOrientationFeature orientation(context_.get());
        const int16_t before = orientation.GetValue();
        orientation.SetValue(angle->value);
        const auto landscape = [](int16_t degrees) { return degrees == kLandscape || degrees == kRotatedLandscape; };
        if (landscape(before) != landscape(angle->value)) orientation.FlipDuplexMode();
        written.push_back(*angle);
      }
      if (!quickSet.empty()) {
        // The Quick Sets box: its set's settings replace the current ones, and the page asks
        // for every check again.
        const RWCString name(quickSet.c_str());
        RWCString followsDefaults;
        context_->GetSettingsCursor().GetString(keys::pages::kFactoryFollowsDefaults, &followsDefaults);
        if (name.std() != quickSets_->GetFactoryName().std() && !followsDefaults.isNull() &&
            followsDefaults.std() == name.std()) {
          quickSets_->RefreshBin(name);
        }
        quickSets_->ApplyQuickSet(name);
        Leaf named;
        named.path = quickSetPath;
        named.isText = true;
        named.text = quickSet;
        written.push_back(named);
      }
      for (const std::string& one : step.named) ChooseOnControl(one);
      return ChooseBooklet(outcome, step.named, step.what);
    });
  }

  // The names the Quick Sets boxes list, in their order (in the machine's code page): a name
  // kept for a multifunction finisher is listed only on a printer that has one.
  std::vector<std::string> ListedQuickSets() {
    std::vector<std::string> hidden;
    if (!quickSets_->ShowReservedNames()) {
      for (UINT id = kFirstReservedNameString; id <= kLastReservedNameString; ++id) {
        const RWCString text = ResourceStringAnsi(id);
        if (!text.isNull()) hidden.push_back(text.std());
      }
    }
    std::vector<std::string> names;
    RWCString name;
    for (int more = quickSets_->FirstName(name); more; more = quickSets_->NextName(name)) {
      if (std::find(hidden.begin(), hidden.end(), name.std()) == hidden.end()) names.push_back(name.std());
    }
    return names;
  }

 private:
  // The set of the box a name chooses: the one of that very name, else the first whose name is
  // the same without regard to case or the spaces around it (" Factory Defaults" is listed
  // first by its leading space); refused with the names the box lists when there is none.
  bool FindQuickSet(SheetOutcome& outcome, const std::string& typed, const std::string& what, std::string& found) {
    const std::vector<std::string> names = ListedQuickSets();
    const std::string wanted = ToAnsi(typed);
    const auto trimmed = [](const std::string& text) {
      const size_t first = text.find_first_not_of(' ');
      return first == std::string::npos ? std::string()
                                        : Folded(text.substr(first, text.find_last_not_of(' ') - first + 1));
    };
    auto at = std::find(names.begin(), names.end(), wanted);
    if (at == names.end()) {
      at = std::find_if(names.begin(), names.end(),
                        [&](const std::string& name) { return trimmed(name) == trimmed(wanted); });
    }
    if (at != names.end()) {
      found = *at;
      return true;
    }
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "\"" : ", \"") + FromAnsi(name) + "\"";
    outcome.refusal = what + ": the sheets do not offer it: the Quick Sets box lists no such set; it lists " +
                      (listed.empty() ? std::string("none") : listed);
    return false;
  }

 private:
  // Writes a leaf as a page writes it: through a cursor (on the context's settings it is
  // recorded, so that the constraints see its key changed and a notice can undo it), at the
  // nearest composite that holds it where a cursor can enter one.
  static bool Write(GAttributeCursor& cursor, const Leaf& leaf, GUIContext* context) {
    // The leaf's own composite: the document settings (a state, which a cursor does not enter)
    // and the job attributes hold keys of the same number, and a search from the top would write
    // the first it meets.
    MPersistentObject* parent = cursor.GetComposite();
    for (size_t i = 0; parent && i + 1 < leaf.path.size(); ++i) parent = parent->FindByKey(leaf.path[i]);
    GAttributeCursor at = parent && leaf.path.size() >= 2 ? GAttributeCursor(parent, context, 0) : cursor;
    const int32_t key = leaf.path.back();
    return leaf.isText ? at.SetString(key, RWCString(leaf.text.c_str())) == 1 : at.SetValue(key, leaf.value) == 1;
  }

  bool Add(const Leaf& leaf) {
    MPersistentObject* parent = &settings_;
    for (size_t i = 0; parent && i + 1 < leaf.path.size(); ++i) parent = parent->FindByKey(leaf.path[i]);
    if (!parent || parent->FindByKey(leaf.path.back())) return false;
    const int32_t key = leaf.path.back();
    parent->AddChild(leaf.isText ? static_cast<MPersistentObject*>(new GStringAttribute(leaf.text.c_str(), key))
                                 : new GValueAttribute(leaf.value, key));
    return true;
  }

  // The Quick Sets box as the sheet opens: the factory defaults, or the set the settings name
  // while they still match it, unedited; otherwise the settings are no set's (edit state 1) and
  // keep the name of the one they came from.
  void NameQuickSet() {
    GQuickSetFeature& feature = *quickSets_;
    const RWCString factory = ResourceStringAnsi(kQuickSetFactoryString);
    feature.CreateFactoryDefaults(factory);
    RWCString shown = factory;
    RWCString current;
    if (feature.GetCurrentName(current) && feature.GetEditState() == 0 && feature.Matches(current)) shown = current;
    if (feature.Matches(shown)) {
      feature.SetCurrentName(shown);
      feature.SetEditState(0);
    } else {
      feature.SetEditState(1);
    }
  }

  // The Quick Sets box as each change refreshes it: a set shown whose settings are changed gives
  // way to "Untitled" (edit state 1), which keeps the name of the set they came from until
  // another set is chosen.
  void FollowQuickSetsBox() {
    if (quickSets_ && quickSets_->GetEditState() == 0 && quickSets_->IsUnsaved()) quickSets_->SetEditState(1);
  }

  // The leaf of the record `record` (wherever it stands) at `key`.
  static const Leaf* FindEnding(const std::vector<Leaf>& leaves, int32_t record, int32_t key) {
    for (const Leaf& leaf : leaves) {
      if (leaf.path.size() >= 2 && leaf.path.back() == key && leaf.path[leaf.path.size() - 2] == record) return &leaf;
    }
    return nullptr;
  }

  static const Leaf* FindByPath(const std::vector<Leaf>& leaves, const std::vector<int32_t>& path) {
    for (const Leaf& leaf : leaves) {
      if (leaf.path == path) return &leaf;
    }
    return nullptr;
  }

  // Booklet printing is one list of the Finishing tab, whose entries each name a binding edge
  // and the booklet's paper for the document's paper size: the choice by name is the entry of
  // that binding (and of the booklet paper named with it), as the list offers it.
  bool ChooseBooklet(SheetOutcome& outcome, const std::vector<std::string>& step, const std::string& what) {
    bool bindingNamed = false;
    bool paperNamed = false;
    for (const std::string& one : step) {
      const std::string name = ChoiceName(one);
      bindingNamed = bindingNamed || name == "booklet";
      paperNamed = paperNamed || name == "booklet-paper";
    }
    return (!bindingNamed && !paperNamed) || ChooseBookletEntry(outcome, bindingNamed, paperNamed, what);
  }

  // A value of the settings as the sheets read it, `standing` when there is none.
  int16_t ReadValue(int32_t key, int16_t standing) {
    GAttributeCursor settings = context_->GetSettingsCursor();
    int16_t value = standing;
    return settings.GetValue(key, &value) == 1 ? value : standing;
  }

  // Why the control that writes a setting cannot be reached now ("" when it can): a constraint
  // disables it, or its own tab greys it (page order and borders at one page per sheet, the
  // "Print Document On" list and "Scale to Fit" while the box is clear, the box itself while an
  // oversize paper holds it on).  `writes` are the step's: the box ticked in the same step
  // opens its list.
  std::string Unreachable(const Leaf& leaf, const std::vector<Leaf>& writes) {
    namespace d = keys::document;
    const int32_t doc = keys::settings::kDocument;
    for (const DisabledControl& control : DisabledControls()) {
      if (control.path != leaf.path) continue;
      const std::string because = DisabledBecause(control);
      if (!because.empty()) return because;
    }
    const auto stepValue = [&](const std::vector<int32_t>& path, int16_t standing) {
      for (const Leaf& write : writes) {
        if (write.path == path && !write.isText) return write.value;
      }
      return standing;
    };
    if (leaf.path == std::vector<int32_t>{doc, d::kPagesPerSheetGroup, d::kPageOrder} ||
        leaf.path == std::vector<int32_t>{doc, d::kPagesPerSheetGroup, d::kPageBorders}) {
      const DisabledControl* layout = DisabledFor("pages-per-sheet");
      const std::string because = layout ? DisabledBecause(*layout) : std::string();
      if (!because.empty()) return because;
      GPagesPerSheetFeature pages(context_.get());
      if (stepValue({doc, d::kPagesPerSheetGroup, d::kPagesPerSheet}, pages.GetValue()) == 1) {
        return std::string(leaf.path.back() == d::kPageOrder ? "Page Order" : "Print Page Borders") +
               " is greyed at one page per sheet";
      }
    }
    GFitToPaperFeature fit(context_.get());
    if (leaf.path == std::vector<int32_t>{doc, d::kFitToSize} && fit.IsForcedOn() == 1) {
      return "Print Document On is held on for a paper the printer cannot feed";
    }
    if (leaf.path == std::vector<int32_t>{doc, d::kFitPaperCode} ||
        leaf.path == std::vector<int32_t>{doc, d::kScaleToFit}) {
      // The list and "Scale to Fit" follow the box alone while the constraint only disables
      // the box (an oversize paper holds it on): they are hidden only with it.
      if (constraintsupport::UIState(context_.get(), kUIStateFitLevel) >= 2) {
        return "Print Document On is not offered with the printer's configuration";
      }
      if (stepValue({doc, d::kFitToSize}, fit.GetValue()) != 1) {
        return std::string(leaf.path.back() == d::kScaleToFit ? "Scale to Fit" : "the Print Document On list") +
               " is greyed while Print Document On is off";
      }
    }
    return std::string();
  }

  // The list's entry of the binding and the booklet paper for the document's paper size, as the
  // user selects it: the binding named, else the one the booklet has or was last given; the
  // paper named, else the one named before (which stays the user's choice), else the one the
  // settings hold where the binding offers it, else the binding's first.  Refused with the
  // entries the list offers when it has none, and while the list is greyed.
  bool ChooseBookletEntry(SheetOutcome& outcome, bool bindingNamed, bool paperNamed, const std::string& what) {
    GAttributeCursor settings = context_->GetSettingsCursor();
    GBookletFeature feature(context_.get());
    int16_t binding = 0;
    int16_t paper = 0;
    settings.GetValue(keys::document::kBooklet, &binding);
    settings.GetValue(keys::document::kBookletPaper, &paper);
    if (bindingNamed && binding == 0) {
      // "Off" names no paper: a paper chosen with it would wait unseen for a later booklet.
      if (paperNamed) {
        outcome.refusal = what + ": the sheets do not offer it: the Booklet Printing list's Off entry names no paper";
        return false;
      }
      return true;
    }
    if (!bindingNamed && binding == 0) binding = lastBinding_;
    if (binding == 0) {
      outcome.refusal = what +
                        ": the sheets do not offer it: the Booklet Printing list names a booklet's paper with its "
                        "binding (booklet=left-binding or right-binding)";
      return false;
    }
    if (paperNamed) namedPaper_ = paper;
    std::vector<int16_t> offered;
    feature.FillChoices(offered);
    const int16_t shown = bookletShown_;
    std::string names;
    int16_t chosen = -1;
    int16_t standing = -1;
    int16_t first = -1;
    for (int16_t index : offered) {
      int16_t edge = 0;
      int16_t sheet = 0;
      if (!GBookletFeature::GetChoice(index, &edge, &sheet)) continue;
      names += (names.empty() ? "\"" : ", \"") + Narrow(ResourceString(GBookletFeature::GetChoiceName(index))) + "\"";
      if (edge != binding) continue;
      if (namedPaper_ != 0 && sheet == namedPaper_ && chosen < 0) chosen = index;
      if (sheet == paper && standing < 0) standing = index;
      if (first < 0) first = index;
    }
    if (namedPaper_ == 0) chosen = standing >= 0 ? standing : first;
    if (chosen < 0) {
      outcome.refusal = what + ": the sheets' Booklet Printing list offers " +
                        (names.empty() ? std::string("no booklet") : names) + " for this paper size" +
                        (namedPaper_ != 0 && !paperNamed ? " (the booklet's paper was chosen before)" : "");
      return false;
    }
    // A greyed list takes no selection; the entry it shows already takes no click.
    const DisabledControl* control = DisabledFor("booklet");
    const std::string because = control && chosen != shown ? DisabledBecause(*control) : std::string();
    if (!because.empty()) {
      outcome.refusal = what + ": the sheets do not offer it: " + because;
      return false;
    }
    if (feature.SetValue(chosen) != 1) {
      outcome.error = "the sheets cannot select the booklet entry";
      return false;
    }
    lastBinding_ = binding;
    return true;
  }

  // What the sheets' control of a choice writes beside its own setting: the paper type list
  // names the type of the first and the other pages, which the constraints read; the resolution
  // list turns edge smoothing off at 1200 dpi.
  void ChooseOnControl(const std::string& choice) {
    const std::string name = ChoiceName(choice);
    const std::string value = choice.substr(choice.find('=') + 1);
    if (name == "paper-type") {
      for (const GPaperType& type : kPaperTypes) {
        if (!SameFoldedText(type.storedName, value)) continue;
        GPaperTypeFeature feature(context_.get());
        static_cast<void>(feature.SetValue(RWCString(type.storedName), type.stringId));
        return;
      }
    }
  }

  // The disabled control a named choice is made on; null for none.
  static const DisabledControl* DisabledFor(const std::string& choice) {
    const std::string name = ChoiceName(choice);
    for (const DisabledControl& control : DisabledControls()) {
      if (name == control.choice) return &control;
    }
    return nullptr;
  }

  // What a disabled control says: its own level's message, not the others that show the same
  // setting.  "" while it is not disabled.
  std::string DisabledBecause(const DisabledControl& control) const {
    if (constraintsupport::UIState(context_.get(), control.level) == 0) return std::string();
    for (const LevelName& level : LevelNames()) {
      if (level.level != control.level) continue;
      const int16_t message = level.message ? constraintsupport::UIState(context_.get(), level.message) : 0;
      if (message == kBookletNeedsDuplexMessage) return std::string(level.control) + " needs two-sided printing";
      return std::string(level.control) + (message != 0 ? ": " + MessageText(uint16_t(message))
                                                        : " is not offered with the printer's configuration");
    }
    return "the sheets disable its control";
  }

  // Why the sheets changed a setting: what they asked, and what the levels that show it say
  // (of a choice's own setting, its own control's alone).
  std::vector<std::string> Reasons(const std::vector<std::string>& asked, const Leaf& leaf,
                                   const std::vector<std::string>& named, bool bookletOff) const {
    uint16_t own = 0;
    for (const std::string& choice : named) {
      const DisabledControl* control = DisabledFor(choice);
      if (control && control->path == leaf.path) own = control->level;
    }
    std::vector<std::string> reasons = asked;
    for (const std::string& reason : LevelReasons(*context_, leaf.path.back(), own, bookletOff)) {
      reasons.push_back(reason);
    }
    if (reasons.empty()) reasons.push_back(SilentReason(leaf.path));
    return reasons;
  }

  // The boxes the step's propagation showed: a question was answered OK and is named among the
  // reasons; a notice after a choice undoes the whole step whatever the answer, and the sheet
  // goes on with what it had (a tray the paper cannot use leaves the earlier tray), so its text
  // is returned in `notice`.  As the sheets open no choice was made: a notice there is told, and
  // the correction it comes with stands.
  static void ReadBoxes(size_t boxesBefore, bool opening, std::vector<std::string>& asked, std::string& notice) {
    const std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
    const std::u16string conflictCaption = ResourceString(kConflictCaption).data();
    for (size_t i = boxesBefore; i < boxes.size(); ++i) {
      std::string shown = Utf16ToUtf8(boxes[i].text);
      for (char& c : shown) {
        if (c == '\n' || c == '\r') c = ' ';
      }
      const bool conflict = boxes[i].caption == conflictCaption;
      const bool question = (boxes[i].type & MB_OKCANCEL) != 0;
      if (conflict && !question && !opening) {
        if (notice.empty()) notice = shown;
        continue;
      }
      asked.push_back(question ? "they ask \"" + shown + "\", answered OK" : "they say \"" + shown + "\"");
    }
  }

  static std::string Joined(const std::vector<std::string>& reasons) {
    std::string because;
    for (const std::string& reason : reasons) because += (because.empty() ? "" : "; ") + reason;
    return because;
  }

  // What one pass of the sheets did: the settings before and after it, and what their message
  // boxes said.
  struct Pass {
    std::vector<Leaf> before;
    std::vector<Leaf> after;
    std::vector<std::string> asked;
    std::string notice;
  };

  // The frame of every pass over the sheets: a question they ask is answered OK (the correction
  // they offer is applied), the settings are read before it, `bracket` makes the user's action
  // with the update and propagation it brings (false: the action could not be made, and the
  // pass ends there), then the Quick Sets box follows and the boxes shown are read.  The
  // settings after it are read before the box follows, or with `afterBox` after it.
  template <class Bracket>
  bool RunPass(bool opening, bool afterBox, Pass& pass, Bracket bracket) {
    const size_t boxesBefore = UserHostMessageBoxes().size();
    while (UserHostPendingMessageBoxAnswers() < kAnswersPerStep) UserHostExpectMessageBox(IDOK);
    pass.before = Leaves(settings_);
    const bool done = bracket();
    context_->SetRefreshAll(0);
    if (!done) return false;
    if (!afterBox) pass.after = Leaves(settings_);
    FollowQuickSetsBox();
    ReadBoxes(boxesBefore, opening, pass.asked, pass.notice);
    if (afterBox) pass.after = Leaves(settings_);
    return true;
  }

  template <class Body>
  bool Step(SheetOutcome& outcome, const std::string& what, int initial, const std::vector<std::string>& named,
            Body body) {
    std::vector<Leaf> written;
    std::vector<Leaf> intended;
    Pass pass;
    const bool made = RunPass(initial != 0, false, pass, [&] {
      context_->BeginUpdate(nullptr);
      const bool done = body(written);
      // What the choice itself made of the settings, before the constraints answer it.
      intended = Leaves(settings_);
      // A Quick Set applied asks the page for every check again, as the sheets do when they open.
      if (done) context_->PropagateChanges(initial != 0 ? 1 : context_->GetRefreshAll());
      context_->EndUpdate();
      return done;
    });
    if (!made) return false;
    const std::vector<Leaf>& before = pass.before;
    const std::vector<Leaf>& after = pass.after;
    const std::vector<std::string>& asked = pass.asked;
    const std::string& notice = pass.notice;
    if (!notice.empty()) {
      // The notice's undo keeps the settings the step found: the choice is told, not refused,
      // as the sheet writes its DEVMODE without it.
      outcome.notes.push_back(what + ": the sheets say \"" + notice + "\" and keep what they had");
      for (const Leaf& leaf : Differences(before, after)) {
        outcome.notes.push_back(what + ": the sheets make " + PathText(leaf.path) + " " + Shown(&leaf) +
                                " in place of " + Shown(FindLeaf(before, leaf)) + " with it");
      }
      return true;
    }

    const std::vector<Leaf> changed = Differences(intended, after);
    const bool bookletOff = EndsBooklet(changed);
    for (const Leaf& leaf : written) {
      // The choice's own setting put back or changed again: the sheets do not let the user make
      // it, and a DEVMODE without it would print something else without a word.
      const Leaf* now = FindLeaf(after, leaf);
      const Leaf* chosen = FindLeaf(intended, leaf);
      if (!chosen || (now && now->SameValue(*chosen))) continue;
      outcome.refusal = what + ": the sheets undo it (they make " + PathText(leaf.path) + " " + Shown(now) +
                        " in place of " + Shown(chosen) + "): " + Joined(Reasons(asked, leaf, named, bookletOff));
      return false;
    }
    // What the controls of the choice made beside it that changes what prints (an oversize
    // paper's "Print Document On" and what its question resets, a booklet a new paper ends, the
    // binding edge a turn to landscape swaps), where the constraints left it so; what a control
    // keeps in step with its own setting (edge smoothing, the trays of the other pages) is not
    // told.
    namespace d = keys::document;
    static const int32_t kTold[] = {d::kFitToSize,     d::kScaleToFit,   d::kFitPaperCode,      d::kDuplex,
                                    d::kPagesPerSheet, d::kScalePercent, d::kTrueTypeAsBitmaps, d::kBooklet};
    // A Quick Set's settings are all the choice's own.
    const bool quickSet =
        std::any_of(named.begin(), named.end(), [](const std::string& one) { return ChoiceName(one) == "quick-set"; });
    for (const Leaf& leaf : Differences(before, intended)) {
      const bool own =
          quickSet ||
          std::any_of(written.begin(), written.end(), [&](const Leaf& chosen) { return chosen.path == leaf.path; }) ||
          std::find(std::begin(kTold), std::end(kTold), leaf.path.back()) == std::end(kTold);
      const Leaf* now = FindLeaf(after, leaf);
      if (own || !now || !now->SameValue(leaf)) continue;
      outcome.notes.push_back(what + ": the sheets make " + PathText(leaf.path) + " " + Shown(now) + " in place of " +
                              Shown(FindLeaf(before, leaf)) + " with it" +
                              (asked.empty() ? std::string() : ": " + Joined(asked)));
    }
    for (const Leaf& leaf : changed) {
      outcome.notes.push_back(what + ": the sheets make " + PathText(leaf.path) + " " + Shown(FindLeaf(after, leaf)) +
                              " in place of " + Shown(FindLeaf(intended, leaf)) + ": " +
                              Joined(Reasons(asked, leaf, {}, bookletOff)));
    }
    if (changed.empty()) {
      for (const std::string& question : asked) outcome.notes.push_back(what + ": " + question);
    }
    return true;
  }

  SheetDevice device_;
  GAttributeComposite& settings_;
  // The tab the sheet shows: it opens on its first page.
  SheetTab shownTab_ = SheetTab::kFinishing;
  // The settings as the sheets opened.
  std::vector<Leaf> opened_;
  // The Paper tab's size list, which remembers what an oversize paper replaced.
  std::unique_ptr<GPaperSizeFeature> paperSize_;
  // The Quick Sets boxes' feature, which holds the factory set in the pool while the sheet is open.
  std::unique_ptr<GQuickSetFeature> quickSets_;
  // The booklet binding last selected and the booklet paper last named (0: none), which a later
  // choice of the other half of the list's entry keeps.
  int16_t lastBinding_ = 0;
  int16_t namedPaper_ = 0;
  // The entry the booklet list showed before the step's choices were written.
  int16_t bookletShown_ = 0;
  bool loaded_ = false;
  GUIData data_{};
  std::unique_ptr<GUIContext> context_;
};

}  // namespace

SheetOutcome ResolveOnSheets(GDriverInstance& bound, GAttributeComposite& settings, const JobOffer& offer,
                             const std::vector<std::string>& choices, const std::u16string& resourceModule) {
  SheetOutcome outcome;
  if (LoadResourceModule(resourceModule.c_str()) != 1) {
    outcome.error = "the UI library's resource module " + Narrow(RWWString(resourceModule)) + " cannot be loaded";
    return outcome;
  }
  {
    SheetRun run(bound, settings);
    if (!run.Loaded()) {
      outcome.error = "the printer's driver data file cannot be read for the sheets";
    } else if (run.Open(outcome)) {
      // One order: every choice, by name or by key path, in the order given.
      const std::vector<SheetStep> steps = Steps(offer, choices);
      bool chosen = true;
      for (const SheetStep& step : steps) {
        chosen = run.Choose(outcome, offer, step);
        if (!chosen) break;
      }
      if (chosen) {
        run.CheckDisabled(outcome, steps);
        run.Settle();
      }
    }
  }
  static_cast<void>(FreeResourceModule());
  return outcome;
}

std::vector<std::string> QuickSetsOnSheets(GDriverInstance& bound, GAttributeComposite& settings,
                                           const std::u16string& resourceModule) {
  std::vector<std::string> names;
  if (LoadResourceModule(resourceModule.c_str()) != 1) return names;
  {
    SheetRun run(bound, settings);
    SheetOutcome outcome;
    if (run.Loaded() && run.Open(outcome)) {
      for (const std::string& name : run.ListedQuickSets()) names.push_back(FromAnsi(name));
    }
  }
  static_cast<void>(FreeResourceModule());
  return names;
}
