// Font DIMMs: the slots' switching, the DIMM list dialog, adding a DIMM from font files and the
// report of the files that could not be added.
#include "ui/pages/device/font_dimm.h"

#include "engine/core/device_font_list_composite.h"
#include "engine/core/mass_storage_font_list.h"
#include "engine/core/mass_storage_fonts.h"
#include "engine/devices/device.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/kit/rwbyteorder.h"
#include "os/kit/rwfile.h"
#include "os/win32/commdlg.h"
#include "os/win32/compstui.h"
#include "os/win32/files.h"
#include "os/win32/winspool.h"
#include "ui/core/font_file_scanner.h"
#include "ui/core/font_storage_list.h"
#include "ui/core/ui_device.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The order of the entries matters: EnableConfigure addresses the Configure button by its
// position, 2, counted from 0. An entry put in before it would make that call switch another
// control. The {0, 0} entry closes the table.
const GControlEntry kFontDimmControls[] = {
    {kFontGroupControl, -1}, {kFontDimmCheckControl, 614}, {kFontDimmConfigureControl, 615}, {0, 0}};
const GControlEntry kDimmListControls[] = {{kDimmListControl, 620},
                                           {kEnableFontControl, 623},
                                           {kDimmFontListControl, 621},
                                           {kRemoveDimmControl, 622},
                                           {kAddDimmControl, 619},
                                           {IDOK, -1},
                                           {IDCANCEL, -1},
                                           {0, 0}};
const GControlEntry kAddDimmControls[] = {
    {kDimmNameControl, 626}, {kDimmLocationControl, 624}, {kBrowseControl, 625}, {IDOK, -1}, {0, 0}};
const GControlEntry kErrorControls[] = {
    {kDamagedListControl, -1}, {kUnsupportedListControl, -1}, {kTrueTypeListControl, -1}, {IDOK, -1}, {0, 0}};

// Room, in characters, for the folder and the names of a multiple choice together. When a choice
// does not fit, GetOpenFileNameW fails, and Browse then leaves as it does after a cancel, with the
// earlier choice kept.
constexpr int kFileBufferSize = 1024;
// Passed as the count to GetDlgItemTextW, which includes the closing NUL: at most 511 characters
// of a name are read.
constexpr int kDimmNameLength = 512;
// The horizontal extent of the font list, set before each font.
constexpr int32_t kFontListExtent = 300;

// Folds A to Z and leaves other letters as they are, so the result does not depend on the user's
// locale. Names that differ in the case of an accented letter count as different.
std::u16string Lower(const std::u16string& text) {
  std::u16string lower = text;
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return lower;
}

// Only the text is folded, so the part has to be given in lower case; "*.PFM" as the part would
// match nothing.
bool Contains(const RWWString& text, const char16_t* part) {
  return Lower(text.std()).find(part) != std::u16string::npos;
}

// Null for a null context, so callers pass on whatever they get without a check of their own.
GPlatformDevice* DeviceOf(GUIContext* context) { return context ? context->GetDriverObject() : nullptr; }

// A slot's font-list file as the DIMM list reads it: the DIMM name at the header's name offset,
// bounded by the file, and every font with its enabled state.
class DimmListReader : public GMassStorageFontReader {
 public:
  DimmListReader(int slot, GPlatformDevice* device) : GMassStorageFontReader(slot, device) {}

  // False when the file does not open, cannot be read, or names its DIMM outside itself.
  bool ReadName(RWWString* name) {
    // Open and ReadAll share the key, so they run in this order and with the same variable; Image
    // is read after both have succeeded.
    int32_t key = 0;
    if (!Open(&key) || !ReadAll(&key)) return false;
    const std::vector<uint8_t>& file = Image();
    // The name's offset and length are fields of the base header, so a file shorter than the
    // header is refused before either is loaded.
    if (file.size() < kFontListBaseHeaderSize) return false;
    const size_t offset = byteorder::LoadLittle32(file.data() + kFontListNameOffset);
    // Refusing an offset at or past the end also keeps file.size() - offset below from wrapping
    // around to a huge count.
    if (offset >= file.size()) return false;
    const size_t length = byteorder::LoadLittle16(file.data() + kFontListNameLengthOffset);
    const char* start = reinterpret_cast<const char*>(file.data() + offset);
    // The name ends at the first NUL, at its stated length or at the end of the file, whichever
    // comes first. With a length of 40 and 25 bytes left, at most 25 bytes are looked at.
    const size_t used = strnlen(start, std::min(length, file.size() - offset));
    NarrowToWide(RWCString(start, used), *name);
    return true;
  }
};

// Called by EnumerateFonts for a font record, with the entry being filled as the user pointer. The
// flag in the record is turned round: a set disabled bit becomes the value 0, a clear one becomes
// 1, which is the form ToggleFonts and Commit work with.
int AddFontToEntry(const char* name, const char*, const uint8_t* record, void* user) {
  auto* entry = static_cast<GNamedValueList*>(user);
  RWWString wide;
  NarrowToWide(name, wide);
  const bool disabled = (record[kFontRecordKindOffset] & kFontRecordDisabled) != 0;
  entry->Add(wide, disabled ? 0 : 1);
  return 1;
}

}  // namespace

// --- What a cancelled sheet puts back -------------------------------------------------------------

