// Sizes are in thousandths of a millimetre; inch sizes are exact (1 in = 25400).
#include "os/spooler/spforms.h"

namespace {

// Provides a fixed table of paper and envelope sizes as one shared list of form records. MakeForms
// turns each table row into a FormRecord in table order, and BuiltInForms keeps the finished list
// for the life of the program. Callers receive a const reference to that list, so they must copy
// it before adding or changing forms.
struct BuiltIn {
  const char16_t* name;
  LONG cx;
  LONG cy;
};

// Width comes before height, so Ledger is Tabloid with its sides swapped. Letter is 8.5 x 25400 =
// 215900 by 11 x 25400 = 279400, with no rounding.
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
};

std::vector<FormRecord> MakeForms() {
  std::vector<FormRecord> forms;
  for (const BuiltIn& entry : kForms) {
    FormRecord form;
    form.flags = FORM_BUILTIN;
    form.name = entry.name;
    form.size = {entry.cx, entry.cy};
    // The printable rectangle covers the whole sheet, as right and bottom equal the width and
    // height.
    form.imageableArea = {0, 0, entry.cx, entry.cy};
    forms.push_back(form);
  }
  return forms;
}

}  // namespace

const std::vector<FormRecord>& BuiltInForms() {
  // Initialised once, on the first call, even if several threads arrive together.
  static const std::vector<FormRecord> forms = MakeForms();
  return forms;
}
