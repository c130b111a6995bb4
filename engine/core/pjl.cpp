// The PJL writer.
#include "engine/core/pjl.h"

#include "engine/core/association.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/document_channel.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/error_report.h"
#include "engine/services/os_version.h"
#include "engine/services/osfactry.h"
#include "engine/services/output_channel.h"

#include <algorithm>
#include <string>
#include <vector>

TRV_DEFINE_CLASS(GPJL, GPeripheralComposite);

namespace {

// The source the job header's warnings name.
constexpr const char* kPjlSource = "pjl";

using namespace keys;

const char kNoContext[] = "Context data is not available";
// "\r\n", which ends every line.
constexpr size_t kLineEndBytes = 2;

// The settings of one job as the writer reads them.
class JobSettings {
 public:
  JobSettings(GState* document, GConfiguration* configuration, MPersistentObject* devices = nullptr)
      : document_(document), configuration_(configuration), devices_(devices) {}

  GValueAttribute* Value(int32_t key) const {
    return document_ ? DynCast<GValueAttribute>(document_->FindByKey(key)) : nullptr;
  }
  bool Has(int32_t key) const { return Value(key) != nullptr; }
  int16_t ValueOf(int32_t key) const { return Value(key) ? Value(key)->GetValue() : 0; }
  GStringAttribute* Text(int32_t key) const {
    return document_ ? DynCast<GStringAttribute>(document_->FindByKey(key)) : nullptr;
  }
  std::string TextOf(int32_t key) const { return Text(key) ? Text(key)->GetValue().std() : std::string(); }
  // A text for a PJL string (context, panel message, date lines, PIN, user, computer and domain
  // names): every one can come from a DEVMODE, and every one takes the one rule of PjlString.
  std::string StringOf(int32_t key) const { return PjlString(TextOf(key)); }
  MPersistentObject* Find(int32_t key) const { return document_ ? document_->FindByKey(key) : nullptr; }
  GConfiguration* Configuration() const { return configuration_; }
  // The paper-handling devices (item 90), or null.
  MPersistentObject* Devices() const { return devices_; }

  // The text an association list of the configuration gives for a number, or null.
  const RWCString* Association(int32_t listKey, int16_t number) const {
    if (!configuration_) return nullptr;
    MAssociationList* list = DynCast<MAssociationList>(configuration_->FindByKey(listKey));
    if (!list) return nullptr;
    GValueAttribute probe(number, 0);
    GSelectionString* entry = DynCast<GSelectionString>(list->FindValue(&probe));
    return entry ? &entry->GetText() : nullptr;
  }
  bool HasAssociation(int32_t listKey) const {
    return configuration_ && DynCast<MAssociationList>(configuration_->FindByKey(listKey));
  }

 private:
  GState* document_;
  GConfiguration* configuration_;
  MPersistentObject* devices_;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string jobAttribute(const char* name, const std::string& value) {
  return std::string(kPjlJobAttribute) + quoted(std::string(name) + value) + kPjlLineEnd;
}

// What a settings text is called in a warning: its name and its key path.
const char* settingName(int32_t key) {
  switch (key) {
    case document::kJobContext:
      return "the job context (362/956)";
    case document::kUserName:
      return "the user name (362/975)";
    case document::kComputerName:
      return "the computer name (362/1000)";
    case document::kDomainName:
      return "the domain name (362/999)";
    case document::kPanelMessage:
      return "the panel message (362/800)";
    case document::kDateTemplates:
      return "a date and time line (362/596)";
    case document::kHoldUser:
      return "the held job's user name (362/440)";
    case document::kHoldJobName:
      return "the held job's name (362/282)";
    case document::kHoldPin:
      return "the held job's PIN (362/284)";
    case document::kLiteralPjl:
      return "a literal PJL line (362/240)";
    case document::kPjlLines:
      return "an extension's PJL line (362/985)";
    default:
      return "the document name";
  }
}

// The texts of one job's header fitted to its lines: a settings text comes from the DEVMODE,
// of any length, and one line too long for the printer or interpreter loses the whole job
// there.  A text is cut to what its line leaves (it is already PJL-safe, one byte a character,
// so a cut never opens a quote or splits a character), and each setting cut is named once.
class HeaderFit {
 public:
  // The text, cut when a line whose other bytes are `others` cannot take it whole.
  std::string Fit(const std::string& text, size_t others, int32_t key) {
    const size_t room = PjlTextRoom(others);
    if (text.size() <= room) return text;
    Warn(key, "is " + std::to_string(text.size()) + " characters, more than its PJL line takes (" +
                  std::to_string(kPjlLineLimit) + " bytes); the job header carries its first " + std::to_string(room));
    return text.substr(0, room);
  }
  // head, the text quoted and fitted, tail and the line end.
  std::string QuotedLine(const std::string& head, const std::string& text, int32_t key, const std::string& tail = "") {
    const size_t others = head.size() + tail.size() + 2 + kLineEndBytes;
    return head + quoted(Fit(text, others, key) + tail) + kPjlLineEnd;
  }
  void Warn(int32_t key, const std::string& what) {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    const std::string message = std::string(settingName(key)) + " " + what;
    ReportError(kSeverityWarning, kErrorPjlTextCut, kPjlSource, __LINE__, message.c_str());
  }

