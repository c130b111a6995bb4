// Configuration discovery through the network registry agent: a test agent (a window of class
// "rizud" owned by a program the registry names) answers the request by writing chosen
// printer-data values, and the link brings them into the printer attributes' item 228 of a
// printer of the shipped model.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/services/provider.h"
#include "os/win32/processes.h"
#include "os/win32/registry.h"
#include "os/win32/system_info.h"
#include "os/win32/user.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/support/program_run.h"
#include "tests/support/round_trip.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/network_registry_agent_provider.h"
#include "ui/core/platform_version.h"
#include "ui/core/ui_driver_instance.h"
#include "ui/core/ui_module_interface.h"

#include <sys/wait.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

// Tests drive UpdateFromProviders on a driver instance while an in-process window plays the agent,
// then compare both the printer data and the configuration tree with what was answered. The
// agent's script and its log of requests live in g_agent, which SetUp resets and tests fill before
// they update. SetUp registers the provider and loads the model, but a test opens the agent window
// itself, so the absence of an agent can be tested too. Tests that run several cases reload the
// data file between them, because an update changes the configuration in place. The last two tests
// carry the result on into a sheet's settings, and from there into a separate program that shares
// the store.
extern "C" uint16_t UI_CONFIGTOSETTINGS(GUIData* data);

namespace {

using namespace uitest;
namespace discovery = keys::discovery;

// Process ids that tie a window to a program: SetUp gives each an image path, and StartAgent
// creates its window as belonging to one of them.
constexpr DWORD kAgentProcess = 7001;
constexpr DWORD kOtherProcess = 7002;
constexpr char16_t kAgentProgram[] = u"C:\\Program Files\\Rizud\\RIZUD.EXE";

typedef std::vector<uint8_t> Bytes;

// Gives the UTF-16 code units as raw bytes, two per character and without a terminator. Registry
// strings that need a NUL get it appended by the caller, so that it counts in the size. The empty
// case skips memcpy, as an empty vector's data() may be null.
Bytes Text(const std::u16string& text) {
  Bytes bytes(text.size() * 2);
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// Lays the number out in little-endian order, as a REG_DWORD is stored: 6400 is 0x1900 and becomes
// 00 19 00 00.
Bytes Dword(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// One printer-data value. Its size is that of the byte vector, so an empty vector stands for a
// value that exists but has no data.
struct Value {
  DWORD type;
  Bytes bytes;
};

// What the test agent does: it records each request and, at request 1, writes its answers
// into the printer's data.
struct Agent {
  // The two message parameters in order of arrival. Refused requests are logged too, since logging
  // comes before the reply is looked at.
  std::vector<std::pair<WPARAM, LPARAM>> requests;
  // Written by value name. A name missing here is not touched by the agent, so whatever the
  // printer data already holds under it remains.
  std::map<std::u16string, Value> answers;
  // Returned for every request. Anything but 0 is a refusal and also keeps the answers from being
  // written.
  LRESULT reply = 0;
};
// Global because a window procedure receives no pointer to the fixture.
Agent g_agent;

// The message number is looked up by its registered name, because Windows hands such numbers out
// at run time. Other messages get 0 and leave no trace in the log.
LRESULT AgentProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != RegisterWindowMessageW(kAgentRequestMessage)) return 0;
  g_agent.requests.push_back({wParam, lParam});
  if (lParam == 1 && g_agent.reply == 0) {
    HANDLE printer = nullptr;
    // Setting printer data takes administrative rights on the printer, which a handle opened with
    // default access need not have.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(kPrinter, &printer, &defaults)) {
      for (const auto& [name, value] : g_agent.answers) {
        SetPrinterDataW(printer, name.c_str(), value.type, value.bytes.data(), DWORD(value.bytes.size()));
      }
      ClosePrinter(printer);
    }
  }
  return g_agent.reply;
}

// Finds the child with this key whose class id is exactly T's, which is what makes the static_cast
// valid. An item of another class under the same key counts as missing and gives null. The walk
// ends at the first hit, as the callback then returns false.
template <class T>
T* Item(MPersistentObject* parent, int32_t key) {
  T* found = nullptr;
  deviceutil::ForEachChild(parent, [&](MPersistentObject* child) {
    if (child->GetKey() == key && child->isA() == T::kClassId) found = static_cast<T*>(child);
    return found == nullptr;
  });
  return found;
}

// Finds a unit by its exact name, letter case included, and gives null when there is none. Whether
// the unit is installed plays no part, so tests can also look at units that were left out.
GPaperHandlingDevice* Unit(MPersistentObject* configuration, const char* name) {
  GPaperHandlingDevice* found = nullptr;
  deviceutil::ForEachChild(configuration->FindByKey(keys::printer::kPaperHandlingDevices),
                           [&](MPersistentObject* child) {
                             auto* unit = DynCast<GPaperHandlingDevice>(child);
                             if (unit && unit->GetName().std() == name) found = unit;
                             return found == nullptr;
                           });
  return found;
}

