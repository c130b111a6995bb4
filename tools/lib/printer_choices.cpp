// The printer-wide settings by name, and their place in the printer options.
#include "tools/lib/printer_choices.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/command.h"
#include "engine/core/extension_table.h"
#include "engine/core/persistent.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "tools/lib/folded_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Checks printer.NAME=VALUE choices and later writes them into the printer's option objects. Add
// takes one choice at a time: numeric settings are looked up in a table and gathered in chosen_,
// while the extension module and the quick set have members of their own. Apply then puts the
// gathered numbers into the options, and ApplyExtension puts the module into the extension list;
// neither writes the quick set. A choice that Add refuses leaves the earlier ones as they were and
// only sets the error text.
struct PrinterSetting {
  const char* name;
  int32_t key;  // in item 365
  int16_t minimum;
  int16_t maximum;
  const char* meaning;
};

// Add compares these names with the Folded form of what was typed, so a name must be spelled in
// that form to be found. The limits are int16_t, as is the stored value, which makes 32767 the
// highest that a row can allow.
const PrinterSetting kSettings[] = {
    {"manual-duplex-mode", keys::options::kManualDuplex, 0, 3,
     "0 not allowed, 1 or 2 the face sheets leave the printer on, 3 the output bin's face"},
    {"duplex-unit", keys::options::kDuplexUnit, 0, 1, "1 when the duplex unit is installed"},
    {"stapler", keys::options::kStapler, 0, 1,
     "1 when the stapler is installed (with its output accessory, the stapler bin, where no other output accessory "
     "is)"},
    {"job-storage", keys::pages::kJobStorage, 0, 1, "1 when the printer keeps jobs on its disk (job storage)"},
    {"memory-kb", keys::options::kMemoryKB, 0, 32767,
     "the printer's memory in KB, which extensions read as job value 262"},
};

using foldedtext::Folded;

constexpr const char* kExtensionName = "extension";
constexpr const char* kQuickSetChoice = "quick-set";
// A quick set's name is compared with the printer's set names, which are short.
constexpr size_t kLongestQuickSetName = 63;
// The extension entry keeps the module's file name in a field of 30 characters with its zero.
constexpr size_t kLongestModuleName = 29;
constexpr int16_t kExtensionSlot = 0;
// The stapler's output accessory and its one configuration.
constexpr const char* kStaplerAccessory = "Z9005";
constexpr int16_t kStaplerConfiguration = 1;

