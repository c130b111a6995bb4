// The printer-data values of the mass-storage font lists.
#include "engine/core/mass_storage_fonts.h"

#include "engine/services/osfactry.h"

namespace {

// Finds, names and switches the ten font devices by reading and writing printer-data values
// through the GOSFactory instance. Nothing is kept between calls, so each answer reflects what is
// stored at that moment. A fixed table turns an index into a value name, a kind and a list key;
// each device has its own value for the file name, while the states of all ten share one number.
// Storing a name or a state leaves the "MassStorageFonts" flag alone, so
// UpdateMassStorageFontsFlag has to run afterwards to recompute it from both.
struct MassStorageDevice {
  const char16_t* value;
  int32_t kind;
  int32_t listKey;
};

// The position in this table is the public index and also fixes the device's bits in
// "DisabledMSDs", so moving a row would give stored states to the wrong device. List keys do not
// follow the index (index 2 has 420, index 4 has 418) and must be looked up. The DIMMs have to
// stay last for kFirstDimm.
const MassStorageDevice kDevices[kMassStorageDeviceCount] = {
    {u"ROMAddOnFonts1", 1, 416}, {u"ROMAddOnFonts2", 1, 417}, {u"DiskFonts1", 2, 420}, {u"DiskFonts2", 2, 421},
    {u"FlashFonts1", 3, 418},    {u"FlashFonts2", 3, 419},    {u"DIMMFonts1", 4, 422}, {u"DIMMFonts2", 4, 423},
    {u"DIMMFonts3", 4, 428},     {u"DIMMFonts4", 4, 429},
};

// The first DIMM: DIMMs count only while the user has not disabled them.
constexpr int kFirstDimm = 6;

bool validIndex(int index) { return index >= 0 && index < kMassStorageDeviceCount; }

// Callers check the factory and the index first; neither is tested here.
RWWString storedName(GOSFactory* factory, GPlatformDevice* device, int index) {
  return factory->GetPrinterDataString(device, kDevices[index].value, RWWString());
}

}  // namespace

const char16_t* MassStorageFontListValue(int index) { return validIndex(index) ? kDevices[index].value : nullptr; }

int32_t MassStorageKind(int index) { return validIndex(index) ? kDevices[index].kind : 0; }

int32_t MassStorageListKey(int index) { return validIndex(index) ? kDevices[index].listKey : 0; }

// With the driver directory "C:\drv" and the separator "\", a stored "f.dat" comes back as
// "C:\drv\f.dat". When the directory is unknown the bare name is returned.
RWWString GetMassStorageFontListPath(GPlatformDevice* device, int index) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory || !validIndex(index)) return RWWString();
  RWWString name = storedName(factory, device, index);
  if (name.isNull()) return name;
  const char16_t separator = factory->GetPathSeparator();
  if (name.std().find(separator) != std::u16string::npos) return name;
  RWWString directory = factory->GetDriverDirectory();
  if (directory.isNull()) return name;
  directory += separator;
  directory += name;
  return directory;
}

// Undoes what GetMassStorageFontListPath adds: "C:\drv\f.dat" under "C:\drv" loses 7 characters,
// the directory's 6 and the separator, and is stored as "f.dat".
int SetMassStorageFontListName(GPlatformDevice* device, int index, const RWWString& name) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory || !validIndex(index)) return 0;
  const std::u16string directory = factory->GetDriverDirectory().std();
  std::u16string stored = name.std();
  // Only a name inside the directory loses it, with the separator after it; a name that merely
  // begins like the directory ("C:\drvx\f.dat" beside "C:\drv") keeps its own directory.
  const char16_t separator = factory->GetPathSeparator();
  // The size test comes first so that the character after the directory exists when it is compared
  // with the separator.
  if (!directory.empty() && stored.size() > directory.size() && stored.compare(0, directory.size(), directory) == 0 &&
      stored[directory.size()] == separator)
    stored.erase(0, directory.size() + 1);
  return factory->SetPrinterDataString(device, kDevices[index].value, RWWString(stored));
}

int IsMassStorageFontsEnabled(GPlatformDevice* device) {
  GOSFactory* factory = GOSFactory::Instance();
  return factory && factory->GetPrinterDataInt(device, kMassStorageFontsValue, 0) == 1;
}

int SetMassStorageFontsEnabled(int flag, GPlatformDevice* device) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return 0;
  return factory->SetPrinterDataInt(device, kMassStorageFontsValue, flag == 1 ? 1 : 0);
}

uint32_t GetDisabledMSDs(GPlatformDevice* device) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return 0;
  const uint32_t value = factory->GetPrinterDataInt(device, kDisabledMSDsValue, 0);
  // Every bit set is what an unset value reads as on some systems.
  return value == 0xFFFFFFFFu ? 0 : value;
}

int SetDisabledMSDs(GPlatformDevice* device, uint32_t value) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return 0;
  return factory->SetPrinterDataInt(device, kDisabledMSDsValue, value);
}

int GetMassStorageDeviceState(GPlatformDevice* device, int index) {
  if (!validIndex(index)) return 0;
  // Index 3 has bits 6 and 7: a stored 0x80 shifted right by 6 gives 2, disabled by the user.
  return static_cast<int>((GetDisabledMSDs(device) >> (2 * index)) & 3u);
}

int SetMassStorageDeviceState(GPlatformDevice* device, int index, int state) {
  if (!validIndex(index)) return 0;
  const uint32_t mask = 3u << (2 * index);
  // The state is cut to two bits so that it cannot spill into the next device. For index 3 and
  // state 1 the mask is 0xC0 and the bits 0x40, turning a stored 0x80 into 0x40.
  const uint32_t bits = (static_cast<uint32_t>(state) & 3u) << (2 * index);
  return SetDisabledMSDs(device, (GetDisabledMSDs(device) & ~mask) | bits);
}

// Two passes, so a device that already has a file name is offered only when the whole range has
// none without one. The second pass looks at the in-use bit alone: a device in state 2 counts as
// free.
int FindFreeMassStorageDevice(GPlatformDevice* device, int first, int last) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return kNoMassStorageDevice;
  // Both ends are clamped to keep the table access and the shifts in range; a range left empty
  // finds nothing.
  if (first < 0) first = 0;
  if (last >= kMassStorageDeviceCount) last = kMassStorageDeviceCount - 1;
  for (int i = first; i <= last; ++i)
    if (storedName(factory, device, i).isNull()) return i;
  const uint32_t states = GetDisabledMSDs(device);
  for (int i = first; i <= last; ++i)
    if (!((states >> (2 * i)) & kMassStorageListInUse)) return i;
  return kNoMassStorageDevice;
}

int UpdateMassStorageFontsFlag(GPlatformDevice* device) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return 0;
  const uint32_t states = GetDisabledMSDs(device);
  uint32_t inUse = 0;
  for (int i = 0; i < kMassStorageDeviceCount && !inUse; ++i) {
    if (storedName(factory, device, i).isNull()) continue;
    // The user's bit counts from index 6 on. If the only name belongs to index 6 and the states
    // are 0x2000, that DIMM is disabled and the flag becomes 0; the same bit on a disk would
    // change nothing.
    if (i < kFirstDimm || !((states >> (2 * i)) & kMassStorageUserDisabled)) inUse = 1;
  }
  // Written only when different, so a 1 from this function means a real change; a failed write
  // answers 0 as well.
  if (factory->GetPrinterDataInt(device, kMassStorageFontsValue, 0) == inUse) return 0;
  return factory->SetPrinterDataInt(device, kMassStorageFontsValue, inUse) ? 1 : 0;
}
