// The job-value items: where each one finds its setting and how the value becomes an answer.
#include "engine/core/job_value.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/class_ids.h"
#include "engine/core/command.h"
#include "engine/core/document_command.h"
#include "engine/core/extension_table.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"

#include <cstring>
#include <optional>

namespace {

using namespace keys;

// Where an item reads its setting, by the command in progress (document start, page start,
// page end): the command's own attributes or the device settings.
enum class Rule { D, M, P, S };

// The status and value travel together, and the value counts only with kJobValueOk: GetJobValue
// drops it for any other status.
struct Answer {
  uint16_t status;
  int32_t value;
};

Answer found(int32_t value) { return {kJobValueOk, value}; }
constexpr Answer kMissing{kJobValueNotFound, 0};

// Bundles the context with the optional source, so that the item functions ask for a place by rule
// and need not test the command themselves. It keeps a reference to the context, which must
// outlive it; GetJobValue makes one for a single dispatch.
class Query {
 public:
  Query(const GJobValueContext& context, MPersistentObject* source) : context_(context), source_(source) {}

  // A source overrides both rule and command. Otherwise D picks the command's own attributes at
  // document start only, P at page start only, M at both and S at neither; the remaining cases
  // read the device settings. Item 110, for example, has rule P: it reads the page's attributes at
  // page start but the settings at document start.
  MPersistentObject* Place(Rule rule) const {
    if (source_) return source_;
    RWClassID id = CommandClass();
    MPersistentObject* own = context_.command ? context_.command->GetAttributesPointer() : nullptr;
    switch (id) {
      case GDocumentStartId:
        return rule == Rule::D || rule == Rule::M ? own : context_.settings;
      case GPageStartId:
        return rule == Rule::M || rule == Rule::P ? own : context_.settings;
      case GPageEndId:
        return context_.settings;
      // Without one of the three commands there is no place to read, even under rule S; the null
      // ends up as kJobValueNotFound.
      default:
        return nullptr;
    }
  }
  // Ignores the command, so the capability items 260 to 264 can be answered even when none is in
  // progress.
  MPersistentObject* SettingsOnly() const { return source_ ? source_ : context_.settings; }
  MPersistentObject* Source() const { return source_; }
  MPersistentObject* Settings() const { return context_.settings; }
  MPersistentObject* Generator() const { return context_.generator; }
  RWClassID CommandClass() const { return context_.command ? context_.command->isA() : 0; }
  MPersistentObject* CommandAttributes() const {
    return context_.command ? context_.command->GetAttributesPointer() : nullptr;
  }

