// Atomic replacement of the store: a crash at any point of a commit leaves the old or the new
// contents, never a mixture, and a damaged store is never silently overwritten.
#include "os/spooler/spool_store.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>

namespace {

// Appends one single-byte value through Update. It does not look for an existing entry of that
// name, so the number of values in a store equals the number of commits that took effect.
DWORD PutValue(SpoolStore& store, const std::u16string& name, uint8_t byte) {
  return store.Update([&](StoreContents& contents) {
    contents.values.push_back({name, REG_BINARY, {byte}});
    return ERROR_SUCCESS;
  });
}

// The commit calls its hook with the name of the stage it has reached. Exiting at once with 0
// stands for a crash there; at other stages the hook returns and the commit goes on.
void CrashAfterRename(const char* stage) {
  if (std::string(stage) == "renamed") _exit(0);
}
// Stops the commit when the temporary file is written but has not yet taken the store's place.
void CrashBeforeRename(const char* stage) {
  if (std::string(stage) == "temp-written") _exit(0);
}

// Runs a commit in a child process that dies at the hook, and waits for it.
void CommitInDyingChild(const std::string& path, SpoolStore::CommitHook hook) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set after the fork, so it holds in the child alone and the parent's own commits run to their
    // end.
    SpoolStore::SetCommitHook(hook);
    SpoolStore store(path);
    (void)PutValue(store, u"child", 9);
    _exit(1);  // not reached when the hook fires
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the hook did not fire";
}

TEST(SpoolStore, MissingStoreReadsEmpty) {
  TempDir dir;
  StoreContents contents;
  // A missing file is a normal start, not an error.
  EXPECT_EQ(SpoolStore(dir.File("none.trvstore")).Read(contents), ERROR_SUCCESS);
  EXPECT_TRUE(contents.values.empty());
}

TEST(SpoolStore, UpdatesAccumulate) {
  TempDir dir;
  SpoolStore store(dir.File("p.trvstore"));
  ASSERT_EQ(PutValue(store, u"one", 1), ERROR_SUCCESS);
  ASSERT_EQ(PutValue(store, u"two", 2), ERROR_SUCCESS);
  StoreContents contents;
  ASSERT_EQ(store.Read(contents), ERROR_SUCCESS);
  ASSERT_EQ(contents.values.size(), 2u);
  EXPECT_EQ(contents.values[1].data, std::vector<uint8_t>{2});
}

TEST(SpoolStore, RefusedChangeLeavesStoreAlone) {
  TempDir dir;
  SpoolStore store(dir.File("p.trvstore"));
  ASSERT_EQ(PutValue(store, u"one", 1), ERROR_SUCCESS);
  // The callback edits the contents and then returns an error. Update passes that error on and
  // drops the edit, so the cleared list must not reach the file.
  EXPECT_EQ(store.Update([](StoreContents& contents) {
    contents.values.clear();
    return ERROR_FILE_NOT_FOUND;
  }),
            ERROR_FILE_NOT_FOUND);
  StoreContents contents;
  ASSERT_EQ(store.Read(contents), ERROR_SUCCESS);
  EXPECT_EQ(contents.values.size(), 1u);
}

TEST(SpoolStore, CrashBetweenWriteAndRenameLosesNothing) {
  TempDir dir;
  std::string path = dir.File("p.trvstore");
  SpoolStore store(path);
  ASSERT_EQ(PutValue(store, u"kept", 7), ERROR_SUCCESS);

  CommitInDyingChild(path, &CrashBeforeRename);

  StoreContents contents;
  ASSERT_EQ(store.Read(contents), ERROR_SUCCESS);
  // The child's value is absent, because the rename that would have made it visible did not
  // happen.
  ASSERT_EQ(contents.values.size(), 1u);
  EXPECT_EQ(contents.values[0].name, u"kept");
  // The next writer is not hindered by the temporary file the crash left behind.
  ASSERT_EQ(PutValue(store, u"after", 8), ERROR_SUCCESS);
  ASSERT_EQ(store.Read(contents), ERROR_SUCCESS);
  EXPECT_EQ(contents.values.size(), 2u);
}

TEST(SpoolStore, CrashRightAfterRenameKeepsTheNewContents) {
  TempDir dir;
  std::string path = dir.File("p.trvstore");
  SpoolStore store(path);
  ASSERT_EQ(PutValue(store, u"kept", 7), ERROR_SUCCESS);

  CommitInDyingChild(path, &CrashAfterRename);

  StoreContents contents;
  ASSERT_EQ(store.Read(contents), ERROR_SUCCESS);
  // The child read "kept", appended its own value and renamed the result into place, so both are
  // there although it died straight afterwards.
  ASSERT_EQ(contents.values.size(), 2u);
  EXPECT_EQ(contents.values[1].name, u"child");
}

TEST(SpoolStore, DamagedStoreIsReportedAndNotOverwritten) {
  TempDir dir;
  std::string path = dir.File("p.trvstore");
  SpoolStore store(path);
  ASSERT_EQ(PutValue(store, u"kept", 7), ERROR_SUCCESS);
  {
    // Opened for reading and writing without truncation, so one byte is overwritten in place. The
    // inner block closes the file before the store reads it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(20);
    file.put('\x7F');
  }
  StoreContents contents;
  EXPECT_EQ(store.Read(contents), ERROR_FILE_CORRUPT);
  EXPECT_EQ(PutValue(store, u"new", 1), ERROR_FILE_CORRUPT);
  // Still corrupt after the refused write: the update did not replace the file with a fresh store.
  EXPECT_EQ(store.Read(contents), ERROR_FILE_CORRUPT);
}

TEST(SpoolStore, FileNamesAreSafe) {
  EXPECT_EQ(StoreFileName(u"Corvane 9100"), "Corvane%209100.trvstore");
  // The slash becomes %2F, so a printer name cannot lead to another folder; backslashes are
  // written as %5C in the same way.
  EXPECT_EQ(StoreFileName(u"../x"), "..%2Fx.trvstore");
  EXPECT_EQ(StoreFileName(u".."), "%2E...trvstore");
  EXPECT_EQ(StoreFileName(u"\\\\srv\\p"), "%5C%5Csrv%5Cp.trvstore");
}

}  // namespace
