// What a user may choose for a job, by name, as the document-properties dialog offers it: the
// orientations, papers, trays, copies, collation, duplex modes and resolutions a printer model
// offers, read from its printer attributes, and the settings each choice sets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GAttributeComposite;
class GResourceMappingList;
class MPersistentObject;

// The values a printer model offers for each setting.
struct JobOffer {
  // Each named value with its number: degrees, paper code, tray id, 0/1, duplex mode, dpi.
  typedef std::vector<std::pair<std::string, int16_t>> Names;
  Names orientations;
  Names papers;  // the custom size is offered as "custom" when the model has its limits
  // The papers beyond the printer's own (A3, 11x17 or Tabloid), each with the paper it prints
  // them on, fitted, as the sheet chooses it.
  std::vector<std::pair<int16_t, int16_t>> largePapers;
  Names sources;
  Names collations;
  Names duplexModes;
  Names resolutions;
  Names paperTypes;                       // media-type names by their code (setting 907)
  std::vector<int16_t> resolutionDepths;  // bits per pixel of each resolution
  int16_t minimumCopies = 1;
  int16_t maximumCopies = 1;
  // The range of the Effects tab's "% of Normal Size" (the model's capability 200); a model
  // without it leaves the box the whole 16-bit range, above a page of no size.
  int16_t minimumScale = 1;
  int16_t maximumScale = 0x7FFF;
  // Custom-size limits in tenths of a millimetre (the DEVMODE's unit); all 0 without limits.
  int16_t minimumWidth = 0, minimumLength = 0, maximumWidth = 0, maximumLength = 0;
  // Whether the printer has a stapler and job storage: "staple" and "job-retention" offer their
  // values only then.
  bool stapler = true;
  bool jobStorage = true;
  // Whether the printer prints both sides (its duplex unit, or manual duplex): "duplex" offers
  // only "none" otherwise.
  bool twoSided = true;
  // Whether the sheets offer a back cover (the page selector's third entry): "back-cover"
  // offers only "off" otherwise.
  bool backCover = true;
  // Whether the printer allows manual duplex: "manual-duplex" offers 1 only then.
  bool manualDuplex = true;
  // Whether the offer is kept to the printer's configuration (the sheets' offer), not the
  // model's whole offer (--raw).
  bool configured = false;
  // The names the document sheet's Quick Sets box lists, in its order, where they were read
  // (for the help); the sheets check a chosen name against their own list when they apply it.
  std::vector<std::string> quickSets;
};

// Reads the offer from the printer attributes and the Windows bin map (automatic selection is
// the tray that Windows bin 7 maps to).
JobOffer ReadJobOffer(const MPersistentObject* printerAttributes, const GResourceMappingList* osTrayMap);

// Keeps the offer to what the printer's stored configuration has, as the document sheets offer
// it: the trays of the installed input units (the printer attributes' installed flags), the
// stapler and job storage of the printer options (item 365 of the job settings).
void OfferConfiguration(JobOffer& offer, const MPersistentObject* printerAttributes, const MPersistentObject* settings);

// The choices of one run, checked against an offer.
class JobChoices {
 public:
  explicit JobChoices(JobOffer offer) : offer_(std::move(offer)) {}

  // Takes "NAME=VALUE" or "KEY/KEY/...=VALUE".  An unknown name, or a value the model does not
  // offer, answers false with a message that names the setting and the values it takes.  Names
  // and values are compared without regard to case.  A key path of a named setting is that
  // setting's choice, with the same offer and the same rule.
  bool Add(const std::string& choice, std::string& error);
  // The named choice a choice by key path makes ("362/253=2" is "duplex=long"); any other choice
  // as it is.
  std::string Named(const std::string& choice) const;
  // Checks the choices together (a custom paper needs its width and length); false with a
  // message otherwise.
  bool Complete(std::string& error) const;
  // Sets the chosen values in job settings (item 362 the document's, 364 the job's), in the
  // order they were chosen.  A value chosen by its key path changes the value attribute (a
  // number) or text attribute there and adds none: false with a message when the settings have
  // neither at the path.
  bool Apply(GAttributeComposite& settings, std::string& error) const;

  // Whether the finished settings ask for nothing the job header cannot carry: a private held
  // job needs its PIN.  False with a message otherwise.
  static bool CheckHeldJob(const MPersistentObject& settings, std::string& error);

  // The names of the settings and what each takes, one line each.
  std::string Describe() const;

  // The name a choice sets the value at this key path of the job settings by ("orientation",
  // "pages-per-sheet"), or "" when only the path itself names it.
  static std::string NameAt(const std::vector<int32_t>& path);

