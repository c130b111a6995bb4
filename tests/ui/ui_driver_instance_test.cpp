// The UI driver instance that the user-mode factory makes for the driver server, over the
// shipped model and the spooler: identities built from names, rebinding a cached instance,
// the administrator handle and the write probe, the published default DEVMODE, extension
// registration and the configuration brought in by providers and UI modules.
#include "ui/core/ui_driver_instance.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_link.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/identity.h"
#include "engine/services/provider.h"
#include "os/win32/modules.h"
#include "tests/ui/instance_fixture.h"
#include "tests/ui/module_fixture.h"
#include "ui/core/ui_module.h"

#include <memory>

using namespace uitest;

namespace {

// Tests here get an instance in one of two ways: Bind goes through the server, which caches it and
// expects ReleaseUIInstance with the id, while a GUIDriverInstance built on the stack skips the
// server and needs LoadDataFile before its attributes are used.
class UIInstanceTest : public InstanceTest {
 protected:
  // The instance the server binds for the printer, by handle (or by name without one).
  GUIDriverInstance* Bind(HANDLE printer, const std::u16string& name, uint32_t* id) {
    // The server returns the GUIInstance base, and dynamic_cast yields null for another kind of
    // instance, so callers assert the result before using it.
    GUIInstance* instance = server_->GetUIInstance(new GPrinterIdentity(printer, RWWString(name), nullptr), id);
    return dynamic_cast<GUIDriverInstance*>(instance);
  }
  // Tells only whether the value exists. ERROR_MORE_DATA counts as present because a value longer
  // than the eight-byte buffer is still stored.
  bool HasPrinterData(HANDLE printer, const std::u16string& name) {
    DWORD type = 0, needed = 0;
    BYTE buffer[8];
    DWORD result = Spooler::GetPrinterData(printer, name, &type, buffer, sizeof buffer, &needed);
    return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
  }
};

TEST_F(UIInstanceTest, IdentityFromANameTakesTheSpoolersNamesAndClosesItsHandle) {
  GPrinterIdentity byName(nullptr, RWWString(u"CORVANE 9100"), nullptr);
  EXPECT_EQ(byName.GetPrinterName().std(), kPrinter);
  EXPECT_EQ(byName.GetDriverName().std(), kDriver);
  EXPECT_EQ(byName.GetPortName().std(), kPort);
  // The handle opened for the lookup is gone by the time the constructor returns, so the identity
  // reports none; the two counters below show one open matched by one close.
  EXPECT_EQ(byName.GetPrinterHandle(), nullptr);
  EXPECT_EQ(factory_->opened, 1);
  EXPECT_EQ(factory_->closed, 1);

  // The caller's handle is kept and asked, never closed.
  HANDLE printer = Open();
  GPrinterIdentity byHandle(printer, RWWString(u"corvane 9100"), nullptr);
  EXPECT_EQ(byHandle.GetPrinterName().std(), kPrinter);
  EXPECT_EQ(byHandle.GetDriverName().std(), kDriver);
  EXPECT_EQ(byHandle.GetPrinterHandle(), printer);
  // Still 1 from the first identity: given a handle, the constructor asks through it and opens
  // nothing of its own.
  EXPECT_EQ(factory_->opened, 1);

  // A printer the spooler does not know keeps the caller's name and no others.
  GPrinterIdentity unknown(nullptr, RWWString(u"Nowhere"), nullptr);
  EXPECT_EQ(unknown.GetPrinterName().std(), u"Nowhere");
  EXPECT_TRUE(unknown.GetDriverName().isNull());
  // The failed lookup obtained no handle, so there is nothing more to close and the count stays
  // where the first identity left it.
  EXPECT_EQ(factory_->closed, 1);
}

TEST_F(UIInstanceTest, ServerBindsNewInstancesToTheDataFile) {
  HANDLE printer = Open();
  uint32_t id = 0;
  GUIDriverInstance* instance = Bind(printer, kPrinter, &id);
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(id, 0u);
  // Binding through the server has already loaded the data file, so configuration and attributes
  // exist without a LoadDataFile call.
  EXPECT_NE(instance->GetConfiguration(), nullptr);
  EXPECT_NE(instance->GetPrinterAttributes(), nullptr);
  EXPECT_EQ(instance->GetDriverName().std(), kDriver);
  EXPECT_EQ(instance->GetPrinterHandle(), printer);
  EXPECT_EQ(instance->AsPdlDevice(), nullptr);
  // The cast selects the GUIInstance base within the object; an instance also has a GUIDevice
  // base, so pointers to different bases need not be equal.
  EXPECT_EQ(instance->AsUIInstance(), static_cast<GUIInstance*>(instance));
  EXPECT_EQ(server_->LookupUIInstance(id), static_cast<GUIInstance*>(instance));

  RWWString name;
  HANDLE handle = nullptr;
  // Starts as a non-null dummy that is not dereferenced, so the null check below proves that
  // GetPrinterHandles writes this argument.
  HDEV device = reinterpret_cast<HDEV>(1);
  instance->GetPrinterHandles(name, handle, device);
  EXPECT_EQ(name.std(), kPrinter);
  EXPECT_EQ(handle, printer);
  EXPECT_EQ(device, nullptr);
  // The caller owns the copied identity, but the copy carries the same printer handle as the
  // instance and not a duplicate.
  std::unique_ptr<GPrinterIdentity> copy(instance->CopyIdentity());
  EXPECT_EQ(copy->GetPrinterHandle(), printer);
  EXPECT_EQ(copy->GetPortName().std(), kPort);

  // The shipped model's generator is PCL 5e, whose control character is the escape.
  EXPECT_EQ(instance->HasControlChar(RWCString("plain")), 0);
  // The literal is split because a hex escape takes every hex digit that follows: written
  // together, the E would become part of the number instead of a letter after the escape
  // character.
  EXPECT_EQ(instance->HasControlChar(RWCString("a\x1b"
                                               "E")),
            1);
  server_->ReleaseUIInstance(id);
}

TEST_F(UIInstanceTest, RebindingKeepsTheDevModeForTheSamePrinterOnly) {
  // The two flags are the right to write and the right to administer.
  AddPrinter(u"Second", true, true);
  HANDLE first = Open();
  HANDLE second = Open(u"Second");
  uint32_t id = 0;
  GUIDriverInstance* instance = Bind(first, kPrinter, &id);
  ASSERT_NE(instance, nullptr);
  // Passing no DEVMODE makes the instance build one of its own, which gives the test something to
  // see kept or dropped on rebinding.
  ASSERT_EQ(instance->AttachDevMode(nullptr, 0), 1);
  ASSERT_NE(instance->GetDevMode(), nullptr);
  // Releasing does not destroy the instance. It stays cached, and the next Bind is expected to
  // return the same pointer.
  server_->ReleaseUIInstance(id);

  // A new handle to the same printer: the DEVMODE is kept because the printer's name matches,
  // while the stored handle is replaced by the new one.
  HANDLE again = Open();
  ASSERT_EQ(Bind(again, kPrinter, &id), instance);
  EXPECT_NE(instance->GetDevMode(), nullptr);
  EXPECT_EQ(instance->GetPrinterHandle(), again);
  server_->ReleaseUIInstance(id);

  // The same object now serves another printer, so the DEVMODE built for the first one has to go
  // along with the old name and handle.
  ASSERT_EQ(Bind(second, u"Second", &id), instance);
  EXPECT_EQ(instance->GetDevMode(), nullptr);
  EXPECT_EQ(instance->GetPrinterName().std(), u"Second");
  EXPECT_EQ(instance->GetPrinterHandle(), second);
  server_->ReleaseUIInstance(id);
}

TEST_F(UIInstanceTest, WriteProbeFallsBackToTheAdministratorHandle) {
  struct Case {
    bool mayWrite;
    bool mayAdminister;
    int answer;
    bool adminSelected;
  };
  // Only the third row needs the second handle: the plain write is refused, the administrator
  // handle opens and the write succeeds through it. In the last row both ways fail, so the answer
  // is 0 and no handle stays selected.
  const Case cases[] = {
      {true, true, 1, false},
      {true, false, 1, false},
      {false, true, 1, true},
      {false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.mayWrite << " administer " << c.mayAdminister);
    // Gives each case its own printer, so a value left by one probe cannot be found by the next.
    // For example, write 1 and administer 0 gives '0' + 2, hence Probe2.
    std::u16string name = u"Probe" + std::u16string(1, static_cast<char16_t>(u'0' + c.mayWrite * 2 + c.mayAdminister));
    AddPrinter(name, c.mayWrite, c.mayAdminister);
    HANDLE printer = Open(name);
    GUIDriverInstance instance(printer, RWWString(name), RWWString(kDriver), RWWString(kPort));
    EXPECT_EQ(instance.TestRegistryWrite(), c.answer);
    EXPECT_EQ(instance.IsAdminHandleSelected(), c.adminSelected ? 1 : 0);
    EXPECT_EQ(instance.GetAdminHandle() != nullptr, c.adminSelected);
    EXPECT_EQ(instance.GetPrinterHandle() != printer, c.adminSelected);
    // The probe leaves its value behind when it succeeds. Reading through the ordinary handle
    // finds it whichever handle wrote it.
    EXPECT_EQ(HasPrinterData(printer, u"RegWriteTestStr"), c.answer == 1);
    // Closing answers 1 even in the cases where no administrator handle was opened, and the
    // instance is back on the caller's handle afterwards.
    EXPECT_EQ(instance.CloseAdminHandle(), 1);
    EXPECT_EQ(instance.GetPrinterHandle(), printer);
  }
}

TEST_F(UIInstanceTest, FlagsAreReadAgainOnlyWhenAnotherProgramUsesTheInstance) {
  Win32HostSetProgramPath("/opt/first/program");
  factory_->SetApplicationFlags(0x2000);
  GUIDriverInstance instance(Open(), RWWString(kPrinter), RWWString(kDriver), RWWString(kPort));
  EXPECT_EQ(instance.GetAppFlags(), 0x2000u);
  // The factory now offers other flags, but the host program is unchanged, so the refresh below
  // keeps the 0x2000 read earlier.
  factory_->SetApplicationFlags(0x4000);
  instance.RefreshHostProcess();
  EXPECT_EQ(instance.GetAppFlags(), 0x2000u);
  Win32HostSetProgramPath("/opt/second/program");
  instance.ClearAppFlags();
  EXPECT_EQ(instance.GetAppFlags(), 0x4000u);
  // The shortening bits stay only while the switch allows them.
  SetRegistryDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tallowmere\\QX FA Drivers", u"EnableDevmodeAppflag", 0);
  // With the switch at 0 the bits 0x00040100 are removed from 0x44100, leaving 0x4000. The new
  // program path is needed too, since without it the flags would not be read again.
  factory_->SetApplicationFlags(0x00040100 | 0x4000);
  Win32HostSetProgramPath("/opt/third/program");
  instance.RefreshHostProcess();
  EXPECT_EQ(instance.GetAppFlags(), 0x4000u);
  // The program path is global to the process, so it is reset to keep later tests from inheriting
  // it.
  Win32HostSetProgramPath("");
}

TEST_F(UIInstanceTest, AdministratorHandleIsSelectedOnlyWhenOpen) {
  HANDLE printer = Open();
  GUIDriverInstance instance(printer, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort));
  // Selecting before opening has no effect, so GetPrinterHandle cannot start returning null.
  instance.UseAdminHandle(1);
  EXPECT_EQ(instance.IsAdminHandleSelected(), 0);
  EXPECT_EQ(instance.GetPrinterHandle(), printer);
  ASSERT_EQ(instance.OpenAdminHandle(), 1);
  instance.UseAdminHandle(1);
  EXPECT_EQ(instance.GetPrinterHandle(), instance.GetAdminHandle());
  // The argument is not a plain boolean: 2 goes back to the printer's own handle although it is
  // non-zero.
  instance.UseAdminHandle(2);
  EXPECT_EQ(instance.GetPrinterHandle(), printer);
  // Selected again so that the close happens while the handle is in use. Closing must also drop
  // the selection, or GetPrinterHandle would return a closed handle.
  instance.UseAdminHandle(1);
  ASSERT_EQ(instance.CloseAdminHandle(), 1);
  EXPECT_EQ(instance.IsAdminHandleSelected(), 0);
  EXPECT_EQ(instance.GetPrinterHandle(), printer);
  // Without administration rights the open fails and nothing is held.
  AddPrinter(u"Plain", true, false);
  GUIDriverInstance plain(Open(u"Plain"), RWWString(u"Plain"), RWWString(kDriver), RWWString(kPort));
  EXPECT_EQ(plain.OpenAdminHandle(), 0);
  EXPECT_EQ(plain.GetAdminHandle(), nullptr);
}

