// The job choices a printer model offers and the settings they set.
#include "tools/lib/job_choices.h"

#include "tools/lib/host_files.h"

#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/pjl_text.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_attribute.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/utf.h"
#include "tools/lib/c9100_parts.h"
#include "tools/lib/folded_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace {

// The Windows bin number of automatic selection.
constexpr int16_t kAutomaticBin = 7;
constexpr int16_t kCustomPaper = 0x4000;
constexpr int32_t kLimitResolution = 600;
// The digits of a private job's PIN.
constexpr size_t kPinLength = 4;
// Where a job's PIN stands: the document settings.
std::vector<int32_t> PinPath() { return {keys::settings::kDocument, keys::document::kHoldPin}; }
// Where the name of the Quick Set the settings came from stands: the job attributes.
std::vector<int32_t> QuickSetNamePath() { return {keys::settings::kJobAttributes, keys::pages::kQuickSetName}; }
// Job retention "private": held until released with the job's PIN.
constexpr int16_t kPrivateRetention = 4;
// The page selector's entries with the back cover among them.
constexpr int16_t kSelectorWithBackCover = 3;
// The papers the sheets' booklet list names a booklet's sheets by: Letter, Legal, 11x17, A3, A4.
constexpr int16_t kBookletPaperCodes[] = {1, 6, 21, 22, 23};

// A PIN as the printer's panel takes it: four digits.
bool IsPin(const std::string& text) {
  return text.size() == kPinLength && text.find_first_not_of("0123456789") == std::string::npos;
}

using foldedtext::Folded;

bool Lookup(const JobOffer::Names& names, const std::string& value, int16_t& number, size_t* index = nullptr) {
  const std::string wanted = Folded(value);
  for (size_t i = 0; i < names.size(); ++i) {
    if (Folded(names[i].first) != wanted) continue;
    number = names[i].second;
    if (index) *index = i;
    return true;
  }
  return false;
}

bool ParseWhole(const std::string& text, long low, long high, int16_t& value) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  long parsed = std::strtol(text.c_str(), nullptr, 10);
  if (parsed < low || parsed > high) return false;
  value = static_cast<int16_t>(parsed);
  return true;
}

bool ParseSigned(const std::string& text, int16_t& value) {
  const std::string digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 5) return false;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  long parsed = std::strtol(text.c_str(), nullptr, 10);
  if (parsed < -32768 || parsed > 32767) return false;
  value = static_cast<int16_t>(parsed);
  return true;
}

// "362/329/266": keys separated by slashes, each a positive number.
bool ParsePath(const std::string& text, std::vector<int32_t>& path) {
  path.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    int16_t key = 0;
    if (!ParseWhole(part, 1, 32767, key)) return false;
    path.push_back(key);
    start = end + 1;
  }
  return !path.empty();
}

// The longest text a key path takes.
constexpr size_t kLongestPathText = 255;

// A text typed in the terminal (UTF-8) in the machine's ANSI code page, which the settings
// hold and the driver and the sheets read; false when the page lacks one of its characters
// (or the text is no UTF-8), where the page would store '?' for it.  Each character is
// converted alone, so that a '?' the page gives for one it lacks is told from a typed '?'.
bool AnsiText(const std::string& typed, std::string& ansi) {
  const std::u16string wide = Utf8ToUtf16(typed);
  ansi.clear();
  for (size_t i = 0; i < wide.size();) {
    const bool pair =
        wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000;
    const size_t units = pair ? 2 : 1;
    std::string bytes;
    if (!CodePageFromUtf16(CP_ACP, wide.data() + i, units, bytes)) return false;
    if (bytes == "?" && wide[i] != u'?') return false;
    ansi += bytes;
    i += units;
  }
  return true;
}

// A text of the settings (in the machine's ANSI code page) back in UTF-8, as it was typed.
std::string FromAnsi(const std::string& text) {
  std::u16string wide;
  return CodePageToUtf16(CP_ACP, text.data(), text.size(), wide) ? Utf16ToUtf8(wide) : text;
}

std::string PathText(const std::vector<int32_t>& path) {
  std::string text;
  for (int32_t key : path) text += (text.empty() ? "" : "/") + std::to_string(key);
  return text;
}

template <class Visit>
void Walk(const MPersistentObject* object, Visit& visit) {
  if (!object) return;
  visit(object);
  std::unique_ptr<MPersistentIterator> it(object->CreateIterator());
  while (it && it->Next()) Walk(it->Current(), visit);
}

void AddName(JobOffer::Names& names, const std::string& name, int16_t value) {
  for (const auto& entry : names) {
    if (Folded(entry.first) == Folded(name)) return;  // the first of a repeated name stays
  }
  names.emplace_back(name, value);
}

int16_t ValueIn(const MPersistentObject* parent, int32_t key, int16_t fallback) {
  int16_t value = fallback;
  if (parent) devmode::NumberOf(parent->FindByKey(key), value);
  return value;
}

// A paper limit of the pool in tenths of a millimetre.
void LimitSize(GMediaPool& pool, int16_t code, int16_t& width, int16_t& length) {
  const GMedia* media = pool.FindByPaperId(code, 0, kLimitResolution);
  if (!media) return;
  width = static_cast<int16_t>(media->GetPaperSize().x * 254 / kLimitResolution);
  length = static_cast<int16_t>(media->GetPaperSize().y * 254 / kLimitResolution);
}

void SetIn(GAttributeComposite& settings, int32_t item, int32_t key, int16_t value) {
  GAttributeComposite* target = DynCast<GAttributeComposite>(settings.FindByKey(item));
  devmode::SetSetting(target ? target : &settings, key, value, true);
}

}  // namespace