// The printer-data values the DIMM controls write (the mass-storage flag, the slots' states,
// the DIMM slots' list names and the added-font list, with the chunks of a chunked value) and
// the DIMM slots' font-list files, as they were.  Restoring writes the values back, deletes the
// ones that were not there, gives the files their old bytes and deletes the list files made
// since.
class GFontDimmSnapshot {
 public:
  // Reads the state as it is at construction, so it has to be built before the first write of the
  // sheet. Without a printer handle taken_ stays false and Restore does nothing.
  explicit GFontDimmSnapshot(GPlatformDevice* device) : device_(device) {
    HANDLE printer = Printer();
    if (!printer) return;
    std::vector<std::u16string> names = {kMassStorageFontsValue, kDisabledMSDsValue, kAddedFontsValueName};
    for (int slot = kFirstDimmSlot; slot <= kLastDimmSlot; ++slot) names.push_back(MassStorageFontListValue(slot));
    for (const std::u16string& name : names) {
      Value value = Read(printer, name);
      // The count is taken before the value is moved into the list. A head that counts 3 brings in
      // the values name:0, name:1 and name:2 right behind it.
      const uint32_t chunks = ChunkCount(value);
      values_.push_back(std::move(value));
      for (uint32_t i = 0; i < chunks; ++i) values_.push_back(Read(printer, ChunkName(name, i)));
    }
    // A slot without a list path is left out. A path whose file does not open is kept with present
    // false, so a file that appears there later is treated by Restore as new and deleted.
    for (int slot = kFirstDimmSlot; slot <= kLastDimmSlot; ++slot) {
      File file;
      file.path = HostName(GetMassStorageFontListPath(device_, slot));
      if (file.path.empty()) continue;
      std::ifstream in(file.path, std::ios::binary);
      file.present = static_cast<bool>(in);
      if (file.present) file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      files_.push_back(std::move(file));
    }
    taken_ = true;
  }

  // The steps depend on their order. The new list files are found through the list names now in
  // printer data, so they are deleted before the old names are written back; after that nothing
  // would lead to them.
  void Restore() const {
    HANDLE printer = Printer();
    if (!taken_ || !printer) return;
    // The list files named now that were not there before were made by this sheet.
    for (int slot = kFirstDimmSlot; slot <= kLastDimmSlot; ++slot) {
      const std::string path = HostName(GetMassStorageFontListPath(device_, slot));
      const bool known = std::any_of(files_.begin(), files_.end(),
                                     [&path](const File& file) { return file.path == path && file.present; });
      if (!path.empty() && !known) std::remove(path.c_str());
    }
    for (const File& file : files_) {
      // Opening the stream creates the file, so a path that had none before is passed over instead
      // of getting an empty file.
      if (!file.present) continue;
      std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
    }
    // The chunks of a chunked value written since go first: their head may no longer count them.
    for (const Value& value : values_) {
      // The count comes from the value as it stands now, not from the snapshot. If 2 chunks were
      // saved and 5 exist now, these 5 go here and the loop below writes the 2 old ones back.
      const uint32_t chunks = ChunkCount(Read(printer, value.name));
      for (uint32_t i = 0; i < chunks; ++i) DeletePrinterDataW(printer, ChunkName(value.name, i).c_str());
    }
    // Runs as a separate pass after the deletions: the saved chunks are in this list too and would
    // be lost again if a head's clean-up came after them.
    for (const Value& value : values_) {
      if (!value.present) {
        DeletePrinterDataW(printer, value.name.c_str());
        continue;
      }
      SetPrinterDataW(printer, value.name.c_str(), value.type, value.bytes.data(), DWORD(value.bytes.size()));
    }
  }

 private:
  // A printer-data value with its type and raw bytes, so it goes back exactly as it was read. With
  // present false it stands for a name that had no value, which Restore answers by deleting.
  struct Value {
    std::u16string name;
    bool present = false;
    DWORD type = 0;
    std::vector<uint8_t> bytes;
  };
  struct File {
    std::string path;
    bool present = false;
    std::vector<uint8_t> bytes;
  };
  // A value holding more chunks than this is no chunk head of ours.
  static constexpr uint32_t kMostChunks = 4096;

  HANDLE Printer() const { return device_ ? device_->GetDevicePrinterHandle() : nullptr; }

  static std::string HostName(const RWWString& path) {
    RWCString name;
    PathToHostName(path, name);
    return name.std();
  }

  // The name of a chunk is the head's name, a colon and the decimal index: chunk 12 of a value
  // gets ":12" added to its name.
  static std::u16string ChunkName(const std::u16string& name, uint32_t index) {
    std::u16string chunk = name + u':';
    for (char digit : std::to_string(index)) chunk += char16_t(digit);
    return chunk;
  }

  // A head is recognised by its form alone: a REG_DWORD of 4 bytes, at most 4096. A plain DWORD
  // setting of 1 therefore counts as one chunk; if name:0 does not exist, an absent value is
  // recorded for it, which does no harm. A count of 5000 gives 0.
  static uint32_t ChunkCount(const Value& head) {
    if (!head.present || head.type != REG_DWORD || head.bytes.size() != 4) return 0;
    const uint32_t count = byteorder::LoadLittle32(head.bytes.data());
    return count <= kMostChunks ? count : 0;
  }

  // Asks for the size first and then for the bytes. ERROR_MORE_DATA is the normal answer to the
  // first call, which passes no buffer; another error leaves the value marked as absent.
  static Value Read(HANDLE printer, const std::u16string& name) {
    Value value;
    value.name = name;
    DWORD needed = 0;
    DWORD result = GetPrinterDataW(printer, name.c_str(), &value.type, nullptr, 0, &needed);
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) return value;
    value.bytes.assign(needed, 0);
    result = GetPrinterDataW(printer, name.c_str(), &value.type, value.bytes.data(), needed, &needed);
    value.present = result == ERROR_SUCCESS;
    value.bytes.resize(value.present ? needed : 0);
    return value;
  }

  GPlatformDevice* device_;
  // Set at the end of the constructor, so that Restore does not delete list files on the strength
  // of a snapshot that was not made.
  bool taken_ = false;
  std::vector<Value> values_;
  std::vector<File> files_;
};

// --- The check box and its button ---------------------------------------------------------------

