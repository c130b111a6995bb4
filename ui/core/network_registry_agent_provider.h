// The network registry agent's provider, registered by the UI library as "RIZUD 1.0", and the
// link it makes for one device.  The agent is an outside program that owns a window of class
// "rizud": asked with the registered message "RIZUD_CLIENT_REQUEST", it queries the printer and
// writes what it found as printer-data values.  The link writes a placeholder into every value
// it will read, asks the agent, reads the values back and brings them into the printer
// attributes' discovered configuration (item 228).
#pragma once

#include "engine/core/counted.h"
#include "engine/devices/device_link.h"
#include "engine/services/provider.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "os/win32/gdi.h"
#include "os/win32k/wintypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr RWClassID GNRAProviderId = 957;
constexpr RWClassID GPMLDescriptorId = 956;
constexpr const char16_t* kNRAProviderName = u"RIZUD 1.0";
constexpr uint32_t kNRAProviderMask = 0x10000;

// The agent's window class and request message.
constexpr const char16_t* kAgentWindowClass = u"rizud";
constexpr const char16_t* kAgentRequestMessage = u"RIZUD_CLIENT_REQUEST";
// The agent is trusted only when its window belongs to the program named here (HKEY_LOCAL_MACHINE,
// REG_SZ, the program's full path, letter case ignored): any program may make a window of the
// agent's class, and whatever the agent writes becomes printer attributes.
constexpr const char16_t* kAgentProgramKey = u"SOFTWARE\\Tallowmere\\QX FA Drivers";
constexpr const char16_t* kAgentProgramValue = u"RegistryAgentProgram";

// Statuses of an update (beside 0 and the registry's 603): the agent's answers not had in full
// (the printer attributes hold no discovery item, a value could not be written for the agent or
// read back, the model came back blank), an item with no handler (reported, then taken as
// success), a model this driver does not know, and an agent that cannot be reached or refused
// the request.  The agent's protocol fixes the numbers; they reach only the UI's update from
// providers and its "Update Now", never the DDI.
constexpr GStatus kStatusDiscoveryIncomplete = 1;
constexpr GStatus kStatusDiscoveryNoHandler = kStatusNotHandled;
constexpr GStatus kStatusDiscoveryUnknownModel = 8;
constexpr GStatus kStatusAgentUnreachable = 602;

// One named value of the agent's protocol description; nothing in the UI library fills them,
// they are kept and stored with the provider.
class GPMLDescriptor : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GPMLDescriptor);
  GPMLDescriptor() = default;
  GPMLDescriptor(const RWWString& name, int32_t value) : name_(name), value_(value) {}
  GPMLDescriptor(const RWWString& name, int32_t value, const RWCString& data)
      : name_(name), value_(value), data_(data) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Same class, key and name.
  bool IsEqualTo(const MPersistentObject* other) const override;

  const RWWString& GetName() const { return name_; }
  int32_t GetValue() const { return value_; }
  const RWCString& GetData() const { return data_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  RWWString name_;
  int32_t value_ = 0;
  RWCString data_;
};

class GNRAProvider : public GProvider {
 public:
  TRV_DECLARE_CLASS(GNRAProvider);
  static constexpr size_t kListCount = 2;
  GNRAProvider() = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Same class and key, the same agent window and message, equal descriptor lists.
  bool IsEqualTo(const MPersistentObject* other) const override;

  // A new link for the device (owned by the caller), or null.
  MPersistentObject* CreateForDevice(GPlatformDevice* device, const RWWString& name, uint32_t requested,
                                     const RWWString& portName) override;
  uint32_t GetCapabilityMask() const override;
  // 1 for the configuration capability when the agent is known or can be found now.
  int Supports(uint32_t capability) override;

  // Looks the agent up: 1 when its message and a window of its trusted program were found.
  int FindAgent();
  // Sends the request (wParam 3, lParam the code) and waits, without a time limit, for the
  // agent's answer: 1 when it answered 0.  A hung agent blocks the caller.
  int SendAgentRequest(int32_t requestCode);
  // On the platforms whose agent may change between requests the agent is looked up afresh.
  void ResetAgentAfterRequest();