// A bare file name that fits the entry: the driver loads it from its own folder only.
bool IsModuleName(const std::string& text) {
  if (text.empty() || text.size() > kLongestModuleName || text == "." || text == "..") return false;
  for (char c : text) {
    // Separators and the colon would turn the name into a path or name a drive. The cast keeps
    // bytes from 0x80 up from counting as negative, and so as control characters, where char is
    // signed.
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// The slot of a list entry, or -1.
int16_t SlotOf(const MPersistentObject& entry) {
  // An entry without a slot value yields -1, which never equals slot 0, so ApplyExtension leaves
  // it in the list.
  const GValueAttribute* slot = DynCast<GValueAttribute>(entry.FindByKey(kExtensionSlotKey));
  return slot ? slot->GetValue() : -1;
}

bool ParseWhole(const std::string& text, int16_t minimum, int16_t maximum, int16_t& number) {
  // strtol would skip leading blanks and accept a sign, so the first character must be a digit: "
  // 5", "+5" and "-1" are refused.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // The range is tested on the long, before narrowing: 65537 cast to int16_t would become 1 and
  // pass for a valid switch. Trailing text, as in "3x", stops strtol early and is refused through
  // end.
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  number = static_cast<int16_t>(parsed);
  return true;
}

}  // namespace

bool PrinterChoices::Add(const std::string& choice, std::string& error) {
  // The first equals sign splits the choice, so a value may contain more of them. "duplex-unit=1"
  // splits at 11 into the name "duplex-unit" and the value "1".
  const size_t equals = choice.find('=');
  if (equals == std::string::npos || equals == 0) {
    error = "\"printer." + choice + "\" is not printer.NAME=VALUE";
    return false;
  }
  const std::string name = Folded(choice.substr(0, equals));
  if (name == kExtensionName) {
    const std::string module = choice.substr(equals + 1);
    if (!IsModuleName(module)) {
      error = "printer.extension takes the file name of a module in the driver's folder, up to " +
              std::to_string(kLongestModuleName) + " characters";
      return false;
    }
    // The module's name is kept as typed, since only the setting's name is folded; a later choice
    // replaces an earlier one.
    extensionModule_ = module;
    return true;
  }
  if (name == kQuickSetChoice) {
    const std::string set = choice.substr(equals + 1);
    bool printable = set.size() <= kLongestQuickSetName;
    for (char c : set) printable &= static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    if (!printable) {
      error = "printer.quick-set takes the name of one of the printer's quick sets (up to " +
              std::to_string(kLongestQuickSetName) + " printable characters), or nothing for none";
      return false;
    }
    // An empty name is a valid choice meaning no quick set, so this flag is needed to tell it from
    // no choice at all.
    quickSet_ = true;
    quickSetName_ = set;
    return true;
  }
  for (const PrinterSetting& setting : kSettings) {
    if (name != setting.name) continue;
    int16_t number = 0;
    if (!ParseWhole(choice.substr(equals + 1), setting.minimum, setting.maximum, number)) {
      error = "printer." + name + " takes " + std::to_string(setting.minimum) + " to " +
              std::to_string(setting.maximum) + ": " + setting.meaning;
      return false;
    }
    // Repeated settings are appended, not replaced. Apply goes through them in order, so the last
    // one wins: memory-kb=1024 followed by memory-kb=2048 leaves 2048.
    chosen_.push_back({setting.key, number});
    return true;
  }
  error =
      "unknown printer setting \"printer." + choice.substr(0, equals) + "\"; the printer settings are:\n" + Describe();
  return false;
}

void PrinterChoices::Apply(MPersistentObject& options) const {
  for (const Chosen& chosen : chosen_) {
    // An existing value is changed in place; only a missing one, or one of another kind, leads to
    // a new attribute below.
    if (GValueAttribute* value = DynCast<GValueAttribute>(options.FindByKey(chosen.key))) {
      value->SetValue(chosen.value);
      continue;
    }
    // Another kind of attribute under the key would shadow the value the device copies.
    DestroyIfUnreferenced(options.RemoveDescendantByKey(chosen.key));
    options.AddChild(new GValueAttribute(chosen.value, chosen.key));
  }
  // The stapler staples into the bin of its output accessory: a printer said to have a stapler
  // has that accessory, unless another output accessory is installed, and one said to have none
  // loses it.
  for (const Chosen& chosen : chosen_) {
    if (chosen.key != keys::options::kStapler) continue;
    GStringAttribute* unit = DynCast<GStringAttribute>(options.FindByKey(keys::options::kSelectedOutputUnit));
    // The accessory rule changes an existing output unit attribute and never creates one, so
    // options without it keep only the stapler value.
    if (!unit) continue;
    const std::string installed = unit->GetValue().std();
    // With stapler=1 an empty unit becomes Z9005, with configuration 1 if that attribute exists;
    // any accessory already named there stays.
    if (chosen.value != 0 && installed.empty()) {
      unit->SetValue(kStaplerAccessory);
      if (GValueAttribute* configuration =
              DynCast<GValueAttribute>(options.FindByKey(keys::printer::kSelectedOutputConfiguration))) {
        configuration->SetValue(kStaplerConfiguration);
      }
    } else if (chosen.value == 0 && installed == kStaplerAccessory) {
      // Only the stapler's own accessory is cleared, so stapler=0 does not remove a different
      // output unit.
      unit->SetValue("");
    }
  }
}

void PrinterChoices::ApplyExtension(MPersistentObject& extensions) const {
  if (extensionModule_.empty()) return;
  MPersistentObject* list = extensions.FindByKey(kExtensionListKey);
  if (!list) {
    list = new GAttributeComposite(kExtensionListKey);
    extensions.AddChild(list);
  }
  // The chosen module takes slot 0 in place of the entry there.
  std::vector<MPersistentObject*> replaced;
  std::unique_ptr<MPersistentIterator> entries(list->CreateIterator());
  while (entries->Next()) {
    // Matches are gathered first and removed after the walk, so the list does not change under the
    // iterator. There may be several entries for slot 0, and all of them go.
    if (entries->Current() && SlotOf(*entries->Current()) == kExtensionSlot) replaced.push_back(entries->Current());
  }
  for (MPersistentObject* entry : replaced) DestroyIfUnreferenced(list->RemoveDescendant(entry));
  // The entry's name is the module's up to the first dot: "abc.dll" gives "abc", "a.b.dll" gives
  // "a". Without a dot, find returns npos and the whole name is used.
  const std::string name = extensionModule_.substr(0, extensionModule_.find('.'));
  GAttributeComposite* entry = new GAttributeComposite(0);
  entry->AddChild(new GValueAttribute(kExtensionSlot, kExtensionSlotKey));
  entry->AddChild(new GStringAttribute(name.c_str(), kExtensionNameKey));
  entry->AddChild(new GStringAttribute(extensionModule_.c_str(), kExtensionModuleKey));
  entry->AddChild(new GValueAttribute(int16_t(kExtensionLoadsModule), kExtensionFlagsKey));
  list->AddChild(entry);
}

std::string PrinterChoices::Describe() {
  std::string text;
  for (const PrinterSetting& setting : kSettings) {
    text += "  printer." + std::string(setting.name) + " (365/" + std::to_string(setting.key) +
            "): " + std::to_string(setting.minimum) + " to " + std::to_string(setting.maximum) + ", " +
            setting.meaning + "\n";
  }
  // The extension and the quick set are not rows of the table, so their lines are written by hand
  // and must be kept in step with the checks in Add.
  text += "  printer.extension (368/987): the file name of the printer's extension module (slot 0), up to " +
          std::to_string(kLongestModuleName) + " characters, loaded from the driver's folder\n";
  text +=
      "  printer.quick-set (printer data \"Base\"): the printer's quick set whose settings new jobs take "
      "(\"Two-Sided Printing\", \"Draft Quality\"), or nothing for none\n";
  return text;
}