int GFontDimmFeature::SetValue(int16_t value) {
  // The slots are touched only when the value changes, so storing the same value again does not
  // overwrite states set by the DIMM dialogs in the meantime.
  if (value != GetValue()) {
    GPlatformDevice* device = DeviceOf(GetContext());
    if (value == 1) SetMassStorageFontsEnabled(1, device);
    for (int slot = kFirstDimmSlot; slot <= kLastDimmSlot; ++slot) {
      int state = kSlotDisabled;
      // Ticking enables a slot that has a list path and marks one without as free. Clearing
      // disables the slots but leaves their list names, which is how a later tick finds them
      // again.
      if (value == 1) state = GetMassStorageFontListPath(device, slot).std().empty() ? kSlotFree : kSlotEnabled;
      SetMassStorageDeviceState(device, slot, state);
    }
  }
  return GSettingFeature::SetValue(value);
}

// The value starts at 0, so the feature counts as unsupported when the capability gives nothing.
// Exactly 1 is asked for here, whereas IsOffered accepts any value but 0.
int GFontDimmFeature::IsSupported() {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetValue(keys::ui::kFontDimmSupported, &value);
  return value == 1 ? 1 : 0;
}

int GFontDimmFeature::IsOffered() {
  int16_t value = 0;
  GetContext()->GetCapabilitiesCursor().GetValue(keys::ui::kFontControlsOffered, &value);
  return value != 0 ? 1 : 0;
}

GFontDimmWrapper::GFontDimmWrapper(GUIContext* context)
    : GWrapper(new GFontDimmFeature(context), kFontDimmControls),
      dimmDialog_(new GModalDialog(context, kFontDimmDialogId, kFontDimmDialogHelpId)) {
  dimmDialog_->AddWrapper(new GFontDimmListWrapper(context));
}

GFontDimmWrapper::~GFontDimmWrapper() { delete dimmDialog_; }

void GFontDimmWrapper::EnableConfigure(int enable) { EnableControl(2, enable); }

void GFontDimmWrapper::InitControls() {
  const int supported = Feature()->IsSupported();
  // The snapshot is taken here, ahead of the first Store. A sheet opened for looking only writes
  // nothing and gets none, which is why the cancel branch of OnMessage tests the pointer.
  if (supported && (Feature()->GetAccess() & kUIAccessReadOnly) == 0) {
    snapshot_.reset(new GFontDimmSnapshot(DeviceOf(Feature()->GetContext())));
  }
  // Remembers that the box was off when the tab opened. In that case the first tick brings up the
  // DIMM list by itself.
  if (supported && Feature()->GetValue() == 0) openOnCheck_ = 1;
  HWND window = GetWindow();
  if (!supported) ShowWindow(GetDlgItem(window, kFontDimmCheckControl), SW_HIDE);
  ShowWindow(GetDlgItem(window, kFontDimmConfigureControl), supported ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(window, kFontGroupControl), supported ? SW_SHOW : SW_HIDE);
}

// A device that does not offer the controls has all three hidden, whatever InitControls showed.
// One that offers but does not support them keeps the visibility InitControls gave them.
void GFontDimmWrapper::Update(int force) {
  if (!force && !Feature()->IsChanged()) return;
  HWND window = GetWindow();
  if (!Feature()->IsOffered()) {
    for (int32_t control : {kFontGroupControl, kFontDimmCheckControl, kFontDimmConfigureControl}) {
      ShowWindow(GetDlgItem(window, control), SW_HIDE);
    }
    return;
  }
  if (!Feature()->IsSupported()) return;
  const int installed = Feature()->GetValue() == 1;
  CheckDlgButton(window, kFontDimmCheckControl, installed ? BST_CHECKED : BST_UNCHECKED);
  EnableConfigure(installed);
}

void GFontDimmWrapper::Store() {
  if (!Feature()->IsSupported()) {
    // Goes through SetValue, so if the setting was still 1 on a device without support, the slots
    // are disabled along with it.
    Feature()->SetValue(0);
    return;
  }
  Feature()->SetValue(IsDlgButtonChecked(GetWindow(), kFontDimmCheckControl) == BST_CHECKED ? 1 : 0);
}

void GFontDimmWrapper::UpdateState() {
  if (!Feature()->IsSupported()) {
    SetState(kControlHidden);
    return;
  }
  // Through EnableAll, so that a sheet opened for looking only keeps the box disabled: a tick
  // writes the slots' states into printer data at once.
  EnableAll(1);
  // Has to follow EnableAll, which would otherwise leave the button usable while the box is not
  // ticked.
  EnableConfigure(Feature()->GetValue() == 1);
}

// Handles the sheet's cancel and the two controls. The cancel is looked at before the access test,
// and commands on a read-only sheet are dropped before Store can write.
int GFontDimmWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    // The sheet was cancelled: what the box and the dialogs wrote goes back.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == PSN_RESET && snapshot_) snapshot_->Restore();
    return 0;
  }
  if (message != WM_COMMAND || (Feature()->GetAccess() & kUIAccessReadOnly) != 0) return 0;
  // The box is stored before a dialog opens: SetValue puts the slots' states into printer data,
  // and the DIMM list is read from these states.
  Store();
  if (HIWORD(wParam) != BN_CLICKED) return 1;
  const WORD control = LOWORD(wParam);
  if (control == kFontDimmCheckControl) {
    const int checked = IsDlgButtonChecked(GetWindow(), kFontDimmCheckControl) == BST_CHECKED;
    EnableConfigure(checked);
    // Opens the dialog once per wrapper. With the box off at the start, the first tick opens it;
    // clearing and ticking again only switches the button.
    if (checked && openOnCheck_ && !openedOnCheck_) {
      openedOnCheck_ = 1;
      dimmDialog_->DoModal(GetWindow(), 0);
    }
  } else if (control == kFontDimmConfigureControl) {
    dimmDialog_->DoModal(GetWindow(), 0);
  }
  return 1;
}

