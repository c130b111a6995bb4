// libFuzzer target: any byte string as the DEVMODE an application hands the UI library's
// DEVMODE conversion, document properties (every output mode, the private tail among them) and
// document sheet, against a printer of the shipped model.  The DEVMODE lies in memory of
// exactly the size its header claims, dmSize + dmDriverExtra, the only size these calls are
// given; the outputs are exactly as large as the caller was told.  Build with -DTRV_FUZZ=ON.
#include "engine/devices/devmode_format.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/services/identity.h"
#include "os/spooler/spooler.h"
#include "os/win32/registry.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tools/lib/corvane9100.h"
#include "tools/lib/scratch_dir.h"
#include "ui/core/os_factory_ui.h"
#include "ui/core/ui_driver_instance.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

LONG_PTR NoPage(HANDLE, UINT, LPARAM, LPARAM) { return 0; }

struct World {
  ScratchFolder folder{"uidevmodefuzz"};
  HANDLE printer = nullptr;
  GUIDriverInstance* instance = nullptr;

  World() {
    Win32HostSetRegistryFolder(folder.Path());
    const std::string model = folder.Path() + "/corvane9100.ddf";
    std::string error;
    if (!WriteCorvane9100DataFile(model, error) || !GOSFactoryUI::Create() || !GDriverServer::Create()) return;
    SpoolPrinterConfig config{u"Fuzz", u"Corvane 9100 PCL", u"LPT1:", u"", Utf8ToUtf16(model), folder.Path()};
    if (Spooler::AddPrinter(config) != ERROR_SUCCESS || !OpenPrinterW(u"Fuzz", &printer, nullptr)) return;
    uint32_t id = 0;
    GUIInstance* bound =
        GDriverServer::Instance()->GetUIInstance(new GPrinterIdentity(printer, RWWString(), nullptr), &id);
    instance = dynamic_cast<GUIDriverInstance*>(bound);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.instance) return 0;
  std::vector<uint8_t> in(data, data + size);
  in.resize(std::max<size_t>(in.size(), devmode::kDriverExtraAt + 2));
  in.resize(size_t(devmode::GetLittle16(in.data(), devmode::kSize)) +
            devmode::GetLittle16(in.data(), devmode::kDriverExtraAt));
  if (in.size() < devmode::kDriverExtraAt + 2) return 0;
  auto* inMode = reinterpret_cast<DEVMODEW*>(in.data());
  GUIDriverInstance& instance = *world.instance;
  WCHAR name[] = u"Fuzz";

  std::vector<uint8_t> out(devmode::kTotalSize);
  auto* outMode = reinterpret_cast<DEVMODEW*>(out.data());
  LONG outSize = LONG(out.size());
  instance.ConvertDevMode(name, inMode, outMode, &outSize, CDM_CONVERT);
  for (DWORD mode : {DWORD(DM_IN_BUFFER | DM_OUT_BUFFER), DWORD(0x100A), DWORD(DM_IN_BUFFER)}) {
    instance.DocumentProperties(nullptr, world.printer, name, outMode, inMode, mode);
  }
  // A caller told 220 bytes.
  instance.SetAppFlags(0x00040100);
  std::vector<uint8_t> publicOnly(devmode::kPublicSize);
  instance.DocumentProperties(nullptr, world.printer, name, reinterpret_cast<DEVMODEW*>(publicOnly.data()), inMode,
                              0x100A);
  instance.SetAppFlags(0);

  DOCUMENTPROPERTYHEADER header{WORD(sizeof header),         0, world.printer, name, inMode, outMode, DWORD(out.size()),
                                DM_IN_BUFFER | DM_OUT_BUFFER};
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.pfnComPropSheet = NoPage;
  info.lParamInit = reinterpret_cast<LPARAM>(&header);
  info.Reason = PROPSHEETUI_REASON_INIT;
  instance.DocumentPropertySheets(&info, 0);
  SETRESULT_INFO outcome{WORD(sizeof outcome), 0, nullptr, CPSUI_OK};
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  instance.DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&outcome));
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  instance.DocumentPropertySheets(&info, 0);
  return 0;
}
