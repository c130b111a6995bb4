// Booklet printing: the binding edge (setting 279) and the booklet's paper (280) as one index of
// the Finishing tab's list, and the choices a printer offers for the current paper size.
#pragma once

#include "engine/core/attribute_keys.h"
#include "ui/pages/framework/feature.h"

#include <vector>

// The booklet index of "Off"; 1 to 14 name a binding edge and a paper.
constexpr int16_t kBookletOff = 0;
constexpr int16_t kLastBookletIndex = 14;

class GBookletFeature : public GSettingFeature {
 public:
  explicit GBookletFeature(GUIContext* context) : GSettingFeature(context, keys::document::kBooklet) {}

  // The level of the booklet constraint.
  int16_t GetState() override;
  // 279 or 280 changed.
  int IsChanged() override;
  // The index of the stored (279, 280) pair; 0 for "Off" and for any pair without an index.
  int16_t GetValue() override;
  // Index 0 writes only 279 := 0 (the paper stays for the next time booklets are chosen); an
  // index outside 0-14 writes nothing and answers 0.
  int SetValue(int16_t index) override;

  // The indices the list offers for the current paper size, "Off" first.
  void FillChoices(std::vector<int16_t>& choices);
  // The string-table id of the index's name; kNoStringId outside the table.
  static uint16_t GetChoiceName(int16_t index);
  // The binding edge and paper of an index 1 to 14; false for any other.
  static bool GetChoice(int16_t index, int16_t* binding, int16_t* paper);

 private:
  // Whether the printer has both 11x17 and A3 media and feeds them, which the large booklets
  // need.
  bool HasLargeMedia();
};

// The number the resource module's string 11051 holds (0 when it holds none): more than 2
// offers the right-binding booklets and the page orders that start on the right.
int16_t LocaleLayoutCount();