TEST_F(UIInstanceTest, PublishedDevModeBecomesTheStoresDefault) {
  HANDLE printer = Open();
  uint32_t id = 0;
  GUIDriverInstance* instance = Bind(printer, kPrinter, &id);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->PublishDevMode(), FALSE);  // no DEVMODE object yet
  ASSERT_EQ(instance->AttachDevMode(nullptr, 0), 1);
  // Edits the buffer in place, so the comparison below covers a value changed after the DEVMODE
  // was built.
  devmode::PutLittle16(instance->GetDevMode()->GetBuffer(), 86, 7);  // dmCopies
  EXPECT_EQ(instance->PublishDevMode(), TRUE);
  std::vector<uint8_t> stored;
  ASSERT_EQ(Spooler::GetDefaultDevMode(printer, stored), ERROR_SUCCESS);
  const uint8_t* buffer = instance->GetDevMode()->GetBuffer();
  // Comparing vectors checks the length as well: the spooler must hold exactly 1172 bytes, equal
  // to the instance's buffer.
  EXPECT_EQ(stored, std::vector<uint8_t>(buffer, buffer + 1172));
  server_->ReleaseUIInstance(id);
}

TEST_F(UIInstanceTest, ExtensionQueryAnswersTheSwitchAndWritesNothing) {
  HANDLE printer = Open();
  GUIDriverInstance instance(printer, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort));
  ASSERT_EQ(server_->LoadDataFile(&instance), 1);
  MPersistentObject* attributes = instance.GetPrinterAttributes();
  // The order matters: the last pass leaves the switch at 0, which the refused registration
  // further down relies on.
  for (int16_t on : {1, 0}) {
    // The removed object is detached from the tree and belongs to the caller, hence the delete,
    // which also accepts null.
    delete attributes->RemoveDescendantByKey(984);
    attributes->AddChild(new GValueAttribute(on, keys::printer::kExtensionsOn));
    // An empty name and a null name are both queries, and the second argument does not change the
    // answer.
    EXPECT_EQ(instance.RegisterExtension("", 0), on);
    EXPECT_EQ(instance.RegisterExtension(nullptr, 1), on);
  }
  // The probe's own value is in the list because a query has to return before the write probe
  // runs, not merely before the extension data is stored.
  for (const char16_t* name : {u"RegWriteTestStr", u"365", u"366", u"368"}) {
    EXPECT_FALSE(HasPrinterData(printer, name)) << Utf16ToUtf8(name);
  }
  std::vector<uint8_t> stored;
  EXPECT_TRUE(Spooler::GetDefaultDevMode(printer, stored) != ERROR_SUCCESS || stored.empty());

  // With extensions off a name is refused, after the write probe, before anything is stored.
  EXPECT_EQ(instance.RegisterExtension("QXEXT", 0), 5);
  EXPECT_TRUE(HasPrinterData(printer, u"RegWriteTestStr"));
  for (const char16_t* name : {u"365", u"366", u"368"})
    EXPECT_FALSE(HasPrinterData(printer, name)) << Utf16ToUtf8(name);
  EXPECT_TRUE(Spooler::GetDefaultDevMode(printer, stored) != ERROR_SUCCESS || stored.empty());
  EXPECT_EQ(instance.GetAdminHandle(), nullptr);
}