JobOffer ReadJobOffer(const MPersistentObject* printer, const GResourceMappingList* osTrayMap) {
  JobOffer offer;
  if (!printer) return offer;
  const MPersistentObject* orientations = printer->FindByKey(keys::printer::kOrientations);
  static const std::pair<const char*, int16_t> kAngles[] = {
      {"portrait", 0}, {"landscape", 90}, {"180", 180}, {"270", 270}};
  for (const auto& angle : kAngles) {
    bool listed = false;
    auto visit = [&](const MPersistentObject* object) {
      const GValueAttribute* value = DynCast<GValueAttribute>(object);
      if (value && value->GetValue() == angle.second) listed = true;
    };
    Walk(orientations, visit);
    if (listed) offer.orientations.emplace_back(angle.first, angle.second);
  }

  if (GMediaPool* pool = DynCast<GMediaPool>(printer->FindByKey(keys::printer::kMediaPool))) {
    // The printer's own papers, then the sizes beyond them the pool holds (11x17 and A3), which
    // the sheet offers too and prints fitted on Letter or A4.
    const MPersistentObject* own = printer->FindByKey(keys::printer::kDeviceMediaIds);
    auto isOwn = [&](int16_t paper) {
      GValueAttribute probe(paper, 0);
      return !own || own->FindEqual(&probe) != nullptr;
    };
    JobOffer::Names large;
    auto visit = [&](const MPersistentObject* object) {
      const GMedia* media = DynCast<GMedia>(object);
      if (media && media->GetPaperId() > 0 && media->GetPaperId() < kCustomPaper) {
        AddName(isOwn(media->GetPaperId()) ? offer.papers : large, std::string(media->GetName().data()),
                media->GetPaperId());
      }
    };
    Walk(pool, visit);
    // The sheet prints the American size on Letter and the others on A4; 11x17 is the sheet's
    // Tabloid.
    int16_t letter = 0;
    int16_t a4 = 0;
    const bool haveLetter = Lookup(offer.papers, "Letter", letter);
    const bool haveA4 = Lookup(offer.papers, "A4", a4);
    for (const auto& paper : large) {
      const bool american = Folded(paper.first) == "11x17";
      if (!(american ? haveLetter : haveA4)) continue;
      AddName(offer.papers, paper.first, paper.second);
      if (american) AddName(offer.papers, "Tabloid", paper.second);
      offer.largePapers.emplace_back(paper.second, american ? letter : a4);
    }
    LimitSize(*pool, kMinimumCustomPaperCode, offer.minimumWidth, offer.minimumLength);
    LimitSize(*pool, kMaximumCustomPaperCode, offer.maximumWidth, offer.maximumLength);
    if (offer.maximumWidth > 0 && offer.maximumLength > 0) offer.papers.emplace_back("custom", kCustomPaper);
  }

  if (osTrayMap) {
    if (const GResourceMapping* automatic = osTrayMap->FindBySourceId(kAutomaticBin)) {
      offer.sources.emplace_back("auto", automatic->GetTargetId());
    }
  }
  auto trays = [&](const MPersistentObject* object) {
    if (const GTray* tray = DynCast<GTray>(object))
      AddName(offer.sources, std::string(tray->GetName().data()), tray->GetId());
  };
  Walk(printer->FindByKey(keys::printer::kPaperHandlingDevices), trays);

  if (const GRangeAttribute* copies = DynCast<GRangeAttribute>(printer->FindByKey(keys::printer::kMaxCopies))) {
    offer.minimumCopies = std::max<int16_t>(1, copies->GetMin());
    offer.maximumCopies = std::max(offer.minimumCopies, copies->GetMax());
  }
  if (const GRangeAttribute* scale = DynCast<GRangeAttribute>(printer->FindByKey(keys::ui::kScaleRange))) {
    offer.minimumScale = std::max<int16_t>(1, scale->GetMin());
    offer.maximumScale = std::max(offer.minimumScale, scale->GetMax());
  }
  if (ValueIn(printer, keys::printer::kCollationSupported, 0) != 0) offer.collations = {{"off", 0}, {"on", 1}};
  offer.duplexModes.emplace_back("none", 0);
  if (const GRangeAttribute* duplex = DynCast<GRangeAttribute>(printer->FindByKey(keys::printer::kDuplexValues))) {
    // The DEVMODE's duplex values 2 and 3 are the two bindings.
    if (duplex->GetMax() >= 3) offer.duplexModes = {{"none", 0}, {"long", 2}, {"short", 1}};
  }

  // The paper types the PJL writer has a temperature word for, by their media-type names.
  auto types = [&](const MPersistentObject* object) {
    const MPersistentAssociation* entry = DynCast<MPersistentAssociation>(object);
    int16_t code = -1;
    if (!entry || !devmode::NumberOf(entry->GetKeyObject(), code)) return;
    if (const char* type = corvane9100::PaperTypeName(code)) AddName(offer.paperTypes, type, code);
  };
  Walk(printer->FindByKey(keys::pjl::kTemperatureWords), types);

  const MPersistentObject* list = printer->FindByKey(keys::printer::kResolutions);
  std::unique_ptr<MPersistentIterator> it(list ? list->CreateIterator() : nullptr);
  while (it && it->Next()) {
    const MPersistentObject* entry = it->Current();
    int16_t x = ValueIn(entry, keys::resolution::kX, 0);
    if (x <= 0 || x != ValueIn(entry, keys::resolution::kY, 0)) continue;
    size_t before = offer.resolutions.size();
    AddName(offer.resolutions, std::to_string(x), x);
    if (offer.resolutions.size() > before)
      offer.resolutionDepths.push_back(ValueIn(entry, keys::resolution::kDepth, 1));
  }
  return offer;
}

