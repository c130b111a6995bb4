// The escapes of the NT device: the DrvEscape and DrvDrawEscape bodies and the handlers of
// every escape the device answers itself.  What each escape reads from its buffers and what
// it answers is decided in device_nt_escape_parse.cpp; this file applies it to the device and its job.
#include "winnt/device_nt.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/class_ids.h"
#include "engine/core/configuration.h"
#include "engine/core/escape_record.h"
#include "engine/core/pass_through.h"
#include "engine/core/peripheral.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pass_through_delegate.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/pdl_generator.h"
#include "winnt/ddi_error.h"
#include "winnt/ddi_order.h"
#include "winnt/device_nt_escape.h"

#include <algorithm>

namespace {

// The manual-duplex filter, which the escape finds in the peripheral tree by its class id.
constexpr RWClassID kManualDuplexFilterClass = 1110;

// The device option that would keep POSTSCRIPT_DATA (37) out: no setting of this driver feeds
// it, so the escape is always served.
constexpr bool kRawPostScriptRefused = false;

// A pass-through command carries a 16-bit length; longer data goes out as consecutive
// commands so that nothing is cut.
constexpr uint32_t kPassThroughChunk = 0xFFFF;

const GValueAttribute* ValueAt(const MPersistentObject* parent, int32_t key) {
  return parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
}

bool IsSet(const MPersistentObject* parent, int32_t key) {
  const GValueAttribute* value = ValueAt(parent, key);
  return value && value->GetValue() != 0;
}

// The first attribute of that kind under the key: in the primary holder, else in the other.
template <class T>
T* FindIn(const MPersistentObject* primary, const MPersistentObject* other, int32_t key) {
  T* found = primary ? DynCast<T>(primary->FindByKey(key)) : nullptr;
  if (!found && other) found = DynCast<T>(other->FindByKey(key));
  return found;
}

void StoreJobName(GDeviceNT& device, uint32_t code, const void* input, ULONG size) {
  const int32_t key = NameEscapeKey(code);
  GAttributeComposite* settings = device.GetJobSettings();
  MPersistentObject* document = settings ? settings->FindByKey(keys::settings::kDocument) : nullptr;
  if (!document) return;
  // A name sent again replaces the first, so that the job header carries one of each.
  MPersistentObject* old = document->RemoveDescendantByKey(key);
  if (old && old->GetReferenceCount() < 0) delete old;
  document->AddChild(new GStringAttribute(EscapeName(input, size, NameEscapeCap(code)), key));
}

GPeripheral* FindActiveManualDuplexFilter(const GDeviceNT& device) {
  MPersistentObject* tree = device.GetConfiguration();
  GPeripheral* filter = tree ? DynCast<GPeripheral>(tree->FindByClassId(kManualDuplexFilterClass)) : nullptr;
  return filter && filter->IsActive() ? filter : nullptr;
}

// The largest copy count: the printer's copy range.  0 when the printer has none.
int16_t MaximumCopies(const GDeviceNT& device) {
  GPeripheral* printer = device.GetPrinter();
  const GRangeAttribute* copies = FindIn<GRangeAttribute>(
      device.GetPrinterAttributes(), printer ? printer->GetConfiguration() : nullptr, keys::printer::kMaxCopies);
  return copies ? copies->GetMax() : 0;
}

// Sends raw bytes for the generator of class target: straight into the tree (direct), or as
// the device's pass-through command, which starts the page first.
ULONG SendPassThrough(GDeviceNT& device, const void* data, ULONG length, int32_t target, bool direct) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (ULONG sent = 0; sent < length;) {
    const uint16_t piece = static_cast<uint16_t>(std::min<ULONG>(length - sent, kPassThroughChunk));
    GStatus status = direct ? device.SendCommand(new GPassThroughCommand(bytes + sent, piece, target))
                            : device.MakePassThroughCommand(bytes + sent, piece, target, 0, 0, 0);
    if (status != 0) {
      device.SetLastErrorFromStatus(status);
      return 0;
    }
    sent += piece;
  }
  return length;
}

}  // namespace

uint32_t GDeviceNT::TreePageFlags() const {
  GPeripheral* tree = DynCast<GPeripheral>(GetConfiguration());
  if (!tree) tree = GetPrinter();
  return tree ? tree->GetPageFlags() : 0;
}

ULONG GDeviceNT::EscapeOnSurface(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }

