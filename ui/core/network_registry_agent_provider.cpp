// The network registry agent's provider and its link: finding and asking the agent, the
// placeholders, the read-back and the handlers that bring the answers into item 228.
#include "ui/core/network_registry_agent_provider.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/range_attribute.h"
#include "engine/core/status.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device.h"
#include "engine/devices/device_help.h"
#include "engine/services/os_version.h"
#include "engine/services/osfactry.h"
#include "os/win32/processes.h"
#include "os/win32/registry.h"
#include "os/win32/threads.h"
#include "os/win32/user.h"
#include "os/win32/winspool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

TRV_DEFINE_CLASS(GPMLDescriptor, MPersistentObject);
TRV_DEFINE_CLASS(GNRAProvider, GProvider);

namespace {

namespace discovery = keys::discovery;
namespace options = keys::options;
namespace printer = keys::printer;
namespace ui = keys::ui;

// What the link writes before asking and what an unanswered value keeps.
constexpr char16_t kBlank[] = u" ";
// An answer that still reads 6400 after the request counts as not given. An agent that really
// reported 6400 could not be told apart from one that stayed silent.
constexpr uint32_t kDwordPlaceholder = 6400;
// The agent's request: wParam 3, then the codes 6 and 1 in turn.
constexpr WPARAM kRequestKind = 3;
constexpr int32_t kFirstRequest = 6;
constexpr int32_t kSecondRequest = 1;
// Discovery's outcome in item 228's 313.
constexpr int16_t kDiscoverySucceeded = 2;
constexpr int16_t kDiscoveryFailed = 1;
// Platforms on which the agent is looked up again after each request.
constexpr uint32_t kRelookupKind = 10;
constexpr uint32_t kRelookupFamily = 3;
// Divisor of the available-memory answer (bytes to the range's units).
constexpr uint32_t kAvailableMemoryUnit = 10486;
constexpr uint32_t kDiskStorageMedia = 3;

const std::u16string kAgentNameValue = u"RegistryAgentName";
const std::u16string kAgentName = u"RIZUD";
const std::u16string kRequestFlagValue = u"QxrdbUpdateRequest";
const std::u16string kModelNameValue = u"MODEL_NAME";

// Builds the numbered value names: prefix "PHD", index 2 and suffix "-MODEL" give "PHD2-MODEL".
std::u16string Indexed(const char16_t* prefix, int32_t index, const char16_t* suffix = u"") {
  std::u16string name = prefix;
  for (char c : std::to_string(index)) name += static_cast<char16_t>(c);
  return name + suffix;
}

// Folds A to Z only, independent of the locale; letters outside ASCII must match exactly.
char16_t LowerWide(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }
char LowerNarrow(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerWide(a[i]) != LowerWide(b[i])) return false;
  }
  return true;
}

std::string LowerText(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerNarrow);
  return lower;
}

// Only an empty text or exactly one space is blank, matching the placeholder that the link writes;
// two spaces would pass as an answer.
bool IsBlank(const std::u16string& text) { return text.empty() || text == kBlank; }

// The text in the ANSI code page; the agent's names are plain ASCII in practice.
RWCString Narrow(const std::u16string& text) {
  std::string out;
  GOSFactory* factory = GOSFactory::Instance();
  if (factory && factory->WideToAnsi(text.data(), text.size(), out)) return RWCString(out);
  // WideToAnsi may have left part of a result in the buffer, so it is emptied first. The fallback
  // then writes one '?' for each UTF-16 unit outside ASCII, two for a surrogate pair.
  out.clear();
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return RWCString(out);
}

// A direct child of the key and class, else null.
template <class T>
T* Child(const MPersistentObject* parent, int32_t key) {
  // The visitor returns false to stop at the first hit. The class must be exactly T, which is what
  // makes the static_cast valid; an object of a derived class is passed over.
  T* found = nullptr;
  deviceutil::ForEachChild(parent, [&](MPersistentObject* child) {
    if (child->GetKey() == key && child->isA() == T::kClassId) found = static_cast<T*>(child);
    return found == nullptr;
  });
  return found;
}

// The agent's input index of a tray id, or 0 for a tray the agent does not report.
int32_t InputIndexOfTray(int32_t trayId) {
  // Several trays can share one index: 1 and 2 both map to 2, and 4 and 13 to 5. Trays 21 to 26
  // follow a formula, so 21 gives 7 and 26 gives 12. CapacitiesMatch treats 0 as a mismatch.
  switch (trayId) {
    case 1:
    case 2:
      return 2;
    case 3:
      return 3;
    case 4:
    case 13:
      return 5;
    case 5:
      return 4;
    case 6:
      return 1;
    case 20:
      return 6;
    default:
      return trayId >= 21 && trayId <= 26 ? trayId - 14 : 0;
  }
}

