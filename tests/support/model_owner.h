// A device double for DEVMODE tests, with the Corvane 9100 model's values (data/corvane9100.md):
// its printer attributes, its default settings, its trays and forms.  The blob stream flag
// (940) is the model's 0 unless a test asks for the tagged stream.  It differs from the shipped
// model on purpose where a rule would otherwise go untested: printer attribute 929 is 1, so that
// the merge's turned landscape (270) is exercised (the shipped model's 0 gives 90, and
// tests/host/trvsettings_test.cpp prints with the shipped model); ICM method and intent are 2
// and 1; the media ids 10 and 11 are not the form numbers 1 and 9, so that a form number taken
// for a media id shows; and copies, collation and the source sit in the document state, where
// the merge must find them as it finds them in the shipped model's job attributes (364).
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_owner.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace devmodetest {

constexpr int16_t kLetterMedia = 10;
constexpr int16_t kA4Media = 11;

inline GAttributeComposite* Composite(int32_t key, std::initializer_list<MPersistentObject*> children,
                                      bool state = false) {
  GAttributeComposite* composite = state ? new GState(key) : new GAttributeComposite(key);
  for (MPersistentObject* child : children) composite->AddChild(child);
  return composite;
}
inline MPersistentObject* Value(int32_t key, int16_t value) { return new GValueAttribute(value, key); }

inline GAttributeComposite* Resolution(int16_t dpi, int16_t quality = 0, bool withQuality = false) {
  GAttributeComposite* entry = Composite(
      0, {Value(keys::resolution::kX, dpi), Value(keys::resolution::kY, dpi), Value(keys::resolution::kDepth, 1)});
  if (withQuality) entry->AddChild(Value(keys::resolution::kQuality, quality));
  return entry;
}

// Detaches the first composite with the key below the tree; the caller owns it.
inline MPersistentObject* FindSettingIn(GAttributeComposite* tree, int32_t key) {
  const GChildVector& children = tree->Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    GAttributeComposite* child = DynCast<GAttributeComposite>(children.ObjectAt(i));
    if (!child) continue;
    if (child->GetKey() == key) return tree->RemoveDescendant(child);
    if (MPersistentObject* found = FindSettingIn(child, key)) return found;
  }
  return nullptr;
}

class ModelOwner : public GDevModeOwner {
 public:
  explicit ModelOwner(int16_t blobFlag = 0, int16_t icm = 0, int colorCapability = 0, bool presets = true)
      : capability_(colorCapability) {
    printer_.reset(Composite(
        keys::peripherals::kPrinter,
        {
            Value(keys::printer::kCollationSupported, 1),
            Value(keys::printer::kColorFollowsCapability, 1),
            Value(keys::printer::kIcm, icm),
            Value(keys::document::kIcmMethod, 2),
            Value(keys::document::kIcmIntent, 1),
            Value(keys::printer::kColorCapability, 0),
            Value(keys::printer::kTurnedLandscape, 1),
            new GRangeAttribute(1, 999, 1, 1, keys::printer::kMaxCopies),
            new GRangeAttribute(1, 3, 1, 1, keys::printer::kDuplexValues),
            Composite(keys::printer::kOrientations, {Value(0, 0), Value(0, 90), Value(0, 180), Value(0, 270)}),
            Composite(keys::printer::kResolutions, {Resolution(300), Resolution(600), Resolution(1200)}),
            Composite(
                keys::settings::kPrinterDefaults,
                {Composite(keys::settings::kJobAttributes, {Value(keys::job::kCollate, 1)}),
                 Composite(
                     keys::settings::kStreamOptions,
                     {Value(keys::streamoptions::kTaggedStream, blobFlag),
                      Composite(
                          keys::streamoptions::kQualityPresets,
                          {Composite(0, {Value(keys::resolution::kQuality, -1), Value(keys::resolution::kX, 300),
                                         Value(keys::resolution::kY, 300), Value(keys::resolution::kDepth, 1)}),
                           Composite(0, {Value(keys::resolution::kQuality, -2), Value(keys::resolution::kX, 300),
                                         Value(keys::resolution::kY, 300), Value(keys::resolution::kDepth, 1)}),
                           Composite(0, {Value(keys::resolution::kQuality, -3), Value(keys::resolution::kX, 600),
                                         Value(keys::resolution::kY, 600), Value(keys::resolution::kDepth, 1)}),
                           Composite(0, {Value(keys::resolution::kQuality, -4), Value(keys::resolution::kX, 1200),
                                         Value(keys::resolution::kY, 1200), Value(keys::resolution::kDepth, 1)})})}),
                 Composite(keys::settings::kFormToTrayDatabase, {})}),
        }));
    // Without quality presets the qualities pick from the resolution list.
    if (!presets) delete FindSettingIn(printer_.get(), keys::streamoptions::kQualityPresets);
  }