class RegistryAgentTest : public InstanceTest {
 protected:
  // The order matters: the base fixture comes first, the provider is registered and the agent's
  // program named before any update can run, and the instance needs the open printer before the
  // model can be loaded into it.
  void SetUp() override {
    InstanceTest::SetUp();
    g_agent = Agent();
    // Without a known model an update applies nothing, so this answer is the default and tests
    // replace it only to check that rule.
    g_agent.answers[u"MODEL_NAME"] = {REG_SZ, Text(u"QX Corvane 9100DN")};
    ASSERT_EQ(GProviderRegistry::Instance().Register(&provider_, kNRAProviderName), 0);
    ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kAgentProgramKey, kAgentProgramValue, REG_SZ,
                                        Text(std::u16string(kAgentProgram) + u'\0')),
              ERROR_SUCCESS);
    Win32HostSetProcessImage(kAgentProcess, kAgentProgram);
    // The same file name in another directory, so a check of the file name alone would take this
    // program for the agent.
    Win32HostSetProcessImage(kOtherProcess, u"C:\\Temp\\RIZUD.EXE");
    printer_ = Open();
    instance_ =
        std::make_unique<GUIDriverInstance>(printer_, RWWString(kPrinter), RWWString(kDriver), RWWString(kPort));
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  }
  // The provider is a member of the fixture and was registered by address, so it has to leave the
  // registry before the fixture is destroyed. Process images, platform and windows are set outside
  // the fixture and are put back so that the next test starts without them.
  void TearDown() override {
    instance_.reset();
    GProviderRegistry::Instance().Unregister(kNRAProviderName);
    Win32HostSetProcessImage(kAgentProcess, u"");
    Win32HostSetProcessImage(kOtherProcess, u"");
    Win32HostSetPlatform(Win32Platform());
    UserHostReset();
    InstanceTest::TearDown();
  }

  // Opens a window of the agent's class in the name of the given process. The default is the
  // configured program; passing kOtherProcess makes an impostor with the same class and procedure.
  HWND StartAgent(DWORD process = kAgentProcess) {
    return UserHostCreateProgramWindow(kAgentWindowClass, u"Registry Agent", AgentProc, process);
  }
  // Looked up on each call instead of being cached, so that it follows a reload of the data file.
  MPersistentObject* Configuration() {
    return instance_->GetPrinterAttributes()->FindByKey(keys::printer::kDeviceSettings);
  }
  // Gives -1 when there is no value attribute under the key, which no test expects, so a missing
  // item fails the comparison. Range attributes are not found here, because Item compares class
  // ids.
  int16_t ConfigurationValue(int32_t key) {
    auto* value = Item<GValueAttribute>(Configuration(), key);
    return value ? value->GetValue() : -1;
  }
  // Reads into a fixed buffer of 4096 bytes and then cuts it to the size reported. A longer value
  // makes the call fail and so counts as absent.
  bool Read(const std::u16string& name, Value* value) {
    DWORD needed = 0;
    value->bytes.assign(4096, 0);
    if (GetPrinterDataW(printer_, name.c_str(), &value->type, value->bytes.data(), 4096, &needed) != ERROR_SUCCESS) {
      return false;
    }
    value->bytes.resize(needed);
    return true;
  }
  // Type and bytes must both match exactly, so a stray terminator fails. The ASSERT leaves only
  // this helper, and the calling test goes on to its next check.
  void ExpectValue(const std::u16string& name, DWORD type, const Bytes& bytes) {
    Value value;
    ASSERT_TRUE(Read(name, &value)) << Utf16ToUtf8(name);
    EXPECT_EQ(value.type, type) << Utf16ToUtf8(name);
    EXPECT_EQ(value.bytes, bytes) << Utf16ToUtf8(name);
  }
  // True for a value that exists with no data as well; only a failed read gives false.
  bool Has(const std::u16string& name) {
    Value value;
    return Read(name, &value);
  }
  // Checks the state in which the printer data waits for answers: one blank for a text, 6400 for a
  // number, no bytes for binary data. These marks let the update tell an unanswered value from an
  // answered one.
  void ExpectPlaceholders() {
    ExpectValue(u"MODEL_NAME", REG_SZ, Text(u" "));
    for (const char16_t* name : {u"HOST-APPLICATION-AVAILABLE-MEMORY", u"prtMediaPathType2", u"hrMemorySize",
                                 u"RPLK_MODE", u"prtInputMaxCapacity1", u"HELD-JOB-ENABLE"}) {
      ExpectValue(name, REG_DWORD, Dword(6400));
    }
    // The model's ranges: 4 devices, 12 inputs, 8 outputs, 2 disks, 5 media names.
    for (int i = 1; i <= 4; ++i) {
      ExpectValue(u"PHD" + Utf8ToUtf16(std::to_string(i)) + u"-MODEL", REG_SZ, Text(u" "));
      ExpectValue(u"PHD" + Utf8ToUtf16(std::to_string(i)) + u"-DEVICE-MEMORY", REG_BINARY, {});
    }
    for (int i = 1; i <= 12; ++i) {
      ExpectValue(u"prtInputModel" + Utf8ToUtf16(std::to_string(i)), REG_SZ, Text(u" "));
      ExpectValue(u"prtInputMaxCapacity" + Utf8ToUtf16(std::to_string(i)), REG_DWORD, Dword(6400));
    }
    for (int i = 1; i <= 8; ++i) ExpectValue(u"prtOutputName" + Utf8ToUtf16(std::to_string(i)), REG_SZ, Text(u" "));
    for (int i = 1; i <= 2; ++i)
      ExpectValue(u"hrDiskStorageMedia" + Utf8ToUtf16(std::to_string(i)), REG_DWORD, Dword(6400));
    for (int i = 1; i <= 5; ++i) ExpectValue(u"MEDIA" + Utf8ToUtf16(std::to_string(i)) + u"-NAME", REG_SZ, Text(u" "));
  }
  GStatus Update() { return instance_->UpdateFromProviders(1); }

  // Declared before instance_, and registered by address for as long as the test runs.
  GNRAProvider provider_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<GUIDriverInstance> instance_;
};