 private:
  // Where a write lands: at its key path; at a key of a settings item, added when missing; or
  // in the page's resolution record, wherever the settings hold it.
  enum class Place { kPath, kItem, kResolution };
  // A value set at a key path of the settings, by name or by the path itself.  A path to a text
  // attribute takes the value as text.
  struct PathChoice {
    PathChoice() = default;
    PathChoice(std::vector<int32_t> keys, int16_t number) : path(std::move(keys)), value(number) {}
    std::vector<int32_t> path;
    int16_t value = 0;
    bool isNumber = true;
    std::string text;
    Place place = Place::kPath;
    bool optional = false;  // a text written only where the settings hold one
  };
  static PathChoice Item(int32_t item, int32_t key, int16_t value) {
    PathChoice write({item, key}, value);
    write.place = Place::kItem;
    return write;
  }
  // A private setting by name with its key path, its range, or its named values.
  struct PrivateSetting {
    const char* name;
    std::vector<int32_t> path;
    int16_t minimum;
    int16_t maximum;
    std::vector<std::pair<std::string, int16_t>> names;
    // Named values that are taken by their numbers too (those of minimum to maximum), as
    // scripts wrote them before they had names.
    bool numbered = false;
  };
  // One rule a named setting: checks the value against the offer and adds its writes.
  typedef bool (JobChoices::*AddRule)(const std::string& name, const std::string& value, std::string& error);
  struct NamedRule {
    const char* name;
    AddRule add;
  };
  static const std::vector<NamedRule>& Rules();
  static const std::vector<PrivateSetting>& PrivateSettings();
  // The values of the settings the printer's configuration offers or not ("staple",
  // "job-retention").
  static const JobOffer::Names& ConfiguredNames(const std::string& name);
  bool AddListed(const std::string& name, const std::string& value, std::string& error);
  bool AddPaper(const std::string& name, const std::string& value, std::string& error);
  bool AddCopies(const std::string& name, const std::string& value, std::string& error);
  bool AddCustomSize(const std::string& name, const std::string& value, std::string& error);
  bool AddResolution(const std::string& name, const std::string& value, std::string& error);
  bool AddFitTo(const std::string& name, const std::string& value, std::string& error);
  bool AddPaperType(const std::string& name, const std::string& value, std::string& error);
  bool AddBookletPaper(const std::string& name, const std::string& value, std::string& error);
  bool AddBackCoverTray(const std::string& name, const std::string& value, std::string& error);
  bool AddJobPin(const std::string& name, const std::string& value, std::string& error);
  bool AddQuickSet(const std::string& name, const std::string& value, std::string& error);
  bool AddConfigured(const std::string& name, const std::string& value, std::string& error);
  bool AddPrivate(const PrivateSetting& setting, const std::string& value, std::string& error);
  // The numbers a private setting takes: its own range, or the model's where the model has one.
  std::pair<int16_t, int16_t> RangeOf(const PrivateSetting& setting) const;
  // A choice by key path: a path a named setting sets goes through that setting's rule.
  bool AddPath(const std::string& name, const std::string& value, std::string& error);
  static bool ParsePathChoice(const std::string& name, const std::string& value, PathChoice& choice,
                              std::string& error);
  // The named setting's value that a value at its path is; false when the setting does not offer it.
  bool NamedValue(const std::string& setting, const PathChoice& choice, std::string& named) const;
  // The values a list setting offers (the printer's configuration's, unless --raw); false for a
  // setting of no list.
  bool Offered(const std::string& name, JobOffer::Names& names) const;
  // What a path of the named setting takes, with the numbers of its names.
  std::string PathValues(const std::string& setting) const;
  bool Refuse(const std::string& name, std::string& error) const;
  // Whether the paper is one beyond the printer's own, printed fitted on another.
  bool IsLargePaper(int16_t code) const;
  // The papers a booklet's sheets may be: the printer's own that the sheets' booklet list
  // names; a paper the printer cannot feed makes no booklet.
  JobOffer::Names BookletPapers() const;
  // The papers "Print Document On" prints on: the printer's own.
  JobOffer::Names FitPapers() const;
  static bool Write(GAttributeComposite& settings, const PathChoice& choice, std::string& error);
  std::string ValuesOf(const std::string& name) const;

  JobOffer offer_;
  // What the choices set, in the order they were made.
  std::vector<PathChoice> writes_;
  bool customPaper_ = false;  // the last paper chosen is the custom size
  bool customNamed_ = false;  // some paper chosen was
  bool haveWidth_ = false;
  bool haveLength_ = false;
};
