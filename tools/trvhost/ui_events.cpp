// The document events of the UI library as GDI calls them for one printer DC.
#include "tools/trvhost/ui_events.h"

#include "tools/lib/host_files.h"
#include "tools/lib/report_stream.h"

#include "os/win32/gdi.h"
#include "os/win32/modules.h"
#include "os/win32/print_ui.h"
#include "os/win32/registry.h"
#include "os/win32/system_info.h"
#include "os/win32/winspool.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/gdi_info.h"
#include "os/win32k/utf.h"
#include "tools/trvhost/draw_play.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

namespace trvhost {

namespace {

typedef INT (*DocumentEventProc)(HANDLE printer, HDC dc, INT event, ULONG inputSize, PVOID input, ULONG outputSize,
                                 PVOID output);

constexpr const char16_t* kComputerNameKey = u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
constexpr const char16_t* kDomainKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

std::vector<uint8_t> RegistryText(const std::string& text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::vector<uint8_t> bytes;
  for (char16_t unit : wide) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

class UiEvents : public DocumentEventHost {
 public:
  explicit UiEvents(bool tellEscapes) : tellEscapes_(tellEscapes) {}
  ~UiEvents() override {
    DeleteDc();
    if (printer_) ClosePrinter(printer_);
    // The library stays loaded until the process ends, as trvuihost keeps it.
  }

  bool Load(const std::string& library, const std::u16string& printerName, std::string* error) {
    const std::filesystem::path path = std::filesystem::absolute(library);
    module_ = LoadLibraryW(Utf8ToUtf16(path.string()).c_str());
    if (!module_) {
      const std::string missing = hostfiles::LibraryProblem(library);
      *error = "cannot load the UI library " + library + ": " +
               (missing.empty() ? "it is not a library this trvhost can load" : missing) +
               "; --ui takes the path of libtrvuie.so from the current folder (from the clone's root: "
               "build/release/libtrvuie.so)";
      return false;
    }
    event_ = reinterpret_cast<DocumentEventProc>(GetProcAddress(module_, "DrvDocumentEvent"));
    if (!event_) {
      *error = library + " does not export DrvDocumentEvent";
      return false;
    }
    printerName_ = printerName;
    if (!OpenPrinterW(printerName_.c_str(), &printer_, nullptr)) {
      *error = "the UI library's spooler cannot open the printer";
      return false;
    }
    return true;
  }

  bool CreateDc(DEVMODEW* given, DEVMODEW** forPdev) override {
    DOCEVENT_CREATEDCPRE create{nullptr, &printerName_[0], given, FALSE};
    copy_ = nullptr;
    if (Call(DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create, sizeof copy_, &copy_) != DOCUMENTEVENT_SUCCESS) {
      return false;
    }
    created_ = true;
    // GDI hands the PDEV the copy the event made (of the size its header counts).
    *forPdev = copy_ ? copy_ : given;
    return true;
  }

  bool CreateDcPost() override {
    DEVMODEW* copy = copy_;
    copy_ = nullptr;
    return Call(DOCUMENTEVENT_CREATEDCPOST, sizeof copy, &copy, 0, nullptr) == DOCUMENTEVENT_SUCCESS;
  }

  bool OpenDc(const DdiEntries& entries, SURFOBJ* surface, const GDIINFO& info, std::string* error) override {
    entries_ = &entries;
    surface_ = surface;
    // A banded page is drawn band by band after its end: what is drawn at the page end goes
    // into the bands with the rest.
    banded_ = surface && EngHostIsBandingSurface(surface->hsurf);
    const INT dpi = info.ulLogPixelsY > 0 ? static_cast<INT>(info.ulLogPixelsY) : 600;
    dc_ = GdiHostCreatePrinterDc(static_cast<LONG>(info.ulHorzRes), static_cast<LONG>(info.ulVertRes), dpi, 1);
    if (!dc_) {
      *error = "cannot make a printer DC of the page's size";
      return false;
    }
    GdiHostSetPrinterOutlet(dc_, &UiEvents::Outlet, this);
    return true;
  }

  void StartDoc(const std::u16string& documentName) override {
    documentName_ = documentName;
    DOCINFOW document{static_cast<INT>(sizeof(DOCINFOW)), documentName_.c_str(), nullptr, nullptr, 0};
    static_cast<void>(Call(DOCUMENTEVENT_STARTDOC, sizeof document, &document, 0, nullptr));
  }
  void StartDocPost() override { static_cast<void>(Call(DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr)); }
  void StartPage() override { static_cast<void>(Call(DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr)); }
  bool EndPage() override {
    drawFailed_ = false;
    pageCalls_.clear();
    bandsDrawn_ = 0;
    inPageEnd_ = true;
    const INT answer = Call(DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
    inPageEnd_ = false;
    return answer != DOCUMENTEVENT_FAILURE && !drawFailed_;
  }
  bool DrawInBand(POINTL bandOrigin, std::string* error) override {
    for (const DcCall& call : pageCalls_) {
      if (call.text.text.empty()) {
        const ULONG answer = Escape(call.escape, call.input, call.outputSize);
        // Told once a page, as the library sent it once.
        if (bandsDrawn_ == 0 && tellEscapes_)
          reportstream::Reports() << "ui: escape " << static_cast<uint32_t>(call.escape) << " answered " << answer
                                  << "\n";
        continue;
      }
      if (!DrawText(call.text, bandOrigin, error)) return false;
    }
    ++bandsDrawn_;
    return true;
  }
  void EndDoc(bool aborted) override {
    static_cast<void>(Call(aborted ? DOCUMENTEVENT_ABORTDOC : DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr));
  }
  void EndDocPost() override { static_cast<void>(Call(DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr)); }
  void DeleteDc() override {
    if (created_) static_cast<void>(Call(DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr));
    created_ = false;
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
  }

 private:
  INT Call(INT event, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
    return event_(printer_, dc_, event, inputSize, input, outputSize, output);
  }

  // An escape or a text of the page-end event, kept on a banded page for its bands: an escape
  // when the text is empty.
  struct DcCall {
    INT escape = 0;
    std::vector<BYTE> input;
    INT outputSize = 0;
    DcTextRun text;
  };

  ULONG Escape(INT code, const std::vector<BYTE>& given, INT outputSize) {
    std::vector<BYTE> input = given;
    std::vector<BYTE> output(static_cast<size_t>(outputSize > 0 ? outputSize : 0));
    EngSetLastError(0);
    return entries_->escape(surface_, static_cast<ULONG>(code), static_cast<ULONG>(input.size()),
                            input.empty() ? nullptr : input.data(), static_cast<ULONG>(output.size()),
                            output.empty() ? nullptr : output.data());
  }

  bool DrawText(const DcTextRun& run, POINTL bandOrigin, std::string* error) {
    std::string message;
    const char* failed = nullptr;
    EngSetLastError(0);
    if (PlayDcText(entries_->drawing, surface_, run, bandOrigin, &message, &failed)) return true;
    *error = "the UI library's text could not be drawn: " +
             (message.empty() ? std::string(failed ? failed : "DrvTextOut") + " failed" : message);
    return false;
  }

  static DcTextRun TextRunOf(const GdiPrinterCall& call) {
    DcTextRun run;
    // A stretch in a face that holds letters the font's own face lacks comes with that face.
    run.fontPath = call.fontFile.empty() ? GdiHostFontFilePath(call.font) : call.fontFile;
    run.fontFace = call.fontFace;
    run.emPixels = static_cast<ULONG>(call.font.lfHeight < 0 ? -call.font.lfHeight : call.font.lfHeight);
    run.escapement = call.font.lfEscapement;
    run.text.assign(call.text.begin(), call.text.end());
    run.origin = call.points.size() > 1 ? call.points[1] : (call.points.empty() ? POINTL{0, 0} : call.points[0]);
    run.rgb = (int64_t(GetRValue(call.textColor)) << 16) | (int64_t(GetGValue(call.textColor)) << 8) |
              GetBValue(call.textColor);
    return run;
  }

  // The DC's escapes and text reach the driver as GDI passes them on; on a banded page they
  // are kept for the bands, the escapes with the text they bracket, so that the driver sees
  // them in the order they came in every band.
  static INT Outlet(void* context, const GdiPrinterCall& call) {
    auto* self = static_cast<UiEvents*>(context);
    if (!self->entries_ || !self->surface_) return 0;
    const bool text = call.name == "ExtTextOutW" || call.name == "TextOutW";
    if (self->banded_ && self->inPageEnd_ && (text || call.name == "ExtEscape")) {
      DcCall kept;
      if (text) {
        kept.text = TextRunOf(call);
        if (kept.text.text.empty()) return 0;
      } else {
        kept.escape = call.escape;
        kept.input = call.input;
        kept.outputSize = call.outputSize;
      }
      self->pageCalls_.push_back(kept);
      // What a drawing escape answers is known once the bands are drawn; a banded page's
      // escapes change the driver's state only.
      return 1;
    }
    if (call.name == "ExtEscape") {
      const ULONG answer = self->Escape(call.escape, call.input, call.outputSize);
      // Told as the script's own escapes are, so that a run shows what the UI library sent.
      if (self->tellEscapes_) {
        reportstream::Reports() << "ui: escape " << static_cast<uint32_t>(call.escape) << " answered " << answer
                                << "\n";
      }
      return static_cast<INT>(answer);
    }
    if (text) {
      std::string error;
      if (!self->DrawText(TextRunOf(call), POINTL{0, 0}, &error)) {
        self->drawFailed_ = true;
        std::cerr << "trvhost: " << error << "\n";
      }
    }
    return 0;
  }

  HMODULE module_ = nullptr;
  DocumentEventProc event_ = nullptr;
  HANDLE printer_ = nullptr;
  std::u16string printerName_;
  std::u16string documentName_;
  DEVMODEW* copy_ = nullptr;
  bool created_ = false;
  bool drawFailed_ = false;
  bool banded_ = false;
  // What the page-end event drew on a banded page, and the bands it went into so far.
  std::vector<DcCall> pageCalls_;
  int bandsDrawn_ = 0;
  bool inPageEnd_ = false;
  HDC dc_ = nullptr;
  // Whether the escapes the library sends are told on stdout (--verbose): they are the
  // library's own business, not the script's.
  const bool tellEscapes_;
  const DdiEntries* entries_ = nullptr;
  SURFOBJ* surface_ = nullptr;
};

}  // namespace

std::unique_ptr<DocumentEventHost> LoadUiEvents(const std::string& library, const std::u16string& printerName,
                                                const std::string& registryFolder, const UiIdentity& identity,
                                                bool tellEscapes, std::string* error) {
  std::error_code ignored;
  std::filesystem::create_directories(registryFolder, ignored);
  Win32HostSetRegistryFolder(registryFolder);
  Win32HostSetUserName(Utf8ToUtf16(identity.user));
  if (Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kComputerNameKey, u"ComputerName", REG_SZ,
                                RegistryText(identity.computer)) != ERROR_SUCCESS ||
      Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kDomainKey, u"CachePrimaryDomain", REG_SZ,
                                RegistryText(identity.domain)) != ERROR_SUCCESS) {
    *error = "cannot write the machine's names into the registry in " + registryFolder;
    return nullptr;
  }
  std::unique_ptr<UiEvents> events(new UiEvents(tellEscapes));
  if (!events->Load(library, printerName, error)) return nullptr;
  return events;
}

}  // namespace trvhost