// Making a link already writes to the printer data: the agent's name goes in and the request flag
// starts at 0. No model has been stored at that point, so the first link reports none.
TEST_F(RegistryAgentTest, MakingTheLinkNamesTheAgentAndReadsTheModel) {
  std::unique_ptr<MPersistentObject> object(
      provider_.CreateForDevice(instance_.get(), kNRAProviderName, 0x10000, kPort));
  auto* link = dynamic_cast<GNRALink*>(object.get());
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->GetPrinter(), nullptr);
  // "RIZUD" as its five characters, no NUL: 10 bytes.
  ExpectValue(u"RegistryAgentName", REG_SZ, Text(u"RIZUD"));
  ExpectValue(u"QxrdbUpdateRequest", REG_DWORD, Dword(0));
  EXPECT_EQ(link->HasModel(), 0);
  EXPECT_EQ(link->GetDescription().std(), "RIZUD 1.0");
  // The first link is gone before the model is written, so the second has to find the model by
  // itself when it is made.
  object.reset();

  // 34 is the size in bytes: 17 characters of two bytes each, with no terminator.
  ASSERT_EQ(SetPrinterDataW(printer_, u"MODEL_NAME", REG_SZ, Text(u"QX Corvane 9100DT").data(), 34), ERROR_SUCCESS);
  object.reset(provider_.CreateForDevice(instance_.get(), kNRAProviderName, 0x10000, kPort));
  link = dynamic_cast<GNRALink*>(object.get());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->HasModel(), 1);
  EXPECT_EQ(link->GetModelName().std(), "QX Corvane 9100DT");
}

TEST_F(RegistryAgentTest, WithoutAnAgentThePlaceholdersStayAndNothingChanges) {
  // Before anything, discovery finds no link to make at all.
  GProviderRegistry::Instance().Unregister(kNRAProviderName);
  EXPECT_EQ(Update(), kStatusNoProvider);
  // Registered again so that the next update gets past the search for a provider and fails for
  // want of an agent, which has a status of its own.
  ASSERT_EQ(GProviderRegistry::Instance().Register(&provider_, kNRAProviderName), 0);

  // Comparing the whole configuration in its saved form catches a change to any saved attribute,
  // without naming the ones that might be touched.
  const roundtrip::Bytes before = roundtrip::SaveBinary(Configuration());
  EXPECT_EQ(Update(), kStatusAgentUnreachable);
  // The placeholders are there although the update failed: they are written before the agent is
  // found to be missing, and they are not taken back.
  ExpectPlaceholders();
  ExpectValue(u"QxrdbUpdateRequest", REG_DWORD, Dword(0));
  EXPECT_EQ(roundtrip::SaveBinary(Configuration()), before);
  EXPECT_EQ(provider_.GetAgentWindow(), nullptr);
}