 private:
  const GJobValueContext& context_;
  MPersistentObject* source_;
};

// Accepts a null place, so look-ups can be chained without a check between them: a missing group
// simply makes the value inside it missing.
MPersistentObject* find(MPersistentObject* place, int32_t key) { return place ? place->FindByKey(key) : nullptr; }

// Keeps an absent setting apart from one whose value is 0. An object under the key that is not a
// GValueAttribute counts as absent.
std::optional<int32_t> valueAt(MPersistentObject* place, int32_t key) {
  const GValueAttribute* value = DynCast<GValueAttribute>(find(place, key));
  if (!value) return std::nullopt;
  return value->GetValue();
}

// Points at the attribute's own string rather than a copy, so use it before the attribute can
// change or go away.
const RWCString* textAt(MPersistentObject* place, int32_t key) {
  const GStringAttribute* text = DynCast<GStringAttribute>(find(place, key));
  return text ? &text->GetValue() : nullptr;
}

const GMedia* mediaAt(MPersistentObject* place) { return DynCast<GMedia>(find(place, document::kMedium)); }

// A code outside the table answers 59 instead of passing through, unlike the switch-based maps
// below: 1 gives 31, but 2 gives 59.
int32_t paperAnswer(int32_t code) {
  static const int32_t table[][2] = {{1, 31},  {6, 32},  {8, 40},  {13, 42}, {14, 43}, {15, 41}, {16, 44},
                                     {17, 34}, {21, 35}, {22, 36}, {23, 33}, {27, 37}, {39, 38}, {40, 39},
                                     {41, 47}, {42, 48}, {43, 50}, {44, 49}, {55, 46}};
  for (const auto& row : table) {
    if (row[0] == code) return row[1];
  }
  return 59;
}

// The whole name must match exactly; spelling variants have rows of their own, so "Gloss" and
// "Glossy" both give 97. Any other text, the empty one included, gives 83.
int32_t mediaTypeAnswer(const RWCString& text) {
  static const struct {
    const char* name;
    int32_t answer;
  } table[] = {{"Plain", 89},      {"Preprinted", 90},  {"Letterhead", 88}, {"Transparency", 94}, {"Prepunched", 91},
               {"Labels", 87},     {"Bond", 84},        {"Recycled", 92},   {"Color", 86},        {"Card Stock", 85},
               {"Rough", 93},      {"Vellum", 95},      {"Heavy", 96},      {"Glossy", 97},       {"Gloss", 97},
               {"28lb Type1", 98}, {"28 lb Type1", 98}, {"28lb Type2", 99}, {"28 lb Type2", 99},  {"Envelope", 100}};
  for (const auto& row : table) {
    if (text.std() == row.name) return row.answer;
  }
  return 83;
}

int32_t sourceAnswer(int32_t value) {
  switch (value) {
    case 1:
      return 116;
    case 2:
      return 126;
    case 3:
      return 117;
    case 4:
      return 127;
    case 5:
      return 128;
    case 6:
      return 115;
    case 13:
      return 118;
    case 18:
      return 114;
    case 19:
      return 113;
    case 20:
      return 119;
    default:
      // The run 21 to 26 becomes 120 to 125; a value with no mapping, such as 7, is returned
      // unchanged.
      return value >= 21 && value <= 26 ? value + 99 : value;
  }
}

int32_t binAnswer(int32_t value) {
  switch (value) {
    case 0:
      return 131;
    case 1:
      return 132;
    case 2:
      return 133;
    case 3:
      return 134;
    case 4:
      return 149;
    case 5:
      return 135;
    case 6:
      return 136;
    default:
      // The run 13 to 24 becomes 137 to 148. Value 4 has its own case above because its answer,
      // 149, lies outside the order of its neighbours.
      return value >= 13 && value <= 24 ? value + 124 : value;
  }
}

int32_t orientationAnswer(int32_t degrees) {
  switch (degrees) {
    case 0:
      return 71;
    case 90:
      return 72;
    case 180:
      return 73;
    case 270:
      return 74;
    default:
      return degrees;
  }
}

// Only exactly 1 counts as set: 2 and -1 both give 0.
int32_t oneIsOne(int32_t value) { return value == 1 ? 1 : 0; }

// An absent value returns before the map runs, so a map never has to handle "missing". A null map
// hands the value on as it is.
Answer mapped(std::optional<int32_t> value, int32_t (*map)(int32_t)) {
  if (!value) return kMissing;
  return found(map ? map(*value) : *value);
}

Answer valueItem(const Query& query, Rule rule, int32_t key, int32_t (*map)(int32_t) = nullptr) {
  return mapped(valueAt(query.Place(rule), key), map);
}

// Only an absent text is missing; a text the table does not know is still found, with answer 83.
Answer mediaTypeItem(MPersistentObject* place, int32_t key) {
  const RWCString* text = textAt(place, key);
  return text ? found(mediaTypeAnswer(*text)) : kMissing;
}

// Items 30, 70 and 80 read the medium of a document or page start and a device setting at page
// end; with a source they read the source's setting.
template <class FromMedia, class FromSetting>
Answer mediumItem(const Query& query, FromMedia fromMedia, FromSetting fromSetting) {
  // A source is read as a setting and never searched for a medium, whatever the command is.
  if (query.Source()) return fromSetting(query.Source());
  RWClassID id = query.CommandClass();
  if (id == GDocumentStartId || id == GPageStartId) {
    // Reads the command's own attributes directly, with no fallback: a page start that carries no
    // medium answers missing even if the device settings hold the value.
    const GMedia* media = mediaAt(query.CommandAttributes());
    return media ? found(fromMedia(*media)) : kMissing;
  }
  if (id == GPageEndId) return fromSetting(query.Settings());
  return kMissing;
}

Answer geometryItem(const Query& query, uint16_t item) {
  // Tested before the medium is looked up, so a source gives this status even when it holds a
  // medium.
  if (query.Source()) return {kJobValueGeometryWithSource, 0};
  // Rule M means the command's medium at document and page start, and the one in the device
  // settings at page end.
  const GMedia* media = mediaAt(query.Place(Rule::M));
  if (!media) return kMissing;
  GPoint16 paper = media->GetPaperSize();
  GPoint16 printable = media->GetPrintableSize();
  GPoint16 origin = media->GetPrintableOrigin();
  switch (item) {
    case 60:
      return found(paper.x);
    case 61:
      return found(paper.y);
    case 62:
      return found(printable.x);
    case 63:
      return found(printable.y);
    case 64:
      return found(origin.y);
    case 65:
      // The far margin is what remains after the printable area and the near margin: with a paper
      // height of 6600, a printable height of 6400 and an origin at 80, item 64 gives 80 and this
      // one 120.
      return found(paper.y - printable.y - origin.y);
    case 66:
      return found(origin.x);
    // Only item 67 gets here, since dispatch passes on just 60 to 67; it is the horizontal
    // counterpart of item 65.
    default:
      return found(paper.x - printable.x - origin.x);
  }
}

// Reads a value one level down: first the group under outerKey, then the key inside that group. If
// either is absent the answer is missing.
Answer innerValueItem(MPersistentObject* place, int32_t outerKey, int32_t key, int32_t (*map)(int32_t)) {
  return mapped(valueAt(find(place, outerKey), key), map);
}

// One page per sheet gives 0, not a code from the 172 to 176 run. A count without a case, such as
// 3, passes through unchanged.
int32_t layoutAnswer(int32_t value) {
  switch (value) {
    case 1:
      return 0;
    case 2:
      return 172;
    case 4:
      return 173;
    case 6:
      return 174;
    case 9:
      return 175;
    case 16:
      return 176;
    default:
      return value;
  }
}

// Each of the next four maps shifts or translates a small range and passes other values through:
// here 0 to 3 become 181 to 184, and 5 stays 5.
int32_t orderAnswer(int32_t value) { return value >= 0 && value <= 3 ? value + 181 : value; }
int32_t stapleAnswer(int32_t value) { return value >= 0 && value <= 7 ? value + 192 : value; }
int32_t duplexAnswer(int32_t value) { return value == 1 ? 152 : value == 2 ? 153 : value; }
int32_t item160Answer(int32_t value) { return value == 1 ? 161 : value == 2 ? 162 : value; }

Answer resolutionItem(const Query& query) {
  MPersistentObject* resolution = find(query.Place(Rule::M), document::kResolution);
  std::optional<int32_t> x = valueAt(resolution, resolution::kX);
  std::optional<int32_t> y = valueAt(resolution, resolution::kY);
  std::optional<int32_t> bits = valueAt(resolution, resolution::kDepth);
  // All three parts must be present, even though the 1200 case below does not look at the depth.
  if (!x || !y || !bits) return kMissing;
  if (*x == 300 && *y == 300 && *bits == 1) return found(201);
  if (*x == 600 && *y == 600 && *bits == 1) return found(202);
  if (*x == 600 && *y == 600 && *bits == 2) return found(204);
  // Matches at any depth. Combinations that no line names answer with the plain x value: 600 by
  // 600 at 4 bits gives 600, and 300 by 600 gives 300.
  if (*x == 1200 && *y == 1200) return found(203);
  return found(*x);
}

Answer edgeToEdgeItem(const Query& query) {
  std::optional<int32_t> capability =
      valueAt(find(query.SettingsOnly(), settings::kPrinterOptions), options::kEdgeToEdgeCapability);
  // The capability decides first: when it is absent or -1 the answer is 211, and the job's own
  // setting is not consulted.
  if (!capability || *capability == -1) return found(211);
  std::optional<int32_t> edge = valueAt(query.Place(Rule::D), document::kEdgeToEdge);
  if (!edge) return kMissing;
  return found(*edge == -1 ? 211 : *edge);
}

// The two branches read different settings. A source answers from its collate value; otherwise the
// device settings' printer copies decide, so 3 gives 1 and 1 gives 0. An absent value counts as 0
// in both, so missing is returned only when no source is given and the command is none of the
// three.
Answer copiesItem(const Query& query) {
  if (query.Source()) return found(oneIsOne(valueAt(query.Source(), job::kCollate).value_or(0)));
  RWClassID id = query.CommandClass();
  if (id != GDocumentStartId && id != GPageStartId && id != GPageEndId) return kMissing;
  return found(valueAt(query.Settings(), document::kPrinterCopies).value_or(0) > 1 ? 1 : 0);
}

Answer generatorItem(const Query& query) {
  const MPersistentObject* generator = query.Generator();
  if (!generator) return kMissing;
  // Compares the exact class id, so an object reporting any other id is missing. The source plays
  // no part in this item.
  if (generator->isA() == GTamselId) return found(12);
  if (generator->isA() == GPcl5eId) return found(11);
  return kMissing;
}

Answer stapleOptionItem(const Query& query) {
  MPersistentObject* place = query.Place(Rule::D);
  // The stapling setting only has to exist; its value is not examined before the option is read.
  if (!valueAt(place, document::kStapling)) return kMissing;
  return mapped(valueAt(place, document::kStapleOption), stapleAnswer);
}

Answer dispatch(const Query& query, uint16_t item) {
  // Taken out before the switch, so geometryItem can treat its default case as item 67.
  if (item >= 60 && item <= 67) return geometryItem(query, item);
  // May be null when the printer options are absent; items 260 to 264 then answer missing through
  // valueAt.
  MPersistentObject* capabilities = find(query.SettingsOnly(), settings::kPrinterOptions);
  switch (item) {
    case 10:
      return generatorItem(query);
    case 30:
      return mediumItem(
          query, [](const GMedia& m) { return paperAnswer(m.GetPaperId()); },
          [](MPersistentObject* p) { return mapped(valueAt(p, document::kPaperCode), paperAnswer); });
    case 70:
      return mediumItem(
          query, [](const GMedia& m) { return orientationAnswer(m.GetOrientation()); },
          [](MPersistentObject* p) { return mapped(valueAt(p, document::kOrientation), orientationAnswer); });
    case 80:
      return mediumItem(
          query, [](const GMedia& m) { return mediaTypeAnswer(m.GetMediaType()); },
          [](MPersistentObject* p) { return mediaTypeItem(p, pages::kPaperTypeName); });
    case 81:
      return mediaTypeItem(query.Place(Rule::S), pages::kOtherPaperTypeName);
    case 82:
      return mediaTypeItem(query.Place(Rule::S), pages::kBackCoverPaperTypeName);
    case 110:
      return valueItem(query, Rule::P, job::kSource, sourceAnswer);
    case 111:
      return valueItem(query, Rule::S, job::kLaterSource, sourceAnswer);
    case 112:
      return valueItem(query, Rule::S, document::kBackCoverTray, sourceAnswer);
    case 130:
      return valueItem(query, Rule::D, document::kOutputBin, binAnswer);
    case 150:
      return valueItem(query, Rule::M, document::kDuplex, duplexAnswer);
    case 160:
      return valueItem(query, Rule::D, document::kBooklet, item160Answer);
    case 165:
      return valueItem(query, Rule::S, document::kBookletPaper, paperAnswer);
    case 170:
      return innerValueItem(query.Place(Rule::D), document::kPagesPerSheetGroup, document::kPagesPerSheet,
                            layoutAnswer);
    case 180:
      return innerValueItem(query.Place(Rule::D), document::kPagesPerSheetGroup, document::kPageOrder, orderAnswer);
    case 190:
      return valueItem(query, Rule::D, document::kStapling);
    case 191:
      return stapleOptionItem(query);
    case 200:
      return resolutionItem(query);
    case 210:
      return edgeToEdgeItem(query);
    case 220:
      return valueItem(query, Rule::D, document::kFitToSize, oneIsOne);
    case 224:
      return valueItem(query, Rule::D, document::kScaleToFit, oneIsOne);
    case 230:
      return valueItem(query, Rule::D, document::kScalePercent);
    case 240:
      return valueItem(query, Rule::D, job::kCopies);
    case 245:
      return copiesItem(query);
    case 250:
      return valueItem(query, Rule::S, document::kFitPaperCode, paperAnswer);
    case 260:
      return mapped(valueAt(capabilities, pages::kJobStorage), oneIsOne);
    case 261:
      return mapped(valueAt(capabilities, options::kDuplexUnit), oneIsOne);
    case 262:
      return mapped(valueAt(capabilities, options::kMemoryKB), nullptr);
    case 263:
      return mapped(valueAt(capabilities, options::kBaseMemory), nullptr);
    case 264:
      return mapped(valueAt(capabilities, options::kCollation), oneIsOne);
    case 265:
      return valueItem(query, Rule::D, document::kTonerSaving);
    default:
      return {kJobValueUnknownItem, 0};
  }
}

}  // namespace

// The table and its context are required even when a source is given, because Query binds a
// reference to the context before any item is chosen.
uint16_t GetJobValue(uint16_t item, uint16_t* result, MPersistentObject* source, GExtensionTable* table) {
  if (!table || !table->GetContext() || !result) return kJobValueNotFound;
  Answer answer = dispatch(Query(*table->GetContext(), source), item);
  if (answer.status == kJobValueOk) *result = static_cast<uint16_t>(answer.value);
  return answer.status;
}
