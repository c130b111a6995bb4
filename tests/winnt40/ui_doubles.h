// A UI instance that records the operations it is asked for, and a driver-server side that
// hands such instances out, counting every request.
#pragma once

#include "engine/services/identity.h"
#include "ui/core/ui_instance.h"
#include "winnt40/ui_server.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Operations append their name to one list in call order and return a preset answer. Their
// arguments are ignored, except the event number and the two of RegisterExtension.
class RecordingInstance : public GUIInstance {
 public:
  DWORD DeviceCapabilities(HANDLE, LPWSTR, WORD, PVOID, DEVMODEW*) override { return Answer("DeviceCapabilities"); }
  LONG DocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) override {
    return Answer("DocumentProperties");
  }
  LONG AdvancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*) override {
    return Answer("AdvancedDocumentProperties");
  }
  BOOL PrinterProperties(HWND, HANDLE) override { return Answer("PrinterProperties"); }
  LONG DocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) override { return Answer("DocumentPropertySheets"); }
  BOOL ConvertDevMode(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) override { return Answer("ConvertDevMode"); }
  LONG DevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) override { return Answer("DevicePropertySheets"); }
  BOOL QueryPrintEx(DEVQUERYPRINT_INFO*) override { return Answer("QueryPrintEx"); }
  BOOL UpgradePrinter(DWORD, LPBYTE) override { return Answer("UpgradePrinter"); }
  BOOL PrinterEvent(LPWSTR, INT, DWORD, LPARAM) override { return Answer("PrinterEvent"); }
  INT DocumentEvent(HANDLE, HDC, INT event, ULONG, PVOID, ULONG, PVOID) override {
    calls.push_back("DocumentEvent " + std::to_string(event));
    return documentEventAnswer;
  }
  uint16_t RegisterExtension(const char* name, uint32_t remove) override {
    // A null name is written as empty; "QXSELF" with 0 gives "RegisterExtension QXSELF 0".
    calls.push_back(std::string("RegisterExtension ") + (name ? name : "") + " " + std::to_string(remove));
    return static_cast<uint16_t>(answer);
  }

  int answer = 7;
  // Kept apart from the answer the other operations share, so a test can change one without the
  // other.
  INT documentEventAnswer = 1;
  std::vector<std::string> calls;

 private:
  int Answer(const char* operation) {
    calls.emplace_back(operation);
    return answer;
  }
};

class CountingServer : public GUIInstanceServer {
 public:
  GUIInstance* Get(GPrinterIdentity* identity, uint32_t* id) override {
    // Takes ownership of the identity, which is deleted on return even when no instance is made;
    // callers must not use it afterwards.
    std::unique_ptr<GPrinterIdentity> owned(identity);
    ++gets;
    // A null identity still adds an empty name and a null handle, so both lists stay in step with
    // the count of requests.
    names.push_back(owned ? owned->GetPrinterName().std() : u"");
    handles.push_back(owned ? owned->GetPrinterHandle() : nullptr);
    // Cleared first, so a refused request leaves 0, which lies below the first id handed out,
    // 0x100.
    if (id) *id = 0;
    if (!makesInstances) return nullptr;
    // Ids count up and a released one is not handed out again, so a stale id finds nothing.
    uint32_t made = nextId++;
    live[made] = std::make_unique<RecordingInstance>();
    if (id) *id = made;
    // The map keeps ownership; the pointer is good until Release is called with this id.
    return live[made].get();
  }
  GUIInstance* Lookup(uint32_t id) override {
    ++lookups;
    auto it = live.find(id);
    return it == live.end() ? nullptr : it->second.get();
  }
  void Release(uint32_t id) override {
    ++releases;
    // Noted even for an unknown or already released id, where the erase does nothing, so a double
    // release shows up.
    released.push_back(id);
    live.erase(id);
  }
  // For the tests' own use: unlike Lookup, it leaves the lookup count alone and gives access to
  // the recorded calls.
  RecordingInstance* Instance(uint32_t id) {
    auto it = live.find(id);
    return it == live.end() ? nullptr : it->second.get();
  }

  bool makesInstances = true;
  uint32_t nextId = 0x100;
  int gets = 0;
  int lookups = 0;
  int releases = 0;
  std::vector<uint32_t> released;
  std::vector<std::u16string> names;
  std::vector<HANDLE> handles;
  std::map<uint32_t, std::unique_ptr<RecordingInstance>> live;
};