TEST_F(RegistryAgentTest, OnlyTheConfiguredProgramsWindowIsTheAgent) {
  const roundtrip::Bytes before = roundtrip::SaveBinary(Configuration());
  // A window of the agent's class that another program made is never asked.
  ASSERT_NE(StartAgent(kOtherProcess), nullptr);
  EXPECT_EQ(provider_.Supports(0x10000), 0);
  EXPECT_EQ(Update(), kStatusAgentUnreachable);
  EXPECT_TRUE(g_agent.requests.empty());
  ExpectValue(u"QxrdbUpdateRequest", REG_DWORD, Dword(0));
  EXPECT_EQ(roundtrip::SaveBinary(Configuration()), before);

  // Nor is the right program's window when no program is configured.
  UserHostReset();
  ASSERT_NE(StartAgent(), nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAgentProgramKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  // A size of 0 leaves the value in place but empty. This differs from a key that was never
  // written.
  ASSERT_EQ(RegSetValueExW(key, kAgentProgramValue, 0, REG_SZ, Text(u"").data(), 0), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(provider_.Supports(0x10000), 0);
  EXPECT_EQ(Update(), kStatusAgentUnreachable);
  EXPECT_TRUE(g_agent.requests.empty());
}

TEST_F(RegistryAgentTest, AnUpdateAsksTheAgentTwiceAndReadsItsAnswers) {
  ASSERT_NE(StartAgent(), nullptr);
  EXPECT_EQ(provider_.Supports(0x10000), 1);
  // The agent is running here, so this 0 comes from the argument and not from a missing window.
  EXPECT_EQ(provider_.Supports(0x1), 0);
  EXPECT_EQ(Update(), kStatusOk);
  // The order counts: the request with 6 comes first, and only the one with 1 makes the test agent
  // write its answers.
  EXPECT_EQ(g_agent.requests, (std::vector<std::pair<WPARAM, LPARAM>>{{3, 6}, {3, 1}}));
  ExpectValue(u"QxrdbUpdateRequest", REG_DWORD, Dword(1));
  EXPECT_EQ(Item<GStringAttribute>(Configuration(), discovery::kModelName)->GetValue().std(), "QX Corvane 9100DN");
  EXPECT_EQ(ConfigurationValue(discovery::kStatus), 2);
  // What the agent left unanswered keeps its placeholder.
  ExpectValue(u"hrMemorySize", REG_DWORD, Dword(6400));

  // An agent that refuses: 602, and the flag is down again.
  g_agent.reply = 1;
  g_agent.requests.clear();
  EXPECT_EQ(Update(), kStatusAgentUnreachable);
  EXPECT_EQ(g_agent.requests, (std::vector<std::pair<WPARAM, LPARAM>>{{3, 6}}));
  ExpectValue(u"QxrdbUpdateRequest", REG_DWORD, Dword(0));
}

TEST_F(RegistryAgentTest, WithoutItem228NothingIsWritten) {
  ASSERT_NE(StartAgent(), nullptr);
  // Takes ownership of the removed item and keeps it alive until the test ends.
  std::unique_ptr<MPersistentObject> removed(
      instance_->GetPrinterAttributes()->RemoveDescendantByKey(keys::printer::kDeviceSettings));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(Update(), 1);
  EXPECT_TRUE(g_agent.requests.empty());
  // Even the placeholders are missing, so the update checks for the item before it touches the
  // printer data.
  EXPECT_FALSE(Has(u"MODEL_NAME"));
  EXPECT_FALSE(Has(u"hrMemorySize"));
  EXPECT_FALSE(Has(u"prtOutputName1"));
}

TEST_F(RegistryAgentTest, TheReportedModelDecidesWhetherAnythingIsApplied) {
  ASSERT_NE(StartAgent(), nullptr);
  // The outcome is what the status item holds afterwards: 2 when the answers were applied, 1 when
  // they were not.
  struct Case {
    const char16_t* model;
    GStatus status;
    int16_t outcome;
    const char* name;
  };
  const Case cases[] = {
      {u" ", 1, 1, ""},                                   // left blank
      {u"QX Corvane 8000", 8, 1, ""},                     // not one of 230
      {u"qx corvane 9100dn", 0, 2, "qx corvane 9100dn"},  // letter case ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.model));
    // Reloading keeps the outcome, name and memory size of the previous row from passing for those
    // of this one.
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
    g_agent.answers[u"MODEL_NAME"] = {REG_SZ, Text(c.model)};
    g_agent.answers[u"hrMemorySize"] = {REG_DWORD, Dword(65536)};
    EXPECT_EQ(Update(), c.status);
    EXPECT_EQ(ConfigurationValue(discovery::kStatus), c.outcome);
    EXPECT_EQ(Item<GStringAttribute>(Configuration(), discovery::kModelName)->GetValue().std(), c.name);
    // Accessories change only with a known model.
    EXPECT_EQ(ConfigurationValue(keys::options::kMemory), c.status == 0 ? 64 : 16384);
  }
}

TEST_F(RegistryAgentTest, AnswersAreConvertedIntoTheSettings) {
  ASSERT_NE(StartAgent(), nullptr);
  struct Case {
    const char16_t* value;
    std::vector<uint32_t> answers;  // at indexes 1, 2, ...; a plain value has one
    int32_t key;
    int16_t expected;
  };
  // The first row shows that the division by 10486 drops the remainder: 10486 * 1000 + 10485 is
  // one short of the next step and still gives 1000. Rows with 6400 send the placeholder itself,
  // which must count as no answer: hrMemorySize then stays 16384 and does not become 6.
  const Case cases[] = {
      {u"HOST-APPLICATION-AVAILABLE-MEMORY", {10486 * 1000 + 10485}, keys::printer::kMemoryRange, 1000},
      {u"HOST-APPLICATION-AVAILABLE-MEMORY", {6400}, keys::printer::kMemoryRange, 300},  // left as it was
      {u"hrMemorySize", {16384}, keys::options::kMemory, 16},
      {u"hrMemorySize", {6400}, keys::options::kMemory, 16384},  // left as it was
      {u"RPLK_MODE", {3}, keys::printer::kCollationSupported, 1},
      {u"RPLK_MODE", {5}, keys::printer::kCollationSupported, 1},
      {u"RPLK_MODE", {2}, keys::printer::kCollationSupported, 0},
      {u"RPLK_MODE", {6400}, keys::printer::kCollationSupported, 0},
      {u"prtMediaPathType2", {7}, keys::options::kPrinterDuplexes, 1},
      {u"prtMediaPathType2", {6400}, keys::options::kPrinterDuplexes, 0},
      {u"prtInputMaxCapacity1", {100}, discovery::kTrayCapacityReported, 1},
      {u"prtInputMaxCapacity1", {6400}, discovery::kTrayCapacityReported, 0},
      {u"HELD-JOB-ENABLE", {1}, discovery::kHeldJobs, 0},
      {u"HELD-JOB-ENABLE", {2}, discovery::kHeldJobs, 1},
      {u"hrDiskStorageMedia", {3, 4, 3}, discovery::kDisks, 2},
      {u"hrDiskStorageMedia", {6400, 6400, 6400}, discovery::kDisks, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.value) + " " + std::to_string(c.answers[0]));
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
    // Three disks reported for the disk rows.
    instance_->GetPrinterAttributes()->ReplaceDescendantByKey(
        keys::ui::kDiskReportRange, std::make_unique<GRangeAttribute>(1, 3, 1, 1, keys::ui::kDiskReportRange).get());
    // The setting starts at the opposite of the expected value, so a row passes only if the update
    // really wrote it.
    if (c.key == discovery::kHeldJobs) Item<GValueAttribute>(Configuration(), c.key)->SetValue(1 - c.expected);
    // Saved and put back at the end of the row, as reloading the data file does not touch the
    // agent's answers.
    std::map<std::u16string, Value> answers = g_agent.answers;
    // A single answer goes out under the name as it stands, which may already end in an index.
    // Several answers get 1, 2, 3 appended, since the value names count from 1.
    if (c.answers.size() == 1) {
      g_agent.answers[c.value] = {REG_DWORD, Dword(c.answers[0])};
    } else {
      for (size_t i = 0; i < c.answers.size(); ++i) {
        g_agent.answers[c.value + Utf8ToUtf16(std::to_string(i + 1))] = {REG_DWORD, Dword(c.answers[i])};
      }
    }
    EXPECT_EQ(Update(), kStatusOk);
    // This item is a range attribute, which ConfigurationValue would report as missing.
    if (c.key == keys::printer::kMemoryRange) {
      EXPECT_EQ(Item<GRangeAttribute>(Configuration(), c.key)->GetValue(), c.expected);
    } else {
      EXPECT_EQ(ConfigurationValue(c.key), c.expected);
    }
    g_agent.answers = answers;
  }

  // Held jobs: another answer leaves the setting.
  ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  // Starting from 1 tells the two apart: reading the unknown answer as off would leave 0.
  Item<GValueAttribute>(Configuration(), discovery::kHeldJobs)->SetValue(1);
  g_agent.answers[u"HELD-JOB-ENABLE"] = {REG_DWORD, Dword(7)};
  EXPECT_EQ(Update(), kStatusOk);
  EXPECT_EQ(ConfigurationValue(discovery::kHeldJobs), 1);

  // Media names that are not blank are listed, in index order.
  ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  g_agent.answers[u"MEDIA1-NAME"] = {REG_SZ, Text(u"Bond")};
  g_agent.answers[u"MEDIA2-NAME"] = {REG_SZ, Text(u" ")};
  g_agent.answers[u"MEDIA4-NAME"] = {REG_SZ, Text(u"Glossy")};
  EXPECT_EQ(Update(), kStatusOk);
  std::vector<std::string> names;
  deviceutil::ForEachChild(Configuration()->FindByKey(discovery::kMediaNames), [&](MPersistentObject* child) {
    names.push_back(DynCast<GStringAttribute>(child)->GetValue().std());
    return true;
  });
  // Indexes 3 and 5 were not answered and still hold the blank placeholder, which is left out just
  // like the blank the agent sent for index 2.
  EXPECT_EQ(names, (std::vector<std::string>{"Bond", "Glossy"}));

  // A value of the wrong type is unreadable: the memory size then fails the update.
  g_agent.answers[u"hrMemorySize"] = {REG_SZ, Text(u"16384")};
  EXPECT_EQ(Update(), 1);
  // The update before left 2 here and nothing was reloaded since, so the failing update itself
  // must have set it back to 1.
  EXPECT_EQ(ConfigurationValue(discovery::kStatus), 1);
}

// How a reported name is compared depends on the unit: some want the whole name, others only need
// to be contained in it. Letter case is ignored in both.
TEST_F(RegistryAgentTest, ReportedDevicesAreMatchedByName) {
  ASSERT_NE(StartAgent(), nullptr);
  g_agent.answers[u"PHD1-MODEL"] = {REG_SZ, Text(u"qx xxxx1")};               // not equal to "XXXX1"
  g_agent.answers[u"PHD2-MODEL"] = {REG_SZ, Text(u"Pilecrest 3-bin tower")};  // contains "PILECREST 3-BIN"
  g_agent.answers[u"PHD3-MODEL"] = {REG_SZ, Text(u"z9003")};                  // equals "Z9003"
  g_agent.answers[u"PHD4-MODEL"] = {REG_SZ, Text(u"DBM-80")};
  g_agent.answers[u"PHD4-DEVICE-MEMORY"] = {REG_BINARY, {1, 2, 0}};  // configuration 3
  // Installed beforehand, so that its removal by the update can be seen.
  Unit(Configuration(), "XXXX2")->SetInstalled(1);
  EXPECT_EQ(Update(), kStatusOk);
  MPersistentObject* configuration = Configuration();
  EXPECT_EQ(Unit(configuration, "XXXX1")->IsInstalled(), 0);
  EXPECT_EQ(Unit(configuration, "XXXX2")->IsInstalled(), 0);  // not reported: taken out
  EXPECT_EQ(Unit(configuration, "PILECREST 3-BIN")->IsInstalled(), 1);
  EXPECT_EQ(Unit(configuration, "PILECREST 2-BIN")->IsInstalled(), 0);
  EXPECT_EQ(Unit(configuration, "Z9003")->IsInstalled(), 1);
  EXPECT_EQ(Unit(configuration, "DBM-80")->IsInstalled(), 1);
  EXPECT_EQ(Unit(configuration, "DBM-80")->GetConfigurationId(), 3);
  // No answer mentions this unit, yet it stays installed, while XXXX2, equally unreported, is
  // taken out.
  EXPECT_EQ(Unit(configuration, "STANDARD INPUT")->IsInstalled(), 1);

  // The reply's second byte names the configuration: 1 -> 4, 2 -> 3, 3 -> 5, 4 -> 2.
  const std::pair<uint8_t, uint16_t> replies[] = {{1, 4}, {2, 3}, {3, 5}, {4, 2}};
  for (const auto& [reply, configurationId] : replies) {
    SCOPED_TRACE(int(reply));
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
    // Only the middle byte changes. The model names set above remain in the agent's answers, so
    // the unit is recognised again after each reload.
    g_agent.answers[u"PHD4-DEVICE-MEMORY"] = {REG_BINARY, {1, reply, 0}};
    EXPECT_EQ(Update(), kStatusOk);
    EXPECT_EQ(Unit(Configuration(), "DBM-80")->GetConfigurationId(), configurationId);
  }
}

// An optional input unit of the test's own (installed, configuration 3 selected), recognised by its trays' capacities:
// configuration 1 holds Tray 1 (id 6, index 1) of 100 sheets, configuration 2 Tray 2 (id 1, index 2) of 500 and a tower
// tray (id 21, index 7) of 500, configuration 3 an id the agent does not report.
GPaperHandlingDevice* CapacityUnit() {
  auto* unit = new GPaperHandlingDevice(RWCString("TEST TOWER"), kInputUnit, 1, 1, kMatchPerConfiguration, 0);
  auto* first = new GAttributeComposite(0);
  first->AddChild(new GTray(RWCString("A"), 6, 0, 0, 100, 0, nullptr));
  auto* second = new GAttributeComposite(0);
  second->AddChild(new GTray(RWCString("B"), 1, 0, 0, 500, 0, nullptr));
  second->AddChild(new GTray(RWCString("C"), 21, 0, 0, 500, 0, nullptr));
  auto* third = new GAttributeComposite(0);
  third->AddChild(new GTray(RWCString("D"), 7, 0, 0, 500, 0, nullptr));
  unit->AddConfiguration(3, third);
  unit->AddConfiguration(1, first);
  unit->AddConfiguration(2, second);
  return unit;
}

// A configuration matches only if all its trays do. In the third row 250 is not 100, so
// configuration 1 fails; index 2 does give 500, but index 7 was not answered and reads as 0, so
// configuration 2 fails as well.
TEST_F(RegistryAgentTest, UnitsOfMode3AreRecognisedByTheirTraysCapacities) {
  ASSERT_NE(StartAgent(), nullptr);
  struct Case {
    std::map<int, uint32_t> capacities;  // reported, by index; the rest 6400
    bool unreadable;                     // index 12 holds no number
    int32_t installed;
    uint16_t configuration;
  };
  const Case cases[] = {
      {{{1, 100}}, false, 1, 1},            // configuration 1; 2 fails at index 2 (6400 reads as 0)
      {{{2, 500}, {7, 500}}, false, 1, 2},  // configuration 1 fails at index 1
      {{{1, 250}, {2, 500}}, false, 0, 3},  // every one fails: uninstalled, the former kept
      {{{1, 100}}, true, 0, 3},             // capacities not all read: nothing matches
  };
  for (const Case& c : cases) {
    // Installed state and configuration as one number: 12 is installed with configuration 2, and 3
    // is not installed with configuration 3.
    SCOPED_TRACE(c.installed * 10 + c.configuration);
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
    // Added after the reload, so that each row starts with a new unit that has configuration 3
    // selected.
    Configuration()->FindByKey(keys::printer::kPaperHandlingDevices)->AddChild(CapacityUnit());
    std::map<std::u16string, Value> answers = g_agent.answers;
    for (const auto& [index, capacity] : c.capacities) {
      g_agent.answers[u"prtInputMaxCapacity" + Utf8ToUtf16(std::to_string(index))] = {REG_DWORD, Dword(capacity)};
    }
    if (c.unreadable) g_agent.answers[u"prtInputMaxCapacity12"] = {REG_SZ, Text(u"many")};
    // The row with the unreadable capacity succeeds as well: it only keeps such units from
    // matching, whereas an unreadable memory size or output name fails the whole update.
    EXPECT_EQ(Update(), kStatusOk);
    GPaperHandlingDevice* unit = Unit(Configuration(), "TEST TOWER");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->IsInstalled(), c.installed);
    EXPECT_EQ(unit->GetConfigurationId(), c.configuration);
    g_agent.answers = answers;
  }
}