ULONG GDeviceNT::DrawEscapeOnSurface(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return 0; }

ULONG GDeviceNT::Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (CheckCallOrder(kOrderQuery) != 0) return 0;
  switch (iEsc) {
    case kEscapeQuerySupport: {
      // Only the low half of the code is used, so two bytes of input are enough.
      uint16_t code = 0;
      return ReadEscapeWord16(pvIn, cjIn, &code) ? QueryEscapeSupport(code) : 0;
    }
    case kEscapeSetCopyCount:
      return SetCopyCount(pvIn, cjIn, pvOut, cjOut);
    case kEscapePassThrough: {
      const GEscapeBytes bytes = PassThroughBytes(pvIn, cjIn);
      return PassThrough(bytes.data, bytes.length);
    }
    case kEscapeGetTechnology:
      return GetTechnology(pvOut, cjOut);
    case kEscapeDeviceQuery: {
      // The answer is a 32-bit word: an output that cannot hold it gets nothing.
      uint16_t query = 0;
      if (IsBanding(0) || !pvOut || cjOut < 4 || !ReadEscapeWord16(pvIn, cjIn, &query)) return 0;
      return QueryDeviceValue(query, pvOut);
    }
    case kEscapePclXlPassThrough:
      return PassThroughToXL(pvIn, cjIn);
    case kEscapeDomainName:
    case kEscapeComputerName:
    case kEscapeUserName:
      StoreJobName(*this, iEsc, pvIn, cjIn);
      return 0;
    case kEscapeWatermark:
      return SetWatermarkColor(pvIn, cjIn);
    case kEscapeManualDuplexFirstHalf: {
      GPeripheral* filter = FindActiveManualDuplexFilter(*this);
      if (!filter || EndManualDuplexPass(pvIn, cjIn) == 0) return 0;
      return static_cast<ULONG>(filter->IsActive());
    }
    default:
      break;
  }
  const ULONG handled = PrivateEscape(iEsc, cjIn, pvIn, cjOut, pvOut);
  if (handled != 0) return handled;
  SetLastErrorFromStatus(kStatusInvalidParameter);
  return 0;
}

ULONG GDeviceNT::DrawEscape(ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID pvIn) {
  if (CheckCallOrder(kOrderQuery) != 0) return 0;
  switch (iEsc) {
    case kEscapePclXlPassThrough:
      return PassThroughToXL(pvIn, cjIn);
    case kEscapeWatermark:
      return SetWatermarkColor(pvIn, cjIn);
    default:
      SetLastErrorFromStatus(kStatusInvalidParameter);
      return 0;
  }
}

ULONG GDeviceNT::QueryEscapeSupport(ULONG escape) {
  switch (ClassifyEscapeQuery(escape)) {
    case GEscapeSupportKind::kSupported:
      return 1;
    case GEscapeSupportKind::kCopyCount: {
      // Without a copy range the printer is taken to make single copies.
      const int16_t maximum = MaximumCopies(*this);
      return maximum ? static_cast<ULONG>(static_cast<int32_t>(maximum)) : 1;
    }
    case GEscapeSupportKind::kPassThrough: {
      if (!GetPassThrough()) return 0;
      // The filters learn the job's settings from the document start: send it when it is
      // still pending (its status is the next call's business).
      if (GetDocumentPending() == 1) static_cast<void>(SendDocumentStart());
      return PageFlagsRefusePassThrough(TreePageFlags(), IsPostScript() != 0) ? 0 : 1;
    }
    case GEscapeSupportKind::kPrivate:
      break;
  }
  return QueryPrivateEscape(static_cast<uint16_t>(escape & 0xFFFF));
}

ULONG GDeviceNT::PassThroughToXL(const void* data, ULONG length) {
  if (!data || length == 0) return 0;
  return SendPassThrough(*this, data, length, GTamselId, true);
}

