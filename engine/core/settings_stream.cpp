// The settings streamer: the signature, the form, and the reference tree of defaults that
// every read merges against.
#include "engine/core/settings_stream.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/settings_records.h"
#include "engine/core/settings_source.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/stream_wrapper.h"
#include "os/kit/rwvstream.h"

namespace {

// The defaults of a watermark of the list, which every stream may carry.
GAttributeComposite* NewWatermarkDefaults() {
  namespace watermark = keys::watermark;
  // This entry is a pattern: it lets the reader accept watermark records by key and type, and its
  // children fill whatever such a record lacks. A stored watermark without a size, for instance,
  // gets 20. The reader does not supply the entry itself.
  GAttributeComposite* defaults = new GAttributeComposite(watermark::kItem);
  defaults->AddChild(new GStringAttribute("", watermark::kName));
  defaults->AddChild(new GStringAttribute("", watermark::kText));
  defaults->AddChild(new GStringAttribute("Arial", watermark::kFaceName));
  static const struct {
    int32_t key;
    int16_t value;
  } kValues[] = {{watermark::kCharacterSet, 0}, {watermark::kStyle, 0},       {watermark::kUnedited, 0},
                 {watermark::kSize, 20},        {watermark::kWidth, 0},       {watermark::kAngleMode, 0},
                 {watermark::kCustomAngle, 0},  {watermark::kOrientation, 0}, {watermark::kAngle, 0},
                 {watermark::kLevel, 0},        {watermark::kRed, 0},         {watermark::kGreen, 0},
                 {watermark::kBlue, 0}};
  for (const auto& value : kValues) defaults->AddChild(new GValueAttribute(value.value, value.key));
  return defaults;
}

bool IsValidMode(int mode) { return mode == kSettingsCompact || mode == kSettingsWide; }

}  // namespace

GSettingsSource::~GSettingsSource() = default;

GSettingsStreamer::GSettingsStreamer() = default;
GSettingsStreamer::~GSettingsStreamer() = default;

int GSettingsStreamer::BuildReferenceTree(GSettingsSource* device) {
  if (!device) return 0;
  // The new tree is built apart and replaces reference_ only at the end. The root is a mere
  // holder: the outermost record's key is looked up in it, so without default settings there is
  // little to merge with, yet the result is still 1.
  auto root = std::make_unique<GAttributeComposite>(0);
  if (GAttributeComposite* defaults = device->CreateDefaultSettings()) root->AddChild(defaults);

  // The printer's options travel with the settings under a key of their own; a printer
  // without them simply has no such defaults.
  const MPersistentObject* printer = device->GetPrinterAttributes();
  const MPersistentObject* options = printer ? printer->FindByKey(keys::printer::kStreamTemplate) : nullptr;
  if (options) {
    GAttributeComposite* holder = new GAttributeComposite(keys::settings::kPrinterOptionsCopy);
    // The device keeps its attributes, so the tree takes a copy, which can be given another key
    // and an extra child without touching the original.
    MPersistentObject* copy = options->DeepCopy();
    copy->SetKey(0);
    if (copy->IsComposite()) copy->AddChild(new GStringAttribute("", keys::printer::kStreamTemplateName));
    holder->AddChild(copy);
    root->AddChild(holder);
  }

  // Both patterns are added after the device's defaults are in the root, because the lists that
  // receive them are searched for there. A device without such a list gets no pattern.
  if (GAttributeComposite* watermarks =
          DynCast<GAttributeComposite>(root->FindByKey(keys::streamoptions::kWatermarks))) {
    watermarks->AddChild(NewWatermarkDefaults());
  }
  // One pattern is enough for any number of stored sizes, since the reader accepts repeated
  // records that match the same entry.
  if (GAttributeComposite* sizes = DynCast<GAttributeComposite>(root->FindByKey(keys::settings::kCustomSizes))) {
    sizes->AddChild(new GCustomMediaSize(0, RWCString(), 0, 0, 0, keys::settings::kJobCustomSize));
  }
  reference_ = std::move(root);
  return 1;
}

int GSettingsStreamer::Write(const MPersistentObject* tree, RWvostream& stream, GOutputStreamWrapper& wrapper,
                             int mode) {
  if (!IsValidMode(mode)) return 0;
  compact_ = mode == kSettingsCompact;
  // The signature is the same in both forms and nothing else records the mode, so a reader must be
  // given the mode used for writing.
  for (int i = 0; i < kSettingsSignatureLength; ++i) stream << kSettingsSignatureByte;
  if (!tree) return stream.good() ? 1 : 0;
  GSettingsRecordWriter writer(stream, wrapper, compact_);
  return writer.WriteTree(*tree);
}

MPersistentObject* GSettingsStreamer::Read(RWvistream& stream, GInputStreamWrapper& wrapper, GSettingsSource* device,
                                           int mode) {
  if (!IsValidMode(mode)) return nullptr;
  compact_ = mode == kSettingsCompact;
  // Once a tree exists the device argument is ignored and may be null. To merge against another
  // device, call BuildReferenceTree first or use a new streamer.
  if (!reference_ && !BuildReferenceTree(device)) return nullptr;
  for (int i = 0; i < kSettingsSignatureLength; ++i) {
    if (static_cast<uint8_t>(stream.getChar()) != kSettingsSignatureByte || !stream.good()) return nullptr;
  }
  // The first tag is read here because ReadOutermost expects it as an argument. A stream that ends
  // after its signature, as written for a null tree, fails at this point and gives null.
  uint8_t tag = static_cast<uint8_t>(stream.getChar());
  if (!stream.good()) return nullptr;
  GSettingsRecordReader reader(stream, wrapper, compact_, *reference_);
  return reader.ReadOutermost(tag);
}