// --- The DIMM list --------------------------------------------------------------------------------

GFontDimmListFeature::GFontDimmListFeature(GUIContext* context) : GFeature(context) {}

GFontDimmListFeature::~GFontDimmListFeature() = default;

GPlatformDevice* GFontDimmListFeature::GetDevice() const { return DeviceOf(GetContext()); }

// Rebuilds the entries from the enabled slots, in slot order. Entries with unsaved font changes
// are set aside first and used again for their slot, because a fresh read of the file would lose
// these changes. A changed entry whose slot is no longer enabled is dropped.
void GFontDimmListFeature::LoadEntries() {
  std::vector<std::unique_ptr<GNamedValueList>> kept;
  for (std::unique_ptr<GNamedValueList>& entry : entries_) {
    if (entry->GetChanged()) kept.push_back(std::move(entry));
  }
  entries_.clear();
  GPlatformDevice* device = GetDevice();
  for (int slot = kFirstDimmSlot; slot <= kLastDimmSlot; ++slot) {
    if (GetMassStorageDeviceState(device, slot) != kSlotEnabled) continue;
    auto same = std::find_if(kept.begin(), kept.end(), [slot](const std::unique_ptr<GNamedValueList>& entry) {
      return entry->GetIntValue() == slot;
    });
    if (same != kept.end()) {
      // The pointer passes from the kept list to the entries, so the element erased next is empty
      // and deletes nothing.
      AddEntry(same->release());
      kept.erase(same);
      continue;
    }
    DimmListReader reader(slot, device);
    RWWString name;
    // A slot whose list file cannot be read stays enabled but does not appear in the dialog.
    if (!reader.ReadName(&name)) continue;
    auto* entry = new GNamedValueList(name, GetMassStorageFontListPath(device, slot));
    entry->SetIntValue(slot);
    reader.EnumerateFonts(&AddFontToEntry, entry);
    // Clears the mark after the fonts were filled in, so that Commit rewrites a list file only for
    // changes made by the user.
    entry->SetChanged(0);
    AddEntry(entry);
  }
}

// Takes ownership of the entry; the caller must not delete it.
void GFontDimmListFeature::AddEntry(GNamedValueList* entry) { entries_.emplace_back(entry); }

GNamedValueList* GFontDimmListFeature::FindEntry(const RWWString& name) const {
  for (const std::unique_ptr<GNamedValueList>& entry : entries_) {
    if (entry->GetName().std() == name.std()) return entry.get();
  }
  return nullptr;
}

// Disables the slot in printer data at once, so the next LoadEntries passes it by. The entry moves
// to the removed list with its slot number and file path, the two things Revert needs to put the
// DIMM back.
void GFontDimmListFeature::RemoveEntry(const RWWString& name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->GetName().std() != name.std()) continue;
    SetMassStorageDeviceState(GetDevice(), (*it)->GetIntValue(), kSlotDisabled);
    removed_.push_back(std::move(*it));
    entries_.erase(it);
    return;
  }
}

// Called for OK and also when the dialog opens, after the entries are loaded. The names it records
// are the baseline from which Revert tells DIMMs added since from those that were there.
void GFontDimmListFeature::Commit() {
  snapshot_.clear();
  for (const std::unique_ptr<GNamedValueList>& entry : entries_) snapshot_.push_back(entry->GetName());
  GPlatformDevice* device = GetDevice();
  if (!removed_.empty()) {
    // The rendering side rebuilds its added fonts from the font-list files.
    GDeviceFontListComposite empty;
    GOSFactory* factory = GOSFactory::Instance();
    if (factory) factory->StorePersistentObject(device, RWWString(kAddedFontsValueName), &empty);
    // Committed removals are final: a later Cancel must not bring them back.
    removed_.clear();
  }
  for (const std::unique_ptr<GNamedValueList>& entry : entries_) {
    if (!entry->GetChanged()) continue;
    GFontStorageList list(entry->GetIntValue(), device);
    RWWString font;
    int enabled = 1;
    // GetEntry returns 0 past the last font, which ends the loop. Each font's state is handed
    // over, changed or not.
    for (int i = 0; entry->GetEntry(i, font, enabled); ++i) list.SetFontEnabled(font, enabled);
    // A list that could not be written stays marked, so that the next OK tries again.
    if (list.Save() == 0) entry->SetChanged(0);
  }
}

// Undoes the additions first and the removals second. If a new DIMM took the slot of a removed
// one, the slot is disabled for the new DIMM, then gets the old list name back and is enabled
// again; the other order would leave it disabled.
void GFontDimmListFeature::Revert() {
  GPlatformDevice* device = GetDevice();
  for (const std::unique_ptr<GNamedValueList>& entry : entries_) {
    bool known = std::any_of(snapshot_.begin(), snapshot_.end(),
                             [&](const RWWString& name) { return name.std() == entry->GetName().std(); });
    if (!known) SetMassStorageDeviceState(device, entry->GetIntValue(), kSlotDisabled);
  }
  // Dropping the entries also drops font changes that were not saved: the next LoadEntries reads
  // the states from the files.
  entries_.clear();
  for (const std::unique_ptr<GNamedValueList>& entry : removed_) {
    SetMassStorageFontListName(device, entry->GetIntValue(), entry->GetSecondName());
    SetMassStorageDeviceState(device, entry->GetIntValue(), kSlotEnabled);
  }
  removed_.clear();
}

