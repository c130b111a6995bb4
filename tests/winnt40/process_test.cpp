// DllMain of the UI library: attach and detach step by step in their order, what they leave
// behind, an attach that fails, the runtime locale by system language and the application
// flags of the TRVAFX32.DLL beside the library.
#include "engine/services/provider.h"
#include "os/win32/system_info.h"
#include "tests/winnt40/attach_fixture.h"
#include "tests/winnt40/module_events.h"
#include "ui/core/network_registry_agent_provider.h"
#include "ui/core/os_factory_ui.h"
#include "ui/core/user_new_handler.h"
#include "winnt40/ui_process.h"

#include <gtest/gtest.h>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Step names go into the same record that the TRVAFX32.DLL double writes to, so one list shows how
// the attach steps and the module's events interleave.
void RecordStep(const char* step) { RecordEvent(step); }

}  // namespace

namespace {

class ProcessTest : public AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    Win32HostSetSystemLanguage(0x0409);
    // The record is global and outlives each test. The tests compare whole lists, so an event left
    // over from before would fail them.
    TakeEvents();
    SetUIProcessObserver(&RecordStep);
  }
  void TearDown() override {
    SetUIProcessObserver(nullptr);
    // Takes away the maker that returns null, which would otherwise still be set when the next
    // test attaches.
    SetDriverServerMaker(nullptr);
    AttachedTest::TearDown();
    // The locale test ends on 0x0407, so the language is put back for whatever runs next.
    Win32HostSetSystemLanguage(0x0409);
  }
};

TEST_F(ProcessTest, AttachAndDetachInTheirOrder) {
  Attach();
  // Taking the events also empties the record, so the later checks see only what came after this
  // attach. The double's attach and detach both follow "application flags": the module is held
  // only while the flags are read.
  EXPECT_EQ(TakeEvents(),
            (std::vector<std::string>{"module", "factory", "new handler", "module handle", "driver server",
                                      "document-event table", "table lock", "provider", "locale", "keep-alive",
                                      "application flags", "TRVAFX32.DLL attach", "TRVAFX32.DLL detach"}));
  GOSFactory* factory = GOSFactory::Instance();
  // An ASSERT, because the next line dereferences the factory. The cast of a null pointer gives
  // null, so a missing factory stops here too.
  ASSERT_NE(dynamic_cast<GOSFactoryUI*>(factory), nullptr);
  EXPECT_EQ(factory->GetModuleHandle(), module_);
  EXPECT_EQ(UIModule(), module_);
  EXPECT_NE(GDriverServer::Instance(), nullptr);
  EXPECT_NE(DocumentEventTable(), nullptr);
  EXPECT_NE(DocumentEventTableLock(), nullptr);
  EXPECT_NE(dynamic_cast<GNRAProvider*>(GProviderRegistry::Instance().Find(RWWString(kNRAProviderName))), nullptr);
  EXPECT_EQ(std::get_new_handler(), &uirt::NewHandler);
  EXPECT_TRUE(uirt::HasNewHandlerReserve());
  EXPECT_TRUE(GKeepAlive::Instance().IsWatching());
  EXPECT_EQ(ApplicationFlags(), 0x00040100u);

  // Threads come and go without a change.
  EXPECT_TRUE(DllMain(module_, 2, nullptr));
  // Reasons 2 and 3 are Win32's DLL_THREAD_ATTACH and DLL_THREAD_DETACH.
  EXPECT_TRUE(DllMain(module_, 3, nullptr));
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_NE(DocumentEventTable(), nullptr);

  EXPECT_TRUE(DllMain(module_, DLL_PROCESS_DETACH, nullptr));
  attached_ = false;
  // Not the attach order reversed: the table still goes before its lock, and the new handler comes
  // last, after the module.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"document-event table", "table lock", "driver server", "provider",
                                                    "module", "new handler"}));
  EXPECT_EQ(DocumentEventTable(), nullptr);
  EXPECT_EQ(DocumentEventTableLock(), nullptr);
  EXPECT_EQ(UIModule(), nullptr);
  EXPECT_EQ(GProviderRegistry::Instance().Find(RWWString(kNRAProviderName)), nullptr);
  EXPECT_NE(std::get_new_handler(), &uirt::NewHandler);
  EXPECT_FALSE(uirt::HasNewHandlerReserve());
}

TEST_F(ProcessTest, AttachWithoutADriverServerFailsAndLeavesNothing) {
  SetDriverServerMaker([]() -> GDriverServer* { return nullptr; });
  EXPECT_FALSE(DllMain(module_, DLL_PROCESS_ATTACH, nullptr));
  // The failing step is itself reported, and nothing after it. The undoing reports no steps, so
  // the checks below look at the state instead.
  EXPECT_EQ(TakeEvents(),
            (std::vector<std::string>{"module", "factory", "new handler", "module handle", "driver server"}));
  EXPECT_EQ(GOSFactory::Instance(), nullptr);
  EXPECT_EQ(GDriverServer::Instance(), nullptr);
  EXPECT_EQ(DocumentEventTable(), nullptr);
  EXPECT_EQ(UIModule(), nullptr);
  EXPECT_NE(std::get_new_handler(), &uirt::NewHandler);
  EXPECT_FALSE(uirt::HasNewHandlerReserve());
  EXPECT_FALSE(GKeepAlive::Instance().IsWatching());
}

TEST_F(ProcessTest, RuntimeLocaleByTheSystemLanguage) {
  const std::pair<LANGID, int> cases[] = {
      {0x0804, RUNTIME_LC_ALL},    // Chinese (PRC)
      {0x0404, RUNTIME_LC_ALL},    // Chinese (Taiwan)
      {0x0411, RUNTIME_LC_ALL},    // Japanese
      {0x0412, RUNTIME_LC_ALL},    // Korean
      {0x0409, RUNTIME_LC_CTYPE},  // English
      {0x0407, RUNTIME_LC_CTYPE},  // German
  };
  for (const auto& c : cases) {
    // Prints the language in decimal when a check fails: 0x0804 shows as 2052.
    SCOPED_TRACE(c.first);
    // Each round expects exactly one locale call, so the calls of the round before must be gone.
    Win32HostResetRuntimeLocale();
    Win32HostSetSystemLanguage(c.first);
    Attach();
    EXPECT_EQ(Win32HostRuntimeLocaleCalls(), (std::vector<std::pair<int, std::string>>{{c.second, ".ACP"}}));
    // A null locale only queries. RUNTIME_LC_ALL covers the character type as well, so the answer
    // is the same for every row.
    EXPECT_STREQ(RuntimeSetLocale(RUNTIME_LC_CTYPE, nullptr), ".ACP");
    EXPECT_TRUE(DllMain(module_, DLL_PROCESS_DETACH, nullptr));
    attached_ = false;
  }
}

}  // namespace
