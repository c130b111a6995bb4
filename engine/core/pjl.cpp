// The PJL writer.
#include "engine/core/pjl.h"

#include "engine/core/assoc.h"
#include "engine/core/config.h"
#include "engine/core/dispstr.h"
#include "engine/core/docchan.h"
#include "engine/core/doccmd.h"
#include "engine/core/errcmd.h"
#include "engine/core/media.h"
#include "engine/core/papdev.h"
#include "engine/core/strattr.h"
#include "engine/core/valueattr.h"
#include "engine/services/osfactry.h"
#include "engine/services/osversion.h"
#include "engine/services/outchan.h"
#include "engine/services/strconv.h"

TRV_DEFINE_CLASS(GPJL, GPeripheralComposite);

namespace {

// Keys of the settings the writer reads from the document state.
enum : int32_t {
  kPjlSwitch = 579,
  kContext = 956,
  kUserName = 975,
  kComputerName = 1000,
  kDomainName = 999,
  kMessage = 800,
  kMessageKind = 801,
  kCopies = 247,
  kLiteralPjl = 240,
  kEdgeSmoothing = 250,
  kDuplex = 253,
  kPrintOnBack = 245,
  kDateTemplates = 596,
  kCleaning = 703,
  kTonerSaving = 252,
  kOutputBin = 248,
  kBookletMaker = 982,
  kStapling = 278,
  kStapleOption = 289,
  kThermalBinder = 612,
  kPageProtection = 251,
  kMedium = 259,
  kTrayTemperature = 907,
  kTemperatureVariables = 931,
  kHoldMode = 287,
  kPrivateJob = 290,
  kHoldUser = 440,
  kHoldJobName = 282,
  kHoldPin = 284,
  kResolutionSettings = 249,
  kBitsPerPixelFlags = 955,
  kEdgeToEdge = 442,
  kExtraLines = 985,
  kLanguageName = 373,
  kResolution = 323,
  kBitsPerPixel = 325,
};

// Keys of the configuration entries the writer reads.
enum : int32_t {
  kPaperNames = 192,
  kBinNames = 93,
  kTemperatureWords = 906,
  kTemperatureVariableLists = 930,
  kPaperHandlingDevices = 90,
  kResolutionModes = 206,
};

const char kNoContext[] = "Context data is not available";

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
  std::string SafeTextOf(int32_t key) const { return PjlSafe(TextOf(key)); }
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
    case 0: return PjlSetLine("DUPLEX=OFF");
    case 1: return PjlSetLine("DUPLEX=ON") + PjlSetLine("BINDING=SHORTEDGE");
    case 2: return PjlSetLine("DUPLEX=ON") + PjlSetLine("BINDING=LONGEDGE");
    default: return std::string();
  }
}

std::string onOff(int16_t value) { return value ? "ON" : "OFF"; }

std::string outputProcessingLines(const JobSettings& job, int16_t bin) {
  std::string lines = PjlSetLine("PROCESSING=OUTPUT");
  if (bin == 11) lines += PjlSetLine("PROCESSINGTYPE=FACE_UP") + PjlSetLine("PROCESSINGOPTION=FACE_UP");
  if (bin == 12) lines += PjlSetLine("PROCESSINGTYPE=FACE_DOWN") + PjlSetLine("PROCESSINGOPTION=FACE_DOWN");
  if (GValueAttribute* booklet = job.Value(kBookletMaker)) {
    if (booklet->GetValue() == 1) {
      lines += PjlSetLine("PROCESSINGTYPE=BOOKLET_MAKER") + PjlSetLine("PROCESSINGOPTION=BOOKLET_MAKER");
    } else {
      booklet->SetValue(0);
    }
  }
  if (job.ValueOf(kStapling) != 0) {
    lines += PjlSetLine("PROCESSINGTYPE=STAPLING");
    if (job.Has(kStapleOption)) {
      if (job.ValueOf(kStapleOption) == 8) lines += PjlSetLine("PROCESSINGOPTION=ONE_STAPLE");
      if (job.ValueOf(kStapleOption) == 9) lines += PjlSetLine("PROCESSINGOPTION=TWO_STAPLE");
    }
  }
  return lines + PjlSetLine("PROCESSINGBOUNDARY=RPLK");
}