// A provider whose link answers the status it is given and changes nothing.
class AnsweringLink : public GAttributeComposite, public GProviderLink {
 public:
  AnsweringLink(GProvider* provider, GPlatformDevice* device, const RWWString& port, GStatus status)
      : GAttributeComposite(0), GProviderLink(provider, device, port), status_(status) {}
  int HasModel() const override { return 0; }
  GStatus Update(MPersistentObject*, int) override { return status_; }

 private:
  GStatus status_;
};

class AnsweringProvider : public GProvider {
 public:
  explicit AnsweringProvider(GStatus status) : status_(status) {}
  RWCollectable* newSpecies() const override { return nullptr; }
  MPersistentObject* CreateForDevice(GPlatformDevice* device, const RWWString&, uint32_t,
                                     const RWWString& port) override {
    // Each link takes the provider's status, so the status given to the provider decides what its
    // Update reports.
    return new AnsweringLink(this, device, port, status_);
  }
  uint32_t GetCapabilityMask() const override { return 0x10000; }

 private:
  GStatus status_;
};

// The UI modules of the settings' list turn the configuration into settings after the
// providers: FIRST.DLL answers as each case says, SECOND.DLL always 0.
class UIModulesInstanceTest : public ModuleHostTest {};

TEST_F(UIModulesInstanceTest, ConfigurationComesFromProvidersAndThenTheModules) {
  HANDLE printer = Open();
  GUIDriverInstance instance(printer, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort));
  ASSERT_EQ(server_->LoadDataFile(&instance), 1);
  MPersistentObject* attributes = instance.GetPrinterAttributes();
  SetModuleNames(attributes->FindByKey(keys::settings::kPrinterDefaults), {"FIRST.DLL", "SECOND.DLL"});
  // With no provider registered the update ends with its own status, and the modules are not
  // called even though the list names two.
  EXPECT_EQ(instance.UpdateFromConfiguration(0), kStatusNoProvider);
  EXPECT_TRUE(Modules().configBlocks.empty());

  struct Case {
    GStatus provider;
    int flag;
    uint16_t moduleAnswer;
    GStatus result;
    size_t moduleCalls;
  };
  // In the second row the provider succeeds, FIRST.DLL answers 3 and SECOND.DLL 0. Both are
  // called, and the non-zero list answer is reported as 1, not as 3.
  const Case cases[] = {
      {0, 0, 0, 0, 2},
      {0, 0, 3, 1, 2},
      {0, 1, 3, 0, 0},  // the flag stops before the modules
      {7, 0, 3, 7, 0},  // a provider's failure is the answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "provider " << c.provider << " flag " << c.flag);
    AnsweringProvider provider(c.provider);
    ASSERT_EQ(GProviderRegistry::Instance().Register(&provider, u"Test agent"), 0);
    // The record grows with each module call, so it is emptied to make the count below belong to
    // this case alone.
    Modules().configBlocks.clear();
    Modules().scripts["FIRST.DLL"].config = c.moduleAnswer;
    EXPECT_EQ(instance.UpdateFromProviders(c.flag), c.result);
    ASSERT_EQ(Modules().configBlocks.size(), c.moduleCalls);
    for (const GUIData& block : Modules().configBlocks) {
      EXPECT_EQ(block.size, sizeof(GUIData));
      EXPECT_EQ(block.settings, instance.GetJobSettings());
      EXPECT_EQ(block.configuration, instance.GetConfiguration());
      // Modules receive the GUIDevice base of the instance, so the cast is needed to compare the
      // same address.
      EXPECT_EQ(block.driverObject, static_cast<GUIDevice*>(&instance));
      EXPECT_EQ(block.moduleHandle, library_);
    }
    // The provider lives on the stack of this pass, so the registry must let go of it before the
    // pass ends; the next case also registers under the same name.
    GProviderRegistry::Instance().Unregister(u"Test agent");
  }
  // Shows that the settings comparison in the loop was not just null against null.
  EXPECT_NE(instance.GetJobSettings(), nullptr);
}