ULONG GDeviceNT::PassThrough(const void* data, ULONG length) {
  if (!data || length == 0) return 0;
  if (GetDocumentPending() == 1) {
    // The document start goes out before any raw byte, with every generator: a page start
    // ahead of it would leave the job without its header.  The PostScript channel is then open.
    if (IsPostScript()) channelMode_ = 2;
    GStatus status = SendDocumentStart();
    if (status != 0) {
      SetLastErrorFromStatus(status);
      return 0;
    }
  }
  if (!GetPassThrough()) return 0;
  // A filter that rearranges or repeats pages cannot keep raw bytes in their place.
  if (PageFlagsRefusePassThrough(TreePageFlags(), IsPostScript() != 0)) return 0;
  // The bytes are gathered by the pass-through delegate and go out as one command ahead of the
  // device's next command, where they stand (between pages too).
  GDelegateHolder& holder = GetDelegateHolder();
  if (holder.Check(GPassThroughCommandId) == kDelegateNone) {
    holder.Attach(new GPassThroughDelegate, static_cast<GPdlDevice*>(this));
  }
  // While EPSPRINTING is on, the raw bytes carry its device-transform value (601) in a bundle
  // of their own.
  const GValueAttribute* eps = GetPendingEpsValue();
  void* bundle = eps && eps->IsTrue() ? const_cast<GValueAttribute*>(eps) : nullptr;
  const GStatus status = static_cast<GStatus>(holder.Transfer(data, length, GetGeneratorClass(), bundle));
  if (status != 0) {
    SetLastErrorFromStatus(status);
    return 0;
  }
  return length;
}

ULONG GDeviceNT::SetWatermarkColor(const void* data, ULONG size) {
  uint32_t on = 0;
  uint32_t color = 0;
  if (!ParseWatermarkEscape(data, size, &on, &color)) return 0;
  SetWatermarkMode(static_cast<int>(on));
  SetWatermarkColorValue(color);
  if (on) watermarkOnPage_ = true;
  return 0;
}

ULONG GDeviceNT::SetCopyCount(const void* input, ULONG inputSize, void* output, ULONG outputSize) {
  int16_t requested = 0;
  if (!ParseCopyCountEscape(input, inputSize, output, outputSize, &requested)) return 0;
  // The printer's copy range bounds the request here too, whatever form its limit takes.
  const int16_t maximum = MaximumCopies(*this);
  if (maximum > 0 && requested > maximum) requested = maximum;
  int16_t inForce = 0;
  const int16_t previous = SetCopyCount(requested, &inForce);
  if (previous == 0) return 0;
  WriteCopyCountAnswer(inForce, output);
  return static_cast<ULONG>(static_cast<int32_t>(previous));
}

ULONG GDeviceNT::GetTechnology(void* output, ULONG outputSize) {
  GPeripheral* generator = FindPdlGenerator();
  const GStringAttribute* technology = FindIn<GStringAttribute>(generator ? generator->GetConfiguration() : nullptr,
                                                                GetPrinterAttributes(), keys::printer::kTechnology);
  if (!technology) return 0;
  return WriteTechnologyAnswer(technology->GetValue(), output, outputSize);
}

ULONG GDeviceNT::QueryDeviceValue(uint16_t query, void* output) {
  const MPersistentObject* printer = GetPrinterAttributes();
  const MPersistentObject* capabilities = printer ? printer->FindByKey(keys::printer::kCapabilitySets) : nullptr;
  const GCapabilities* mediaBits =
      capabilities ? DynCast<GCapabilities>(capabilities->FindByKey(capabilities::kMediaSet)) : nullptr;
  GDeviceQueryFacts facts;
  facts.hasCapabilities = capabilities != nullptr;
  facts.hasMediaBits = mediaBits != nullptr;
  for (uint32_t bit = 0; mediaBits && bit < 16; ++bit) {
    if (mediaBits->TestBit(bit)) facts.mediaBits |= static_cast<uint16_t>(1u << bit);
  }
  facts.isPostScript = IsPostScript() != 0;
  facts.postScriptFlag1 = GetDownloadFlag(0) != 0;
  facts.postScriptFlag2 = GetDownloadFlag(1) != 0;
  const GDeviceQueryAnswer answer = DeviceQueryAnswer(query, facts);
  if (answer.written && output) WriteEscapeWord32(answer.word, output);
  return static_cast<ULONG>(answer.result);
}

ULONG GDeviceNT::EndManualDuplexPass(const void* data, ULONG size) {
  if (!IsManualDuplexFirstHalfRequest(data, size)) return 0;
  GAttributeComposite* settings = GetJobSettings();
  if (!IsSet(settings, keys::document::kDuplex) || !IsSet(settings, keys::options::kManualDuplex)) return 0;
  GStatus status = SendCommand(new GManualDuplexFirstHalf);
  if (status == 0) return 1;
  SetLastErrorFromStatus(status);
  return 0;
}