void OfferConfiguration(JobOffer& offer, const MPersistentObject* printer, const MPersistentObject* settings) {
  JobOffer::Names installed;
  for (const auto& source : offer.sources) {
    if (source.first == "auto") installed.push_back(source);
  }
  const MPersistentObject* units = printer ? printer->FindByKey(keys::printer::kPaperHandlingDevices) : nullptr;
  std::unique_ptr<MPersistentIterator> it(units ? units->CreateIterator() : nullptr);
  while (it && it->Next()) {
    const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(it->Current());
    if (!unit || !unit->IsInstalled() || unit->GetKind() != kInputUnit) continue;
    auto trays = [&](const MPersistentObject* object) {
      if (const GTray* tray = DynCast<GTray>(object))
        AddName(installed, std::string(tray->GetName().data()), tray->GetId());
    };
    Walk(unit, trays);
  }
  offer.sources = installed;
  offer.configured = true;
  const MPersistentObject* options = settings ? settings->FindByKey(keys::settings::kPrinterOptions) : nullptr;
  offer.stapler = ValueIn(options, keys::options::kStapler, 0) != 0;
  offer.jobStorage = ValueIn(options, keys::pages::kJobStorage, 0) != 0;
  // Both sides need the duplex unit, or manual duplex where the printer allows it: the sheets
  // turn two-sided printing off on any other printer.
  offer.twoSided =
      ValueIn(options, keys::options::kDuplexUnit, 1) != 0 || ValueIn(options, keys::options::kManualDuplex, 0) != 0;
  offer.manualDuplex = ValueIn(options, keys::options::kManualDuplex, 0) != 0;
  // The size list shows the papers beyond the printer's own only where scaling from large paper
  // is allowed: elsewhere they are neither listed nor taken.
  int16_t largeScaling = 0;
  const auto* tree = DynCast<GAttributeComposite>(settings);
  if (tree && devmode::GetSetting(tree, keys::options::kLargePaperScaling, largeScaling) && largeScaling == 0) {
    offer.papers.erase(std::remove_if(offer.papers.begin(), offer.papers.end(),
                                      [&](const auto& paper) {
                                        for (const auto& large : offer.largePapers) {
                                          if (large.first == paper.second) return true;
                                        }
                                        return false;
                                      }),
                       offer.papers.end());
    offer.largePapers.clear();
  }
  // The Paper tab's page selector lists the first page and the other pages, and the back cover
  // as a third entry only where the model offers one.
  const MPersistentObject* job = settings ? settings->FindByKey(keys::settings::kJobAttributes) : nullptr;
  offer.backCover = ValueIn(job, keys::pages::kSelectorPages, kSelectorWithBackCover) >= kSelectorWithBackCover;
  if (!offer.twoSided) {
    offer.duplexModes.erase(std::remove_if(offer.duplexModes.begin(), offer.duplexModes.end(),
                                           [](const auto& mode) { return mode.second != 0; }),
                            offer.duplexModes.end());
  }
}

bool JobChoices::Add(const std::string& choice, std::string& error) {
  size_t equals = choice.find('=');
  if (equals == std::string::npos || equals == 0) {
    error = "\"" + choice + "\" is not NAME=VALUE";
    return false;
  }
  const std::string name = Folded(choice.substr(0, equals));
  const std::string value = choice.substr(equals + 1);
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return AddPath(name, value, error);
  for (const NamedRule& rule : Rules()) {
    if (name == rule.name) return (this->*rule.add)(name, value, error);
  }
  for (const PrivateSetting& setting : PrivateSettings()) {
    if (name == setting.name) return AddPrivate(setting, value, error);
  }
  error = "unknown setting \"" + choice.substr(0, equals) + "\"; the settings are:\n" + Describe();
  return false;
}

// Each named setting with the rule that checks its value against the offer and adds what it
// sets; a key path of a named setting goes through the same rule.
const std::vector<JobChoices::NamedRule>& JobChoices::Rules() {
  static const std::vector<NamedRule> rules = {
      {"orientation", &JobChoices::AddListed},
      {"paper", &JobChoices::AddPaper},
      {"source", &JobChoices::AddListed},
      {"collate", &JobChoices::AddListed},
      {"duplex", &JobChoices::AddListed},
      {"copies", &JobChoices::AddCopies},
      {"width", &JobChoices::AddCustomSize},
      {"length", &JobChoices::AddCustomSize},
      {"resolution", &JobChoices::AddResolution},
      {"fit-to", &JobChoices::AddFitTo},
      {"paper-type", &JobChoices::AddPaperType},
      {"booklet-paper", &JobChoices::AddBookletPaper},
      {"back-cover-tray", &JobChoices::AddBackCoverTray},
      {"job-pin", &JobChoices::AddJobPin},
      {"quick-set", &JobChoices::AddQuickSet},
      {"staple", &JobChoices::AddConfigured},
      {"job-retention", &JobChoices::AddConfigured},
  };
  return rules;
}

bool JobChoices::Offered(const std::string& name, JobOffer::Names& names) const {
  if (name == "orientation") names = offer_.orientations;
  if (name == "paper") names = offer_.papers;
  if (name == "source" || name == "back-cover-tray") names = offer_.sources;
  if (name == "collate") names = offer_.collations;
  if (name == "duplex") names = offer_.duplexModes;
  if (name == "resolution") names = offer_.resolutions;
  if (name == "paper-type") names = offer_.paperTypes;
  if (name == "fit-to") names = FitPapers();
  if (name == "booklet-paper") names = BookletPapers();
  if (name == "staple") names = offer_.stapler ? ConfiguredNames(name) : JobOffer::Names();
  if (name == "job-retention") names = offer_.jobStorage ? ConfiguredNames(name) : JobOffer::Names();
  for (const auto& rule : {"orientation", "paper", "source", "back-cover-tray", "collate", "duplex", "resolution",
                           "paper-type", "fit-to", "booklet-paper", "staple", "job-retention"}) {
    if (name == rule) return true;
  }
  return false;
}

bool JobChoices::AddListed(const std::string& name, const std::string& value, std::string& error) {
  JobOffer::Names names;
  int16_t number = 0;
  if (!Offered(name, names) || !Lookup(names, value, number)) return Refuse(name, error);
  static const std::pair<const char*, int32_t> kKeys[] = {
      {"orientation", keys::document::kOrientation},
      {"paper", keys::document::kPaperCode},
      {"source", keys::job::kSource},
      {"collate", keys::job::kCollate},
      {"duplex", keys::document::kDuplex},
  };
  for (const auto& key : kKeys) {
    if (name != key.first) continue;
    const bool job = key.second == keys::job::kSource || key.second == keys::job::kCollate;
    writes_.push_back(Item(job ? keys::settings::kJobAttributes : keys::settings::kDocument, key.second, number));
  }
  return true;
}