// The configuration a reply-kind-1 device's memory block names: its second byte when the first
// is 1; 0 otherwise.
uint16_t ConfigurationOfReply(const std::vector<uint8_t>& block) {
  // At least three bytes are required although only two are read. A block of 1, 2, 0 gives
  // configuration 3; a block of 1, 2 alone gives 0.
  if (block.size() <= 2 || block[0] != 1) return 0;
  switch (block[1]) {
    case 1:
      return 4;
    case 2:
      return 3;
    case 3:
      return 5;
    case 4:
      return 2;
    default:
      return 0;
  }
}

struct Report {
  std::string model;  // lower case
  std::vector<uint8_t> memory;
};

// Every tray of the configuration has an index the agent reports, and its capacity equals the
// one reported for that index (an index without a report passes).  No trays: no match.
bool CapacitiesMatch(const GAttributeComposite& configuration,
                     const std::vector<std::pair<int32_t, uint32_t>>& capacities) {
  // Matching needs at least one tray, so the flag is kept apart from the result: a configuration
  // without trays would otherwise pass with nothing compared.
  bool anyTray = false;
  bool matches = true;
  deviceutil::ForEachChild(&configuration, [&](MPersistentObject* child) {
    const GTray* tray = DynCast<GTray>(child);
    if (!tray) return true;
    anyTray = true;
    const int32_t index = InputIndexOfTray(tray->GetId());
    if (index == 0) {
      matches = false;
      return false;
    }
    for (const auto& [reported, capacity] : capacities) {
      // The capacity is widened to a signed 64-bit value before comparing, so a large unsigned
      // report cannot turn into a negative number and equal a negative tray capacity.
      if (reported == index && static_cast<int64_t>(capacity) != tray->GetCapacity()) {
        matches = false;
        return false;
      }
    }
    return true;
  });
  return anyTray && matches;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GPMLDescriptor

template <class Stream>
void GPMLDescriptor::SaveFields(Stream& stream) const {
  // The order here is the stored format: version 1, name, value, data. RestoreFields must read the
  // same order, and binaryStoreSize must count the same parts.
  stream << int32_t(1) << name_ << value_ << data_;
}

template <class Stream>
void GPMLDescriptor::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  stream >> name_ >> value_ >> data_;
}

RWspace GPMLDescriptor::binaryStoreSize() const {
  // The two fours are the version number and value_; name_ and data_ report their own sizes.
  return MPersistentObject::binaryStoreSize() + 4 + name_.binaryStoreSize() + 4 + data_.binaryStoreSize();
}

void GPMLDescriptor::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GPMLDescriptor::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GPMLDescriptor::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GPMLDescriptor::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GPMLDescriptor::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  // Two descriptors are equal when the base part and the name agree; value_ and data_ are left out
  // of the comparison.
  return static_cast<const GPMLDescriptor*>(other)->name_ == name_;
}

// ---------------------------------------------------------------------------------------------
// GNRAProvider

template <class Stream>
void GNRAProvider::SaveFields(Stream& stream) const {
  // The format is the version, then for each list a 32-bit count followed by its descriptors. The
  // number of lists is not stored, so changing kListCount changes the format and calls for a new
  // version.
  stream << int32_t(1);
  for (const std::vector<GCountedHandle>& list : lists_) {
    stream << static_cast<uint32_t>(list.size());
    for (const GCountedHandle& descriptor : list) rwSaveObject(stream, descriptor.Get());
  }
}

template <class Stream>
void GNRAProvider::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Window and message are not part of the stream, since a window handle means nothing in a later
  // session. After a restore, Supports has to look the agent up again.
  window_ = nullptr;
  message_ = 0;
  for (std::vector<GCountedHandle>& list : lists_) {
    list.clear();
    uint32_t count = 0;
    stream >> count;
    // The count comes from outside: read until it is reached or the stream fails.
    for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
      // An object that is not a descriptor is skipped, so a list can end up shorter than its
      // stored count.
      if (GPMLDescriptor* descriptor = RestoreObjectAs<GPMLDescriptor>(stream)) list.emplace_back(descriptor);
    }
  }
}

RWspace GNRAProvider::binaryStoreSize() const {
  RWspace size = GProvider::binaryStoreSize() + 4;
  for (const std::vector<GCountedHandle>& list : lists_) {
    size += 4;
    for (const GCountedHandle& descriptor : list) size += rwStoreSize(descriptor.Get());
  }
  return size;
}

void GNRAProvider::saveGuts(RWvostream& stream) const {
  GProvider::saveGuts(stream);
  SaveFields(stream);
}

void GNRAProvider::saveGuts(RWFile& file) const {
  GProvider::saveGuts(file);
  SaveFields(file);
}

void GNRAProvider::restoreGuts(RWvistream& stream) {
  GProvider::restoreGuts(stream);
  RestoreFields(stream);
}

void GNRAProvider::restoreGuts(RWFile& file) {
  GProvider::restoreGuts(file);
  RestoreFields(file);
}