GFontDimmListWrapper::GFontDimmListWrapper(GUIContext* context)
    : GWrapper(new GFontDimmListFeature(context), kDimmListControls),
      addDialog_(new GModalDialog(context, kAddFontDimmDialogId)),
      enableText_(ResourceString(kEnableFontString)),
      disableText_(ResourceString(kDisableFontString)),
      enabledSuffix_(ResourceString(kEnabledSuffixString)),
      disabledSuffix_(ResourceString(kDisabledSuffixString)) {
  addDialog_->AddWrapper(new GAddFontDimmWrapper(context));
}

GFontDimmListWrapper::~GFontDimmListWrapper() { delete addDialog_; }

void GFontDimmListWrapper::Enable(int32_t control, int enable) {
  EnableWindow(GetDlgItem(GetWindow(), control), enable ? TRUE : FALSE);
}

int GFontDimmListWrapper::HasFreeSlot() {
  return FindFreeMassStorageDevice(Feature()->GetDevice(), kFirstDimmSlot, kLastDimmSlot) != kNoMassStorageDevice;
}

// The list boxes are attached before they are filled, and Commit follows the filling, since it
// records the names of the loaded entries as the state to go back to.
void GFontDimmListWrapper::InitControls() {
  HWND window = GetWindow();
  Enable(kAddDimmControl, HasFreeSlot());
  dimms_.Set(window, kDimmListControl);
  fonts_.Set(window, kDimmFontListControl);
  Enable(kRemoveDimmControl, 0);
  FillDimms();
  Feature()->Commit();
  Enable(IDOK, dimms_.GetCount() > 0);
}

void GFontDimmListWrapper::FillDimms() {
  dimms_.ResetContent();
  Feature()->LoadEntries();
  for (const std::unique_ptr<GNamedValueList>& entry : Feature()->GetEntries()) dimms_.AddString(entry->GetName());
  // For these list boxes GetSelection is used as the number of selected lines, and
  // GetSelectedIndex(i) as the line of the i-th of them. 0 therefore means that nothing is
  // selected, not that the first line is.
  Enable(kRemoveDimmControl, dimms_.GetCount() > 0 && dimms_.GetSelection() > 0);
  FillFonts();
}

// Shows the fonts of the selected DIMMs, each line being the font's name with the suffix of its
// state. The lines come from the entries in memory, so changes show before they are saved.
void GFontDimmListWrapper::FillFonts() {
  fonts_.ResetContent();
  const int16_t selected = dimms_.GetSelection();
  for (int16_t i = int16_t(selected - 1); i >= 0; --i) {
    RWWString name;
    if (!dimms_.GetItemText(int16_t(dimms_.GetSelectedIndex(i)), name)) continue;
    GNamedValueList* entry = Feature()->FindEntry(name);
    if (!entry) continue;
    for (int f = entry->GetCount() - 1; f >= 0; --f) {
      RWWString font;
      int enabled = 1;
      if (!entry->GetEntry(f, font, enabled)) continue;
      fonts_.SetHorizontalExtent(kFontListExtent);
      fonts_.AddString(RWWString(font.std() + (enabled ? enabledSuffix_ : disabledSuffix_).std()));
    }
  }
  UpdateButton();
}