bool JobChoices::AddPaper(const std::string& name, const std::string& value, std::string& error) {
  if (!AddListed(name, value, error)) return false;
  const int16_t number = writes_.back().value;
  customPaper_ = number == kCustomPaper;
  customNamed_ = customNamed_ || customPaper_;
  // A paper beyond the printer's own is printed on one of them, scaled to fit, as the sheet's
  // size list sets it.
  for (const auto& large : offer_.largePapers) {
    if (large.first != number) continue;
    writes_.push_back({{keys::settings::kDocument, keys::document::kFitPaperCode}, large.second});
    writes_.push_back({{keys::settings::kDocument, keys::document::kFitToSize}, 1});
    writes_.push_back({{keys::settings::kDocument, keys::document::kScaleToFit}, 1});
  }
  return true;
}

bool JobChoices::AddCopies(const std::string& name, const std::string& value, std::string& error) {
  int16_t number = 0;
  if (!ParseWhole(value, offer_.minimumCopies, offer_.maximumCopies, number)) return Refuse(name, error);
  writes_.push_back(Item(keys::settings::kJobAttributes, keys::job::kCopies, number));
  return true;
}

bool JobChoices::AddCustomSize(const std::string& name, const std::string& value, std::string& error) {
  const bool width = name == "width";
  int16_t number = 0;
  if (offer_.maximumWidth == 0 || !ParseWhole(value, width ? offer_.minimumWidth : offer_.minimumLength,
                                              width ? offer_.maximumWidth : offer_.maximumLength, number)) {
    return Refuse(name, error);
  }
  writes_.push_back(
      Item(keys::settings::kDocument, width ? keys::document::kCustomWidth : keys::document::kCustomLength, number));
  (width ? haveWidth_ : haveLength_) = true;
  return true;
}

bool JobChoices::AddResolution(const std::string& name, const std::string& value, std::string& error) {
  size_t index = 0;
  int16_t number = 0;
  if (!Lookup(offer_.resolutions, value, number, &index)) return Refuse(name, error);
  // The list sets both directions and the depth of the model's entry, wherever the page's
  // resolution record stands.
  for (const auto& field : {std::make_pair(keys::resolution::kX, number), std::make_pair(keys::resolution::kY, number),
                            std::make_pair(keys::resolution::kDepth, offer_.resolutionDepths[index])}) {
    PathChoice write({keys::document::kResolution, field.first}, field.second);
    write.place = Place::kResolution;
    writes_.push_back(write);
  }
  return true;
}

bool JobChoices::AddFitTo(const std::string& name, const std::string& value, std::string& error) {
  // The paper every page is printed on; choosing it turns fitting on.
  int16_t number = 0;
  if (!Lookup(FitPapers(), value, number)) return Refuse(name, error);
  writes_.push_back({{keys::settings::kDocument, keys::document::kFitPaperCode}, number});
  writes_.push_back({{keys::settings::kDocument, keys::document::kFitToSize}, 1});
  return true;
}

bool JobChoices::AddPaperType(const std::string& name, const std::string& value, std::string& error) {
  size_t index = 0;
  int16_t number = 0;
  if (!Lookup(offer_.paperTypes, value, number, &index)) return Refuse(name, error);
  writes_.push_back({{keys::settings::kDocument, keys::document::kPaperType}, number});
  // The paper step puts the type's name into the media of the first page and of the later
  // ones; the Paper tab shows the type by its own two names, and the job prints the type they
  // name.
  for (int32_t key : {keys::document::kFirstMediaType, keys::document::kLaterMediaType, keys::pages::kPaperTypeName,
                      keys::pages::kOtherPaperTypeName}) {
    PathChoice write({keys::settings::kJobAttributes, key}, 0);
    write.isNumber = false;
    write.text = offer_.paperTypes[index].first;
    write.optional = key == keys::pages::kPaperTypeName || key == keys::pages::kOtherPaperTypeName;
    writes_.push_back(write);
  }
  return true;
}

bool JobChoices::AddBookletPaper(const std::string& name, const std::string& value, std::string& error) {
  // The paper the booklet's sheets are printed on, by name or by paper code.  The sheets offer
  // the papers of their booklet list that the printer feeds; the model's whole offer takes any
  // code, and one the model has no paper for leaves the job without a booklet.
  int16_t number = 0;
  int16_t code = 0;
  if (offer_.configured) {
    const JobOffer::Names papers = BookletPapers();
    bool known = Lookup(papers, value, number);
    if (!known && ParseWhole(value, 0, 32767, code)) {
      for (const auto& paper : papers) known = known || paper.second == code;
      number = code;
    }
    if (!known) return Refuse(name, error);
  } else if ((!Lookup(offer_.papers, value, number) || number == kCustomPaper) &&
             !ParseWhole(value, 0, 32767, number)) {
    return Refuse(name, error);
  }
  writes_.push_back({{keys::settings::kDocument, keys::document::kBookletPaper}, number});
  return true;
}

bool JobChoices::AddBackCoverTray(const std::string& name, const std::string& value, std::string& error) {
  // A tray by its name among the paper sources or by its id: one the printer has.
  int16_t number = 0;
  bool known = Lookup(offer_.sources, value, number);
  int16_t id = 0;
  if (!known && ParseWhole(value, 0, 32767, id)) {
    for (const auto& source : offer_.sources) known = known || source.second == id;
    number = id;
  }
  if (!known) return Refuse(name, error);
  writes_.push_back({{keys::settings::kDocument, keys::document::kBackCoverTray}, number});
  return true;
}

