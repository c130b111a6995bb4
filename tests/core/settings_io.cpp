// Settings-stream test helpers.
#include "tests/core/settings_io.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/custom_size.h"
#include "engine/core/display_string.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/form_tray.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/printer.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/stream_wrapper.h"

#include <gtest/gtest.h>

namespace settingsio {

// Builds small settings trees, passes them through GSettingsStreamer in memory and turns the
// outcome into one line of text, so a test can compare a whole tree with a string. The builders
// return raw pointers and hang children on a composite in list order; callers then hold just the
// root. WriteSettings turns such a tree into bytes, and ReadSettings parses bytes against a
// GSettingsSource, usually a DeviceDouble whose maker supplies the defaults. Describe recurses
// through the result, so child order and values both count in a comparison.
DeviceDouble::DeviceDouble(std::function<GAttributeComposite*()> makeDefaults, GAttributeComposite* printerAttributes)
    : makeDefaults_(std::move(makeDefaults)) {
  // Takes ownership at once, so the argument is freed on the early return as well as at the end of
  // the constructor.
  std::unique_ptr<GAttributeComposite> given(printerAttributes);
  if (!given) return;
  GConfiguration* attributes = new GConfiguration(keys::peripheral::kConfiguration);
  // Deep copies are needed because the originals die with given. The argument's own key is not
  // kept: the children move under kConfiguration.
  for (uint32_t i = 0; i < given->GetCount(); ++i) attributes->AddChild(given->ChildAt(i)->DeepCopy());
  GPeripheralComposite* tree =
      new GPeripheralComposite(RWCString("Tree"), nullptr, nullptr, keys::datafile::kPeripheralTree);
  tree->AddChild(new GPrinter(RWCString("Printer"), nullptr, attributes, keys::peripherals::kPrinter));
  SetConfiguration(tree);
}

namespace {

void AddAll(GAttributeComposite* composite, std::initializer_list<MPersistentObject*> children) {
  for (MPersistentObject* child : children) composite->AddChild(child);
}

// Quotes inside the text are not escaped.
std::string Quote(const RWCString& text) { return "\"" + text.std() + "\""; }

std::string DescribeChildren(const GAttributeComposite& composite) {
  std::string text = "{";
  const GChildVector& children = composite.Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    if (i) text += ",";
    text += Describe(children.ObjectAt(i));
  }
  return text + "}";
}

std::string DescribeEnum(const GEnumAttribute& choices) {
  // IndexOf runs even without a current choice; its result is then ignored and "-" is printed.
  // With the second of three choices current, enumeration 700 reads E700[1]{0=1,0=2,0=3}.
  uint32_t current = choices.Children().IndexOf(choices.GetCurrent());
  std::string index = choices.GetCurrent() ? std::to_string(current) : "-";
  return "E" + std::to_string(choices.GetKey()) + "[" + index + "]" + DescribeChildren(choices);
}

}  // namespace

GAttributeComposite* C(int32_t key, std::initializer_list<MPersistentObject*> children) {
  GAttributeComposite* composite = new GAttributeComposite(key);
  AddAll(composite, children);
  return composite;
}

GAttributeComposite* State(int32_t key, std::initializer_list<MPersistentObject*> children) {
  GAttributeComposite* state = new GState(key);
  AddAll(state, children);
  return state;
}

// Key first here, value first in the constructor: V(5, 1) makes GValueAttribute(1, 5).
MPersistentObject* V(int32_t key, int16_t value) { return new GValueAttribute(value, key); }
MPersistentObject* S(int32_t key, const char* text) { return new GStringAttribute(text, key); }

Bytes WriteSettings(const MPersistentObject* tree, int mode, int* result) {
  // Fixed room of 1,048,576 bytes that does not grow. It is declared before the wrapper so that it
  // outlives the buffer pointing into it.
  std::vector<char> memory(1 << 20);
  GOutputStreamWrapper wrapper(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamBinary);
  GSettingsStreamer streamer;
  int written = streamer.Write(tree, *wrapper.GetStream(), wrapper, mode);
  // The bytes are returned whatever Write answers, so a caller that cares must pass result and
  // check it.
  if (result) *result = written;
  // The cast holds because the wrapper was given a GMemoryOutBuf above. The high-water mark cuts
  // off the unused rest of the memory.
  size_t end = static_cast<GMemoryOutBuf*>(wrapper.Buffer())->highWater();
  return Bytes(memory.begin(), memory.begin() + static_cast<long>(end));
}

