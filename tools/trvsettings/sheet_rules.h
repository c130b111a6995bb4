// The document sheets' option constraints over trvsettings' choices: each choice is made as a
// user makes it on the sheets, one after another, and the UI library's own constraints then
// correct the settings, ask, or undo the change, for the configuration the printer has stored.
#pragma once

#include "tools/lib/job_choices.h"

#include <string>
#include <vector>

class GAttributeComposite;
class GDriverInstance;

// What the sheets made of the choices.
struct SheetOutcome {
  // One line for each setting the sheets changed past the choices, and for each question they
  // asked (answered OK, which applies their correction), with the reason they give.
  std::vector<std::string> notes;
  // Not empty when the sheets undo a choice outright (a notice box): the choice and the reason.
  std::string refusal;
  // A failure of the run itself (no resources, a choice that cannot be applied).
  std::string error;
};

// Opens the sheets' constraints over `settings` (the job settings of the printer `bound`, its
// stored configuration in item 365 among them), lets them settle as a sheet does when it opens,
// then makes each choice in order with the propagation after it.  `settings` is left as the
// sheets leave it.  `resourceModule` is the UI library's resource module (the boxes' texts).
SheetOutcome ResolveOnSheets(GDriverInstance& bound, GAttributeComposite& settings, const JobOffer& offer,
                             const std::vector<std::string>& choices, const std::u16string& resourceModule);

// The names the document sheets' Quick Sets box lists over `settings`, in its order (UTF-8):
// " Factory Defaults" and the printer's sets (a new printer's are the model's).  Empty when the
// sheets cannot be opened.
std::vector<std::string> QuickSetsOnSheets(GDriverInstance& bound, GAttributeComposite& settings,
                                           const std::u16string& resourceModule);
