// The NT device's operations of the PostScript output: variable-data forms kept on the
// printer's disk, and downloaded fonts' names and faces (served by the text output's fonts).
// A form is recorded by the printer itself: the begin text defines the form as a /Form resource
// that runs a file, and STORE copies the job's following bytes, up to the end mark, into that
// file; a place runs the form through nfexec at the placement matrix.
//
// The form's resource, nfexec and STORE live in the memory of the job that began the form; a
// printer that restores its memory between jobs keeps only the file, so a form placed in a later
// job finds no resource there.
#include "winnt/device_nt.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/pass_through.h"
#include "engine/core/peripheral.h"
#include "engine/core/value_attribute.h"
#include "engine/postscript/postscript.h"
#include "winnt/device_nt_escape.h"

#include <cstring>
#include <new>

namespace {

// Page flags under which a form cannot be placed where it was drawn: pages repeated (copies) or
// combined on a sheet (N-up).
constexpr uint32_t kFormRefusingPageFlags = 0x04 | 0x10 | 0x20;

// The document setting that offers the forms (keys::postscript::kFormsOffered), and the
// printer's form capability list inside its capability item (keys::printer::kFormCapabilityList):
// entry 0 set turns the forms off, entries 1-11 are capability bits.
struct CapabilityEntry {
  int32_t entry;
  uint32_t bit;
};
constexpr CapabilityEntry kCapabilityEntries[] = {{1, 0x1},  {2, 0x2},  {3, 0x4},   {4, 0x8},   {5, 0x10},  {11, 0x20},
                                                  {6, 0x40}, {7, 0x80}, {8, 0x100}, {9, 0x200}, {10, 0x400}};

// The form's text goes out as raw bytes for the generator; the command keeps its own copy, as a
// stage may hold the page.
GStatus SendText(GDeviceNT& device, const std::string& text) {
  if (text.size() > 0xFFFF) return kStatusInvalidParameter;
  // GDI plays a banded page's form escapes in every band: the first band sent their text.
  if (device.IsReplayingBand()) return kStatusOk;
  GPassThroughCommand* command = new (std::nothrow)
      GPassThroughCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size()),
                          static_cast<RWClassID>(device.GetGeneratorClass()));
  if (!command) return kStatusNoMemory;
  if (!command->MakeDataPrivate()) {
    delete command;
    return kStatusNoMemory;
  }
  return device.ExecuteCommand(command);
}

int16_t ValueOf(const MPersistentObject* parent, int32_t key) {
  const GValueAttribute* value = parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : 0;
}

// The job's document settings (made from the printer's document state) offer the forms.
bool FormsOffered(const GDeviceNT& device) {
  const GAttributeComposite* job = device.GetJobSettings();
  return ValueOf(job ? job->FindByKey(keys::settings::kDocument) : nullptr, keys::postscript::kFormsOffered) != 0;
}

}  // namespace

int GDeviceNT::GetDownloadedFontName(FONTOBJ* pfo, char* name, ULONG size) {
  return GetDownloadFontName(pfo, name, size);
}

int GDeviceNT::DownloadFont(FONTOBJ* pfo, STROBJ*) { return DownloadFontNow(pfo); }

bool GDeviceNT::VdpFormatNumber(double value, std::string* text) { return ::VdpFormatNumber(value, text); }

uint16_t GDeviceNT::VdpCheckFormSupport() {
  if (!FormsOffered(*this)) return 0;
  if (GetJobState() == kJobInDocument) {
    // The filters learn the document's settings from its start: their page flags tell only then.
    if (GetDocumentPending() == 1 && SendDocumentStart() != 0) return 0;
    if (TreePageFlags() & kFormRefusingPageFlags) return 0;
  }
  if (vdpCapability_ < 0) {
    uint32_t word = 0;
    bool off = false;
    const MPersistentObject* printer = GetPrinterAttributes();
    const MPersistentObject* capabilities = printer ? printer->FindByKey(keys::printer::kCapabilitySets) : nullptr;
    const MPersistentObject* list =
        capabilities ? capabilities->FindByKey(keys::printer::kFormCapabilityList) : nullptr;
    if (list) {
      off = ValueOf(list, 0) != 0;
      for (const CapabilityEntry& entry : kCapabilityEntries) {
        if (ValueOf(list, entry.entry) != 0) word |= entry.bit;
      }
    }
    // A printer that turns the forms off keeps them off for the device's life.
    vdpCapability_ = off ? 0 : static_cast<int32_t>(word);
    vdpFormsOff_ = off;
  }
  // Supported: the capability word, which a printer without capability bits answers as 1.
  if (vdpFormsOff_) return 0;
  const uint16_t word = static_cast<uint16_t>(vdpCapability_ & 0xFFFF);
  return word ? word : 1;
}

