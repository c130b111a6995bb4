// What the device sheet's Configure tab lets a user set for a printer as a whole: options kept
// in the printer's data (item 365 of the settings) rather than in a job's DEVMODE, and the
// printer's extension module (item 368), by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MPersistentObject;

class PrinterChoices {
 public:
  // Takes "NAME=VALUE" (the part after "printer.").  An unknown name or a value out of range
  // answers false with a message naming the settings or the values the setting takes.
  bool Add(const std::string& choice, std::string& error);
  bool Empty() const { return chosen_.empty() && extensionModule_.empty() && !quickSet_; }
  // Sets the chosen values in the printer options (item 365), adding a value the item lacks.
  void Apply(MPersistentObject& options) const;
  // Names the chosen extension module in the extension settings (item 368): the entry of slot 0
  // in list 987 loads it from the driver's folder.  Nothing without a chosen module.
  void ApplyExtension(MPersistentObject& extensions) const;

  // The name of the printer's quick set chosen for new jobs ("" for none), when one was chosen:
  // the printer-data string "Base" holds it.
  const std::string* QuickSet() const { return quickSet_ ? &quickSetName_ : nullptr; }

  // The names, what each takes and its key in item 365, one line each.
  static std::string Describe();

 private:
  struct Chosen {
    int32_t key;
    int16_t value;
  };
  std::vector<Chosen> chosen_;
  std::string extensionModule_;
  bool quickSet_ = false;
  std::string quickSetName_;
};