// Name indexes run on from one installed unit to the next, and a unit that is not installed uses
// none up: Z9006 starts at 3 and Z9005 keeps its own bin name. Z9006 is installed by this same
// update, so devices have to be matched before names are handed out. The eighth name finds no bin.
TEST_F(RegistryAgentTest, OutputBinsTakeTheReportedNamesAcrossInstalledUnits) {
  ASSERT_NE(StartAgent(), nullptr);
  // The standard bins (1, 2) and the 5-bin mailbox (3 to 7) reported; the stapler is not.
  g_agent.answers[u"PHD1-MODEL"] = {REG_SZ, Text(u"Z9006")};
  const char16_t* reported[] = {u"Upper", u"Lower", u"Mail 1", u" ", u"Mail 3", u"Mail 4", u"Mail 5", u"Spare"};
  for (int i = 0; i < 8; ++i) {
    g_agent.answers[u"prtOutputName" + Utf8ToUtf16(std::to_string(i + 1))] = {REG_SZ, Text(reported[i])};
  }
  EXPECT_EQ(Update(), kStatusOk);
  auto binNames = [&](const char* unitName) {
    std::vector<std::string> names;
    deviceutil::ForEachChild(Unit(Configuration(), unitName), [&](MPersistentObject* child) {
      names.push_back(DynCast<GBin>(child)->GetName().std());
      return true;
    });
    return names;
  };
  EXPECT_EQ(binNames("STANDARD OUTPUT"), (std::vector<std::string>{"Upper", "Lower"}));
  // The blank reported at index 4 empties the name of the second bin; the old name is not kept.
  EXPECT_EQ(binNames("Z9006"), (std::vector<std::string>{"Mail 1", "", "Mail 3", "Mail 4", "Mail 5"}));
  EXPECT_EQ(binNames("Z9005"), (std::vector<std::string>{"Stapler Bin"}));

  // One name that cannot be read: no name changes, and the update fails.
  ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  // Index 5 lies behind four readable names. The standard bins take the first two of these and
  // still keep their own names, so all names are read before any is set.
  g_agent.answers[u"prtOutputName5"] = {REG_DWORD, Dword(5)};
  EXPECT_EQ(Update(), 1);
  EXPECT_EQ(binNames("STANDARD OUTPUT"), (std::vector<std::string>{"Top Bin (Face-Down)", "Rear Bin (Face-Up)"}));
  EXPECT_EQ(ConfigurationValue(discovery::kStatus), 1);
}