int GDeviceNT::VdpCheckFormName(void* record) {
  GVdpFormRecord form;
  if (!record || !ReadVdpFormRecord(record, kVdpRecordSize, &form)) return 0;
  vdpBeginName_ = form.name;
  if (form.terminated && IsAcceptableVdpFormName(form.name) && !VdpHasForm(form.name)) return 1;
  // Any other name takes a generated one that no form holds yet.
  std::string name = VdpGeneratedFormName(vdpCounter_++);
  for (uint32_t tries = 0; VdpHasForm(name) && tries < 0x10000; ++tries) name = VdpGeneratedFormName(vdpCounter_++);
  if (VdpHasForm(name)) return 0;
  WriteVdpFormName(record, name);
  return 1;
}

int GDeviceNT::VdpBeginForm(void* record, ULONG size) {
  GVdpFormRecord form;
  if (!ReadVdpFormRecord(record, size, &form) || vdpFormOpen_ || !VdpCheckFormSupport()) return 0;
  if (!VdpCheckFormName(record) || !ReadVdpFormRecord(record, size, &form)) return 0;
  vdpForms_.insert(form.name);
  GStatus status = SendText(*this, VdpBeginText(form.name, form.intent, form.box));
  // The standard procset goes into the stored file, so that the form draws with it wherever it
  // is placed.
  if (status == 0 && !IsReplayingBand()) status = ExecuteCommand(new GDownloadHeaderCommand(kPsPassThroughHeaderKind));
  if (status != 0) {
    // Nothing defined the form: it is not offered for placing.
    vdpForms_.erase(form.name);
    SetLastErrorFromStatus(status);
    return 0;
  }
  vdpOpenForm_ = form.name;
  vdpFormOpen_ = true;
  return 1;
}

int GDeviceNT::VdpEndForm(const void* record, ULONG size, void* output, ULONG outputSize) {
  if (!vdpFormOpen_) return 0;
  vdpFormOpen_ = false;
  GVdpFormRecord form;
  const bool accepted = ReadVdpFormRecord(record, size, &form) && output && outputSize >= kVdpRecordSize &&
                        VdpCheckFormSupport() != 0 && form.name == vdpBeginName_ && VdpHasForm(vdpOpenForm_);
  // The printer copies the job into the form's file until the end mark: it goes out in every
  // case, or the rest of the job would be swallowed by the file.
  const GStatus status = SendText(*this, kVdpEndText);
  if (accepted && status == 0 && WriteVdpEndAnswer(output, outputSize, vdpOpenForm_)) return 1;
  vdpForms_.erase(vdpOpenForm_);
  if (status != 0) SetLastErrorFromStatus(status);
  return 0;
}

int GDeviceNT::VdpPlaceForm(const void* record, ULONG size) {
  GVdpFormRecord form;
  if (!ReadVdpFormRecord(record, size, &form) || vdpFormOpen_ || !VdpCheckFormSupport()) return 0;
  if (!form.terminated || !VdpHasForm(form.name)) return 0;
  std::string text;
  if (!VdpPlaceText(form.name, form.matrix, &text)) return 0;
  const GStatus status = SendText(*this, text);
  if (status != 0) {
    SetLastErrorFromStatus(status);
    return 0;
  }
  return 1;
}

int GDeviceNT::VdpDeleteForm(const void* record, ULONG size) {
  GVdpFormRecord form;
  // While a form is recorded every byte sent goes into its file, a delete too.
  if (!ReadVdpFormRecord(record, size, &form) || vdpFormOpen_ || !VdpCheckFormSupport()) return 0;
  if (!form.terminated || !VdpHasForm(form.name)) return 0;
  const GStatus status = SendText(*this, VdpDeleteText(form.name));
  if (status != 0) {
    SetLastErrorFromStatus(status);
    return 0;
  }
  vdpForms_.erase(form.name);
  return 1;
}

int GDeviceNT::VdpQueryForms(void* output, ULONG outputSize) {
  if (!output || outputSize < 2 || !VdpCheckFormSupport()) return 0;
  return WriteVdpQueryAnswer(static_cast<uint16_t>(vdpCapability_ & 0xFFFF), output, outputSize) ? 1 : 0;
}

void GDeviceNT::VdpCloseOpenForm() {
  if (!vdpFormOpen_) return;
  vdpFormOpen_ = false;
  vdpForms_.erase(vdpOpenForm_);
  // Straight to the tree: no page is started for it.
  GPassThroughCommand* command = new (std::nothrow)
      GPassThroughCommand(reinterpret_cast<const uint8_t*>(kVdpEndText),
                          static_cast<uint16_t>(std::strlen(kVdpEndText)), static_cast<RWClassID>(GetGeneratorClass()));
  if (!command) return;
  if (!command->MakeDataPrivate()) {
    delete command;
    return;
  }
  const GStatus status = SendCommand(command);
  if (status != 0) SetLastErrorFromStatus(status);
}
