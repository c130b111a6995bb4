// The procset table and the bookkeeping of sent and open procsets.
#include "engine/postscript/pslib_procset.h"

namespace {

// Sends procsets into the job and opens and closes them, with a bit mask for those sent, another
// for those open, and a stack for the order of opening. Opening sends the resource first if need
// be; closing leaves it marked as sent. The position in this table is also the bit number and the
// stack entry, so reordering the rows changes what all three mean.
const PslibProcSet kProcSets[] = {
    {"QX_Standard_Proc", "1.0", "0", &kPsStandardProcSetText},
    {"MS_Win35_Proc", "3", "1", &kPsWin35ProcSetText},
};

bool ValidIndex(int32_t index) { return index >= kPslibStandardProcSet && index <= kPslibStandardProcSetAgain; }

// Index 2 stands for procset 0 in the masks and on the open stack.
int32_t TableIndex(int32_t index) { return index == kPslibStandardProcSetAgain ? kPslibStandardProcSet : index; }

// The head ends with the name as a literal and the body follows directly as its value. Nothing is
// added before %%EndResource, so the body must bring its own line end.
void WriteResource(PslibWriter& writer, const PslibProcSet& procSet) {
  RWCString head = "%%BeginResource: procset ";
  head += procSet.name;
  head += " ";
  head += procSet.version;
  head += " ";
  head += procSet.revision;
  head += "\r\n/";
  head += procSet.name;
  head += " ";
  PslibWriteString(writer, head.data());
  PslibWriteBytes(writer, procSet.body->bytes, static_cast<int32_t>(procSet.body->length));
  PslibWriteString(writer, "%%EndResource\r\n");
}

}  // namespace

const PslibProcSet& PslibProcSetEntry(int32_t index) { return kProcSets[TableIndex(index)]; }

GStatus PslibWriteProcSet(PslibWriter& writer, int32_t index) {
  if (!ValidIndex(index)) return kPslibBadProcSet;
  int32_t table = TableIndex(index);
  uint32_t bit = 1u << table;
  // Index 0 is skipped once bit 0 is set, but index 2 writes the same procset again.
  if ((writer.procSetsSent & bit) != 0 && index != kPslibStandardProcSetAgain) return kStatusOk;
  WriteResource(writer, kProcSets[table]);
  writer.procSetsSent |= bit;
  return kStatusOk;
}

GStatus PslibBeginProcSet(PslibWriter& writer, int32_t index) {
  GStatus status = PslibWriteProcSet(writer, index);
  if (status != kStatusOk) return status;
  int32_t table = TableIndex(index);
  uint32_t bit = 1u << table;
  // A second begin would need a second end, so an open procset is left alone. Index 2 has still
  // sent the resource again by now.
  if ((writer.procSetsOpen & bit) != 0) return kStatusOk;
  // Two procsets, each open at most once: the stack of three never fills.
  if (writer.openDepth >= static_cast<int32_t>(sizeof writer.openStack / sizeof writer.openStack[0])) {
    return kPslibBadProcSet;
  }
  RWCString line = kProcSets[table].name;
  line += " begin\r\n";
  PslibWriteString(writer, line.data());
  writer.procSetsOpen |= bit;
  writer.openStack[writer.openDepth++] = table;
  return kStatusOk;
}

GStatus PslibEndProcSet(PslibWriter& writer, int32_t index) {
  if (!ValidIndex(index)) return kPslibBadProcSet;
  int32_t table = TableIndex(index);
  // Only the procset on top can close, since end pops the topmost dictionary. With 0 and then 1
  // open, ending 0 writes nothing until 1 has been ended. The depth is tested before the stack is
  // read, as depth 0 has no top.
  if ((writer.procSetsOpen & (1u << table)) == 0 || writer.openDepth == 0 ||
      writer.openStack[writer.openDepth - 1] != table) {
    return kStatusOk;
  }
  PslibWriteString(writer, "end\r\n");
  writer.procSetsOpen &= ~(1u << table);
  writer.openStack[--writer.openDepth] = 0;
  return kStatusOk;
}

void PslibNoOperator(PslibWriter& writer) { PslibEndOperator(writer, 0); }

// The length stays until something overwrites it; the image and pattern data calls write it before
// l.
void PslibSetDataLength(PslibWriter& writer, int32_t length) { writer.imageDataLength = length; }

GStatus PslibGetProcSetName(int32_t index, RWCString* name) {
  if (!ValidIndex(index)) {
    *name = RWCString();
    return kPslibBadProcSet;
  }
  *name = kProcSets[TableIndex(index)].name;
  return kStatusOk;
}