TEST_F(RegistryAgentTest, SomePlatformsLookTheAgentUpAfterEachRequest) {
  ASSERT_NE(StartAgent(), nullptr);
  // A call without the suite leaves an earlier ProductSuite value in the registry, which is why
  // the row with a suite comes last.
  auto setProductOptions = [&](const char16_t* type, bool suite) {
    ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kProductOptionsKey, u"ProductType", REG_SZ,
                                        Text(std::u16string(type) + u'\0')),
              ERROR_SUCCESS);
    if (suite) {
      ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kProductOptionsKey, u"ProductSuite", REG_SZ,
                                          Text(std::u16string(u"Terminal") + u'\0')),
                ERROR_SUCCESS);
    }
  };
  Win32Platform nt4;
  nt4.majorVersion = 4;
  nt4.buildNumber = 1381;
  Win32Platform windows95;
  windows95.platformId = VER_PLATFORM_WIN32_WINDOWS;
  windows95.majorVersion = 4;
  struct Case {
    const char* name;
    Win32Platform platform;
    const char16_t* productType;
    bool suite;
    // Whether the provider has dropped the window and message it looked up once the update is
    // over.
    bool forgotten;
  };
  const Case cases[] = {
      {"NT 4 workstation (6)", nt4, u"WinNT", false, false},
      {"Windows 95 family (5, family 3)", windows95, nullptr, false, true},
      {"NT 5 workstation with a suite (10)", Win32Platform(), u"WinNT", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win32HostSetPlatform(c.platform);
    if (c.productType) setProductOptions(c.productType, c.suite);
    EXPECT_EQ(Update(), kStatusOk);
    // The first row leaves both filled in, so the second shows them being cleared and not merely
    // never set. The update itself succeeds either way.
    EXPECT_EQ(provider_.GetAgentWindow() == nullptr, c.forgotten);
    EXPECT_EQ(provider_.GetAgentMessage() == 0, c.forgotten);
  }
}