  // The job settings the device starts from: document state 362 with the model's defaults.
  GAttributeComposite* CreateDefaultSettings() override {
    return Composite(keys::settings::kJob,
                     {Composite(keys::settings::kDocument,
                                {Value(keys::document::kOrientation, 0), Value(keys::document::kDuplex, 0),
                                 Value(keys::job::kSource, 19), Value(keys::job::kCopies, 1),
                                 Value(keys::document::kPaperCode, kLetterMedia), Value(keys::job::kCollate, 1),
                                 Value(keys::document::kColorMode, 1),
                                 Composite(keys::document::kResolution,
                                           {Value(keys::resolution::kX, 600), Value(keys::resolution::kY, 600),
                                            Value(keys::resolution::kDepth, 1)},
                                           true)},
                                true)});
  }
  GAttributeComposite* GetPrinterAttributes() const override { return printer_.get(); }
  RWWString GetPrinterName() const override { return printerName_; }
  RWWString GetDriverName() const override { return RWWString(u"QX Corvane 9100 Series"); }
  int GetColorCapability() const override { return capability_; }
  uint32_t GetApplicationFlags() const override { return appFlags_; }
  int FormFromMedia(int32_t media, int16_t& form) const override {
    for (auto& pair : kForms) {
      if (pair.second == media) return form = pair.first, 1;
    }
    return 0;
  }
  int MediaFromForm(int16_t form, int32_t& media) const override {
    for (auto& pair : kForms) {
      if (pair.first == form) return media = pair.second, 1;
    }
    return 0;
  }
  int32_t GetLocaleDefaultMedia() const override { return kLetterMedia; }
  // The OS tray map: bin 256 + tray id, 7 automatic for tray 19, 15 the form source.
  int SourceFromTray(int32_t tray, int16_t& source) const override {
    for (auto& pair : kTrays) {
      if (pair.second == tray) return source = pair.first, 1;
    }
    return 0;
  }
  int TrayFromSource(int16_t source, int32_t& tray) const override {
    for (auto& pair : kTrays) {
      if (pair.first == source) return tray = pair.second, 1;
    }
    return 0;
  }
  void GetCustomSizeLimits(int16_t& minWidth, int16_t& minLength, int16_t& maxWidth,
                           int16_t& maxLength) const override {
    minWidth = 762;  // 3 x 5 inches up to 8.5 x 14 inches, in tenths of a millimetre
    minLength = 1270;
    maxWidth = 2159;
    maxLength = 3556;
  }
  int FormNameFromMedia(int32_t media, RWWString& name) const override {
    if (media != kLetterMedia && media != kA4Media) return 0;
    name = RWWString(media == kLetterMedia ? u"Letter" : u"A4");
    return 1;
  }
  int MediaFromFormName(const RWWString& name, int, int32_t& media) const override {
    if (name == RWWString(u"Letter")) return media = kLetterMedia, 1;
    if (name == RWWString(u"A4")) return media = kA4Media, 1;
    return 0;
  }

  uint32_t appFlags_ = 0;
  RWWString printerName_ = RWWString(u"Corvane 9100 in room 4");

 private:
  static constexpr std::pair<int16_t, int16_t> kForms[] = {{1, kLetterMedia}, {9, kA4Media}, {256, 0x4000}};
  static constexpr std::pair<int16_t, int32_t> kTrays[] = {{262, 6}, {257, 1}, {259, 3}, {260, 4}, {7, 19}, {15, 15}};
  int capability_;
  std::unique_ptr<GAttributeComposite> printer_;
};

}  // namespace devmodetest
