// The one sweep of abandoned held-page folders, which the driver runs before it makes one and
// trvhost at the start of each run: only our private (0700) folders of the prefix and six
// characters that nobody holds go, with their files; every other entry stays as it was.
#include "os/kit/held_folders.h"
#include "os/kit/rwfile.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(HeldFolders, OnlyOurPrivateFoldersNobodyHoldsAreSwept) {
  TempDir dir("heldfolders");
  const std::string prefix = heldfolders::kHeldPagesPrefix;
  const auto make = [&](const std::string& name, mode_t mode) {
    const std::string path = dir.File(name);
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << name;
    std::ofstream(path + "/page.rpg") << "a held page";
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << name;
    return path;
  };
  const struct {
    const char* what;
    std::string name;
    mode_t mode;
    bool swept;
  } cases[] = {
      {"an abandoned private folder", prefix + "aB3xY9", 0700, true},
      {"a folder others may enter", prefix + "open01", 0755, false},
      {"a folder others may read", prefix + "read01", 0740, false},
      {"a name one character longer", prefix + "long012", 0700, false},
      {"another prefix", "trvspoolXaB3xY9", 0700, false},
  };
  for (const auto& c : cases) make(c.name, c.mode);
  // A folder a live process holds, and one that holds a folder of its own.
  const std::string held = make(prefix + "held01", 0700);
  const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const std::string nested = make(prefix + "nest01", 0700);
  ASSERT_EQ(::mkdir((nested + "/inner").c_str(), 0700), 0);
  // A link to an abandoned private folder is no folder of the prefix.
  const std::string target = make("elsewhere", 0700);
  ASSERT_EQ(::symlink(target.c_str(), dir.File(prefix + "link01").c_str()), 0);

  heldfolders::RemoveAbandoned(dir.Path().c_str(), prefix.c_str());

  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(dir.File(c.name)), !c.swept) << c.what;
    if (!c.swept) {
      EXPECT_TRUE(fs::exists(dir.File(c.name) + "/page.rpg")) << c.what;
    }
  }
  EXPECT_TRUE(fs::exists(held + "/page.rpg"));
  // Its files go; the folder inside and so the folder itself stay.
  EXPECT_FALSE(fs::exists(nested + "/page.rpg"));
  EXPECT_TRUE(fs::is_directory(nested + "/inner"));
  EXPECT_TRUE(fs::exists(target + "/page.rpg"));
  EXPECT_TRUE(fs::is_symlink(dir.File(prefix + "link01")));

  // Let go, the held folder is abandoned; the kit's sweep is the same rule.
  ::close(lock);
  RWFile::RemoveAbandonedFolders(dir.Path().c_str(), prefix.c_str());
  EXPECT_FALSE(fs::exists(held));
  EXPECT_TRUE(fs::exists(dir.File(prefix + "open01")));
  for (const char* name : {"open01", "read01"}) ::chmod(dir.File(prefix + name).c_str(), 0700);
}

}  // namespace