TEST(RegistryAgentProviderTest, TheProviderAndItsDescriptorsSaveAndRestore) {
  GNRAProvider provider;
  provider.SetKey(5);
  provider.AddDescriptor(0, new GPMLDescriptor(RWWString(u"memory"), 7));
  // The length is given explicitly, because the data holds a zero byte at which a plain C string
  // would end.
  provider.AddDescriptor(0, new GPMLDescriptor(RWWString(u"trays"), 9, RWCString(std::string("\x01\x00\x02", 3))));
  provider.AddDescriptor(1, new GPMLDescriptor(RWWString(u"bins"), -1));
  for (const std::unique_ptr<GNRAProvider>& back : roundtrip::ThroughEveryForm(provider)) {
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(&provider));
    ASSERT_EQ(back->GetDescriptors(0).size(), 2u);
    ASSERT_EQ(back->GetDescriptors(1).size(), 1u);
    auto* trays = static_cast<const GPMLDescriptor*>(back->GetDescriptors(0)[1].Get());
    EXPECT_EQ(trays->GetName().std(), u"trays");
    EXPECT_EQ(trays->GetValue(), 9);
    EXPECT_EQ(trays->GetData().std(), std::string("\x01\x00\x02", 3));
  }
  GNRAProvider empty;
  // The key is the same as the full provider's, so only the descriptors can make the two unequal.
  empty.SetKey(5);
  EXPECT_FALSE(empty.IsEqualTo(&provider));
  EXPECT_TRUE(empty.IsKindOf(GNRAProviderId) && empty.IsKindOf(GProviderId) && empty.IsKindOf(MPersistentObjectId));

  // The descriptor: version, name, value, data; equal by name.
  GPMLDescriptor descriptor(RWWString(u"ab"), 3, RWCString("xyz"));
  // On top of the base object come 4 bytes for the two UTF-16 characters of the name, 3 for the
  // data and 16 that do not depend on the contents.
  EXPECT_EQ(descriptor.binaryStoreSize(), GPMLDescriptor().MPersistentObject::binaryStoreSize() + 2 * 2 + 3 + 16);
  EXPECT_TRUE(descriptor.IsEqualTo(std::make_unique<GPMLDescriptor>(RWWString(u"ab"), 4).get()));
  EXPECT_FALSE(descriptor.IsEqualTo(std::make_unique<GPMLDescriptor>(RWWString(u"ac"), 3).get()));
}

}  // namespace

namespace {

using namespace uitest;

// 313 of a new sheet tells whether discovery can be asked now; "Update Now" (the providers, then
// the module's configuration-to-settings, as GUIContext::UpdateNow runs them) makes it 2 and
// brings what was found into the printer-wide settings.
TEST_F(RegistryAgentTest, ANewSheetKnowsWhetherDiscoveryCanRun) {
  // Gives -1 when the sheet has no such item, apart from the real states 0, 1 and 2.
  auto discoveryState = [](GUIHostData* host) {
    auto* value = DynCast<GValueAttribute>(host->settings->FindByKey(keys::pages::kAutoConfiguration));
    return value ? value->GetValue() : -1;
  };
  GUIHostData* host = instance_->CreateUIData();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(discoveryState(host), 0);
  // The state is settled when a sheet is made, so a second one is created after the agent has
  // started.
  instance_->DestroyUIData(host);

  ASSERT_NE(StartAgent(), nullptr);
  g_agent.answers[u"prtMediaPathType2"] = {REG_DWORD, Dword(0)};                             // a duplex path
  g_agent.answers[u"HOST-APPLICATION-AVAILABLE-MEMORY"] = {REG_DWORD, Dword(10486 * 1680)};  // 24 MB
  g_agent.answers[u"PHD1-MODEL"] = {REG_SZ, Text(u"XXXX1")};
  g_agent.answers[u"PHD2-MODEL"] = {REG_SZ, Text(u"Z9006")};
  host = instance_->CreateUIData();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(discoveryState(host), 1);

  // Has to run before UI_CONFIGTOSETTINGS, which copies from the configuration that this call
  // fills.
  EXPECT_EQ(instance_->UpdateFromProviders(1), kStatusOk);
  GUIData data{};
  data.size = sizeof data;
  data.driverObject = instance_.get();
  data.settings = host->settings;
  data.configuration = instance_->GetConfiguration();
  EXPECT_EQ(UI_CONFIGTOSETTINGS(&data), 0);
  EXPECT_EQ(discoveryState(host), 2);
  MPersistentObject* printerWide = host->settings->FindByKey(keys::settings::kPrinterOptions);
  ASSERT_NE(printerWide, nullptr);
  // 10486 * 1680 divided by 10486 gives 1680 exactly. The installed units arrive in the settings
  // by name, one as the source and one as the output unit.
  EXPECT_EQ(Item<GValueAttribute>(printerWide, keys::options::kBaseMemory)->GetValue(), 1680);
  EXPECT_EQ(Item<GValueAttribute>(printerWide, keys::options::kDuplexUnit)->GetValue(), 1);
  EXPECT_EQ(Item<GStringAttribute>(printerWide, keys::options::kOptionalSource)->GetValue().std(), "XXXX1");
  EXPECT_EQ(Item<GStringAttribute>(printerWide, keys::options::kSelectedOutputUnit)->GetValue().std(), "Z9006");
  instance_->DestroyUIData(host);
}

}  // namespace

