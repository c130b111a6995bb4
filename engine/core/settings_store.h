// The settings stream as the OS-services factory's format for objects kept in printer data.
#pragma once

#include <cstdint>

class GAttributeComposite;
class MPersistentObject;

// Printer attribute 940 (item 359, its item 366, attribute 940): 1 selects the tagged settings
// stream over the kit's persistence.  0 when any of them is missing.
int16_t SettingsStreamFlag(const MPersistentObject* printerAttributes);

// Hands the factory the wide-form writer and reader for stored objects (done at load; tests
// that replaced the hook put it back with this).  Loading needs a device that is also a
// GSettingsSource; any other device loads nothing through the stream.
void InstallStoredObjectStreamer();