  HWND GetAgentWindow() const;
  UINT GetAgentMessage() const;
  // The descriptor lists (0 and 1); the provider takes the descriptor.
  void AddDescriptor(size_t list, GPMLDescriptor* descriptor);
  const std::vector<GCountedHandle>& GetDescriptors(size_t list) const { return lists_[list]; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  // Whether the window belongs to the configured agent program.
  static bool IsTrustedAgentWindow(HWND window);

  // The agent found last: the one provider of the process serves the sheets of every thread,
  // so these are read and written under the agent lock (network_registry_agent_provider.cpp).
  HWND window_ = nullptr;
  UINT message_ = 0;
  std::vector<GCountedHandle> lists_[kListCount];
};

// The link of one update: it lives for one GDevice::UpdateFromProviders call.
class GNRALink : public MPersistentObject, public GProviderLink {
 public:
  GNRALink(GNRAProvider* provider, GPlatformDevice* device, const RWWString& registeredName, const RWWString& portName);
  // Closes the printer.
  ~GNRALink() override;
  // Opens the printer, names the agent in the printer data, clears the request flag and reads
  // the model name the agent reported last.
  void Initialize();

  int HasModel() const override;
  // 0 success; 1 a value cannot be written or read back, or the agent left the model blank;
  // 8 the model is not one this driver knows; 602 the agent cannot be reached or refused.
  GStatus Update(MPersistentObject* printerAttributes, int apply) override;

  HANDLE GetPrinter() const { return printer_; }

 private:
  enum class Mode { kPlaceholder, kReadBack };
  typedef GStatus (GNRALink::*Handler)(MPersistentObject* item, Mode mode);
  struct HandlerRow {
    int32_t key;
    RWClassID classId;
    Handler handler;
  };
  static const HandlerRow kHandlers[];

  // 6 when the item has no handler.
  GStatus RunHandler(MPersistentObject* item, Mode mode);
  GStatus RunChildHandlers(MPersistentObject* item, Mode mode);
  int SendRequest();

  GStatus HandleModel(MPersistentObject* item, Mode mode);
  // The handlers of one DWORD value: in placeholder mode the value's placeholder is written;
  // otherwise the value read goes to `apply`.  A value that cannot be read fails the item when
  // `required` and leaves it as it is otherwise.
  GStatus HandleDword(const char16_t* name, Mode mode, bool required, const std::function<void(uint32_t)>& apply);
  GStatus HandleAvailableMemory(MPersistentObject* item, Mode mode);
  GStatus HandleMediaPath(MPersistentObject* item, Mode mode);
  GStatus HandleMemorySize(MPersistentObject* item, Mode mode);
  GStatus HandleReplikonMode(MPersistentObject* item, Mode mode);
  GStatus HandleTrayCapacity(MPersistentObject* item, Mode mode);
  GStatus HandlePaperHandling(MPersistentObject* item, Mode mode);
  GStatus HandleMediaNames(MPersistentObject* item, Mode mode);
  GStatus HandleDisks(MPersistentObject* item, Mode mode);
  GStatus HandleHeldJobs(MPersistentObject* item, Mode mode);

  // The inclusive index range of the printer attributes' range attribute; false without it.
  bool IndexRange(int32_t key, int32_t* first, int32_t* last) const;

  // Printer-data values of the link's printer; each answers whether it succeeded.
  bool WriteText(const std::u16string& name, const std::u16string& text);
  bool WriteDword(const std::u16string& name, uint32_t value);
  bool WriteBinary(const std::u16string& name, const std::vector<uint8_t>& bytes);
  bool ReadDword(const std::u16string& name, uint32_t* value);
  bool ReadText(const std::u16string& name, std::u16string* text);
  bool ReadBinary(const std::u16string& name, std::vector<uint8_t>* bytes);
  bool ReadValue(const std::u16string& name, DWORD type, std::vector<uint8_t>* bytes);

  GNRAProvider* nraProvider_;
  HANDLE printer_ = nullptr;
  RWWString printerName_;
  RWCString registeredName_;
  MPersistentObject* attributes_ = nullptr;
  int apply_ = 0;
};