// Decides what the button will do for the whole selection: it enables fonts only if every selected
// one is disabled. With two disabled and one enabled font selected it offers to disable, and a
// click then sets all three to disabled.
void GFontDimmListWrapper::UpdateButton() {
  const int16_t selected = fonts_.GetSelection();
  if (selected <= 0) {
    Enable(kEnableFontControl, 0);
    return;
  }
  bool allDisabled = true;
  for (int16_t i = 0; i < selected && allDisabled; ++i) {
    RWWString text;
    if (!fonts_.GetItemText(int16_t(fonts_.GetSelectedIndex(i)), text)) continue;
    const std::u16string& item = text.std();
    const std::u16string& suffix = disabledSuffix_.std();
    // The length is compared first; for a line shorter than the suffix the subtraction would wrap
    // around and compare would throw.
    allDisabled = item.size() >= suffix.size() && item.compare(item.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  enablesFonts_ = allDisabled ? 1 : 0;
  Enable(kEnableFontControl, 1);
  SetDlgItemTextW(GetWindow(), kEnableFontControl, (allDisabled ? enableText_ : disableText_).data());
}

// Applies the action UpdateButton last chose. The change stays in the entries until Commit writes
// the list files; FillFonts then shows the new states and sets the button again.
void GFontDimmListWrapper::ToggleFonts() {
  const int16_t selected = fonts_.GetSelection();
  // The font list is refilled below: the texts are read first.
  std::vector<RWWString> texts;
  for (int16_t i = int16_t(selected - 1); i >= 0; --i) {
    RWWString text;
    if (fonts_.GetItemText(int16_t(fonts_.GetSelectedIndex(i)), text)) texts.push_back(text);
  }
  // These pointers stay valid because nothing below reloads the entries; a call of FillDimms in
  // between would delete unchanged ones.
  std::vector<GNamedValueList*> chosen;
  const int16_t dimmCount = dimms_.GetSelection();
  for (int16_t i = 0; i < dimmCount; ++i) {
    RWWString name;
    if (!dimms_.GetItemText(int16_t(dimms_.GetSelectedIndex(i)), name)) continue;
    if (GNamedValueList* entry = Feature()->FindEntry(name)) chosen.push_back(entry);
  }
  for (const RWWString& text : texts) {
    std::u16string font = text.std();
    // Cuts off one suffix to get the font's own name back, the form in which the entries hold it.
    for (const RWWString* suffix : {&enabledSuffix_, &disabledSuffix_}) {
      const std::u16string& s = suffix->std();
      if (font.size() >= s.size() && font.compare(font.size() - s.size(), s.size(), s) == 0) {
        font.resize(font.size() - s.size());
        break;
      }
    }
    for (GNamedValueList* entry : chosen) {
      if (!entry->HasText(RWWString(font))) continue;
      entry->SetValue(RWWString(font), enablesFonts_);
      // A line is applied to the first selected DIMM that has the font, then the search stops.
      break;
    }
  }
  FillFonts();
}

void GFontDimmListWrapper::RemoveDimms() {
  const int16_t selected = dimms_.GetSelection();
  // The names are collected before the first removal, because the list box is emptied when
  // FillDimms rebuilds it.
  std::vector<RWWString> names;
  for (int16_t i = int16_t(selected - 1); i >= 0; --i) {
    RWWString name;
    if (dimms_.GetItemText(int16_t(dimms_.GetSelectedIndex(i)), name)) names.push_back(name);
  }
  for (const RWWString& name : names) Feature()->RemoveEntry(name);
  // A removal can free a slot, so adding may be possible again.
  Enable(kAddDimmControl, HasFreeSlot());
  Enable(kRemoveDimmControl, 0);
  FillDimms();
}

// Sets or clears the hidden attribute on the list files of the enabled slots and keeps their other
// attributes. Slots without a path or without a file are passed over.
void GFontDimmListWrapper::HideEnabledLists(bool hide) {
  GPlatformDevice* device = Feature()->GetDevice();
  for (int slot = kFirstDimmSlot; slot <= kLastDimmSlot; ++slot) {
    if (GetMassStorageDeviceState(device, slot) != kSlotEnabled) continue;
    const RWWString path = GetMassStorageFontListPath(device, slot);
    if (path.std().empty()) continue;
    const DWORD attributes = GetFileAttributesW(path.data());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    SetFileAttributesW(path.data(),
                       hide ? (attributes | FILE_ATTRIBUTE_HIDDEN) : (attributes & ~FILE_ATTRIBUTE_HIDDEN));
  }
}

void GFontDimmListWrapper::RunAddDialog() {
  HideEnabledLists(true);
  const INT_PTR result = addDialog_->DoModal(GetWindow(), 0);
  // Comes before the test of the result, so the files are visible again after a cancel as well.
  HideEnabledLists(false);
  if (result != IDOK) return;
  // The add dialog has written the new DIMM's slot and list file by now, so reloading the entries
  // is enough to show it.
  FillDimms();
  Enable(IDOK, dimms_.GetCount() > 0);
  if (!HasFreeSlot()) Enable(kAddDimmControl, 0);
}

// Font changes wait in memory for OK, while removing and adding DIMMs write the slots' states at
// once. Cancel therefore has to go through Revert and cannot just close the dialog.
int GFontDimmListWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const WORD control = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  switch (control) {
    case kEnableFontControl:
      if (code == BN_CLICKED) ToggleFonts();
      return 0;
    case kRemoveDimmControl:
      if (code == BN_CLICKED) RemoveDimms();
      return 0;
    case kAddDimmControl:
      if (code == BN_CLICKED) RunAddDialog();
      return 0;
    case kDimmFontListControl:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) UpdateButton();
      return 0;
    case kDimmListControl:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
        // A selected DIMM is what "Remove" works on.
        Enable(kRemoveDimmControl, dimms_.GetSelection() > 0);
        FillFonts();
      }
      return 0;
    case IDOK:
      Feature()->Commit();
      return 0;
    case IDCANCEL:
      Feature()->Revert();
      return 0;
    default:
      return 0;
  }
}

// --- Adding a DIMM --------------------------------------------------------------------------------

GAddFontDimmFeature::GAddFontDimmFeature(GUIContext* context)
    : GFeature(context),
      name_(kNewDimmName),
      slot_(FindFreeMassStorageDevice(DeviceOf(context), kFirstDimmSlot, kLastDimmSlot)) {}

int GAddFontDimmFeature::GetSlot() {
  // Searches again only if no free slot was known: a DIMM removed in the list dialog since then
  // may have freed one.
  if (slot_ == kNoMassStorageDevice)
    slot_ = FindFreeMassStorageDevice(DeviceOf(GetContext()), kFirstDimmSlot, kLastDimmSlot);
  return slot_;
}

void GAddFontDimmFeature::SetFiles(const std::vector<RWWString>& files) { files_ = files; }

void GAddFontDimmFeature::ClearRejects() {
  damaged_.clear();
  unsupported_.clear();
  trueType_.clear();
}

// The scanner finds whatever in the folder matches the pattern; this picks out the files the user
// chose. Letter case is ignored, so "FONT.PFM" and "font.pfm" are the same file.
bool GAddFontDimmFeature::IsSelected(const RWWString& name) const {
  const std::u16string lower = Lower(name.std());
  return std::any_of(files_.begin(), files_.end(), [&](const RWWString& file) { return Lower(file.std()) == lower; });
}

// Installs a ready-made list file: checks its ending, copies it into the driver directory under
// its own name and gives the copy to the current slot. A file that cannot be read, checked or
// written goes on the damaged list and leaves the slot as it was.
int GAddFontDimmFeature::CopyListFile(const RWWString& path) {
  std::vector<uint8_t> bytes;
  bool tooLarge = false;
  const bool read = ReadWholeFontFile(path, kFontListCopyLimit - 1, &bytes, &tooLarge);
  // The size is tested before the last three bytes are compared, since a shorter file would put
  // the pointer ahead of the buffer.
  if (!read || bytes.size() < 3 || std::memcmp(bytes.data() + bytes.size() - 3, kFontListTrailer, 3) != 0) {
    damaged_.push_back(path);
    return 0;
  }
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) {
    damaged_.push_back(path);
    return 0;
  }
  const std::u16string& source = path.std();
  const size_t cut = source.find_last_of(u"/\\");
  // Accepts both kinds of separator: "D:\new/a.qxd" gives "a.qxd", and a path without one is taken
  // whole.
  const std::u16string fileName = cut == std::u16string::npos ? source : source.substr(cut + 1);
  const RWWString target(factory->GetDriverDirectory().std() + factory->GetPathSeparator() + fileName);
  RWCString narrow;
  if (!PathToHostName(target, narrow)) {
    damaged_.push_back(path);
    return 0;
  }
  // The mode empties an existing file, so a list file of the same name in the driver directory is
  // replaced.
  RWFile file(narrow.data(), "w+b");
  if (!file.isValid() || !file.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) || !file.Flush()) {
    damaged_.push_back(path);
    return 0;
  }
  GPlatformDevice* device = DeviceOf(GetContext());
  if (SetMassStorageFontListName(device, slot_, target)) {
    SetMassStorageDeviceState(device, slot_, kSlotEnabled);
    // Moves on to the next free slot, so several list files chosen together each get their own.
    // ProcessFiles stops copying when this finds none.
    slot_ = FindFreeMassStorageDevice(device, kFirstDimmSlot, kLastDimmSlot);
  }
  return 1;
}