bool JobChoices::AddJobPin(const std::string& name, const std::string& value, std::string& error) {
  // The PIN goes into the job header as it stands: four digits, what a printer's panel takes.
  if (!offer_.jobStorage || !IsPin(value)) return Refuse(name, error);
  PathChoice pin;
  pin.path = PinPath();
  pin.isNumber = false;
  pin.text = value;
  writes_.push_back(pin);
  return true;
}

bool JobChoices::AddQuickSet(const std::string& name, const std::string& value, std::string& error) {
  // The set's name as the settings hold it; which sets there are is the sheets' Quick Sets box's
  // to say, as it applies one.  Past the sheets (--raw) the name is written as any text of the
  // settings is, and no set is applied.
  PathChoice set;
  set.path = QuickSetNamePath();
  set.isNumber = false;
  if (!AnsiText(value, set.text)) {
    error = name + " takes text that the code page " + std::to_string(EngHostAnsiCodePage()) + " holds: \"" + value +
            "\" has characters it cannot hold";
    return false;
  }
  if ((offer_.configured && value.find_first_not_of(' ') == std::string::npos) || set.text.size() > kLongestPathText) {
    return Refuse(name, error);
  }
  for (char c : set.text) {
    if (static_cast<unsigned char>(c) < 0x20) return Refuse(name, error);
  }
  writes_.push_back(set);
  return true;
}

bool JobChoices::AddConfigured(const std::string& name, const std::string& value, std::string& error) {
  JobOffer::Names names;
  int16_t number = 0;
  if (!Offered(name, names) || !Lookup(names, value, number)) return Refuse(name, error);
  const bool staple = name == "staple";
  writes_.push_back(
      {{keys::settings::kDocument, staple ? keys::document::kStapling : keys::document::kJobRetention}, number});
  return true;
}

bool JobChoices::AddPrivate(const PrivateSetting& setting, const std::string& value, std::string& error) {
  const std::string name = setting.name;
  const bool byNumber = setting.names.empty() || setting.numbered;
  int16_t number = 0;
  const std::pair<int16_t, int16_t> range = RangeOf(setting);
  if (!Lookup(setting.names, value, number) && !(byNumber && ParseWhole(value, range.first, range.second, number))) {
    return Refuse(name, error);
  }
  // The driver makes manual duplex only where the printer allows it: elsewhere the job would
  // print with the duplex unit while the choice said otherwise.
  if (name == "manual-duplex" && number != 0 && !offer_.manualDuplex) return Refuse(name, error);
  // A back cover the sheets never show could be neither seen nor cleared there.
  if (name == "back-cover" && number != 0 && !offer_.backCover) return Refuse(name, error);
  writes_.push_back({setting.path, number});
  return true;
}

std::pair<int16_t, int16_t> JobChoices::RangeOf(const PrivateSetting& setting) const {
  if (std::string(setting.name) == "scale") return {offer_.minimumScale, offer_.maximumScale};
  return {setting.minimum, setting.maximum};
}

bool JobChoices::Complete(std::string& error) const {
  if (customPaper_ && !(haveWidth_ && haveLength_)) {
    error = "paper=custom needs width and length: " + ValuesOf("width") + "; " + ValuesOf("length");
    return false;
  }
  // A custom size made and then another paper chosen is what the Custom... dialog followed by
  // the size list makes: the size stays in the settings, unprinted.
  if (!customNamed_ && (haveWidth_ || haveLength_)) {
    error = "width and length are the sizes of paper=custom";
    return false;
  }
  return true;
}

bool JobChoices::ParsePathChoice(const std::string& name, const std::string& value, PathChoice& choice,
                                 std::string& error) {
  if (!ParsePath(name, choice.path)) {
    error = "\"" + name + "\" is not a key path such as 362/329/266";
    return false;
  }
  choice.text = value;
  if (ParseSigned(value, choice.value)) return true;
  if (!AnsiText(value, choice.text)) {
    error = name + " takes text that the code page " + std::to_string(EngHostAnsiCodePage()) + " holds: \"" + value +
            "\" has characters it cannot hold";
    return false;
  }
  // Text, for a text attribute: printable, with the tab and line ends a PJL line may carry.  A
  // number out of range stays a number.
  const std::string& text = choice.text;
  const bool numeric = !text.empty() && text.find_first_not_of("+-0123456789") == std::string::npos;
  bool printable = !numeric && text.size() <= kLongestPathText;
  for (char c : text) printable &= static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n';
  if (!printable) {
    error = name + " takes a number from -32768 to 32767, or for a text up to " + std::to_string(kLongestPathText) +
            " characters without control codes other than tab and line ends";
    return false;
  }
  choice.isNumber = false;
  return true;
}

bool JobChoices::AddPath(const std::string& name, const std::string& value, std::string& error) {
  PathChoice choice;
  if (!ParsePathChoice(name, value, choice, error)) return false;
  const std::string setting = NameAt(choice.path);
  if (setting.empty()) {
    writes_.push_back(choice);
    return true;
  }
  std::string named;
  if (!NamedValue(setting, choice, named)) {
    error = name + " is " + setting + ", which takes " + PathValues(setting);
    return false;
  }
  // The named setting's own rule: a path names the value, it is no way around the setting's
  // offer.
  if (!Add(setting + "=" + named, error)) {
    error = name + " is " + setting + ", which takes " + PathValues(setting);
    return false;
  }
  return true;
}

std::string JobChoices::Named(const std::string& choice) const {
  const size_t equals = choice.find('=');
  if (equals == std::string::npos || equals == 0 || !std::isdigit(static_cast<unsigned char>(choice[0]))) {
    return choice;
  }
  PathChoice parsed;
  std::string error;
  std::string named;
  if (!ParsePathChoice(choice.substr(0, equals), choice.substr(equals + 1), parsed, error)) return choice;
  const std::string setting = NameAt(parsed.path);
  if (setting.empty() || !NamedValue(setting, parsed, named)) return choice;
  return setting + "=" + named;
}