const GValueAttribute* GDeviceNT::GetPendingEpsValue() const {
  return static_cast<const GValueAttribute*>(pendingEps_.Get());
}

ULONG GDeviceNT::PrivateEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!IsPostScript()) return 0;
  switch (iEsc) {
    case kEscapeEpsPrinting:
    case kEscapeEpsEnd: {
      uint32_t value = 0;
      if (iEsc == kEscapeEpsPrinting && !ReadEscapeWord32(pvIn, cjIn, &value)) return 0;
      pendingEps_ = GCountedHandle(new GValueAttribute(value != 0 ? 1 : 0, keys::document::kDeviceTransform));
      return 1;
    }
    case 36:
    case 42:
    case 4100:
    case 4101:
    case 4105:
    case 4107:
    case 4108:
    case 4109:
    case 4114:
    case 4116:
      return 1;
    case kEscapePostScriptData:
      if (kRawPostScriptRefused) return 0;
      [[fallthrough]];
    case kEscapePostScriptPassThrough: {
      if (cjIn < 2) return 0;
      const GEscapeBytes bytes = PassThroughBytes(pvIn, cjIn);
      return PassThrough(bytes.data, bytes.length);
    }
    case kEscapePostScriptIgnore: {
      uint16_t ignore = 0;
      if (!ReadEscapeWord16(pvIn, cjIn, &ignore)) return 0;
      ignoreDrawing_ = ignore != 0 ? 1 : 0;
      return 1;
    }
    // The brackets answer 1: the depth they leave is 0 after the outermost end, which an
    // escape's caller would take for a failure.
    case kEscapeBeginPath:
      (void)BeginPath();
      return 1;
    case kEscapeEndPath: {
      // The bracket logic reads the input's first word: a shorter input counts as a zero word.
      static const uint8_t kZeroWord[2] = {0, 0};
      (void)EndPath(pvIn && cjIn >= 2 ? pvIn : kZeroWord);
      return 1;
    }
    case kEscapeClipToPath: {
      uint16_t kind = 2;
      if (pvIn && cjIn >= 2) (void)ReadEscapeWord16(pvIn, cjIn, &kind);
      const int answer = ClipToPathEscape(kind);
      UpdateBandEscapeClip(answer == 1 ? kind : -1);
      return static_cast<ULONG>(answer);
    }
    case kEscapeOpenChannel:
      channelMode_ = 2;
      return 1;
    case kEscapeCloseChannel:
      channelMode_ = 0;
      return 1;
    case kEscapeDownloadHeader:
      return DownloadHeaderEscape(pvIn, cjIn, pvOut, cjOut);
    case kEscapeVdpBeginForm:
      return static_cast<ULONG>(VdpBeginForm(pvIn, cjIn));
    case kEscapeVdpEndForm:
      return static_cast<ULONG>(VdpEndForm(pvIn, cjIn, pvOut, cjOut));
    case kEscapeVdpPlaceForm:
      return static_cast<ULONG>(VdpPlaceForm(pvIn, cjIn));
    case kEscapeVdpDeleteForm:
      return static_cast<ULONG>(VdpDeleteForm(pvIn, cjIn));
    case kEscapeVdpQueryForms:
      return static_cast<ULONG>(VdpQueryForms(pvOut, cjOut));
    default:
      return 0;
  }
}

ULONG GDeviceNT::QueryPrivateEscape(uint16_t escape) {
  return IsPrivateEscapeSupported(escape, IsPostScript() != 0, kRawPostScriptRefused) ? 1 : 0;
}

ULONG GDeviceNT::PassThroughIfPostScript(const void* data, ULONG length) {
  return IsPostScript() ? PassThrough(data, length) : 0;
}

ULONG GDeviceNT::DownloadHeaderEscape(const void* input, ULONG inputSize, void* output, ULONG outputSize) {
  if (!IsPostScript()) return 0;
  uint16_t kind = 0;
  if (!ReadEscapeWord16(input, inputSize, &kind)) kind = 0;
  const GPdlGenerator* generator = dynamic_cast<const GPdlGenerator*>(FindPdlGenerator());
  RWCString name;
  if (!generator || !generator->GetProcSetName(&name)) return 0;
  const GStatus status = SendCommand(new GDownloadHeaderCommand(kind));
  if (status != 0) {
    SetLastErrorFromStatus(status);
    return 0;
  }
  WriteProcSetNameAnswer(name, output, outputSize);
  return 1;
}
