// The driver server: binds printers to the devices that serve them.  It creates each device
// through the OS-services factory, restores the driver data file into it, hands out 32-bit ids
// for it, and keeps the last released device (and UI instance) for the next request of the
// same driver.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class GDevice;
class GLock;
class GPdlDevice;
class GPrinterIdentity;
class GUIInstance;

// Error of a release with an id that was never handed out (or already released).
constexpr int kErrorUnknownDeviceId = 501;
constexpr const char* kDriverServerSource = "drvrsrvr";

// Id to object, 64 buckets by id modulo 64.
class GDeviceTable {
 public:
  static constexpr uint32_t kBuckets = 64;
  bool Contains(uint32_t id) const;
  GDevice* Find(uint32_t id) const;
  void Add(uint32_t id, GDevice* device);
  // The removed object, or null when the id is not a key.
  GDevice* Remove(uint32_t id);
  // 1 and the id of the object, else 0.
  int FindId(const GDevice* device, uint32_t* id) const;
  uint32_t Count() const { return count_; }
  // Every object, in bucket order; the table is left empty.
  std::vector<GDevice*> TakeAll();
  // Until fn answers non-zero; answers whether one did.
  template <class Fn>
  int AnyOf(Fn fn) const {
    for (const auto& bucket : buckets_) {
      for (const auto& entry : bucket) {
        if (fn(entry.second)) return 1;
      }
    }
    return 0;
  }

 private:
  std::vector<std::pair<uint32_t, GDevice*>> buckets_[kBuckets];
  uint32_t count_ = 0;
};

class GDriverServer {
 public:
  // Makes the server when there is none; answers the server.
  static GDriverServer* Create();
  static GDriverServer* Instance();
  // Deletes the recorded server (the runtime's exit step).
  static void DestroyRecorded();
  // FreeMemory and SetCritical of the instance, as plain functions for the new handler's
  // services; 0 and nothing when there is no server.
  static int FreeInstanceMemory();
  static void SetInstanceCritical();

  GDriverServer(const GDriverServer&) = delete;
  GDriverServer& operator=(const GDriverServer&) = delete;
  virtual ~GDriverServer();

  // The rendering part of the device serving the identity and its id, or null.  The server
  // takes the identity and deletes it in every case.
  GPdlDevice* GetDevice(GPrinterIdentity* identity, uint32_t* id);
  GPdlDevice* LookupDevice(uint32_t id);
  void ReleaseDevice(uint32_t id);
  // The same for the whole device object: what GetDevice and LookupDevice are made of.
  GDevice* GetDeviceObject(GPrinterIdentity* identity, uint32_t* id);
  GDevice* LookupDeviceObject(uint32_t id);

  GUIInstance* GetUIInstance(GPrinterIdentity* identity, uint32_t* id);
  GUIInstance* LookupUIInstance(uint32_t id);
  void ReleaseUIInstance(uint32_t id);

  int FindDeviceId(const GDevice* device, uint32_t* id);
  int FindUIInstanceId(const GDevice* instance, uint32_t* id);

  void ReleaseAll();
  int ReleaseCached();
  void SetCritical();
  int FreeMemory();
  // 1 when the driver data file was restored into the device.
  int LoadDataFile(GDevice* device);

  int IsCritical() const { return critical_ != 0; }
  GDevice* GetCachedDevice() const { return cachedDevice_; }
  uint32_t GetDeviceCount() const { return devices_.Count(); }

  // The first id an object at this address gets; 0 is never one.
  static uint32_t FirstCandidateId(const void* object);
  // The candidate, or the next id after it that the table does not hold (0 is skipped).
  static uint32_t NextFreeId(const GDeviceTable& table, uint32_t candidate);

 private:
  GDriverServer();

  struct Side;
  GDevice* Get(Side& side, GPrinterIdentity* identity, uint32_t* id);
  uint32_t Register(Side& side, GDevice* device);
  void Release(Side& side, uint32_t id, bool isDeviceTable);
  GDevice* Lookup(Side& side, uint32_t id);
  int FindId(Side& side, const GDevice* device, uint32_t* id);

  struct Side {
    GDeviceTable table;
    GLock* lock = nullptr;
    GDevice* cached = nullptr;
    bool uiInstances = false;
  };
  Side ui_;
  Side device_;
  GDeviceTable& devices_ = device_.table;
  GDevice*& cachedDevice_ = device_.cached;
  // Set by a fatal error on whichever thread meets it and read by every release, some of them
  // outside the device lock: atomic, so that no release reads it torn or stale.
  std::atomic<uint32_t> critical_{0};
};