bool JobChoices::NamedValue(const std::string& setting, const PathChoice& choice, std::string& named) const {
  if (setting == "job-pin") {
    // Text, as the panel takes it: "0012" is not the number 12.
    named = choice.text;
    return IsPin(choice.text);
  }
  if (setting == "quick-set") {
    // A name, whatever it looks like: a text of the path is in the machine's code page.
    named = choice.isNumber ? choice.text : FromAnsi(choice.text);
    return !named.empty();
  }
  if (!choice.isNumber) return false;
  named = std::to_string(choice.value);
  if (setting == "copies" || setting == "width" || setting == "length") return true;
  for (const PrivateSetting& privateSetting : PrivateSettings()) {
    if (setting != privateSetting.name) continue;
    for (const auto& entry : privateSetting.names) {
      if (entry.second == choice.value) named = entry.first;
    }
    const std::pair<int16_t, int16_t> range = RangeOf(privateSetting);
    const bool inRange = choice.value >= range.first && choice.value <= range.second;
    if (privateSetting.names.empty() || privateSetting.numbered) return inRange;
    return named != std::to_string(choice.value);
  }
  JobOffer::Names names;
  if (!Offered(setting, names)) return false;
  // The model's whole offer takes a booklet paper of any code.
  if (setting == "booklet-paper" && !offer_.configured) return true;
  for (const auto& entry : names) {
    if (entry.second == choice.value) {
      named = entry.first;
      return true;
    }
  }
  return false;
}

std::string JobChoices::PathValues(const std::string& setting) const {
  JobOffer::Names names;
  if (!Offered(setting, names)) {
    std::string text = ValuesOf(setting);
    for (const PrivateSetting& named : PrivateSettings()) {
      if (setting != named.name || named.numbered || named.names.empty()) continue;
      std::string numbers;
      for (const auto& entry : named.names) numbers += (numbers.empty() ? "" : ", ") + std::to_string(entry.second);
      text += " (by its path " + numbers + ")";
    }
    return text;
  }
  std::string takes;
  for (const auto& entry : names) {
    const std::string number = std::to_string(entry.second);
    takes += (takes.empty() ? "" : ", ") + number + (entry.first == number ? "" : " (" + entry.first + ")");
  }
  return takes.empty() ? ValuesOf(setting) : takes;
}

JobOffer::Names JobChoices::FitPapers() const {
  JobOffer::Names papers;
  for (const auto& paper : offer_.papers) {
    if (paper.second != kCustomPaper && !IsLargePaper(paper.second)) papers.push_back(paper);
  }
  return papers;
}

JobOffer::Names JobChoices::BookletPapers() const {
  JobOffer::Names papers;
  for (const auto& paper : offer_.papers) {
    if (IsLargePaper(paper.second)) continue;
    for (int16_t code : kBookletPaperCodes) {
      if (paper.second == code) AddName(papers, paper.first, code);
    }
  }
  return papers;
}

// The settings the model keeps beside the public fields, with the key path of each from the job
// settings; the model's defaults hold every one of them.
const std::vector<JobChoices::PrivateSetting>& JobChoices::PrivateSettings() {
  static const std::vector<PrivateSetting> settings = {
      {"pages-per-sheet",
       {keys::settings::kDocument, keys::document::kPagesPerSheetGroup, keys::document::kPagesPerSheet},
       1,
       16,
       {}},
      // As the sheet's Page Order offers them.
      {"page-order",
       {keys::settings::kDocument, keys::document::kPagesPerSheetGroup, keys::document::kPageOrder},
       0,
       3,
       {{"right-then-down", 0}, {"down-then-right", 1}, {"left-then-down", 2}, {"down-then-left", 3}},
       true},
      {"page-borders",
       {keys::settings::kDocument, keys::document::kPagesPerSheetGroup, keys::document::kPageBorders},
       0,
       1,
       {{"off", 0}, {"on", 1}}},
      // Its range is the model's (RangeOf).
      {"scale", {keys::settings::kDocument, keys::document::kScalePercent}, 1, 0x7FFF, {}},
      {"fit-scale", {keys::settings::kDocument, keys::document::kScaleToFit}, 0, 1, {{"off", 0}, {"on", 1}}},
      {"emulate-margins", {keys::settings::kDocument, keys::document::kEmulateMargins}, 0, 1, {{"off", 0}, {"on", 1}}},
      {"symmetric-margins",
       {keys::settings::kDocument, keys::document::kSymmetricMargins},
       0,
       1,
       {{"off", 0}, {"on", 1}}},
      {"reverse-order", {keys::settings::kDocument, keys::document::kReverseOrder}, 0, 1, {}},
      {"manual-duplex", {keys::settings::kDocument, keys::document::kManualDuplexRequest}, 0, 1, {}},
      // The cover from the first page's tray, or from the one back-cover-tray names.
      {"back-cover",
       {keys::settings::kDocument, keys::document::kBackCover},
       0,
       2,
       {{"off", 0}, {"first-page-tray", 1}, {"chosen-tray", 2}},
       true},
      // 0 leaves the choice to the application flags; 1 direct, 2 banding when needed ("Send
      // Graphics as Raster"), 3 always ("Send Page as Raster").
      {"render-mode",
       {keys::settings::kJobAttributes, keys::document::kRenderMode},
       0,
       3,
       {{"auto", 0}, {"direct", 1}, {"graphics-as-raster", 2}, {"page-as-raster", 3}},
       true},
      // The sheet's Booklet Printing: off, or bound at the left or the right edge.
      {"booklet",
       {keys::settings::kDocument, keys::document::kBooklet},
       0,
       2,
       {{"off", 0}, {"left-binding", 1}, {"right-binding", 2}},
       true},
      {"booklet-order",
       {keys::settings::kDocument, keys::document::kBookletSheetOrder},
       0,
       1,
       {{"outermost", 0}, {"innermost", 1}}},
  };
  return settings;
}

