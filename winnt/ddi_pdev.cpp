// The PDEV and surface entries: binding a device at the driver server for each PDEV, the
// record GDI holds as the DHPDEV, and the lifecycle calls on the device behind it.
#include "winnt/ddi_entry.h"

#include "engine/devices/drvrsrvr.h"
#include "engine/services/identity.h"
#include "winnt/ddi_guard.h"
#include "winnt/device_nt.h"
#include "winnt/kernel_new.h"

#include <new>

namespace {

// A device registered at the driver server for a PDEV that is not enabled yet: released
// again unless the PDEV comes into being, also when an exception ends the call.
class RegisteredDevice {
 public:
  RegisteredDevice(GDriverServer* server, uint32_t id) : server_(server), id_(id) {}
  RegisteredDevice(const RegisteredDevice&) = delete;
  RegisteredDevice& operator=(const RegisteredDevice&) = delete;
  ~RegisteredDevice() {
    if (server_) server_->ReleaseDevice(id_);
  }
  void Keep() { server_ = nullptr; }

 private:
  GDriverServer* server_;
  uint32_t id_;
};

// The record GDI will hold, freed again unless handed out.
class PendingRecord {
 public:
  PendingRecord() : record_(kmrt::Create<GPdevRecord>()) {}
  PendingRecord(const PendingRecord&) = delete;
  PendingRecord& operator=(const PendingRecord&) = delete;
  ~PendingRecord() {
    if (record_) kmrt::Destroy(record_);
  }
  GPdevRecord* Get() const { return record_; }
  GPdevRecord* Release() {
    GPdevRecord* record = record_;
    record_ = nullptr;
    return record;
  }

 private:
  GPdevRecord* record_;
};

GPdevRecord* RecordOf(DHPDEV dhpdev) { return reinterpret_cast<GPdevRecord*>(dhpdev); }

}  // namespace

GDeviceNT* DeviceOfSurface(SURFOBJ* pso) {
  if (!pso || pso->iType != STYPE_DEVICE || !pso->dhpdev) return nullptr;
  return RecordOf(pso->dhpdev)->device;
}

GDeviceNT* DeviceOfPdev(DHPDEV dhpdev) { return dhpdev ? RecordOf(dhpdev)->device : nullptr; }

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
  return GuardedEntry<DHPDEV>(nullptr, [&](DHPDEV& result) {
    GDriverServer* server = GDriverServer::Instance();
    if (!server) return;
    RWWString deviceName = pwszDeviceName ? RWWString(pwszDeviceName) : RWWString();
    GPrinterIdentity* identity = new (std::nothrow) GPrinterIdentity(hDriver, deviceName, hdev);
    if (!identity) return;
    uint32_t id = 0;
    GPdlDevice* bound = server->GetDevice(identity, &id);
    if (!bound) return;
    RegisteredDevice registered(server, id);
    GDeviceNT* device = dynamic_cast<GDeviceNT*>(bound);
    if (!device) return;
    PendingRecord record;
    if (!record.Get()) return;
    record.Get()->serverId = id;
    record.Get()->device = device;
    if (device->EnablePDEV(record.Get(), pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi,
                           hdev, pwszDeviceName, hDriver) != 1) {
      return;
    }
    registered.Keep();
    result = reinterpret_cast<DHPDEV>(record.Release());
  });
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  return GuardedEntry<BOOL>(FALSE, [&](BOOL& result) {
    GDeviceNT* oldDevice = DeviceOfPdev(dhpdevOld);
    GDeviceNT* newDevice = DeviceOfPdev(dhpdevNew);
    if (!oldDevice || !newDevice) return;
    result = oldDevice->ResetPDEV(newDevice);
  });
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  GuardedEntry([&] {
    GDeviceNT* device = DeviceOfPdev(dhpdev);
    // A refused call changes nothing; the DDI function has no answer to give it in.
    if (device) (void)device->CompletePDEV(hdev);
  });
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  GuardedEntry([&] {
    GPdevRecord* record = RecordOf(dhpdev);
    if (!record) return;
    // The PDEV goes whatever the device answers, a refused call order included.
    if (record->device) (void)record->device->DisablePDEV();
    if (record->palette) EngDeletePalette(record->palette);
    record->palette = nullptr;
    if (GDriverServer* server = GDriverServer::Instance()) server->ReleaseDevice(record->serverId);
    kmrt::Destroy(record);
  });
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  return GuardedEntry<HSURF>(nullptr, [&](HSURF& result) {
    GDeviceNT* device = DeviceOfPdev(dhpdev);
    if (device) result = device->EnableSurface();
  });
}

void DrvDisableSurface(DHPDEV dhpdev) {
  GuardedEntry([&] {
    GDeviceNT* device = DeviceOfPdev(dhpdev);
    if (device) device->DisableSurface();
  });
}