// Adds the chosen files in one of three ways, by pattern. List files take a slot each; cartridges
// and PFM files are gathered into one list for the current slot. Returns 1 if at least one file
// was added, and leaves the reasons for the others in the reject lists.
int GAddFontDimmFeature::ProcessFiles(const RWWString& directory, const RWWString& pattern) {
  GPlatformDevice* device = DeviceOf(GetContext());
  auto* uiDevice = dynamic_cast<GUIDevice*>(GetContext()->GetDriverObject());
  // Without a free slot nothing can be added anywhere.
  if (GetSlot() == kNoMassStorageDevice) return 0;
  const bool listMode = Contains(pattern, u"*.qxd");
  const bool cartridges = Contains(pattern, u"*.pcm");
  GFontFileScanner scanner(directory, pattern);
  std::unique_ptr<GFontStorageList> list;
  if (!listMode) {
    list.reset(new GFontStorageList(slot_, device));
    // The slot's list is loaded and named before the files are read, as the fonts are added to it
    // one by one in the loop.
    list->Load();
    list->SetName(name_);
  }
  int result = 0;
  for (int i = 0; i < scanner.GetCount(); ++i) {
    if (!IsSelected(scanner.GetFileName(i))) continue;
    const RWWString path = scanner.GetFilePath(i);
    if (listMode) {
      if (slot_ != kNoMassStorageDevice && CopyListFile(path)) result = 1;
    } else if (cartridges) {
      GPcmFontFile cartridge(path, list.get(), this, uiDevice);
      // One cartridge that fails must not undo the ones added before it.
      if (cartridge.Read()) {
        result = 1;
        name_ = cartridge.GetTitle();
      }
    } else {
      GPfmFontFile pfm(path, uiDevice);
      if (pfm.Read()) {
        // The font is added whether or not it is a system font; one that is not also has its name
        // put in the report's third list.
        list->AddFont(pfm.GetName(), pfm.GetSelection(), pfm.GetRecord());
        result = 1;
        if (!pfm.IsSystemFont()) trueType_.push_back(pfm.GetName());
      } else if (pfm.IsRecognised()) {
        unsupported_.push_back(pfm.GetErrorText());
      } else {
        damaged_.push_back(path);
      }
    }
  }
  if (!listMode && result == 1) {
    // The list is written first: a slot is only enabled with its file on disk.
    if (list->Save() != 0) return 0;
    SetMassStorageDeviceState(device, slot_, kSlotEnabled);
    slot_ = FindFreeMassStorageDevice(device, kFirstDimmSlot, kLastDimmSlot);
  }
  return result;
}

GAddFontDimmWrapper::GAddFontDimmWrapper(GUIContext* context)
    : GWrapper(new GAddFontDimmFeature(context), kAddDimmControls),
      errorDialog_(new GModalDialog(context, kFontDimmErrorDialogId)),
      pattern_(u"*.pfm") {
  // The report gets this dialog's own feature and reads the reject lists from it, so the feature
  // has to outlive the report's use.
  errorDialog_->AddWrapper(new GFontDimmErrorWrapper(Feature()));
}

GAddFontDimmWrapper::~GAddFontDimmWrapper() { delete errorDialog_; }

void GAddFontDimmWrapper::InitControls() {
  HWND window = GetWindow();
  // Each opening starts afresh: files chosen for an earlier DIMM are not added again.
  Feature()->SetFiles({});
  Feature()->ClearRejects();
  const int slot = Feature()->GetSlot();
  if (slot == kNoMassStorageDevice) {
    EnableWindow(GetDlgItem(window, kDimmNameControl), FALSE);
    EnableWindow(GetDlgItem(window, IDOK), FALSE);
  } else {
    // The suggested name depends on the slot: its string number is the base plus the slot's
    // number. Without a free slot the name field and OK are disabled instead.
    Feature()->SetName(ResourceString(uint16_t(kDimmNameStringBase + slot)));
  }
  // Set before the field's text, so that the change notice this causes finds the same name and
  // NameChanged returns.
  typedName_ = Feature()->GetName();
  SetDlgItemTextW(window, kDimmNameControl, typedName_.data());
}

void GAddFontDimmWrapper::NameChanged() {
  HWND window = GetWindow();
  char16_t name[kDimmNameLength + 1] = {0};
  GetDlgItemTextW(window, kDimmNameControl, name, kDimmNameLength);
  const RWWString typed(name);
  // Ends the round trip when a refused name is put back: setting the text sends another change
  // notice, and this time the field equals typedName_.
  if (typed.std() == typedName_.std()) return;
  if (FitsCodePage(typed)) {
    typedName_ = typed;
    return;
  }
  RefuseBeyondCodePage(window);
  SetDlgItemTextW(window, kDimmNameControl, typedName_.data());
}