bool JobChoices::Apply(GAttributeComposite& settings, std::string& error) const {
  // In the order chosen: a later choice of the same setting wins, whether named or by path.
  for (const PathChoice& choice : writes_) {
    if (!Write(settings, choice, error)) return false;
  }
  // The job header takes literal PJL only as whole "@PJL" lines that keep the printer in the
  // job's PJL; a text that holds anything else is refused here, where it is written, whether a
  // choice or the --from DEVMODE brought it.
  const MPersistentObject* document = settings.FindByKey(keys::settings::kDocument);
  const auto* literal =
      DynCast<GStringAttribute>(document ? document->FindByKey(keys::document::kLiteralPjl) : nullptr);
  if (literal && !IsSafeLiteralPjl(literal->GetValue().std())) {
    // The words named are the header's own list, so the message and the header never disagree.
    std::string words;
    for (size_t i = 0; i < kLiteralPjlCommandCount; ++i) {
      words += (i == 0 ? "" : i + 1 == kLiteralPjlCommandCount ? " or " : ", ") + std::string(kLiteralPjlCommands[i]);
    }
    error = PathText({keys::settings::kDocument, keys::document::kLiteralPjl}) +
            " (literal PJL) takes only lines that begin \"@PJL\" and the command word " + words +
            ", which act on this job alone, without control codes but a tab between words and without bytes 0x7F-0x9F, "
            "each line at most " +
            std::to_string(kPjlLineLimit - 2) + " bytes long";
    return false;
  }
  return true;
}

bool JobChoices::Write(GAttributeComposite& settings, const PathChoice& choice, std::string& error) {
  if (choice.place == Place::kItem) {
    SetIn(settings, choice.path[0], choice.path[1], choice.value);
    return true;
  }
  if (choice.place == Place::kResolution) {
    if (auto* page = DynCast<GAttributeComposite>(devmode::FindSetting(&settings, choice.path[0]))) {
      devmode::SetSetting(page, choice.path[1], choice.value, true);
    }
    return true;
  }
  MPersistentObject* at = &settings;
  for (int32_t key : choice.path) at = at ? at->FindByKey(key) : nullptr;
  if (!at && !choice.isNumber && choice.path == PinPath()) {
    // The model's settings hold no PIN until a job is given one: the DEVMODE of every other
    // job keeps its size.
    if (auto* document = DynCast<GAttributeComposite>(settings.FindByKey(keys::settings::kDocument))) {
      at = new GStringAttribute("", keys::document::kHoldPin);
      document->AddChild(at);
    }
  }
  if (GStringAttribute* text = DynCast<GStringAttribute>(at)) {
    text->SetValue(choice.text.c_str());
    return true;
  }
  if (!at && choice.optional) return true;
  GValueAttribute* value = DynCast<GValueAttribute>(at);
  if (!value && !choice.isNumber) {
    error = "the settings hold no text at " + PathText(choice.path);
    return false;
  }
  if (!value) {
    // Each model has settings of its own: the colour ones only the colour models.
    error = "the settings of this model hold no value at " + PathText(choice.path) +
            " (trvsettings --show on a DEVMODE of it lists its key paths; the colour settings are those of "
            "the colour models, --data " +
            hostfiles::BesideProgram("data/corvane9100-pclxl-colour.ddf") + " or " +
            hostfiles::BesideProgram("data/corvane9100-ps-colour.ddf") + ")";
    return false;
  }
  if (!choice.isNumber) {
    error = PathText(choice.path) + " takes a number from -32768 to 32767";
    return false;
  }
  value->SetValue(choice.value);
  return true;
}

bool JobChoices::CheckHeldJob(const MPersistentObject& settings, std::string& error) {
  // A private job is released at the panel with its PIN: without one the printer would hold it
  // for anyone to release, so it is not written.
  const MPersistentObject* document = settings.FindByKey(keys::settings::kDocument);
  const auto* retention =
      DynCast<GValueAttribute>(document ? document->FindByKey(keys::document::kJobRetention) : nullptr);
  const auto* pin = DynCast<GStringAttribute>(document ? document->FindByKey(keys::document::kHoldPin) : nullptr);
  if (retention && retention->GetValue() == kPrivateRetention &&
      (!pin || pin->GetValue().std().empty() || !IsPjlSafe(pin->GetValue().std()))) {
    error = "job-retention=private needs the PIN that releases the job: give job-pin=" + std::string(kPinLength, 'N') +
            " (" + std::to_string(kPinLength) + " digits)";
    return false;
  }
  return true;
}

const JobOffer::Names& JobChoices::ConfiguredNames(const std::string& name) {
  static const JobOffer::Names staple = {{"off", 0}, {"on", 1}};
  // The held-job modes: held until released, proof one copy and hold the rest, stored, held as
  // a private job (released with its PIN).
  static const JobOffer::Names retention = {{"off", 0}, {"hold", 1}, {"proof", 2}, {"store", 3}, {"private", 4}};
  return name == "staple" ? staple : retention;
}

bool JobChoices::Refuse(const std::string& name, std::string& error) const {
  error = name + " takes " + ValuesOf(name);
  return false;
}