namespace {

using namespace uitest;

// trvuihost, which the build makes beside the test program.
std::string UiHostProgram() {
  // Resolved through the running program's own link in /proc, so the result does not depend on the
  // working directory.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trvuihost").string();
}

// What discovery found reaches the device sheet: after "Update Now" the printer-wide settings go
// into the printer's data, and the Configure tab that trvuihost opens on the same store shows
// the discovered memory, duplex unit, tray and output unit; OK keeps them.
TEST_F(RegistryAgentTest, TheConfigureTabShowsWhatDiscoveryFound) {
  ASSERT_NE(StartAgent(), nullptr);
  g_agent.answers[u"prtMediaPathType2"] = {REG_DWORD, Dword(0)};
  g_agent.answers[u"HOST-APPLICATION-AVAILABLE-MEMORY"] = {REG_DWORD, Dword(10486 * 1680)};
  g_agent.answers[u"PHD1-MODEL"] = {REG_SZ, Text(u"XXXX1")};
  g_agent.answers[u"PHD2-MODEL"] = {REG_SZ, Text(u"Z9006")};
  GUIHostData* host = instance_->CreateUIData();
  ASSERT_NE(host, nullptr);
  MPersistentObject* printerWide = host->settings->FindByKey(keys::settings::kPrinterOptions);
  ASSERT_NE(printerWide, nullptr);
  // What the printer data held before: no duplex unit, no optional units.
  Item<GValueAttribute>(printerWide, keys::options::kDuplexUnit)->SetValue(0);
  ASSERT_EQ(instance_->StoreObjectByKey(printerWide), 1);

  EXPECT_EQ(instance_->UpdateFromProviders(1), kStatusOk);
  GUIData data{};
  data.size = sizeof data;
  data.driverObject = instance_.get();
  data.settings = host->settings;
  data.configuration = instance_->GetConfiguration();
  EXPECT_EQ(UI_CONFIGTOSETTINGS(&data), 0);
  // The other program sees only the store, not this process's memory. The settings belong to the
  // sheet, so they are stored before it is destroyed.
  ASSERT_EQ(instance_->StoreObjectByKey(printerWide), 1);
  instance_->DestroyUIData(host);

  const std::string script = dir_.File("configure.ui");
  {
    // The inner block closes the stream, so the script is completely on disk before the other
    // program reads it.
    std::ofstream out(script);
    out << "snapshot \"configure.png\"\nok\n";
  }
  const std::string out = dir_.File("out.dm");
  ASSERT_TRUE(std::filesystem::exists(UiHostProgram()));
  // The store and the snapshots share the test's temporary directory. Both output streams go to
  // files there, so that the error text can be shown if the run fails.
  const std::string command = Quoted(UiHostProgram()) + " --sheet device --store " + Quoted(dir_.Path()) +
                              " --printer " + Quoted(Utf16ToUtf8(kPrinter)) + " --data " +
                              Quoted(TRV_DRIVER_DATA_FILE) + " --snapshots " + Quoted(dir_.Path()) + " " +
                              Quoted(script) + " " + Quoted(out) + " >" + Quoted(dir_.File("stdout")) + " 2>" +
                              Quoted(dir_.File("stderr"));
  const int raw = std::system(command.c_str());
  // system() returns a wait status and not an exit code, so it must first be known that the
  // program exited normally.
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << FileBytes(dir_.File("stderr"));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("configure.png")));

  // OK stored what the tab's controls held (a memory size the list lacks would come back as the
  // base memory): the sheet wrote the printer-wide settings into printer data.
  EXPECT_TRUE(std::filesystem::exists(out + ".365"));
  // Read from the store after the other program has ended; the sheet settings used above no longer
  // exist.
  std::unique_ptr<GAttributeComposite> stored(instance_->LoadObjectByKey(keys::settings::kPrinterOptions));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(Item<GValueAttribute>(stored.get(), keys::options::kBaseMemory)->GetValue(), 1680);
  EXPECT_EQ(Item<GValueAttribute>(stored.get(), keys::options::kDuplexUnit)->GetValue(), 1);
  EXPECT_EQ(Item<GStringAttribute>(stored.get(), keys::options::kOptionalSource)->GetValue().std(), "XXXX1");
  EXPECT_EQ(Item<GStringAttribute>(stored.get(), keys::options::kSelectedOutputUnit)->GetValue().std(), "Z9006");
}

}  // namespace