 private:
  std::vector<int32_t> warned_;
};

bool localClock(PjlClock& clock) {
  GOSFactory* factory = GOSFactory::Instance();
  GTimeFields local;
  GTimeFields shifted;
  int16_t bias = 0;
  if (!factory || !factory->GetLocalTime(&local, &shifted, &bias)) return false;
  clock = PjlClock{local.year, local.month, local.day, local.hour, local.minute, local.second, bias};
  return true;
}

std::string systemSuffix() {
  GOSVersionInfo record;
  GOSFactory* factory = GOSFactory::Instance();
  if (factory) factory->GetPlatformVersion(&record);
  return PjlSystemSuffix(record.kind, record.minor);
}

std::string edgeSmoothing(int16_t level) {
  static const char* const words[] = {"OFF", "LIGHT", "MEDIUM", "DARK", "ON"};
  // A level above 4 has no word: the keyword goes out alone, as the printer firmware ignores it.
  return PjlSetLine(std::string("VELMAR=") + (level <= 4 ? words[level] : ""));
}

std::string duplexLines(int16_t duplex) {
  switch (duplex) {
    case 0:
      return PjlSetLine("DUPLEX=OFF");
    case 1:
      return PjlSetLine("DUPLEX=ON") + PjlSetLine("BINDING=SHORTEDGE");
    case 2:
      return PjlSetLine("DUPLEX=ON") + PjlSetLine("BINDING=LONGEDGE");
    default:
      return std::string();
  }
}

std::string onOff(int16_t value) { return value ? "ON" : "OFF"; }

std::string outputProcessingLines(const JobSettings& job, int16_t bin) {
  std::string lines = PjlSetLine("PROCESSING=OUTPUT");
  if (bin == 11) lines += PjlSetLine("PROCESSINGTYPE=FACE_UP") + PjlSetLine("PROCESSINGOPTION=FACE_UP");
  if (bin == 12) lines += PjlSetLine("PROCESSINGTYPE=FACE_DOWN") + PjlSetLine("PROCESSINGOPTION=FACE_DOWN");
  if (GValueAttribute* booklet = job.Value(document::kBookletMaker)) {
    if (booklet->GetValue() == 1) {
      lines += PjlSetLine("PROCESSINGTYPE=BOOKLET_MAKER") + PjlSetLine("PROCESSINGOPTION=BOOKLET_MAKER");
    } else {
      booklet->SetValue(0);
    }
  }
  if (job.ValueOf(document::kStapling) != 0) {
    lines += PjlSetLine("PROCESSINGTYPE=STAPLING");
    if (job.Has(document::kStapleOption)) {
      if (job.ValueOf(document::kStapleOption) == 8) lines += PjlSetLine("PROCESSINGOPTION=ONE_STAPLE");
      if (job.ValueOf(document::kStapleOption) == 9) lines += PjlSetLine("PROCESSINGOPTION=TWO_STAPLE");
    }
  }
  return lines + PjlSetLine("PROCESSINGBOUNDARY=RPLK");
}

std::string binLine(const JobSettings& job, int16_t bin) {
  if (bin >= 30 && bin <= 59) {
    const RWCString* name = job.Association(printer::kPjlBinMap, bin);
    // An unnamed bin leaves the keyword without a value; the printer then uses its default.
    return PjlSetLine("OUTBIN=" + (name ? name->std() : std::string()));
  }
  bool found = false;
  uint16_t noted = 2;
  MPersistentObject* devices = job.Devices();
  if (devices) {
    std::unique_ptr<MPersistentIterator> it(devices->CreateIterator());
    while (it->Next()) {
      GPaperHandlingDevice* device = DynCast<GPaperHandlingDevice>(it->Current());
      if (device && device->IsOptional() && device->IsInstalled() && device->GetKind() == kOutputUnit) {
        found = true;
        noted = device->GetConfigurationId();
        break;
      }
    }
  }
  return PjlSetLine("OUTBIN=" + PjlBinName(bin, found, noted));
}

std::string finishingLines(const JobSettings& job) {
  static const char* const staples[] = {"DEFAULT", "ONE", "ONEANGLED", "TWO", "THREE", "SIX", "CUSTOM"};
  bool hasOption = job.Has(document::kStapleOption);
  int16_t option = job.ValueOf(document::kStapleOption);
  if (job.ValueOf(document::kStapling) != 0) {
    std::string lines = PjlSetLine("FINISH=STAPLE");
    if (hasOption && option >= 0 && option <= 6) lines += PjlSetLine(std::string("STAPLEOPTION=") + staples[option]);
    return lines;
  }
  std::string lines = PjlSetLine("FINISH=NONE");
  if (hasOption && option != 7) lines += PjlSetLine("STAPLEOPTION=NONE");
  return lines;
}

std::string thermalBinderLines(const JobSettings& job) {
  GValueAttribute* binder = job.Value(document::kThermalBinder);
  if (binder->GetValue() == 1) {
    return PjlSetLine("FINISH=ON") + PjlSetLine("FINISHERTYPE=THERMALBINDER") +
           PjlSetLine("FINISHEROPTION=REGULARBIND");
  }
  if (binder->GetValue() == 3) {
    binder->SetValue(0);
    return PjlSetLine("FINISH=NONE");
  }
  return std::string();
}

std::string pageProtectionLine(int16_t value) {
  static const char* const words[] = {"ON", "AUTO", "OFF", "LETTER", "LEGAL", "A4"};
  return PjlSetLine(std::string("PAGEPROTECT=") + (value <= 5 ? words[value] : "AUTO"));
}

std::string paperLine(const JobSettings& job) {
  int16_t code = 1;
  GMedia* medium = DynCast<GMedia>(job.Find(document::kMedium));
  if (medium) code = medium->GetPaperId();
  const RWCString* name = job.Association(pjl::kPaperNames, code);
  return PjlSetLine("PAPER=" + (name ? name->std() : std::string("CUSTOM")));
}

std::string temperatureLines(const JobSettings& job) {
  const RWCString* word = job.Association(pjl::kTemperatureWords, job.ValueOf(document::kPaperType));
  if (!word) return std::string();
  // Without a selector the variable list is treated as absent.
  const RWCString* variables =
      job.Has(document::kTemperatureSelector)
          ? job.Association(pjl::kTemperatureVariables, job.ValueOf(document::kTemperatureSelector))
          : nullptr;
  if (!variables) return PjlSetLine("TRAY1TEMP=" + word->std());
  std::string lines;
  std::string rest = variables->std();
  for (;;) {
    size_t comma = rest.rfind(',');
    std::string name = comma == std::string::npos ? rest : rest.substr(comma + 1);
    lines += PjlSetLine(name + "=" + word->std());
    if (comma == std::string::npos) break;
    rest.resize(comma);
  }
  return lines;
}

// A held job is found at the printer's panel by its user and its name: without names of its
// own it carries the user the accounting lines name and the document's name.  A job asked to be
// private stays private whatever its PIN: a DEVMODE from another program or machine may carry a
// PIN the sheets would not let a user type, and holding such a job publicly would let anyone at
// the printer release a confidential document.
std::string retentionLines(const JobSettings& job, int16_t mode, const std::string& documentName, HeaderFit& fit) {
  std::string user = PrintableName(job.TextOf(document::kHoldUser));
  int32_t userKey = document::kHoldUser;
  if (user.empty()) {
    user = PrintableName(job.TextOf(document::kUserName));
    userKey = document::kUserName;
  }
  user = PjlSafe(user);
  if (user.empty()) user = "?";
  // The job name can come from a DEVMODE: like the PIN it passes only when PJL-safe, and then
  // by the rule of the header's names.
  const std::string heldName = job.TextOf(document::kHoldJobName);
  std::string jobName = IsPjlSafe(heldName) ? PjlString(heldName) : std::string();
  if (jobName.empty()) jobName = documentName;
  // Any PJL-safe PIN goes out as it stands, of whatever length; one the header's rule would
  // change (a quote, a control or C1 byte) cannot be typed at the keypad either and goes out
  // empty, the job still private.
  std::string pin = job.TextOf(document::kHoldPin);
  if (PjlString(pin) != pin) pin.clear();
  // A PIN too long for its line keeps the first characters that fit (the warning says how many):
  // the job stays private, under a PIN still no panel user guesses.
  const std::string pinHead = std::string(kPjlPrefix) + "SET HOLDKEY=";
  pin = fit.Fit(pin, pinHead.size() + 2 + kLineEndBytes, document::kHoldPin);
  const bool privateAsked = mode == 4 || (mode == 3 && job.ValueOf(document::kPrivateJob));
  if (privateAsked && pin.empty()) {
    ReportError(kSeverityWarning, kErrorPrivateJobWithoutPin, kPjlSource, __LINE__,
                "the job is to be held as a private job but has no PIN (362/284) the job header can carry; it is "
                "held private with an empty PIN");
  }
  const std::string privateLines = PjlSetLine("HOLDTYPE=PRIVATE") + pinHead + quoted(pin) + kPjlLineEnd;
  const int32_t nameKey = jobName == documentName ? 0 : document::kHoldJobName;
  std::string identification = fit.QuotedLine(std::string(kPjlPrefix) + "SET USERNAME=", user, userKey) +
                               fit.QuotedLine(std::string(kPjlPrefix) + "SET JOBNAME=", jobName, nameKey);
  switch (mode) {
    case 1:
      return PjlSetLine("HOLD=ON") + PjlSetLine("HOLDTYPE=PUBLIC") + identification;
    case 2:
      return PjlSetLine("HOLD=PROOF") + identification;
    case 3:
      return PjlSetLine("HOLD=STORE") + (privateAsked ? privateLines : std::string()) + identification;
    case 4:
      return PjlSetLine("HOLD=ON") + privateLines + identification;
    default:
      return PjlSetLine("HOLD=OFF");
  }
}

std::string resolutionLines(const JobSettings& job) {
  uint16_t resolution = 600;
  uint16_t depth = 1;
  if (MPersistentObject* settings = job.Find(document::kResolution)) {
    if (GValueAttribute* r = DynCast<GValueAttribute>(settings->FindByKey(resolution::kX))) resolution = r->GetValue();
    if (GValueAttribute* d = DynCast<GValueAttribute>(settings->FindByKey(resolution::kDepth))) depth = d->GetValue();
  }
  bool writeDepth = false;
  MPersistentObject* modes = job.Configuration() ? job.Configuration()->FindByKey(printer::kResolutions) : nullptr;
  if (modes) {
    std::unique_ptr<MPersistentIterator> it(modes->CreateIterator());
    while (it->Next() && !writeDepth) {
      MPersistentObject* mode = it->Current();
      GValueAttribute* bits = mode ? DynCast<GValueAttribute>(mode->FindByKey(resolution::kDepth)) : nullptr;
      writeDepth = bits && bits->GetValue() == 2;
    }
  }
  if (!writeDepth && job.Has(document::kBitsPerPixelFlags) && depth == 1) {
    int16_t flags = job.ValueOf(document::kBitsPerPixelFlags);
    writeDepth = ((flags & 1) && resolution == 300) || ((flags & 2) && resolution == 600);
  }
  std::string lines = PjlSetLine("RESOLUTION=" + std::to_string(resolution));
  if (writeDepth) lines += PjlSetLine("BITSPERPIXEL=" + std::to_string(depth));
  return lines;
}

// The extension's lines; one too long for a PJL line is left out (named in a warning when a
// fit is given: the header's, not the trailer's).
std::string extraLines(const JobSettings& job, HeaderFit* fit) {
  MPersistentObject* extra = job.Find(document::kPjlLines);
  if (!extra) return std::string();
  std::string lines;
  std::unique_ptr<MPersistentIterator> it(extra->CreateIterator());
  while (it->Next()) {
    GStringAttribute* line = DynCast<GStringAttribute>(it->Current());
    if (!line) continue;
    const std::string& text = line->GetValue().std();
    if (text.size() <= PjlTextRoom(kLineEndBytes)) {
      lines += text + kPjlLineEnd;
    } else if (fit) {
      fit->Warn(document::kPjlLines, "of " + std::to_string(text.size()) + " bytes is longer than a PJL line takes (" +
                                         std::to_string(kPjlLineLimit) + " bytes) and is left out");
    }
  }
  return lines;
}

// Hands a command to every child in order (each sees it whatever the others answered); answers
// the code of the first child that answered an error, else 0.
GStatus passToChildren(const GPeripheralComposite& writer, GCommand* command) {
  GStatus status = kStatusOk;
  for (uint32_t i = 0; i < writer.Children().GetCount(); ++i) {
    GPeripheral* child = writer.ChildAt(i);
    if (!child) continue;
    GCountedHandle answer(child->ProcessCommand(command));
    const GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    if (error) status = FirstFailure(status, error->GetCode());
  }
  return status;
}

GStatus writeText(GOutputChannel* channel, const std::string& text) {
  uint32_t written = 0;
  return channel->Write(RWCString(text), &written);
}

// The language the job switches to (373): the generator's name, which the printer stage puts
// among the shared current state's own items.  The document and page settings inside that state
// come from a DEVMODE, which must neither name another language nor carry lines after the switch,
// so the name is not looked for in them.
const GStringAttribute* languageName(GState* current) {
  if (!current) return nullptr;
  std::unique_ptr<MPersistentIterator> it(current->CreateIterator());
  while (it->Next()) {
    const GStringAttribute* name = DynCast<GStringAttribute>(it->Current());
    if (name && name->GetKey() == printer::kLanguageName) return name;
  }
  return nullptr;
}

// The job enters PostScript.
bool entersPostScript(GState* current) {
  const GStringAttribute* language = languageName(current);
  return language && language->GetValue().std() == "POSTSCRIPT";
}

}  // namespace

GPJL::GPJL() { EnsureSubStates(); }

GPJL::GPJL(const RWCString& name) : GPeripheralComposite(name, nullptr, nullptr, 0) { EnsureSubStates(); }

GPJL::GPJL(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPeripheralComposite(name, defaultState, configuration, key) {
  EnsureSubStates();
}

GPJL::GPJL(const GPJL& other) : GPeripheralComposite(other), mediaState_(other.mediaState_), jobName_(other.jobName_) {}

GPJL::~GPJL() = default;

void GPJL::EnsureSubStates() {
  for (GState* state : {GetDefaultState(), GetCurrentState()}) {
    if (!state) continue;
    for (int32_t key :
         {keys::peripheral::kGraphicsState, keys::peripheral::kPageState, keys::peripheral::kDocumentState}) {
      if (!state->FindChild(GStateId, key)) state->AddChild(new GState(key));
    }
  }
  ForgetSubStates();
}

RWspace GPJL::binaryStoreSize() const {
  return GPeripheralComposite::binaryStoreSize() + mediaState_.binaryStoreSize() +
         static_cast<RWspace>(jobName_.length()) + 8;
}

template <class Stream>
void GPJL::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  mediaState_.saveGuts(stream);
  stream << jobName_;
}

template <class Stream>
void GPJL::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  mediaState_.restoreGuts(stream);
  stream >> jobName_;
}

