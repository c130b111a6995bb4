// The About box ("About This Driver"): the driver's version and build, the product lines and
// the installed driver extensions with their versions.  It opens from the logo of every
// document tab and from the Basics tab's "About..." button.
#pragma once

#include "os/kit/rwwstring.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/wrapper.h"

#include <deque>

constexpr UINT kAboutDialogId = 11520;
// Controls of the About box.
constexpr INT kAboutVersionLine = 11521;
constexpr INT kAboutExtensionList = 11522;
constexpr INT kAboutProductLine = 11523;
constexpr INT kAboutCopyrightLine = 11524;
constexpr INT kAboutPicture = 11527;
constexpr UINT kAboutPictureBitmapId = 11255;
constexpr UINT kAboutPictureMaskId = 11256;

// Strings the version line is built from (11017 and 13620 are optional texts).
constexpr UINT kVersionWordStringId = 11015;
constexpr UINT kVersionNumberStringId = 11016;
constexpr UINT kVersionSuffixStringId = 11017;
constexpr UINT kBuildStringId = 11018;
constexpr UINT kCopyrightSuffixStringId = 13620;

// An extension line is cut to fit a line of this many characters with its ending.
constexpr size_t kExtensionLineLength = 80;
constexpr size_t kExtensionSeparatorLength = 70;

class GAboutFeature : public GFeature {
 public:
  explicit GAboutFeature(GUIContext* context) : GFeature(context) {}

  int16_t GetState() override { return kControlShown; }

  // Collects the extension lines afresh and runs the box modally over the owner; answers the
  // dialog's result.
  INT_PTR ShowAbout(HWND owner, UINT dialogId);
  // The dialog procedure of the box; WM_INITDIALOG's lParam is the feature (or null, then the
  // extension list is disabled).
  static INT_PTR AboutBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Five lines per named extension of the settings' list 987 (name and version, two texts,
  // "Extension support", a text) and a row of 70 hyphens.  Replaces the lines held.
  void CollectExtensionLines();
  const std::deque<RWWString>& GetLines() const { return lines_; }

  // "Version " + version + " " + build part + the optional suffix, with " (Ostrel 2.0)" when
  // the printer's extensions are on (capability 984 is 1).
  RWWString BuildVersionLine();
  // Product name and kind (capabilities 515 and 516), and the copyright (517) with the
  // optional string 13620 behind " - ".
  RWWString BuildProductLine();
  RWWString BuildCopyrightLine();

 private:
  RWWString CapabilityText(int32_t key);
  void InitDialog(HWND window);

  std::deque<RWWString> lines_;
};

// The Basics tab's "About..." button.
class GAboutButtonWrapper : public GWrapper {
 public:
  GAboutButtonWrapper(GAboutFeature* feature, const GControlEntry* controls);

  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override;

 private:
  GAboutFeature* about_;
};