// Lets the user choose files, then stores their folder, names and pattern for Accept. A cancel
// leaves an earlier choice as it was.
void GAddFontDimmWrapper::Browse() {
  HWND window = GetWindow();
  std::u16string filters;
  const std::pair<uint16_t, const char16_t*> pairs[] = {{kFontFilesFilterString, u"*.pfm;*.pcm;*.qxd"},
                                                        {kPfmFilterString, u"*.pfm"},
                                                        {kPcmFilterString, u"*.pcm"},
                                                        {kQxdFilterString, u"*.qxd"}};
  // Builds the filter in the form the Windows dialog expects: label, NUL, pattern, NUL for each
  // pair, and one more NUL at the end. The order of the pairs also gives meaning to nFilterIndex,
  // which counts from 1.
  for (const auto& pair : pairs) {
    filters += ResourceString(pair.first).std();
    filters += u'\0';
    filters += pair.second;
    filters += u'\0';
  }
  filters += u'\0';
  const RWWString title = ResourceString(kDimmFilesTitleString);
  std::u16string buffer(kFileBufferSize, u'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = &buffer[0];
  dialog.nMaxFile = kFileBufferSize;
  dialog.lpstrInitialDir = location_.std().empty() ? nullptr : location_.data();
  dialog.lpstrTitle = title.data();
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
  EnableWindow(window, FALSE);
  const BOOL chosen = GetOpenFileNameW(&dialog);
  EnableWindow(window, TRUE);
  if (!chosen || dialog.nFilterIndex < 1 || dialog.nFilterIndex > 4) return;

  // The folder comes first; the names follow it, one after each NUL (one name: the path).
  const size_t offset = std::min<size_t>(dialog.nFileOffset, buffer.size());
  std::u16string folder = buffer.substr(0, offset);
  while (!folder.empty() && (folder.back() == u'\0' || folder.back() == u'/' || folder.back() == u'\\')) {
    folder.pop_back();
  }
  std::vector<RWWString> names;
  // Each name ends at a NUL, and a second NUL in a row ends the list. A single choice passes
  // through once.
  for (size_t at = offset; at < buffer.size() && buffer[at] != u'\0';) {
    size_t end = buffer.find(u'\0', at);
    if (end == std::u16string::npos) end = buffer.size();
    names.emplace_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  Feature()->SetFiles(names);
  Feature()->ClearRejects();
  location_ = RWWString(folder);
  SetDlgItemTextW(window, kDimmLocationControl, location_.data());
  if (dialog.nFilterIndex == 1) {
    auto any = [&](const char16_t* extension) {
      return std::any_of(names.begin(), names.end(), [&](const RWWString& name) { return Contains(name, extension); });
    };
    // With the combined filter the files decide the pattern: a list file comes before a cartridge,
    // and a cartridge before PFM files. If a.pfm and b.pcm are chosen together the pattern is
    // "*.pcm", and a.pfm is not added.
    pattern_ = any(u".qxd") ? RWWString(u"*.qxd") : any(u".pcm") ? RWWString(u"*.pcm") : RWWString(u"*.pfm");
    // A list file or a cartridge is a whole DIMM: nothing more to choose.
    if (pattern_.std() != u"*.pfm") PostMessageW(window, WM_COMMAND, IDOK, 0);
  } else {
    // Filter 2 is pairs[1], "*.pfm"; filters 3 and 4 give "*.pcm" and "*.qxd".
    pattern_ = RWWString(pairs[dialog.nFilterIndex - 1].second);
  }
  EnableWindow(GetDlgItem(window, IDOK), names.empty() ? FALSE : TRUE);
}

void GAddFontDimmWrapper::Accept() {
  HWND window = GetWindow();
  char16_t name[kDimmNameLength + 1] = {0};
  GetDlgItemTextW(window, kDimmNameControl, name, kDimmNameLength);
  // A name set without the field's notice is held to the same rule: nothing is added under it.
  if (!FitsCodePage(RWWString(name))) {
    RefuseBeyondCodePage(window);
    return;
  }
  Feature()->SetName(RWWString(name));
  // ProcessFiles runs first, because it fills the lists HasRejects looks at. The report appears
  // when nothing was added and also when some files were added but others were rejected.
  if (!Feature()->ProcessFiles(location_, pattern_) || Feature()->HasRejects()) errorDialog_->DoModal(window, 0);
}

int GAddFontDimmWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // Looked at ahead of the click test below, which would drop the field's change notice.
  if (message == WM_COMMAND && LOWORD(wParam) == kDimmNameControl && HIWORD(wParam) == EN_CHANGE) {
    NameChanged();
    return 1;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  if (LOWORD(wParam) == kBrowseControl) Browse();
  if (LOWORD(wParam) == IDOK) Accept();
  return 0;
}

// --- The report -----------------------------------------------------------------------------------

GFontDimmErrorWrapper::GFontDimmErrorWrapper(GAddFontDimmFeature* feature)
    : GWrapper(nullptr, kErrorControls), add_(feature) {}

// Fills the three lists afresh at each opening from the add dialog's feature, which this wrapper
// points to but does not own. A list with nothing to report is disabled.
void GFontDimmErrorWrapper::InitControls() {
  HWND window = GetWindow();
  const std::pair<int32_t, const std::vector<RWWString>*> lists[] = {{kDamagedListControl, &add_->GetDamaged()},
                                                                     {kUnsupportedListControl, &add_->GetUnsupported()},
                                                                     {kTrueTypeListControl, &add_->GetTrueType()}};
  for (const auto& list : lists) {
    GListBoxHelper box(window, list.first);
    box.ResetContent();
    for (auto it = list.second->rbegin(); it != list.second->rend(); ++it) box.AddString(*it);
    EnableWindow(GetDlgItem(window, list.first), list.second->empty() ? FALSE : TRUE);
  }
}