TEST_F(UIModulesInstanceTest, TheLastNonZeroModuleAnswerIsTheListsAnswer) {
  struct Case {
    uint16_t first, second, third;
    uint16_t answer;
  };
  // A later zero does not erase an earlier answer, so {4, 0, 0} gives 4, but a later non-zero one
  // replaces it, so {4, 0, 9} gives 9.
  const Case cases[] = {{0, 0, 0, 0}, {4, 0, 0, 4}, {4, 0, 9, 9}, {0, 5, 0, 5}};
  GUIData block{};
  block.size = sizeof block;
  GAttributeComposite settings(0);
  SetModuleNames(&settings, {"FIRST.DLL", "SECOND.DLL", "THIRD.DLL"});
  block.settings = &settings;
  for (const Case& c : cases) {
    Modules().scripts["FIRST.DLL"].config = c.first;
    Modules().scripts["SECOND.DLL"].config = c.second;
    Modules().scripts["THIRD.DLL"].config = c.third;
    // A fresh list for each case. It learns the module names only through the block's settings, so
    // the count of 3 below shows that ConfigToSettings filled it.
    GUIModuleList modules;
    EXPECT_EQ(modules.ConfigToSettings(&block), c.answer);
    EXPECT_EQ(modules.GetCount(), 3u);
  }
}

}  // namespace
