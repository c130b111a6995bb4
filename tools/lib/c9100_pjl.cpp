// The PJL writer of the Corvane 9100 model and the lists its configuration holds: paper
// names, bin names, tray-1 temperature words and variables, paper-handling devices and
// resolutions.
#include "engine/core/association.h"
#include "engine/core/display_string.h"
#include "engine/core/value_attribute.h"
#include "tools/lib/c9100_parts.h"

namespace corvane9100 {
namespace {

using O = Origin;

struct NameRow {
  int16_t number;
  const char* text;
  Origin origin;
};

// Media-type code (setting 907, the code the Paper tab writes for the type chosen) to the
// tray-1 temperature word.  The types are the media-type names the printer knows; the words are
// chosen, "LOW" being the word that makes the copies filter collate on the host.
struct PaperTypeRow {
  int16_t code;
  const char* name;
  const char* word;
};
const PaperTypeRow kPaperTypes[] = {
    {1, "Plain", "NORMAL"},      {2, "Preprinted", "NORMAL"}, {3, "Letterhead", "NORMAL"}, {4, "Transparency", "LOW"},
    {5, "Prepunched", "NORMAL"}, {6, "Labels", "LOW"},        {7, "Bond", "HIGH"},         {8, "Recycled", "NORMAL"},
    {9, "Color", "NORMAL"},      {10, "Card Stock", "HIGH"},  {11, "Rough", "HIGH"},       {16, "Envelope", "NORMAL"},
    {17, "Heavy", "HIGH"},       {26, "Thin", "LOW"},
};

// Selector (setting 931) to the PJL variables that carry the temperature word; chosen.  The
// writer sends them from the last to the first.
const NameRow kTemperatureVariables[] = {
    {1, "TRAY1TEMP", O::chosen},
    {2, "TRAY1TEMP,FUSERTEMP", O::chosen},
};

struct ResolutionRow {
  int16_t dpi;
  int16_t bitsPerPixel;
  Origin origin;
};

// 600 dpi is the default the documentation gives; 300 and 1200 ("Truedot 1200") are named by
// it; the one bit per pixel of every mode is chosen (a monochrome printer without grey levels).
const ResolutionRow kResolutions[] = {
    {300, 1, O::given},
    {600, 1, O::given},
    {1200, 1, O::given},
};

// One entry of an association list: the number, and the word it stands for.
void AddName(MAssociationList* list, int16_t number, const char* text) {
  list->AddChild(new MPersistentAssociation(new GValueAttribute(number, 0), new GSelectionString(text, number, 0)));
}

MAssociationList* newNameList(int32_t key, const NameRow* rows, size_t count) {
  MAssociationList* list = new MAssociationList(key);
  for (size_t i = 0; i < count; ++i) AddName(list, rows[i].number, rows[i].text);
  return list;
}

template <size_t N>
MAssociationList* newNameList(int32_t key, const NameRow (&rows)[N]) {
  return newNameList(key, rows, N);
}

MAssociationList* newTemperatureWords() {
  MAssociationList* list = new MAssociationList(keys::pjl::kTemperatureWords);
  for (const PaperTypeRow& row : kPaperTypes) AddName(list, row.code, row.word);
  return list;
}

MAssociationList* newPaperNames() {
  MAssociationList* list = new MAssociationList(keys::pjl::kPaperNames);
  size_t count = 0;
  const PaperRow* papers = PaperTable(count);
  for (size_t i = 0; i < count; ++i) AddName(list, papers[i].code, papers[i].pjlName);
  return list;
}

}  // namespace

GAttributeComposite* BuildResolutions() {
  GAttributeComposite* modes = new GAttributeComposite(keys::printer::kResolutions);
  for (const ResolutionRow& row : kResolutions) {
    GAttributeComposite* mode = new GAttributeComposite(0);
    mode->AddChild(new GValueAttribute(row.dpi, keys::resolution::kX));
    mode->AddChild(new GValueAttribute(row.dpi, keys::resolution::kY));
    mode->AddChild(new GValueAttribute(row.bitsPerPixel, keys::resolution::kDepth));
    modes->AddChild(mode);
  }
  return modes;
}

GPJL* BuildPjlWriter() {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  configuration->AddChild(newPaperNames());
  // Named output bins 30-59: the series has no multi-bin output accessory, so the list is empty
  // and bins 1 and 2 take their PJL words from the writer itself.
  configuration->AddChild(new MAssociationList(keys::printer::kPjlBinMap));
  configuration->AddChild(newTemperatureWords());
  configuration->AddChild(newNameList(keys::pjl::kTemperatureVariables, kTemperatureVariables));
  configuration->AddChild(BuildResolutions());
  return new GPJL(RWCString("PJL"), nullptr, configuration, keys::peripherals::kPjlWriter);
}

const char* PaperTypeName(int16_t code) {
  for (const PaperTypeRow& row : kPaperTypes) {
    if (row.code == code) return row.name;
  }
  return nullptr;
}

}  // namespace corvane9100