std::string JobChoices::ValuesOf(const std::string& name) const {
  auto join = [](const JobOffer::Names& names) {
    std::string text;
    for (const auto& entry : names) text += (text.empty() ? "" : ", ") + entry.first;
    return text.empty() ? std::string("nothing on this printer") : text;
  };
  auto range = [](int16_t low, int16_t high, const char* unit) {
    return high > 0 ? std::to_string(low) + " to " + std::to_string(high) + unit
                    : std::string("nothing on this printer");
  };
  // The list settings say the list they take their values from; a few say why it is short.
  if (name == "booklet-paper" && !offer_.configured) {
    JobOffer::Names papers = offer_.papers;
    papers.erase(std::remove_if(papers.begin(), papers.end(), [](const auto& p) { return p.second == kCustomPaper; }),
                 papers.end());
    return join(papers) + " or a paper code";
  }
  if (name == "staple" && !offer_.stapler) return "nothing on this printer (no stapler)";
  if (name == "job-retention" && !offer_.jobStorage) return "nothing on this printer (no job storage)";
  if (name == "duplex") return join(offer_.duplexModes) + (offer_.twoSided ? "" : " (no duplex unit)");
  JobOffer::Names names;
  if (Offered(name, names)) return join(names);
  if (name == "back-cover" && !offer_.backCover) return "off (this printer's sheets offer no back cover)";
  if (name == "manual-duplex" && !offer_.manualDuplex) {
    return "0 (this printer does not allow manual duplex: printer.manual-duplex-mode)";
  }
  if (name == "quick-set") {
    if (!offer_.configured)
      return "a text of up to " + std::to_string(kLongestPathText) + " bytes (with --raw no set is applied)";
    std::string names;
    for (const std::string& set : offer_.quickSets) names += (names.empty() ? "\"" : ", \"") + set + "\"";
    return names.empty() ? std::string("a name the document sheet's Quick Sets box lists") : names;
  }
  if (name == "job-pin") {
    return offer_.jobStorage ? std::to_string(kPinLength) + " digits"
                             : std::string("nothing on this printer (no job storage)");
  }
  if (name == "copies") return range(offer_.minimumCopies, offer_.maximumCopies, "");
  if (name == "width") return range(offer_.minimumWidth, offer_.maximumWidth, " (tenths of a millimetre)");
  if (name == "length") return range(offer_.minimumLength, offer_.maximumLength, " (tenths of a millimetre)");
  for (const PrivateSetting& setting : PrivateSettings()) {
    if (name != setting.name) continue;
    if (setting.names.empty()) {
      const std::pair<int16_t, int16_t> limits = RangeOf(setting);
      return range(limits.first, limits.second, setting.name == std::string("scale") ? " (percent)" : "");
    }
    if (!setting.numbered) return join(setting.names);
    std::string text;
    for (const auto& entry : setting.names) {
      text += (text.empty() ? "" : ", ") + entry.first + " (" + std::to_string(entry.second) + ")";
    }
    return text;
  }
  return std::string();
}

bool JobChoices::IsLargePaper(int16_t code) const {
  for (const auto& large : offer_.largePapers) {
    if (large.first == code) return true;
  }
  return false;
}

std::string JobChoices::NameAt(const std::vector<int32_t>& path) {
  for (const PrivateSetting& setting : PrivateSettings()) {
    if (setting.path == path) return setting.name;
  }
  // The settings the choices set where Apply puts them; the resolution lies deeper, wherever
  // the page's resolution composite is.
  static const struct {
    const char* name;
    std::vector<int32_t> path;
  } kPlaces[] = {
      {"orientation", {keys::settings::kDocument, keys::document::kOrientation}},
      {"paper", {keys::settings::kDocument, keys::document::kPaperCode}},
      {"width", {keys::settings::kDocument, keys::document::kCustomWidth}},
      {"length", {keys::settings::kDocument, keys::document::kCustomLength}},
      {"duplex", {keys::settings::kDocument, keys::document::kDuplex}},
      {"source", {keys::settings::kJobAttributes, keys::job::kSource}},
      {"copies", {keys::settings::kJobAttributes, keys::job::kCopies}},
      {"collate", {keys::settings::kJobAttributes, keys::job::kCollate}},
      {"fit-to", {keys::settings::kDocument, keys::document::kFitPaperCode}},
      {"paper-type", {keys::settings::kDocument, keys::document::kPaperType}},
      {"booklet-paper", {keys::settings::kDocument, keys::document::kBookletPaper}},
      {"back-cover-tray", {keys::settings::kDocument, keys::document::kBackCoverTray}},
      {"job-pin", {keys::settings::kDocument, keys::document::kHoldPin}},
      {"quick-set", QuickSetNamePath()},
      {"staple", {keys::settings::kDocument, keys::document::kStapling}},
      {"job-retention", {keys::settings::kDocument, keys::document::kJobRetention}},
  };
  for (const auto& place : kPlaces) {
    if (place.path == path) return place.name;
  }
  // Both directions are the resolution list's: it sets them together.
  if (path.size() >= 2 && path[path.size() - 2] == keys::document::kResolution &&
      (path.back() == keys::resolution::kX || path.back() == keys::resolution::kY)) {
    return "resolution";
  }
  return std::string();
}

std::string JobChoices::Describe() const {
  std::string text;
  for (const char* name :
       {"orientation", "paper", "width", "length", "source", "copies", "collate", "duplex", "resolution"}) {
    text += std::string("  ") + name + ": " + ValuesOf(name) + "\n";
  }
  for (const PrivateSetting& setting : PrivateSettings()) {
    text += std::string("  ") + setting.name + " (" + PathText(setting.path) + "): " + ValuesOf(setting.name) + "\n";
  }
  text += "  staple (362/278): " + ValuesOf("staple") + "\n";
  text += "  job-retention (362/287): " + ValuesOf("job-retention") + "\n";
  text += "  job-pin (362/284, the PIN that releases a private job): " + ValuesOf("job-pin") + "\n";
  text += "  fit-to (362/272, with 362/270 = 1): " + ValuesOf("fit-to") + "\n";
  text +=
      "  paper-type (362/907, with the Paper tab's names 364/261 and 364/262 and the media type 364/605 and "
      "364/608): " +
      ValuesOf("paper-type") + "\n";
  text += "  booklet-paper (362/280, a paper name or code, with the booklet's binding an entry of the list): " +
          ValuesOf("booklet-paper") + "\n";
  text += "  back-cover-tray (362/921, a tray name or id): " + ValuesOf("back-cover-tray") + "\n";
  text +=
      "  quick-set (364/376, a name the document sheet's Quick Sets box lists, its settings applied as the box "
      "applies them): " +
      ValuesOf("quick-set") + "\n";
  text +=
      "  KEY/KEY/...: any value attribute of the job settings by its key path, -32768 to 32767, or a text "
      "attribute, a text; the key path of a setting named above takes what that setting takes, by its numbers\n";
  return text;
}
