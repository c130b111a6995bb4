// The printer's mass-storage devices for fonts (two ROM or add-on cards, two disks, two flash
// devices, four font DIMMs) and the printer-data values that name their font-list files and
// keep their state.
#pragma once

#include "os/kit/rwwstring.h"

#include <cstdint>

class GPlatformDevice;

constexpr int kMassStorageDeviceCount = 10;
// Answered by FindFreeMassStorageDevice when no device is free.
constexpr int kNoMassStorageDevice = 10;

// Printer-data values of the whole set.
constexpr const char16_t* kMassStorageFontsValue = u"MassStorageFonts";
constexpr const char16_t* kDisabledMSDsValue = u"DisabledMSDs";

// State bits of one device in "DisabledMSDs".
constexpr int kMassStorageListInUse = 1;     // its font list was loaded
constexpr int kMassStorageUserDisabled = 2;  // the user turned it off

// The printer-data value naming the device's font-list file, or null for an index outside 0-9.
const char16_t* MassStorageFontListValue(int index);
// 1 ROM or add-on card, 2 disk, 3 flash, 4 DIMM; 0 outside 0-9.
int32_t MassStorageKind(int index);
// The key of the device's font list; 0 outside 0-9.
int32_t MassStorageListKey(int index);

// The device's font-list file: a stored name without a path separator lies in the driver
// directory. Empty when the device has none (or the index is outside 0-9).
RWWString GetMassStorageFontListPath(GPlatformDevice* device, int index);
// Stores the name, without the driver directory when it begins with it; the factory's answer
// (0 also for an index outside 0-9).
int SetMassStorageFontListName(GPlatformDevice* device, int index, const RWWString& name);

int IsMassStorageFontsEnabled(GPlatformDevice* device);
// Writes 1 when the flag is 1, else 0; the factory's answer.
int SetMassStorageFontsEnabled(int flag, GPlatformDevice* device);

// Two bits per device, device i in bits 2i and 2i+1; a stored -1 reads as 0.
uint32_t GetDisabledMSDs(GPlatformDevice* device);
int SetDisabledMSDs(GPlatformDevice* device, uint32_t value);
// The device's state: kMassStorageListInUse and kMassStorageUserDisabled; 0 outside 0-9.
int GetMassStorageDeviceState(GPlatformDevice* device, int index);
// Replaces the device's two bits, keeping every other; 1 when written.
int SetMassStorageDeviceState(GPlatformDevice* device, int index, int state);

// The first device in first..last without a font-list file, else the first whose list is not in
// use; kNoMassStorageDevice when there is none.
int FindFreeMassStorageDevice(GPlatformDevice* device, int first, int last);
// Brings "MassStorageFonts" in line with the devices: on when a card, disk or flash device has
// a font-list file or a DIMM has one and is not disabled by the user. 1 when it was changed.
int UpdateMassStorageFontsFlag(GPlatformDevice* device);