void GPJL::saveGuts(RWvostream& stream) const {
  GPeripheralComposite::saveGuts(stream);
  SaveFields(stream);
}

void GPJL::saveGuts(RWFile& file) const {
  GPeripheralComposite::saveGuts(file);
  SaveFields(file);
}

void GPJL::restoreGuts(RWvistream& stream) {
  GPeripheralComposite::restoreGuts(stream);
  RestoreFields(stream);
}

void GPJL::restoreGuts(RWFile& file) {
  GPeripheralComposite::restoreGuts(file);
  RestoreFields(file);
}

GCommand* GPJL::ProcessCommand(GCommand* command) {
  if (!command) return command;
  RWClassID id = command->isA();
  if (id != GDocumentStartId && id != GDocumentEndId && id != GJobAbortId) return command;
  GValueAttribute* pjlSwitch =
      DynCast<GValueAttribute>(GetStateFor(keys::peripheral::kDocumentState)->FindByKey(document::kPjlSwitch));
  if (pjlSwitch && pjlSwitch->GetValue() == 0) return command;
  GStatus status = command->Execute(this);
  if (status == kStatusOk) return command;
  return new GErrorCommand(status, command, 0);
}

// The printer model keeps its paper-handling devices with the device settings in the printer's
// configuration, where discovery updates them; a writer whose own configuration lacks them
// reads its printer's.
MPersistentObject* GPJL::FindPaperHandlingDevices() const {
  if (GConfiguration* own = GetConfiguration()) {
    if (MPersistentObject* devices = own->FindByKey(printer::kPaperHandlingDevices)) return devices;
  }
  for (GPeripheral* parent : GetParents()) {
    GConfiguration* configuration = parent ? parent->GetConfiguration() : nullptr;
    if (MPersistentObject* devices =
            configuration ? configuration->FindByKey(printer::kPaperHandlingDevices) : nullptr) {
      return devices;
    }
  }
  return nullptr;
}