bool GNRAProvider::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The provider part holds nothing of its own beyond the root's.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GNRAProvider* provider = static_cast<const GNRAProvider*>(other);
  if (provider->window_ != window_ || provider->message_ != message_) return false;
  // The lists are compared position by position, so the same descriptors in another order make the
  // providers unequal. A null handle on this side also counts as a difference, even against
  // another null.
  for (size_t l = 0; l < kListCount; ++l) {
    const std::vector<GCountedHandle>& mine = lists_[l];
    const std::vector<GCountedHandle>& theirs = provider->lists_[l];
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i) {
      if (!mine[i].Get() || !mine[i].Get()->IsEqualTo(theirs[i].Get())) return false;
    }
  }
  return true;
}

void GNRAProvider::AddDescriptor(size_t list, GPMLDescriptor* descriptor) {
  // An index outside the lists or a null descriptor is ignored without notice.
  if (list < kListCount && descriptor) lists_[list].emplace_back(descriptor);
}

MPersistentObject* GNRAProvider::CreateForDevice(GPlatformDevice* device, const RWWString& name, uint32_t,
                                                 const RWWString& portName) {
  GNRALink* link = new (std::nothrow) GNRALink(this, device, name, portName);
  // Initialize is separate from the constructor and must run before the link is used: it opens the
  // printer handle that the link's reads and writes depend on. When the allocation fails the
  // caller gets null.
  if (link) link->Initialize();
  return link;
}

uint32_t GNRAProvider::GetCapabilityMask() const { return kNRAProviderMask; }

// Guards the agent a provider found (its window and message): sheets on several threads ask
// the process's provider at once.  Never held while a message is sent: the agent may take long.
namespace {
std::mutex& AgentLock() {
  // One lock serves all provider objects. Being a function-local static, it is created on first
  // use, and the language makes that creation thread-safe.
  static std::mutex lock;
  return lock;
}
}  // namespace

HWND GNRAProvider::GetAgentWindow() const {
  std::lock_guard<std::mutex> hold(AgentLock());
  return window_;
}

UINT GNRAProvider::GetAgentMessage() const {
  std::lock_guard<std::mutex> hold(AgentLock());
  return message_;
}

int GNRAProvider::Supports(uint32_t capability) {
  // The capability has to equal the whole mask; a value that merely shares bits with it is
  // refused.
  if (capability != kNRAProviderMask) return 0;
  const HWND window = GetAgentWindow();
  // A remembered window is checked once more before it counts, because Windows may reuse the
  // handle of a closed window. If the check fails, FindAgent searches afresh and replaces the
  // stored pair.
  if (window && GetAgentMessage() && IsTrustedAgentWindow(window)) return 1;
  return FindAgent();
}

