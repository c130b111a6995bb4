// How a stage that opens the job's channel reaches the provider registry: it asks for a
// channel for the document's device and port.
#pragma once

class GDocumentStart;
class GOutputChannel;
class GPdlDevice;
class GPlatformDevice;

typedef GPlatformDevice* (*GDeviceResolver)(GPdlDevice* device);
// The device layer tells how its PDL devices are seen by the OS services; until it does, a
// document's device is passed on as no device.
void SetDocumentDeviceResolver(GDeviceResolver resolver);

// A channel from the provider registry for the start command's device and port name, asked
// with capability mask 0; null when no provider makes one.
GOutputChannel* CreateDocumentChannel(GDocumentStart* start);