std::string GPJL::ComposeHeader(GDocumentStart* command, GStatus* childFailure) {
  JobSettings job(GetStateFor(keys::peripheral::kDocumentState), GetConfiguration(), FindPaperHandlingDevices());
  PjlClock clock{};
  bool haveClock = localClock(clock);
  std::string header = kPjlUel;
  // Every text the settings put into a line is fitted to it; the job name is fitted once, for
  // the trailer's line too, which is as long.
  HeaderFit fit;
  const std::string jobHead = std::string(kPjlPrefix) + "JOB NAME=";
  jobName_ =
      RWCString(fit.Fit(PjlSafe(PrintableJobName(command->GetDocumentName())), jobHead.size() + 2 + kLineEndBytes, 0));
  header += jobHead + quoted(jobName_.std()) + kPjlLineEnd;

  // The context can come from a DEVMODE: like every PJL string it takes the one rule.
  if (job.Text(document::kJobContext)) {
    header +=
        fit.QuotedLine(kPjlCommentPrefix, job.StringOf(document::kJobContext), document::kJobContext, systemSuffix());
  } else {
    header += kPjlCommentPrefix + quoted(kNoContext) + kPjlLineEnd;
  }
  const std::string accounting = std::string(kPjlJobAttribute) + "\"JobAcct1=";
  if (job.Text(document::kUserName)) {
    // One cut for both lines, to the shorter room, so that they name the same user.
    const std::string user =
        fit.Fit(job.StringOf(document::kUserName), accounting.size() + 1 + kLineEndBytes, document::kUserName);
    header += kPjlCommentPrefix + quoted("Username: " + user) + kPjlLineEnd;
    header += jobAttribute("JobAcct1=", user);
  }
  if (job.Text(document::kComputerName)) {
    header += jobAttribute("JobAcct2=", fit.Fit(job.StringOf(document::kComputerName),
                                                accounting.size() + 1 + kLineEndBytes, document::kComputerName));
  }
  if (job.Text(document::kDomainName)) {
    header += jobAttribute("JobAcct3=", fit.Fit(job.StringOf(document::kDomainName),
                                                accounting.size() + 1 + kLineEndBytes, document::kDomainName));
  }
  if (haveClock) header += jobAttribute("JobAcct4=", PjlAccountingTime(clock));
  if (job.Text(document::kPanelMessage)) {
    const char* display = job.ValueOf(document::kPanelMessageKind) != 0 ? "OPMSG DISPLAY = " : "RDYMSG DISPLAY = ";
    header += fit.QuotedLine(kPjlPrefix + std::string(display), job.StringOf(document::kPanelMessage),
                             document::kPanelMessage);
  }
  // A PostScript job asks for its copies in its page-device request (/NumCopies), which holds
  // with or without this frame; a printer honouring both would multiply them.
  if (job.Has(document::kPrinterCopies) && job.ValueOf(document::kPrinterCopies) > 1 &&
      !entersPostScript(GetCurrentState()))
    header += PjlSetLine("QTY=" + std::to_string(job.ValueOf(document::kPrinterCopies)));
  // Literal PJL lines as the settings hold them, but only whole "@PJL" lines that keep the
  // printer in this job's PJL: the text can come from a DEVMODE a document carries.
  if (job.Text(document::kLiteralPjl)) {
    size_t tooLong = 0;
    header += SafeLiteralPjl(job.TextOf(document::kLiteralPjl), &tooLong);
    if (tooLong) {
      fit.Warn(document::kLiteralPjl, "is longer than a PJL line takes (" + std::to_string(kPjlLineLimit) +
                                          " bytes) and is left out, with any other that long");
    }
  }
  if (job.Has(document::kEdgeSmoothing) && job.ValueOf(document::kEdgeSmoothing) >= 0)
    header += edgeSmoothing(job.ValueOf(document::kEdgeSmoothing));
  if (job.Has(document::kDuplex)) header += duplexLines(job.ValueOf(document::kDuplex));
  if (job.Has(document::kPrintOnBack))
    header += PjlSetLine("PRINTONBACKSIDE=" + onOff(job.ValueOf(document::kPrintOnBack)));
  // The templates can come from a DEVMODE: they take the one rule of a PJL string.
  if (job.Text(document::kDateTemplates) && haveClock) {
    bool cut = false;
    header += PjlDateLines(job.StringOf(document::kDateTemplates), clock, &cut);
    if (cut) {
      fit.Warn(document::kDateTemplates, "is longer than a PJL line takes (" + std::to_string(kPjlLineLimit) +
                                             " bytes); the job header carries as much of it as fits");
    }
  }
  if (job.Has(document::kCleaningPage)) header += PjlSetLine("CLEANING=" + onOff(job.ValueOf(document::kCleaningPage)));
  if (job.Has(document::kTonerSaving) && job.ValueOf(document::kTonerSaving) >= 0 &&
      job.ValueOf(document::kTonerSaving) <= 1) {
    header += PjlSetLine("SPARNIX=" + onOff(job.ValueOf(document::kTonerSaving)));
  }
  int16_t bin = job.ValueOf(document::kOutputBin);
  bool processing = job.Has(document::kOutputBin) && bin >= 9 && bin <= 12;
  if (processing) header += outputProcessingLines(job, bin);
  if (!processing && job.Has(document::kOutputBin)) header += binLine(job, bin);
  if (!processing && job.Has(document::kStapling)) header += finishingLines(job);
  if (!processing && job.Has(document::kThermalBinder)) header += thermalBinderLines(job);
  if (job.Has(document::kPageProtection) && job.ValueOf(document::kPageProtection) >= 0)
    header += pageProtectionLine(job.ValueOf(document::kPageProtection));
  if (job.Find(document::kMedium) && job.HasAssociation(pjl::kPaperNames)) header += paperLine(job);
  if (job.Has(document::kPaperType)) header += temperatureLines(job);
  if (job.Has(document::kJobRetention) && job.ValueOf(document::kJobRetention) >= 0)
    header += retentionLines(job, job.ValueOf(document::kJobRetention), jobName_.std(), fit);
  mediaState_.Clear();
  header += resolutionLines(job);
  if (job.Has(document::kEdgeToEdge) && job.ValueOf(document::kEdgeToEdge) >= 0) {
    header += PjlSetLine(job.ValueOf(document::kEdgeToEdge) == 0 ? "EDGETOEDGE=NO" : "EDGETOEDGE=YES");
  }
  *childFailure = passToChildren(*this, command);
  header += extraLines(job, &fit);
  const GStringAttribute* language = languageName(GetCurrentState());
  // Without a language name there is nothing to switch to.
  if (language) header += kPjlEnterLanguage + language->GetValue().std() + kPjlLineEnd;
  return header;
}