// Decides by program file: the image path of the process that owns the window must equal the path
// configured under HKEY_LOCAL_MACHINE. A missing key, a wrong type or a failed query gives false.
bool GNRAProvider::IsTrustedAgentWindow(HWND window) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAgentProgramKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  std::u16string configured;
  // The first query only learns type and size. At least two bytes are needed for a single UTF-16
  // character.
  if (RegQueryValueExW(key, kAgentProgramValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size >= 2) {
    // One character more than reported keeps the text terminated even if the stored value lacks
    // its NUL: 10 bytes give a buffer of 6 characters.
    std::vector<char16_t> text(size / 2 + 1, u'\0');
    DWORD read = size;
    if (RegQueryValueExW(key, kAgentProgramValue, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &read) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      configured.assign(text.data(), std::min<size_t>(read / 2, text.size()));
      // Cuts at the first NUL, which a registry string normally includes in its size and which
      // would make the comparison below fail. Without a NUL, find returns npos and the whole text
      // stays.
      configured = configured.substr(0, configured.find(u'\0'));
    }
  }
  RegCloseKey(key);
  if (configured.empty()) return false;

  DWORD processId = 0;
  if (!GetWindowThreadProcessId(window, &processId) || processId == 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return false;
  // The length goes in as the buffer's capacity in characters and comes back as the path's length
  // without its NUL. A path that does not fit makes the query fail, and the window is then
  // refused.
  std::vector<char16_t> image(4096, u'\0');
  DWORD length = static_cast<DWORD>(image.size());
  const BOOL named = QueryFullProcessImageNameW(process, 0, image.data(), &length);
  CloseHandle(process);
  return named && SameIgnoringCase(std::u16string(image.data(), length), configured);
}

int GNRAProvider::FindAgent() {
  // Windows returns the same message number to every program that registers the same string in a
  // session, which is how this side and the agent agree on it.
  const UINT message = RegisterWindowMessageW(kAgentRequestMessage);
  HWND window = FindWindowW(kAgentWindowClass, nullptr);
  // A window of the agent's class that another program made is not the agent.
  if (window && !IsTrustedAgentWindow(window)) window = nullptr;
  // The search above runs without the lock; only the storing is guarded. A failed search stores
  // null as well, which clears a window remembered from before.
  std::lock_guard<std::mutex> hold(AgentLock());
  message_ = message;
  window_ = window;
  return window && message ? 1 : 0;
}

int GNRAProvider::SendAgentRequest(int32_t requestCode) {
  // The window is checked again before each request: it may have closed, and another program
  // may hold a window of the class by now.
  HWND window = GetAgentWindow();
  UINT message = GetAgentMessage();
  if (!(window && message && IsTrustedAgentWindow(window))) {
    if (!FindAgent()) return 0;
    window = GetAgentWindow();
    message = GetAgentMessage();
  }
  // SendMessageW returns only once the window has processed the message, so this call can block
  // for as long as the agent takes. A reply of 0 is success and becomes 1 here; other replies
  // become 0.
  return SendMessageW(window, message, kRequestKind, static_cast<LPARAM>(requestCode)) == 0 ? 1 : 0;
}

void GNRAProvider::ResetAgentAfterRequest() {
  GOSVersionInfo platform;
  if (GOSFactory* factory = GOSFactory::Instance()) factory->GetPlatformVersion(&platform);
  // On these platforms the window is forgotten, so the next request goes through FindAgent.
  // Elsewhere it is kept and merely checked again before its next use.
  if (platform.kind == kRelookupKind || platform.Family() == kRelookupFamily) {
    std::lock_guard<std::mutex> hold(AgentLock());
    window_ = nullptr;
    message_ = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// GNRALink

const GNRALink::HandlerRow GNRALink::kHandlers[] = {
    {printer::kDeviceSettings, GAttributeCompositeId, &GNRALink::HandleModel},
    {printer::kMemoryRange, GRangeAttributeId, &GNRALink::HandleAvailableMemory},
    {options::kPrinterDuplexes, GValueAttributeId, &GNRALink::HandleMediaPath},
    {options::kMemory, GValueAttributeId, &GNRALink::HandleMemorySize},
    {printer::kCollationSupported, GValueAttributeId, &GNRALink::HandleReplikonMode},
    {discovery::kTrayCapacityReported, GValueAttributeId, &GNRALink::HandleTrayCapacity},
    {printer::kPaperHandlingDevices, GAttributeCompositeId, &GNRALink::HandlePaperHandling},
    {discovery::kMediaNames, GAttributeCompositeId, &GNRALink::HandleMediaNames},
    {discovery::kDisks, GValueAttributeId, &GNRALink::HandleDisks},
    {discovery::kHeldJobs, GValueAttributeId, &GNRALink::HandleHeldJobs},
};

GNRALink::GNRALink(GNRAProvider* provider, GPlatformDevice* device, const RWWString& registeredName,
                   const RWWString& portName)
    : GProviderLink(provider, device, portName), nraProvider_(provider), registeredName_(Narrow(registeredName.std())) {
  SetDescription(registeredName_);
  // A device that is not a GDevice leaves the printer name empty. Initialize then opens no
  // printer, and the link's reads and writes of printer data fail.
  if (const GDevice* named = dynamic_cast<const GDevice*>(device)) printerName_ = named->GetPrinterName();
}

GNRALink::~GNRALink() {
  if (printer_) ClosePrinter(printer_);
}

void GNRALink::Initialize() {
  if (!printerName_.std().empty()) {
    // Writing printer data needs administrative access to the printer, which this mask includes.
    // If the open is refused, printer_ stays null; the helpers test for that and return false.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (OpenPrinterW(printerName_.std().c_str(), &handle, &defaults)) printer_ = handle;
  }
  WriteText(kAgentNameValue, kAgentName);
  // Clears the request flag. Printer data is kept under the printer's "PrinterDriverData" key,
  // where GMiniInstaller looks for this same value, so once it is written the mini-installer is no
  // longer loaded for this printer.
  WriteDword(kRequestFlagValue, 0);
  std::u16string model;
  // Takes over the model name already in the printer data, so HasModel can answer before any
  // request is sent.
  if (ReadText(kModelNameValue, &model)) SetModelName(Narrow(model));
}

int GNRALink::HasModel() const { return GetModelName().std().empty() ? 0 : 1; }

// Runs the same handlers twice, first to write placeholders and then, once the agent has been
// asked, to read the answers. The placeholders must come first: they overwrite the answers of an
// earlier run, which would otherwise pass for new ones.
GStatus GNRALink::Update(MPersistentObject* printerAttributes, int apply) {
  MPersistentObject* configuration =
      printerAttributes ? printerAttributes->FindByKey(printer::kDeviceSettings) : nullptr;
  if (!configuration) return kStatusDiscoveryIncomplete;
  // The handlers reach the attribute tree and the apply flag through these members, which are
  // valid only during this call. Both are reset at the end so that no pointer to the caller's tree
  // is kept.
  attributes_ = printerAttributes;
  apply_ = apply;
  GStatus status = RunHandler(configuration, Mode::kPlaceholder);
  if (status == kStatusOk || status == kStatusDiscoveryNoHandler) {
    if (SendRequest()) {
      status = RunHandler(configuration, Mode::kReadBack);
    } else {
      status = kStatusAgentUnreachable;
    }
  }
  attributes_ = nullptr;
  apply_ = 0;
  return status;
}

int GNRALink::SendRequest() {
  // The order matters: the flag is raised before the agent is asked, and code 1 is sent only after
  // code 6 succeeded. If any step fails the flag is lowered again; after success it stays 1.
  const bool asked = WriteDword(kRequestFlagValue, 1) && nraProvider_->SendAgentRequest(kFirstRequest) &&
                     nraProvider_->SendAgentRequest(kSecondRequest);
  if (!asked) WriteDword(kRequestFlagValue, 0);
  nraProvider_->ResetAgentAfterRequest();
  return asked ? 1 : 0;
}

GStatus GNRALink::RunHandler(MPersistentObject* item, Mode mode) {
  for (const HandlerRow& row : kHandlers) {
    // Key and exact class must both agree, because the handlers cast the item to the class in
    // their row without checking again.
    if (item->GetKey() == row.key && item->isA() == row.classId) return (this->*row.handler)(item, mode);
  }
  return kStatusDiscoveryNoHandler;
}

GStatus GNRALink::RunChildHandlers(MPersistentObject* item, Mode mode) {
  GStatus status = kStatusOk;
  deviceutil::ForEachChild(item, [&](MPersistentObject* child) {
    GStatus childStatus = RunHandler(child, mode);
    // A child without a handler is normal and is no failure. After a real failure the remaining
    // children still run, and the last failure becomes the result.
    if (childStatus != kStatusOk && childStatus != kStatusDiscoveryNoHandler) status = childStatus;
    return true;
  });
  return status;
}

// Gives the inclusive bounds of the numbered values to read or write. False comes back for a
// missing range or one whose minimum exceeds its maximum; callers then skip their loops by testing
// the result.
bool GNRALink::IndexRange(int32_t key, int32_t* first, int32_t* last) const {
  const GRangeAttribute* range = attributes_ ? DynCast<GRangeAttribute>(attributes_->FindByKey(key)) : nullptr;
  if (!range) return false;
  *first = range->GetMin();
  *last = range->GetMax();
  return *first <= *last;
}

GStatus GNRALink::HandleModel(MPersistentObject* item, Mode mode) {
  if (mode == Mode::kPlaceholder) {
    WriteText(kModelNameValue, kBlank);
    return RunChildHandlers(item, mode);
  }
  GStatus status = kStatusOk;
  std::u16string model;
  // Without a model name no answer is taken over: the children are not run and keep what they
  // held, and only the outcome below is recorded.
  if (!ReadText(kModelNameValue, &model) || IsBlank(model)) {
    status = kStatusDiscoveryIncomplete;
  } else {
    // With the apply flag set, the model must also occur in the list of known names, compared
    // without regard to ASCII case. A missing or empty list makes the model unknown.
    if (apply_) {
      bool known = false;
      std::string narrowModel = LowerText(Narrow(model).std());
      deviceutil::ForEachChild(attributes_ ? attributes_->FindByKey(ui::kModelNames) : nullptr,
                               [&](MPersistentObject* child) {
                                 if (const GStringAttribute* name = DynCast<GStringAttribute>(child)) {
                                   known = LowerText(name->GetValue().std()) == narrowModel;
                                 }
                                 // Stops at the first match; going on would let the next name
                                 // overwrite the flag.
                                 return !known;
                               });
      if (!known) status = kStatusDiscoveryUnknownModel;
    }
    if (status == kStatusOk) {
      // The name is stored before the children run, so it stays changed even if one of them then
      // reports a failure.
      if (GStringAttribute* name = Child<GStringAttribute>(item, discovery::kModelName)) name->SetValue(Narrow(model));
      status = RunChildHandlers(item, mode);
    }
  }
  // The outcome is recorded on failure as well as on success, 1 or 2, whenever the item has a
  // child for it.
  if (GValueAttribute* outcome = Child<GValueAttribute>(item, discovery::kStatus)) {
    outcome->SetValue(status == kStatusOk ? kDiscoverySucceeded : kDiscoveryFailed);
  }
  return status;
}

// The common path of the single-number handlers. It passes the placeholder on like any other
// value, so each callback decides what an unanswered question means. A value that cannot be read
// is an error only when required.
GStatus GNRALink::HandleDword(const char16_t* name, Mode mode, bool required,
                              const std::function<void(uint32_t)>& apply) {
  if (mode == Mode::kPlaceholder) {
    WriteDword(name, kDwordPlaceholder);
    return kStatusOk;
  }
  uint32_t value = 0;
  if (!ReadDword(name, &value)) return required ? kStatusDiscoveryIncomplete : kStatusOk;
  apply(value);
  return kStatusOk;
}

GStatus GNRALink::HandleAvailableMemory(MPersistentObject* item, Mode mode) {
  return HandleDword(u"HOST-APPLICATION-AVAILABLE-MEMORY", mode, false, [item](uint32_t value) {
    // The range keeps the value within its bounds.
    if (value != kDwordPlaceholder) {
      // An answer of 104857600 divided by 10486 gives 9999. The limit of 32767 is applied before
      // the cast, since a larger quotient would not fit 16 bits.
      static_cast<GRangeAttribute*>(item)->SetValue(
          static_cast<int16_t>(std::min<uint32_t>(value / kAvailableMemoryUnit, 32767)));
    }
  });
}

GStatus GNRALink::HandleMediaPath(MPersistentObject* item, Mode mode) {
  return HandleDword(u"prtMediaPathType2", mode, true, [item](uint32_t value) {
    // Any answer counts as yes, even 0; only the untouched placeholder gives 0.
    static_cast<GValueAttribute*>(item)->SetValue(value != kDwordPlaceholder ? 1 : 0);
  });
}

GStatus GNRALink::HandleMemorySize(MPersistentObject* item, Mode mode) {
  return HandleDword(u"hrMemorySize", mode, true, [item](uint32_t value) {
    // A size beyond what the setting holds is kept at its largest rather than wrapped.
    if (value != kDwordPlaceholder) {
      // The shift divides by 1024: 65536 becomes 64. A value left at the placeholder keeps the old
      // setting.
      static_cast<GValueAttribute*>(item)->SetValue(static_cast<int16_t>(std::min<uint32_t>(value >> 10, 32767)));
    }
  });
}

GStatus GNRALink::HandleReplikonMode(MPersistentObject* item, Mode mode) {
  return HandleDword(u"RPLK_MODE", mode, true, [item](uint32_t value) {
    // The placeholder needs no test of its own here: 6400 lies outside 3 to 5 and so gives 0.
    static_cast<GValueAttribute*>(item)->SetValue(value >= 3 && value <= 5 ? 1 : 0);
  });
}

GStatus GNRALink::HandleTrayCapacity(MPersistentObject* item, Mode mode) {
  // Only the presence of an answer matters, not the capacity itself. HandlePaperHandling uses the
  // same value name for input 1 and writes the same placeholder, so it does not matter which of
  // the two runs first.
  return HandleDword(u"prtInputMaxCapacity1", mode, true, [item](uint32_t value) {
    static_cast<GValueAttribute*>(item)->SetValue(value != kDwordPlaceholder ? 1 : 0);
  });
}

GStatus GNRALink::HandleHeldJobs(MPersistentObject* item, Mode mode) {
  return HandleDword(u"HELD-JOB-ENABLE", mode, false, [item](uint32_t value) {
    // Answer 1 stores 0 and answer 2 stores 1. Any other value, the placeholder included, leaves
    // the setting alone.
    if (value == 1 || value == 2) static_cast<GValueAttribute*>(item)->SetValue(value == 2 ? 1 : 0);
  });
}

GStatus GNRALink::HandleDisks(MPersistentObject* item, Mode mode) {
  int32_t first = 0, last = -1;
  const bool ranged = IndexRange(ui::kDiskReportRange, &first, &last);
  if (mode == Mode::kPlaceholder) {
    GStatus status = kStatusOk;
    for (int32_t i = first; ranged && i <= last; ++i) {
      // A failed write is remembered but the loop goes on, so the other values still get their
      // placeholders.
      if (!WriteDword(Indexed(u"hrDiskStorageMedia", i), kDwordPlaceholder)) status = kStatusDiscoveryIncomplete;
    }
    return status;
  }
  // Starts from zero, so the result replaces the old count. Values that are missing, unanswered or
  // of another kind are not counted, and without a valid range 0 is stored.
  int16_t disks = 0;
  for (int32_t i = first; ranged && i <= last; ++i) {
    uint32_t value = 0;
    if (ReadDword(Indexed(u"hrDiskStorageMedia", i), &value) && value == kDiskStorageMedia) ++disks;
  }
  static_cast<GValueAttribute*>(item)->SetValue(disks);
  return kStatusOk;
}

GStatus GNRALink::HandleMediaNames(MPersistentObject* item, Mode mode) {
  int32_t first = 0, last = -1;
  const bool ranged = IndexRange(ui::kMediaReportRange, &first, &last);
  if (mode == Mode::kPlaceholder) {
    GStatus status = kStatusOk;
    for (int32_t i = first; ranged && i <= last; ++i) {
      if (!WriteText(Indexed(u"MEDIA", i, u"-NAME"), kBlank)) status = kStatusDiscoveryIncomplete;
    }
    return status;
  }
  // The old names go before the new ones are read, so names from an earlier run cannot linger.
  // Blank slots are left out: answers in slots 1 and 3 give two children.
  item->Clear();
  for (int32_t i = first; ranged && i <= last; ++i) {
    std::u16string text;
    if (ReadText(Indexed(u"MEDIA", i, u"-NAME"), &text) && !IsBlank(text)) {
      item->AddChild(new GStringAttribute(Narrow(text), 0));
    }
  }
  return kStatusOk;
}

GStatus GNRALink::HandlePaperHandling(MPersistentObject* item, Mode mode) {
  // Works in a fixed order on read-back: gather the reports, choose configurations and mark units
  // installed, then name the bins of the installed output units. The last step depends on the
  // installed marks set before it.
  int32_t deviceFirst = 0, deviceLast = -1, inputFirst = 0, inputLast = -1, outputFirst = 0, outputLast = -1;
  const bool devicesRanged = IndexRange(ui::kDeviceReportRange, &deviceFirst, &deviceLast);
  const bool inputsRanged = IndexRange(ui::kInputReportRange, &inputFirst, &inputLast);
  const bool outputsRanged = IndexRange(ui::kOutputReportRange, &outputFirst, &outputLast);
  if (mode == Mode::kPlaceholder) {
    // The &= operator does not short-circuit, so the remaining placeholders are still written
    // after one has failed.
    bool written = true;
    for (int32_t i = outputFirst; outputsRanged && i <= outputLast; ++i) {
      written &= WriteText(Indexed(u"prtOutputName", i), kBlank);
    }
    for (int32_t i = inputFirst; inputsRanged && i <= inputLast; ++i) {
      written &= WriteText(Indexed(u"prtInputModel", i), kBlank);
      written &= WriteDword(Indexed(u"prtInputMaxCapacity", i), kDwordPlaceholder);
    }
    for (int32_t i = deviceFirst; devicesRanged && i <= deviceLast; ++i) {
      written &= WriteText(Indexed(u"PHD", i, u"-MODEL"), kBlank);
      // The memory block's placeholder is an empty value, which ConfigurationOfReply later reads
      // as configuration 0.
      written &= WriteBinary(Indexed(u"PHD", i, u"-DEVICE-MEMORY"), {});
    }
    return written ? kStatusOk : kStatusDiscoveryIncomplete;
  }

  std::vector<Report> reports;
  for (int32_t i = deviceFirst; devicesRanged && i <= deviceLast; ++i) {
    std::u16string model;
    if (!ReadText(Indexed(u"PHD", i, u"-MODEL"), &model) || IsBlank(model)) continue;
    Report report{LowerText(Narrow(model).std()), {}};
    // A device whose memory block cannot be read still counts as reported; only its configuration
    // is then unknown.
    if (!ReadBinary(Indexed(u"PHD", i, u"-DEVICE-MEMORY"), &report.memory)) report.memory.clear();
    reports.push_back(std::move(report));
  }
  // Without every capacity the configurations cannot be told apart: none matches.
  std::vector<std::pair<int32_t, uint32_t>> capacities;
  bool capacitiesComplete = true;
  for (int32_t i = inputFirst; inputsRanged && i <= inputLast; ++i) {
    uint32_t capacity = 0;
    if (!ReadDword(Indexed(u"prtInputMaxCapacity", i), &capacity)) {
      capacitiesComplete = false;
      continue;
    }
    // An unanswered capacity becomes 0 and does not make the set incomplete. A tray at that index
    // then matches only if its own capacity is 0.
    capacities.emplace_back(i, capacity == kDwordPlaceholder ? 0 : capacity);
  }

  deviceutil::ForEachChild(item, [&](MPersistentObject* child) {
    GPaperHandlingDevice* device = DynCast<GPaperHandlingDevice>(child);
    // A fixed unit with a single configuration leaves nothing to decide and is skipped.
    if (!device || !(device->IsOptional() || device->GetConfigurationCount() > 1)) return true;
    bool matched = false;
    const int32_t matchMode = device->GetMatchMode();
    if (matchMode == kMatchPerConfiguration) {
      if (device->GetKind() == kInputUnit && capacitiesComplete) {
        // The current choice is noted because a failed search should leave the device as it was;
        // it is selected again below when no configuration matches.
        const uint16_t former = device->GetConfigurationId();
        RWTValOrderedVector<uint16_t> ids;
        device->GetConfigurationIds(ids);
        for (size_t i = 0; i < ids.entries() && !matched; ++i) {
          const GAttributeComposite* configuration = device->FindConfiguration(ids[i]);
          // The test runs from left to right, so a configuration is selected only once its
          // capacities fit. The first one that fits and can be selected ends the search.
          matched = configuration && CapacitiesMatch(*configuration, capacities) && device->SelectConfiguration(ids[i]);
        }
        if (!matched) device->SelectConfiguration(former);
      }
    } else if (matchMode == kMatchNameOccurs || matchMode == kMatchNameEquals) {
      const std::string name = LowerText(device->GetName().std());
      for (const Report& report : reports) {
        // The reported model is in lower case already, as the device name is here. One mode
        // accepts the name anywhere within the model, the other needs the whole text to be equal.
        matched = matchMode == kMatchNameOccurs ? report.model.find(name) != std::string::npos : report.model == name;
        if (!matched) continue;
        if (device->GetReplyKind() == 1) {
          const uint16_t chosen = ConfigurationOfReply(report.memory);
          // A reply naming a configuration that the device cannot select falls back to
          // configuration 0. The unit still counts as matched, since its name was found.
          if (!device->SelectConfiguration(chosen)) device->SelectConfiguration(0);
        }
        break;
      }
    }
    // An optional unit without a match is marked as not installed, which includes input units
    // whose capacities were incomplete. Units that are not optional keep their mark.
    if (device->IsOptional()) device->SetInstalled(matched ? 1 : 0);
    return true;
  });

  std::vector<std::u16string> names;
  for (int32_t i = outputFirst; outputsRanged && i <= outputLast; ++i) {
    std::u16string name;
    // An unreadable name ends the handler with an error, but the configurations and installed
    // marks set above remain in place.
    if (!ReadText(Indexed(u"prtOutputName", i), &name)) return kStatusDiscoveryIncomplete;
    // A blank name is kept as an empty entry rather than dropped, because the names are assigned
    // to bins by position.
    names.push_back(IsBlank(name) ? std::u16string() : name);
  }
  // The counter runs on across units: if the first installed output unit has two bins, they take
  // names 0 and 1, and the next unit's first bin takes name 2.
  size_t number = 0;
  deviceutil::ForEachChild(item, [&](MPersistentObject* child) {
    GPaperHandlingDevice* device = DynCast<GPaperHandlingDevice>(child);
    if (!device || device->GetKind() != kOutputUnit || !device->IsInstalled()) return true;
    deviceutil::ForEachChild(device, [&](MPersistentObject* entry) {
      GBin* bin = DynCast<GBin>(entry);
      if (!bin) return true;
      // Bins beyond the reported names keep the name they have.
      if (number < names.size()) bin->SetName(Narrow(names[number]));
      ++number;
      return true;
    });
    return true;
  });
  return kStatusOk;
}

// Printer data ---------------------------------------------------------------------------------

bool GNRALink::WriteText(const std::u16string& name, const std::u16string& text) {
  // The text's characters without a terminating NUL.
  return printer_ && SetPrinterDataW(printer_, name.c_str(), REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                     static_cast<DWORD>(text.size() * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool GNRALink::WriteDword(const std::u16string& name, uint32_t value) {
  // The bytes are laid out by hand in little-endian order, the order ReadDword puts together
  // again: 6400 is 0x1900 and becomes 00 19 00 00.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  return printer_ && SetPrinterDataW(printer_, name.c_str(), REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

bool GNRALink::WriteBinary(const std::u16string& name, const std::vector<uint8_t>& bytes) {
  return printer_ && SetPrinterDataW(printer_, name.c_str(), REG_BINARY, bytes.empty() ? nullptr : bytes.data(),
                                     static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool GNRALink::ReadValue(const std::u16string& name, DWORD type, std::vector<uint8_t>* bytes) {
  if (!printer_) return false;
  DWORD found = 0;
  DWORD needed = 0;
  DWORD answer = GetPrinterDataW(printer_, name.c_str(), &found, nullptr, 0, &needed);
  // Asking with an empty buffer normally ends in ERROR_MORE_DATA along with the needed size, so
  // that answer is no failure here.
  if (answer != ERROR_SUCCESS && answer != ERROR_MORE_DATA) return false;
  if (found != type) return false;
  // Two bytes more than asked: a text the agent wrote without its NUL still ends in one.
  std::vector<uint8_t> buffer(static_cast<size_t>(needed) + 2, 0);
  DWORD size = 0;
  // The value may change between the two calls, so type and size are checked again. One that has
  // outgrown the buffer makes the read fail instead of being cut short.
  if (GetPrinterDataW(printer_, name.c_str(), &found, buffer.data(), static_cast<DWORD>(buffer.size()), &size) !=
          ERROR_SUCCESS ||
      found != type || size > buffer.size()) {
    return false;
  }
  // Trims the buffer to what was really read, so ReadDword can insist on exactly four bytes.
  buffer.resize(size);
  *bytes = std::move(buffer);
  return true;
}

bool GNRALink::ReadDword(const std::u16string& name, uint32_t* value) {
  std::vector<uint8_t> bytes;
  // The output is written only after both checks pass, so on failure the caller's variable keeps
  // its value.
  if (!ReadValue(name, REG_DWORD, &bytes) || bytes.size() != 4) return false;
  *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return true;
}

bool GNRALink::ReadText(const std::u16string& name, std::u16string* text) {
  std::vector<uint8_t> bytes;
  if (!ReadValue(name, REG_SZ, &bytes)) return false;
  // Halving the size drops an odd last byte. The copy goes through memcpy because the byte buffer
  // does not hold char16_t objects.
  std::u16string read(bytes.size() / 2, u'\0');
  if (!read.empty()) std::memcpy(&read[0], bytes.data(), read.size() * 2);
  *text = read.substr(0, read.find(u'\0'));
  return true;
}

bool GNRALink::ReadBinary(const std::u16string& name, std::vector<uint8_t>* bytes) {
  return ReadValue(name, REG_BINARY, bytes);
}
