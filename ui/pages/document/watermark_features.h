// Watermarks as the pages see them: the list of watermarks kept in the settings, the choice of
// the current one, and the working watermark that the Watermark Details dialog edits and the
// preview draws.  Every GWatermarkFeature of one UI context shares one editing block, found
// through the context's handle table.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "os/win32/gdi.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GAttributeComposite;
class MPersistentObject;

constexpr int16_t kWatermarkOnAllPages = 0;
constexpr int16_t kWatermarkOnFirstPage = 1;
constexpr int16_t kWatermarkOnNoPage = 2;

constexpr int16_t kAngleHorizontal = 0;
constexpr int16_t kAngleDiagonal = 1;
constexpr int16_t kAngleCustom = 4;

// Edit states of the working watermark.
constexpr int16_t kEditNoWatermark = 0;
constexpr int16_t kEditNewStarted = 1;
constexpr int16_t kEditNewTyped = 2;
constexpr int16_t kEditExisting = 3;
constexpr int16_t kEditExistingChanged = 4;

constexpr uint16_t kWatermarkListCapacity = 31;

// Strings of watermarks.
constexpr uint16_t kNoWatermarkString = 11060;  // " (none)"
constexpr uint16_t kUntitledString = 11029;
constexpr uint16_t kNumberSeparatorString = 11072;  // " #"
constexpr uint16_t kListFullString = 11081;
constexpr uint16_t kRegularString = 11061;  // .. 11064 "Bold Italic"
constexpr uint16_t kGrayString = 11067;
constexpr uint16_t kLightestString = 11089;  // .. 11097 "Darkest"

// The named values the dialog lists.  A shading or colour that no entry carries shows as
// "Very Light" or "Gray".
constexpr int kShadingCount = 9;
constexpr int kColourCount = 7;
uint16_t ShadingStringAt(int index);
int16_t ShadingOfString(uint16_t stringId);  // -1 for another string
uint16_t ShadingStringOf(int16_t shading);
uint16_t ColourStringAt(int index);  // Gray first
// The red, green and blue a colour string stores; false for another string.
bool ColourOfString(uint16_t stringId, int16_t* red, int16_t* green, int16_t* blue);
uint16_t ColourStringOf(int16_t red, int16_t green, int16_t blue);
// The colour the dialog paints for the entry ("Gray" paints a middle grey).
COLORREF SwatchColourOf(uint16_t stringId);
int16_t StyleOfString(uint16_t stringId);  // -1 for another string
uint16_t StyleStringOf(int16_t style);

// The settings side of the choice of the current watermark, shared by the features below.
namespace watermarks {
// The list 378, or null.
MPersistentObject* FindList(GUIContext* context);
// The first item whose name is exactly `name` (ANSI bytes), or null.
GAttributeComposite* FindItem(GUIContext* context, const RWCString& name);
RWCString CurrentName(GUIContext* context);
// An empty name or the " (none)" text chooses no watermark (382 = 2, 383 empty); any other name
// becomes current and a page choice of "none" turns into "all pages".
void SetCurrent(GUIContext* context, const RWCString& name);
// Visits each item in list order.
void ForEachItem(GUIContext* context, const std::function<void(GAttributeComposite& item)>& visit);
RWCString ItemName(const MPersistentObject* item);
RWCString NoWatermarkText();
// Between the ANSI bytes the settings hold and the texts the controls show.
RWWString ToWide(const RWCString& text);
RWCString ToAnsi(const RWWString& text);
// Whether the ANSI code page holds every character of the text: the list keeps its texts in
// that page, and a character it lacks would print as '?'.
bool FitsAnsi(const RWWString& text);
}  // namespace watermarks

// The choice of the current watermark on the Effects tab.
class GWatermarkSelectFeature : public GFeature {
 public:
  explicit GWatermarkSelectFeature(GUIContext* context) : GFeature(context) {}

  int16_t GetState() override { return kControlShown; }
  // The list or the current name changed.
  int IsChanged();
  // The current name; a name that no item carries is replaced by the empty name first.
  RWCString GetCurrentName();
  // Whether the name the settings hold is empty or carried by an item; changes nothing.
  int IsCurrentInList();
  void SetCurrent(const RWCString& name);
  // The names of the items with a non-empty name, in list order.
  void EnumerateNames(const std::function<void(const RWCString& name)>& visit);
};

// What every GWatermarkFeature of a UI context shares.
struct GWatermarkEditBlock {
  uint16_t capacity = kWatermarkListCapacity;
  std::unique_ptr<GAttributeComposite> working;
  int16_t state = kEditNoWatermark;
  int16_t references = 0;
  uint16_t handleId = 0;
  GWatermarkEditBlock();
  ~GWatermarkEditBlock();
};

// The working watermark and the editing of the list.
class GWatermarkFeature : public GFeature {
 public:
  explicit GWatermarkFeature(GUIContext* context);
  ~GWatermarkFeature() override;

  int16_t GetState() override { return kControlShown; }
  // The current name or any edited attribute of the watermark changed.
  int IsChanged() { return AnyChanged(); }
  int AnyChanged();

  // Adds the four default watermarks when the list has no entries.
  void EnsureDefaults();
  GAttributeComposite* Find(const RWCString& name);
  void SetCurrent(const RWCString& name);
  RWCString GetCurrentName();
  // Makes the working watermark a copy of the current item.
  void BeginEdit();
  // Adds a new or changed working watermark to the list under its name and makes it current.
  void Commit();
  void RemoveCurrent();
  RWCString UniqueName();
  void SetName();
  void SetMessage(const RWCString& text);
  // Answers whether New must be refused, and sets the New button's tip pair.
  int IsListFull();
  int HasColour();
  // The size limits of capability 391 (0 when it is missing).
  int16_t GetSizeMin();
  int16_t GetSizeMax();

  int16_t GetEditState() const;
  void SetEditState(int16_t state);
  // The working watermark, or null before BeginEdit.
  const GAttributeComposite* GetWorking() const;

  RWCString GetName() const;
  RWCString GetMessage() const;
  RWCString GetFace() const;
  int16_t GetCharacterSet() const;
  int16_t GetStyle() const;
  int16_t GetSize() const;
  int16_t GetAngleMode() const;
  int16_t GetAngle() const;
  int16_t GetShading() const;
  int16_t GetRed() const;
  int16_t GetGreen() const;
  int16_t GetBlue() const;
  uint16_t GetColourString() const { return ColourStringOf(GetRed(), GetGreen(), GetBlue()); }

  // Setters of the working watermark; all but the character set make an unchanged existing
  // watermark a changed one when they change it.  A size is stored only when the watermark has
  // one.
  void SetSize(int16_t points);
  void SetFace(const RWCString& face);
  void SetCharacterSet(int16_t characterSet);
  void SetStyleString(uint16_t stringId);
  void SetShading(int16_t shading);
  void SetColourString(uint16_t stringId);
  void SetAngleMode(int16_t mode);
  void SetAngle(int16_t degrees);

 private:
  int16_t WorkingValue(int32_t key) const;
  // Writes the value into the working watermark, recorded so that pages see the change.
  bool SetWorkingValue(int32_t key, int16_t value);
  bool SetWorkingString(int32_t key, const RWCString& text);
  void MarkChanged(bool changed);
  // Records the list before it changes; made when the settings lack one.
  MPersistentObject* ListForWrite();

  GWatermarkEditBlock* block_;
};