std::unique_ptr<MPersistentObject> ReadSettings(const Bytes& bytes, GSettingsSource& device, int mode) {
  GInputStreamWrapper wrapper(bytes.data(), bytes.size(), kStreamBinary);
  GSettingsStreamer streamer;
  return std::unique_ptr<MPersistentObject>(streamer.Read(*wrapper.GetStream(), wrapper, &device, mode));
}

std::string Describe(const MPersistentObject* object) {
  if (!object) return "null";
  std::string key = std::to_string(object->GetKey());
  // Enumerations and states are composites too, so they must be tested before GAttributeComposite
  // or they would print as C.
  if (const GEnumAttribute* choices = DynCast<GEnumAttribute>(object)) return DescribeEnum(*choices);
  if (const GState* state = DynCast<GState>(object)) return "S" + key + DescribeChildren(*state);
  if (const GAttributeComposite* composite = DynCast<GAttributeComposite>(object)) {
    return "C" + key + DescribeChildren(*composite);
  }
  if (const GValueAttribute* value = DynCast<GValueAttribute>(object)) {
    return key + "=" + std::to_string(value->GetValue());
  }
  // The quotes alone tell a string from a number: 5=1 against 5="1".
  if (const GStringAttribute* string = DynCast<GStringAttribute>(object)) return key + "=" + Quote(string->GetValue());
  if (const GRangeAttribute* range = DynCast<GRangeAttribute>(object)) {
    return key + ":r(" + std::to_string(range->GetMin()) + "," + std::to_string(range->GetMax()) + "," +
           std::to_string(range->GetStep()) + "," + std::to_string(range->GetValue()) + ")";
  }
  if (const GTintwiseAttribute* tints = DynCast<GTintwiseAttribute>(object)) {
    std::string text = key + ":t(";
    for (int kind = 0; kind < GTintwiseAttribute::kKinds; ++kind) {
      for (int which = 0; which < 2; ++which) {
        uint8_t setting = 0;
        tints->GetSetting(kind, which, setting);
        // The closing bracket comes after kind 2, so this layout relies on kKinds being 3, which
        // gives six numbers.
        text += std::to_string(setting) + (kind == 2 && which == 1 ? ")" : ",");
      }
    }
    return text;
  }
  if (const GDisplayStringAttribute* display = DynCast<GDisplayStringAttribute>(object)) {
    const GDisplayString& string = display->GetDisplayString();
    return key + ":d(" + std::to_string(string.GetStringId()) + "," + Quote(string.GetText()) + "," +
           Quote(string.GetResourceModule()) + ")";
  }
  if (const GCustomMediaSize* size = DynCast<GCustomMediaSize>(object)) {
    return key + ":c(" + std::to_string(size->GetId()) + "," + Quote(size->GetName()) + "," +
           std::to_string(size->GetUnit()) + "," + std::to_string(size->GetSize().width) + "," +
           std::to_string(size->GetSize().height) + ")";
  }
  if (const GFormToTrayDatabase* database = DynCast<GFormToTrayDatabase>(object)) {
    // Prints the two defaults, then one ;tray/form/media group per association, as in
    // 510:f(11913,0;3/0/11913).
    std::string text = key + ":f(" + std::to_string(database->GetDefaultMediaType()) + "," +
                       std::to_string(database->GetDefaultForm());
    const GChildVector& associations = database->GetAssociations().Children();
    for (uint32_t i = 0; i < associations.Count(); ++i) {
      const GFormToTrayAssociation* association = DynCast<GFormToTrayAssociation>(associations.ObjectAt(i));
      if (!association) continue;
      text += ";" + std::to_string(association->GetTray()) + "/" + std::to_string(association->GetForm()) + "/" +
              std::to_string(association->GetMediaType());
    }
    return text + ")";
  }
  // Other types show just key and class id, so two such objects with different contents compare as
  // equal here.
  return key + ":#" + std::to_string(object->isA());
}

// The parentheses matter: they ask for that many copies of the byte, where braces would make a
// vector of two elements.
Bytes Signature() { return Bytes(kSettingsSignatureLength, kSettingsSignatureByte); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace settingsio