std::string binLine(const JobSettings& job, int16_t bin) {
  if (bin >= 30 && bin <= 59) {
    const RWCString* name = job.Association(kBinNames, bin);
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
  bool hasOption = job.Has(kStapleOption);
  int16_t option = job.ValueOf(kStapleOption);
  if (job.ValueOf(kStapling) != 0) {
    std::string lines = PjlSetLine("FINISH=STAPLE");
    if (hasOption && option >= 0 && option <= 6) lines += PjlSetLine(std::string("STAPLEOPTION=") + staples[option]);
    return lines;
  }
  std::string lines = PjlSetLine("FINISH=NONE");
  if (hasOption && option != 7) lines += PjlSetLine("STAPLEOPTION=NONE");
  return lines;
}

std::string thermalBinderLines(const JobSettings& job) {
  GValueAttribute* binder = job.Value(kThermalBinder);
  if (binder->GetValue() == 1) {
    return PjlSetLine("FINISH=ON") + PjlSetLine("FINISHERTYPE=THERMALBINDER") + PjlSetLine("FINISHEROPTION=REGULARBIND");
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
  GMedia* medium = DynCast<GMedia>(job.Find(kMedium));
  if (medium) code = medium->GetPaperId();
  const RWCString* name = job.Association(kPaperNames, code);
  return PjlSetLine("PAPER=" + (name ? name->std() : std::string("CUSTOM")));
}

std::string temperatureLines(const JobSettings& job) {
  const RWCString* word = job.Association(kTemperatureWords, job.ValueOf(kTrayTemperature));
  if (!word) return std::string();
  // Without a selector the variable list is treated as absent.
  const RWCString* variables = job.Has(kTemperatureVariables)
                                   ? job.Association(kTemperatureVariableLists, job.ValueOf(kTemperatureVariables))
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

std::string retentionLines(const JobSettings& job, int16_t mode) {
  std::string user = job.TextOf(kHoldUser);
  if (user.empty() || !IsPjlSafe(user)) user = "?";
  // The job name can come from a DEVMODE: like the PIN it passes only when PJL-safe.
  std::string jobName = job.SafeTextOf(kHoldJobName);
  std::string pin = job.SafeTextOf(kHoldPin);
  std::string privateLines = PjlSetLine("HOLDTYPE=PRIVATE") + PjlSetLine("HOLDKEY=" + quoted(pin));
  std::string identification = PjlSetLine("USERNAME=" + quoted(user)) + PjlSetLine("JOBNAME=" + quoted(jobName));
  switch (mode) {
    case 1: return PjlSetLine("HOLD=ON") + PjlSetLine("HOLDTYPE=PUBLIC") + identification;
    case 2: return PjlSetLine("HOLD=PROOF") + identification;
    case 3: return PjlSetLine("HOLD=STORE") + (job.ValueOf(kPrivateJob) ? privateLines : std::string()) + identification;
    case 4: return PjlSetLine("HOLD=ON") + privateLines + identification;
    default: return PjlSetLine("HOLD=OFF");
  }
}

std::string resolutionLines(const JobSettings& job) {
  uint16_t resolution = 600;
  uint16_t depth = 1;
  if (MPersistentObject* settings = job.Find(kResolutionSettings)) {
    if (GValueAttribute* r = DynCast<GValueAttribute>(settings->FindByKey(kResolution))) resolution = r->GetValue();
    if (GValueAttribute* d = DynCast<GValueAttribute>(settings->FindByKey(kBitsPerPixel))) depth = d->GetValue();
  }
  bool writeDepth = false;
  MPersistentObject* modes = job.Configuration() ? job.Configuration()->FindByKey(kResolutionModes) : nullptr;
  if (modes) {
    std::unique_ptr<MPersistentIterator> it(modes->CreateIterator());
    while (it->Next() && !writeDepth) {
      MPersistentObject* mode = it->Current();
      GValueAttribute* bits = mode ? DynCast<GValueAttribute>(mode->FindByKey(kBitsPerPixel)) : nullptr;
      writeDepth = bits && bits->GetValue() == 2;
    }
  }
  if (!writeDepth && job.Has(kBitsPerPixelFlags) && depth == 1) {
    int16_t flags = job.ValueOf(kBitsPerPixelFlags);
    writeDepth = ((flags & 1) && resolution == 300) || ((flags & 2) && resolution == 600);
  }
  std::string lines = PjlSetLine("RESOLUTION=" + std::to_string(resolution));
  if (writeDepth) lines += PjlSetLine("BITSPERPIXEL=" + std::to_string(depth));
  return lines;
}

std::string extraLines(const JobSettings& job) {
  MPersistentObject* extra = job.Find(kExtraLines);
  if (!extra) return std::string();
  std::string lines;
  std::unique_ptr<MPersistentIterator> it(extra->CreateIterator());
  while (it->Next()) {
    GStringAttribute* line = DynCast<GStringAttribute>(it->Current());
    if (line) lines += line->GetValue().std() + kPjlLineEnd;
  }
  return lines;
}

// Hands a command to every child in order; what they answer is not used.
void passToChildren(const GPeripheralComposite& writer, GCommand* command) {
  for (uint32_t i = 0; i < writer.Children().GetCount(); ++i) {
    GPeripheral* child = writer.ChildAt(i);
    if (!child) continue;
    GCountedHandle answer(child->ProcessCommand(command));
  }
}

GStatus writeText(GOutputChannel* channel, const std::string& text) {
  uint32_t written = 0;
  return channel->Write(RWCString(text), &written);
}

}  // namespace

GPJL::GPJL() { EnsureSubStates(); }

GPJL::GPJL(const RWCString& name) : GPeripheralComposite(name, nullptr, nullptr, 0) { EnsureSubStates(); }

GPJL::GPJL(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPeripheralComposite(name, defaultState, configuration, key) {
  EnsureSubStates();
}

GPJL::GPJL(const GPJL& other)
    : GPeripheralComposite(other), mediaState_(other.mediaState_), jobName_(other.jobName_) {}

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
      DynCast<GValueAttribute>(GetStateFor(keys::peripheral::kDocumentState)->FindByKey(kPjlSwitch));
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
    if (MPersistentObject* devices = own->FindByKey(kPaperHandlingDevices)) return devices;
  }
  for (GPeripheral* parent : GetParents()) {
    GConfiguration* configuration = parent ? parent->GetConfiguration() : nullptr;
    if (MPersistentObject* devices = configuration ? configuration->FindByKey(kPaperHandlingDevices) : nullptr) {
      return devices;
    }
  }
  return nullptr;
}

std::string GPJL::ComposeHeader(GDocumentStart* command) {
  JobSettings job(GetStateFor(keys::peripheral::kDocumentState), GetConfiguration(), FindPaperHandlingDevices());
  PjlClock clock{};
  bool haveClock = localClock(clock);
  std::string header = kPjlUel;

  RWCString documentName;
  WideToNarrow(command->GetDocumentName(), documentName);
  jobName_ = RWCString(PjlSafe(documentName.std()));
  header += std::string(kPjlPrefix) + "JOB NAME=" + quoted(jobName_.std()) + kPjlLineEnd;

  std::string context = job.Text(kContext) ? job.TextOf(kContext) + systemSuffix() : std::string(kNoContext);
  header += kPjlCommentPrefix + quoted(context) + kPjlLineEnd;
  if (job.Text(kUserName)) {
    header += kPjlCommentPrefix + quoted("Username: " + job.SafeTextOf(kUserName)) + kPjlLineEnd;
    header += jobAttribute("JobAcct1=", job.SafeTextOf(kUserName));
  }
  if (job.Text(kComputerName)) header += jobAttribute("JobAcct2=", job.SafeTextOf(kComputerName));
  if (job.Text(kDomainName)) header += jobAttribute("JobAcct3=", job.SafeTextOf(kDomainName));
  if (haveClock) header += jobAttribute("JobAcct4=", PjlAccountingTime(clock));
  if (job.Text(kMessage)) {
    const char* display = job.ValueOf(kMessageKind) != 0 ? "OPMSG DISPLAY = " : "RDYMSG DISPLAY = ";
    header += kPjlPrefix + std::string(display) + quoted(job.SafeTextOf(kMessage)) + kPjlLineEnd;
  }
  if (job.Has(kCopies) && job.ValueOf(kCopies) > 1) header += PjlSetLine("QTY=" + std::to_string(job.ValueOf(kCopies)));
  // Raw PJL by design: the text goes out as it stands.
  if (job.Text(kLiteralPjl)) header += job.TextOf(kLiteralPjl);
  if (job.Has(kEdgeSmoothing) && job.ValueOf(kEdgeSmoothing) >= 0) header += edgeSmoothing(job.ValueOf(kEdgeSmoothing));
  if (job.Has(kDuplex)) header += duplexLines(job.ValueOf(kDuplex));
  if (job.Has(kPrintOnBack)) header += PjlSetLine("PRINTONBACKSIDE=" + onOff(job.ValueOf(kPrintOnBack)));
  // The templates can come from a DEVMODE: they pass only when PJL-safe.
  if (job.Text(kDateTemplates) && haveClock) header += PjlDateLines(job.SafeTextOf(kDateTemplates), clock);
  if (job.Has(kCleaning)) header += PjlSetLine("CLEANING=" + onOff(job.ValueOf(kCleaning)));
  if (job.Has(kTonerSaving) && job.ValueOf(kTonerSaving) >= 0 && job.ValueOf(kTonerSaving) <= 1) {
    header += PjlSetLine("SPARNIX=" + onOff(job.ValueOf(kTonerSaving)));
  }
  int16_t bin = job.ValueOf(kOutputBin);
  bool processing = job.Has(kOutputBin) && bin >= 9 && bin <= 12;
  if (processing) header += outputProcessingLines(job, bin);
  if (!processing && job.Has(kOutputBin)) header += binLine(job, bin);
  if (!processing && job.Has(kStapling)) header += finishingLines(job);
  if (!processing && job.Has(kThermalBinder)) header += thermalBinderLines(job);
  if (job.Has(kPageProtection) && job.ValueOf(kPageProtection) >= 0) header += pageProtectionLine(job.ValueOf(kPageProtection));
  if (job.Find(kMedium) && job.HasAssociation(kPaperNames)) header += paperLine(job);
  if (job.Has(kTrayTemperature)) header += temperatureLines(job);
  if (job.Has(kHoldMode) && job.ValueOf(kHoldMode) >= 0) header += retentionLines(job, job.ValueOf(kHoldMode));
  mediaState_.Clear();
  header += resolutionLines(job);
  if (job.Has(kEdgeToEdge) && job.ValueOf(kEdgeToEdge) >= 0) {
    header += PjlSetLine(job.ValueOf(kEdgeToEdge) == 0 ? "EDGETOEDGE=NO" : "EDGETOEDGE=YES");
  }
  passToChildren(*this, command);
  header += extraLines(job);
  GState* current = GetCurrentState();
  GStringAttribute* language = current ? DynCast<GStringAttribute>(current->FindByKey(kLanguageName)) : nullptr;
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
  GStatus status = writeText(channel, ComposeHeader(command));
  if (status != kStatusOk) return status;
  GStatus ignored = channel->Poll();  // a busy printer shows at the page ends
  (void)ignored;
  EnterDocument();
  return kStatusOk;
}

GStatus GPJL::EndDocument(GDocumentEnd* command) {
  EnterIdle();
  passToChildren(*this, command);
  JobSettings job(GetStateFor(keys::peripheral::kDocumentState), GetConfiguration());
  std::string trailer = std::string(kPjlUel) + extraLines(job) + kPjlPrefix + "EOJ NAME=" + quoted(jobName_.std()) +
                        kPjlLineEnd + kPjlUel;
  GOutputChannel* channel = GetOutputChannel();
  if (!channel) return kStatusNoChannel;
  GStatus status = writeText(channel, trailer);
  if (status != kStatusOk) return status;
  if (OwnsOutputChannel()) return channel->Close();
  return kStatusOk;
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