GStatus GPJL::StartDocument(GDocumentStart* command) {
  GOutputChannel* channel = command->GetChannel();
  if (channel) {
    // Borrowed for this document: another stage opened it and will close and delete it.
    SetOutputChannel(channel, 0);
  } else {
    channel = CreateDocumentChannel(command);
    if (!channel) return kStatusNoChannel;
    SetOutputChannel(channel, 1);
    if (!channel->IsOpen()) return kStatusNoChannel;
    AttachOwnedChannel(command);
    GStatus status = channel->Open(command->GetDocumentName());
    if (status != kStatusOk) return status;
  }
  GStatus childFailure = kStatusOk;
  const std::string header = ComposeHeader(command, &childFailure);
  // A child that cannot start the document fails the job before anything of it is written.
  if (childFailure != kStatusOk) return childFailure;
  GStatus status = writeText(channel, header);
  if (status != kStatusOk) return status;
  GStatus ignored = channel->Poll();  // a busy printer shows at the page ends
  (void)ignored;
  EnterDocument();
  return kStatusOk;
}

GStatus GPJL::EndDocument(GDocumentEnd* command) {
  EnterIdle();
  // The trailer goes out and the channel is closed whatever the children answered; a child's
  // failure is then the answer.
  const GStatus childFailure = passToChildren(*this, command);
  JobSettings job(GetStateFor(keys::peripheral::kDocumentState), GetConfiguration());
  std::string trailer = std::string(kPjlUel) + extraLines(job, nullptr) + kPjlPrefix +
                        "EOJ NAME=" + quoted(jobName_.std()) + kPjlLineEnd + kPjlUel;
  GOutputChannel* channel = GetOutputChannel();
  if (!channel) return kStatusNoChannel;
  GStatus status = writeText(channel, trailer);
  if (status != kStatusOk) return status;
  if (OwnsOutputChannel()) status = channel->Close();
  return FirstFailure(status, childFailure);
}

GStatus GPJL::AbortJob(GJobAbort* command) {
  EnterIdle();
  GStatus ignored = GPeripheral::AbortJob(command);  // aborts an owned channel; nothing is written
  (void)ignored;
  return kStatusOk;
}

GStatus GPJL::SetValueAttribute(GValueAttribute*) { return kStatusOk; }
GStatus GPJL::SetStringAttribute(GStringAttribute*) { return kStatusOk; }
GStatus GPJL::SetEnumAttribute(GEnumAttribute*) { return kStatusOk; }
GStatus GPJL::SetRangeAttribute(GRangeAttribute*) { return kStatusOk; }
GStatus GPJL::SetTamsel(GTamsel*) { return kStatusOk; }
GStatus GPJL::SetPcl5e(GPcl5e*) { return kStatusOk; }
GStatus GPJL::SetPostScript(GPostScript*) { return kStatusOk; }

GStatus GPJL::SetMedia(GMedia* attribute) {
  if (attribute) mediaState_.AddChild(static_cast<MPersistentObject*>(attribute->copy()));
  return kStatusOk;
}
