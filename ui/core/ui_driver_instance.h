// The UI driver instance: the object behind every export of the UI library, serving one
// printer.  It is the UI build's driver instance (DEVMODE, settings, forms) and a UI device
// over one device, keeps the caller's printer handle and, within one request, an administrator
// handle for writes the user's own handle may not make, and follows the process that uses it.
// The document and device property operations run the property-sheet host over the UI modules
// (ui/core/property_entries.cpp); the export operations whose answers are not built yet answer
// each export's fallback: what the export answers when no instance serves the printer.
#pragma once

#include "engine/core/status.h"
#include "ui/core/device_capabilities.h"
#include "ui/core/document_events.h"
#include "ui/core/job_tracker.h"
#include "ui/core/ui_device.h"
#include "ui/core/ui_instance.h"
#include "ui/core/user_driver_instance.h"

#include <memory>
#include <string>

class GCPSOSUI;
struct GUIHostData;

class GUIDriverInstance : public GUserDriverInstance, public GUIDevice, public GUIInstance {
 public:
  GUIDriverInstance(HANDLE printer, const RWWString& printerName, const RWWString& driverName,
                    const RWWString& portName);
  ~GUIDriverInstance() override;

  // The administrator handle while it is selected, else the caller's.
  HANDLE GetPrinterHandle() const;
  void GetPrinterHandles(RWWString& printerName, HANDLE& printer, HDEV& device) const;
  // Opens the printer by name with all access, closing an open administrator handle first.
  int OpenAdminHandle();
  int CloseAdminHandle();
  // 1 selects an open administrator handle; anything else selects the caller's.
  void UseAdminHandle(int flag);
  HANDLE GetAdminHandle() const { return adminPrinter_; }
  int IsAdminHandleSelected() const { return useAdmin_; }
  // 1 when the user may write printer data, through the administrator handle if need be (which
  // then stays selected for the rest of the request).
  int TestRegistryWrite();
  // Makes the DEVMODE object's DEVMODE the printer's default.
  BOOL PublishDevMode();
  // Binds the cached instance to the identity's printer; another printer name drops the
  // DEVMODE object.
  void Rebind(const GPrinterIdentity& identity);
  // Takes the path of the running program and, when it changed, the application flags anew.
  void RefreshHostProcess();
  GPrinterIdentity* CopyIdentity() const;
  // The providers' answer (603 without one); with none to report and no flag, what the UI
  // modules make of the configuration: 1 when one answered.
  GStatus UpdateFromConfiguration(int flag);

  // The request block of a property sheet: new job settings, the platform's version, this
  // instance, result 2; attribute 313 of the settings tells whether a configuration-discovery
  // provider is registered.  Null when the settings cannot be made.
  GUIHostData* CreateUIData();
  void DestroyUIData(GUIHostData* host);
  // The document-properties work without a sheet: the DEVMODE size, or the output DEVMODE
  // written from the input one (or the printer's default); 1 or 0.
  LONG DocumentPropertiesCore(DOCUMENTPROPERTYHEADER* header);
  // With DM_IN_PROMPT the document sheet over this instance, answering its result; else the
  // work without a sheet.
  LONG DocumentPropertiesFromArgs(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in,
                                  DWORD mode);
  // The current sheet's request block, or null.
  GUIHostData* GetSheetData() const { return sheetData_; }

  // Document events (ui/core/document_events.cpp).
  // Reads the document's watermark choice; 1 when a watermark of the list will be drawn.
  int PrepareWatermark();
  // Takes the list entry's text, font, colour and angle into the watermark record; 1 when made.
  int LoadWatermarkFont(const MPersistentObject* entry);
  // Draws the watermark when the page is due one, in a state of its own; 1, or what drawing answered.
  INT DrawWatermarkOnPage(HDC dc);
  // Draws the watermark centred on the page between its two colour escapes; 0 without one.
  INT DrawWatermark(HDC dc);
  // The user, computer and domain names that can be read, each in its escape.
  void SendIdentityEscapes(HDC dc);
  // With duplex and manual duplex on, sends the duplex record with that value and answers the
  // escape's result; else 1.
  int SendDuplexEscape(HDC dc, uint32_t value);
  // Runs the first UI module's manual-duplex instructions; 1 when shown or not due.
  int ShowDuplexInstructions();
  int GetWatermarkMode() const { return watermarkMode_; }
  const GWatermarkRecord* GetWatermark() const { return watermark_.get(); }
  int32_t GetPageCounter() const { return pageCounter_; }
  GJobTracker* GetJobTracker() const { return jobTracker_.get(); }
  // Device capabilities (ui/core/device_capabilities.cpp).
  // Makes the job settings anew when they are missing or a new DEVMODE object came since.
  void RefreshJobSettings();
  // Whether the job settings' form-to-tray database (510) assigns a form to a tray.
  int HasFormToTrayAssignments();
  // The usable forms and the custom size, rebuilt when the job settings were remade.
  const GPaperList& BuildPaperList();

