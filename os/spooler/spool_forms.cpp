// Sizes are in thousandths of a millimetre; inch sizes are exact (1 in = 25400).
#include "os/spooler/spool_forms.h"

namespace {

// Provides the built-in forms as a shared, read-only list in which a form's position carries its
// paper number. MakeForms copies the table row by row into FormRecord objects without sorting or
// skipping, so table order becomes list order. BuiltInForms builds the list on first use and
// returns the same vector on each later call. A change to the table therefore affects both the
// sizes reported and the numbers by which forms are found.
struct BuiltIn {
  const char16_t* name;
  LONG cx;
  LONG cy;
};

// Row order is part of the data: Letter at index 0 is paper 1, A4 at index 8 is paper 9, and the
// last row, at index 117, is paper 118. Inserting, removing or sorting rows would renumber every
// form behind the change. Rotated rows swap the sides of their upright form, while Transverse rows
// keep them: A4 Rotated is 297000 by 210000, but A4 Transverse is still 210000 by 297000. Sizes
// repeat (Letter, Note and Letter Transverse are equal), so a size alone does not identify a form.
constexpr BuiltIn kForms[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    // Papers 48 and 49 are reserved; their places keep every later form at its paper number.
    {u"Reserved48", 1000, 1000},
    {u"Reserved49", 1000, 1000},
    {u"Letter Extra", 241300, 304800},
    {u"Legal Extra", 241300, 381000},
    {u"Tabloid Extra", 304800, 457200},
    {u"A4 Extra", 235458, 322326},
    {u"Letter Transverse", 215900, 279400},
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 241300, 304800},
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326},
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"Japanese Envelope Kaku #2", 240000, 332000},
    {u"Japanese Envelope Kaku #3", 216000, 277000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"Letter Rotated", 279400, 215900},
    {u"A3 Rotated", 420000, 297000},
    {u"A4 Rotated", 297000, 210000},
    {u"A5 Rotated", 210000, 148000},
    {u"B4 (JIS) Rotated", 364000, 257000},
    {u"B5 (JIS) Rotated", 257000, 182000},
    {u"Japanese Postcard Rotated", 148000, 100000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"A6 Rotated", 148000, 105000},
    {u"Japan Envelope Kaku #2 Rotated", 332000, 240000},
    {u"Japan Envelope Kaku #3 Rotated", 277000, 216000},
    {u"Japan Envelope Chou #3 Rotated", 235000, 120000},
    {u"Japan Envelope Chou #4 Rotated", 205000, 90000},
    {u"B6 (JIS)", 128000, 182000},
    {u"B6 (JIS) Rotated", 182000, 128000},
    {u"12x11", 304800, 279400},
    {u"Japan Envelope You #4", 105000, 235000},
    {u"Japan Envelope You #4 Rotated", 235000, 105000},
    {u"PRC 16K", 146000, 215000},
    {u"PRC 32K", 97000, 151000},
    {u"PRC 32K(Big)", 97000, 151000},
    {u"PRC Envelope #1", 102000, 165000},
    {u"PRC Envelope #2", 102000, 176000},
    {u"PRC Envelope #3", 125000, 176000},
    {u"PRC Envelope #4", 110000, 208000},
    {u"PRC Envelope #5", 110000, 220000},
    {u"PRC Envelope #6", 120000, 230000},
    {u"PRC Envelope #7", 160000, 230000},
    {u"PRC Envelope #8", 120000, 309000},
    {u"PRC Envelope #9", 229000, 324000},
    {u"PRC Envelope #10", 324000, 458000},
    {u"PRC 16K Rotated", 215000, 146000},
    {u"PRC 32K Rotated", 151000, 97000},
    {u"PRC 32K(Big) Rotated", 151000, 97000},
    {u"PRC Envelope #1 Rotated", 165000, 102000},
    {u"PRC Envelope #2 Rotated", 176000, 102000},
    {u"PRC Envelope #3 Rotated", 176000, 125000},
    {u"PRC Envelope #4 Rotated", 208000, 110000},
    {u"PRC Envelope #5 Rotated", 220000, 110000},
    {u"PRC Envelope #6 Rotated", 230000, 120000},
    {u"PRC Envelope #7 Rotated", 230000, 160000},
    {u"PRC Envelope #8 Rotated", 309000, 120000},
    {u"PRC Envelope #9 Rotated", 324000, 229000},
    {u"PRC Envelope #10 Rotated", 458000, 324000},
};

// Each row is appended exactly once, the reserved ones included, so index i of the result matches
// index i of the table. Leaving out the two placeholders here would move Letter Extra from paper
// 50 to paper 48.
std::vector<FormRecord> MakeForms() {
  std::vector<FormRecord> forms;
  for (const BuiltIn& entry : kForms) {
    FormRecord form;
    // The default flags value of a FormRecord is 0, which is FORM_USER, so without this line
    // built-in forms would look like user forms.
    form.flags = FORM_BUILTIN;
    form.name = entry.name;
    form.size = {entry.cx, entry.cy};
    // Order is left, top, right, bottom. A4 gets {0, 0, 210000, 297000}, the full sheet without
    // margins.
    form.imageableArea = {0, 0, entry.cx, entry.cy};
    forms.push_back(form);
  }
  return forms;
}

}  // namespace

// The reference stays valid until static objects are destroyed at exit. Code that wants to append
// a printer's own forms has to work on a copy, as this list is shared by all callers.
const std::vector<FormRecord>& BuiltInForms() {
  // The language runs this initialiser once, even when threads race on the first call, so no lock
  // is needed.
  static const std::vector<FormRecord> forms = MakeForms();
  return forms;
}
