// Test kit of the spooling filters: the kernel factory with the test's temporary directory, a
// device with a job id and printer attributes of its own, pages that carry their number as a
// rectangle's left edge, and the page numbers a recording stage saw.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/printer.h"
#include "engine/core/string_attribute.h"
#include "engine/graphics/rectangle_graphic.h"
#include "os/kit/rwerror.h"
#include "os/win32k/utf.h"
#include "tests/filters/filter_kit.h"
#include "tests/support/temp_dir.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <vector>

namespace spoolkit {

// Removes a page file, or writes words over its start so that it no longer reads as one.
inline void SpoilPageFile(const std::string& file, bool remove) {
  if (remove) {
    ASSERT_EQ(std::remove(file.c_str()), 0) << file;
    return;
  }
  std::FILE* damaged = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(damaged, nullptr) << file;
  std::fputs("not a page file at all, just words", damaged);
  std::fclose(damaged);
}

inline std::vector<std::string>* reportedErrors = nullptr;
inline void KeepReport(const char* message) {
  if (reportedErrors) reportedErrors->push_back(message);
}

// Sends the document end down the chain, keeping what the engine reported on the way.
inline GCountedHandle EndDocumentKeepingReports(filterkit::Chain& chain, std::vector<std::string>* reports) {
  reportedErrors = reports;
  RWErrorHook previous = rwSetErrorHook(&KeepReport);
  GCountedHandle answer = chain.Send(new GDocumentEnd);
  rwSetErrorHook(previous);
  reportedErrors = nullptr;
  return answer;
}

// A device of job 0x1a2b whose printer attributes hold the device settings 228 with the given
// duplex unit (308).
class JobDevice : public filterkit::MediaDevice {
 public:
  explicit JobDevice(int16_t duplexUnit = 0) {
    GConfiguration* attributes = new GConfiguration(keys::peripheral::kConfiguration);
    GAttributeComposite* device = new GAttributeComposite(keys::printer::kDeviceSettings);
    device->AddChild(new GValueAttribute(duplexUnit, keys::options::kDuplexUnit));
    attributes->AddChild(device);
    GPeripheralComposite* tree = new GPeripheralComposite(RWCString("tree"), nullptr, nullptr, 353);
    tree->AddChild(new GPrinter(RWCString("printer"), nullptr, attributes, 76));
    SetConfiguration(tree);
  }
  uint32_t GetJobId() override { return jobId; }
  uint32_t jobId = 0x1a2b;
};

// The kernel factory, its default temporary directory the test's own.
class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GOSFactoryNT::DefaultTempDirectory();
    ASSERT_NE(GOSFactoryNT::Create(), nullptr);
    GOSFactoryNT::SetDefaultTempDirectory(Utf8ToUtf16(temp_.Path()));
  }
  void TearDown() override {
    GOSFactoryNT::SetDefaultTempDirectory(previous_);
    GOSFactory::DestroyRecorded();
  }
  // The names in a folder, "." and ".." left out.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  // Named beyond ASCII, as a user's temporary folder may be: the spool files lie under the
  // host's name of the folder, which no ANSI code page spells.
  TempDir temp_{"trvspool \u00fc\u65e5\u672c"};
  std::u16string previous_;
};

// A page as the device sends it: its start (with a tray and a medium of a media type), a
// rectangle whose left edge is the page's number, its end.
struct Page {
  int16_t number;
  int16_t tray = 1;
  const char* mediaType = "";
};

inline GPageStart* PageStart(const Page& page) {
  GMedia medium = filterkit::Letter();
  medium.SetMediaType(RWCString(page.mediaType));
  GPageStart* start = filterkit::MakePageStart(0, medium);
  start->GetAttributesPointer()->AddChild(new GValueAttribute(page.tray, keys::job::kSource));
  return start;
}

inline void SendPage(filterkit::Chain& chain, const Page& page) {
  chain.Send(PageStart(page));
  chain.Send(new GRectangleGraphic(GRect{page.number, 0, 100, 100}));
  chain.Send(filterkit::MakePageEnd());
}

// What the recorder saw, page by page: the rectangle's left edge, 0 for a page without one.
inline std::vector<int> PagesSeen(const std::vector<GCountedHandle>& received) {
  std::vector<int> pages;
  for (const GCountedHandle& command : received) {
    const MPersistentObject* object = command.Get();
    if (object->isA() == GPageStartId) pages.push_back(0);
    if (auto* rectangle = DynCast<GRectangleGraphic>(const_cast<MPersistentObject*>(object))) {
      if (!pages.empty()) pages.back() = rectangle->GetBounds().left;
    }
  }
  return pages;
}
inline std::vector<int> PagesSeen(const filterkit::Chain& chain) { return PagesSeen(chain.recorder->received); }

}  // namespace spoolkit