  // Printer events, upgrade and print query (ui/core/printer_events.cpp).
  // Names the printer model's preset font list as the list of the first font DIMM.
  void InstallPresetFontList();
  // Fills the printer-wide watermark list with the four defaults while it is empty; 1 when
  // the defaults were added.
  int CreateDefaultWatermarks();
  // Adds spooler forms for the printer's own paper sizes that no form stands for; 1 when a
  // form was added.
  int PublishForms();
  // Copies the font-list files of the printer's mass-storage devices from the print server of
  // a connection's name ("\\server\printer") over the local ones; FALSE when the printer
  // cannot be opened.
  BOOL CopyFontListsToServer(LPCWSTR printerName);

  // GDevice.
  void ClearAppFlags() override { RefreshHostProcess(); }
  GPrinterIdentity* GetPrinterIdentity() override { return CopyIdentity(); }
  void Invalidate(const GPrinterIdentity& identity) override { Rebind(identity); }
  GStatus UpdateFromProviders(int flag) override { return UpdateFromConfiguration(flag); }
  // GPlatformDevice: printer data and the spooler go through the selected handle.
  HANDLE GetDevicePrinterHandle() const override { return GetPrinterHandle(); }

  // GUIInstance.
  DWORD DeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output, DEVMODEW* devMode) override;
  LONG DocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in,
                          DWORD mode) override;
  LONG AdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in) override;
  BOOL PrinterProperties(HWND window, HANDLE printer) override;
  LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override;
  BOOL ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) override;
  LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override;
  BOOL QueryPrintEx(DEVQUERYPRINT_INFO* info) override;
  BOOL UpgradePrinter(DWORD level, LPBYTE info) override;
  BOOL PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) override;
  INT DocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output) override;
  // Registers or removes the extension with the printer's settings made anew, stores them and
  // publishes them as the printer's default when that succeeded; an empty name only asks
  // whether extensions are on.
  uint16_t RegisterExtension(const char* extensionName, uint32_t remove) override;

 private:
  // The access word of a document sheet from its fMode, the printer and the write probe.
  uint32_t DocumentSheetAccess(DWORD mode);
  // Starts a sheet's host over a new request block; 0 when the block cannot be made.
  int StartSheet(PROPSHEETUI_INFO* info, uint32_t sheetKind);
  void EndSheet();
  // The sheet's DEVMODE goes out to the caller's buffer, within what the caller was told.
  int WriteOutput(DEVMODEW* out, DWORD cbOut);
  // After OK in the device sheet: asks the directory service to update the printer.
  void UpdatePublishing();
  // The creation and reset events' DEVMODE copy, stamped unless asked not to.
  INT CopyEventDevMode(const DEVMODEW* devmode, PVOID output, bool stamp);
  // The post events: takes the copy made at the pre event, and frees it.
  INT AttachEventDevMode(PVOID input);
  void StartDocumentEvents(HDC dc, const DOCINFOW* document);
  // The installation's steps over a handle opened with all access; FALSE at once when the
  // printer cannot be opened.
  BOOL OnPrinterInitialize(LPCWSTR printerName);

  HANDLE callerPrinter_;
  HANDLE adminPrinter_ = nullptr;
  GUIHostData* sheetData_ = nullptr;
  GCPSOSUI* sheetHost_ = nullptr;
  int useAdmin_ = 0;
  std::u16string hostPath_;
  // Document-event state: pages started in the document, its watermark and job tracking.
  int32_t pageCounter_ = 0;
  int watermarkMode_ = kWatermarkNone;
  bool watermarkGrey_ = false;
  std::unique_ptr<GWatermarkRecord> watermark_;
  std::unique_ptr<GJobTracker> jobTracker_;
  std::unique_ptr<GPaperList> paperList_;
  int paperListStale_ = 1;
};
