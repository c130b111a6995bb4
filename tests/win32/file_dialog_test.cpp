// The file dialog: what it offers in a folder under a filter (never a hidden file), the one-file
// and several-file answers with their offsets, Cancel, and the answers it cannot give.
#include "os/win32/commdlg.h"
#include "os/win32/files.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/window_fixture.h"

#include "os/win32k/utf.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// The filters of the font-file dialog, as the Font DIMM dialog offers them.
const char16_t kFilters[] =
    u"Font Files (*.pfm; *.pcm; *.qxd)\0*.pfm;*.pcm;*.qxd\0PFM Files (*.pfm)\0*.pfm\0PCM Files (*.pcm)\0*.pcm\0"
    u"QX Font Data Files (*.qxd)\0*.qxd\0";

// Each test gets its own folder of files and talks to the dialog in two steps: it queues an answer
// with UserHostAnswerFileDialog, then calls GetOpenFileNameW, which takes that answer in place of
// a user. What the dialog showed is read back afterwards from UserHostFileDialogs.
class FileDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // One name starts with a capital so that the tests can see both the order of the offered list
    // and the spelling of the names returned.
    for (const char* name : {"a.pfm", "B.pfm", "c.pcm", "d.qxd", "notes.txt", "secret.pfm"}) {
      std::ofstream(fonts_.File(name)) << "font";
    }
    // A folder whose name matches *.pfm, so only its being a folder can keep it off the list.
    std::filesystem::create_directory(fonts_.File("sub.pfm"));
    folder_ = Utf8ToUtf16(fonts_.Path());
    std::u16string hidden = folder_ + u"/secret.pfm";
    // The attribute is set through the same layer the dialog reads, after the file exists. Without
    // it the tests would offer one file more, so a failure here stops the test.
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  }
  void TearDown() override {
    // Answers and records are held outside the fixture, and a test may end with an answer still
    // queued. Without the reset the next test's dialog would take it.
    UserHostResetFileDialogs();
    WindowTest::TearDown();
  }
  // The dialog as the Font DIMM dialog's Browse opens it, with a buffer of `size` characters.
  OPENFILENAMEW Dialog(std::u16string& buffer, DWORD size = 1024) {
    // The filler shows which characters the dialog wrote and which it left alone. The record
    // points into this string and into folder_, so neither may be resized or destroyed while the
    // record is in use.
    buffer.assign(size, u'#');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = kFilters;
    // The index counts filter pairs from 1, so 1 is the pair that takes all three extensions and 3
    // is *.pcm.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = &buffer[0];
    ofn.nMaxFile = size;
    ofn.lpstrInitialDir = folder_.c_str();
    ofn.lpstrTitle = u"Font DIMM Files";
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    return ofn;
  }
  // A filter of 0 makes no choice and leaves the dialog on the index in its record; another value
  // switches to that pair.
  static FileDialogAnswer Choose(std::vector<std::u16string> names, UINT filter = 0) {
    FileDialogAnswer answer;
    answer.names = std::move(names);
    answer.filterIndex = filter;
    return answer;
  }

  TempDir fonts_{"trvfiledialog"};
  std::u16string folder_;
};

TEST_F(FileDialogTest, SeveralFilesComeAsTheFolderAndTheirNames) {
  std::u16string buffer;
  OPENFILENAMEW ofn = Dialog(buffer);
  // The second name is asked for as b.PFM but stored as B.pfm, so the match must ignore case.
  UserHostAnswerFileDialog(Choose({u"a.pfm", u"b.PFM"}));
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // The names as the folder spells them; a second NUL ends the list.
  std::u16string expected = folder_ + u'\0' + u"a.pfm" + u'\0' + u"B.pfm" + u'\0' + u'\0';
  // Only the front of the buffer is compared, because the rest still holds the filler.
  EXPECT_EQ(buffer.substr(0, expected.size()), expected);
  // The offset points at the first name, just past the NUL that ends the folder: a folder of 20
  // characters gives 21.
  EXPECT_EQ(ofn.nFileOffset, folder_.size() + 1);
  // With several names there is no single extension to point at, so the field is 0.
  EXPECT_EQ(ofn.nFileExtension, 0);
  EXPECT_EQ(ofn.nFilterIndex, 1u);

  std::vector<FileDialogRecord> records = UserHostFileDialogs();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, u"Font DIMM Files");
  // Four pairs of description and pattern make eight strings, so pair n sits at indexes 2n-2 and
  // 2n-1; the PFM pair, n = 2, is at 2 and 3.
  EXPECT_EQ(records[0].filters.size(), 8u);
  EXPECT_EQ(records[0].filters[2], u"PFM Files (*.pfm)");
  EXPECT_EQ(records[0].filters[3], u"*.pfm");
  EXPECT_EQ(records[0].folder, folder_);
  // The hidden file, the folder named like a font and the text file are not offered.
  EXPECT_EQ(records[0].offered, (std::vector<std::u16string>{u"B.pfm", u"a.pfm", u"c.pcm", u"d.qxd"}));
  EXPECT_TRUE(records[0].answered);
  EXPECT_TRUE(records[0].result);
  // The owner is disabled while the dialog runs.
  std::vector<INT> calls;
  // The fixture's record also holds show calls and calls for other windows. What is left is the
  // enable calls on the owner, in order: off, then on again.
  for (const WindowCallRecord& call : UserHostWindowCalls()) {
    if (call.window == dialog && !call.show) calls.push_back(call.value);
  }
  EXPECT_EQ(calls, (std::vector<INT>{FALSE, TRUE}));
  EXPECT_TRUE(IsWindowEnabled(dialog));
}

TEST_F(FileDialogTest, OneFileComesAsItsFullPathUnderTheFilterChosen) {
  std::u16string buffer, title(64, u'#');
  OPENFILENAMEW ofn = Dialog(buffer);
  ofn.lpstrFileTitle = &title[0];
  ofn.nMaxFileTitle = 64;
  // Filter 3 is the *.pcm pair, so the offered list shrinks to c.pcm and the index is written back
  // as 3.
  UserHostAnswerFileDialog(Choose({u"c.pcm"}, 3));
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  std::u16string path = folder_ + u"/c.pcm";
  EXPECT_EQ(buffer.substr(0, path.size() + 1), path + u'\0');
  EXPECT_EQ(ofn.nFileOffset, folder_.size() + 1);
  // For a folder of n characters the slash is at n, the name at n+1, the dot at n+2 and the
  // extension at n+3.
  EXPECT_EQ(ofn.nFileExtension, folder_.size() + 3);
  EXPECT_EQ(ofn.nFilterIndex, 3u);
  EXPECT_EQ(title.substr(0, 6), std::u16string(u"c.pcm") + u'\0');
  EXPECT_EQ(UserHostFileDialogs().back().offered, std::vector<std::u16string>{u"c.pcm"});

  // An answer in another folder; the exact fit of the buffer is enough.
  TempDir other("trvfiledialog");
  std::ofstream(other.File("x")) << "x";
  std::u16string exact = Utf8ToUtf16(other.Path()) + u"/x";
  // The record is rebuilt, which also drops the title buffer set above. The size is the path plus
  // one for its NUL, so the whole buffer can be compared below.
  ofn = Dialog(buffer, DWORD(exact.size() + 1));
  FileDialogAnswer answer = Choose({u"x"});
  // The trailing slash is deliberate: the path that comes back must still have a single slash
  // before the name.
  answer.folder = Utf8ToUtf16(other.Path()) + u"/";
  ofn.lpstrFilter = nullptr;  // no filter: every file
  UserHostAnswerFileDialog(answer);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(buffer, exact + u'\0');
  EXPECT_EQ(ofn.nFileExtension, 0) << "a name without an extension";
}

TEST_F(FileDialogTest, CancelAnswersFalseAndLeavesTheBuffer) {
  std::u16string buffer;
  OPENFILENAMEW ofn = Dialog(buffer);
  FileDialogAnswer answer;
  answer.cancel = true;
  UserHostAnswerFileDialog(answer);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // Cancel and failure both return FALSE; an extended error of 0 is what tells a cancel apart.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(buffer, std::u16string(1024, u'#'));
  EXPECT_EQ(ofn.nFilterIndex, 1u);
  EXPECT_TRUE(UserHostFileDialogs().back().answered);
  EXPECT_TRUE(IsWindowEnabled(dialog));
}

TEST_F(FileDialogTest, AnswersTheDialogCannotGiveFail) {
  // One row is one refused answer: what is chosen, the flags and buffer size of the dialog, the
  // extended error expected and a piece of the refusal text to look for in the record.
  struct Case {
    const char* what;
    std::vector<std::u16string> names;
    UINT filter;
    std::u16string folder;
    DWORD flags;
    DWORD size;
    DWORD error;
    std::string refusal;
  };
  const DWORD multiple = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  const Case cases[] = {
      {"a hidden file", {u"secret.pfm"}, 0, u"", multiple, 1024, FNERR_INVALIDFILENAME, "does not offer secret.pfm"},
      {"a file the filter leaves out",
       {u"c.pcm"},
       2,
       u"",
       multiple,
       1024,
       FNERR_INVALIDFILENAME,
       "does not offer c.pcm"},
      {"a folder", {u"sub.pfm"}, 0, u"", multiple, 1024, FNERR_INVALIDFILENAME, "does not offer sub.pfm"},
      {"a missing file", {u"z.pfm"}, 0, u"", multiple, 1024, FNERR_INVALIDFILENAME, "does not offer z.pfm"},
      {"no file", {}, 0, u"", multiple, 1024, FNERR_INVALIDFILENAME, "no file was chosen"},
      {"a missing folder",
       {u"a.pfm"},
       0,
       u"/no/such/folder",
       multiple,
       1024,
       FNERR_INVALIDFILENAME,
       "there is no folder /no/such/folder"},
      {"a filter the dialog lacks",
       {u"a.pfm"},
       5,
       u"",
       multiple,
       1024,
       FNERR_INVALIDFILENAME,
       "the dialog has no filter 5"},
      {"two files without multiple selection",
       {u"a.pfm", u"c.pcm"},
       0,
       u"",
       OFN_EXPLORER,
       1024,
       FNERR_INVALIDFILENAME,
       "one file only"},
      {"a buffer too small", {u"a.pfm"}, 0, u"", multiple, 8, FNERR_BUFFERTOOSMALL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string buffer;
    OPENFILENAMEW ofn = Dialog(buffer, c.size);
    // The row's flags replace those set by Dialog, so the single-file row really runs without
    // OFN_ALLOWMULTISELECT.
    ofn.Flags = c.flags;
    FileDialogAnswer answer = Choose(c.names, c.filter);
    answer.folder = c.folder;
    UserHostAnswerFileDialog(answer);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    FileDialogRecord record = UserHostFileDialogs().back();
    EXPECT_NE(record.refusal.find(c.refusal), std::string::npos) << record.refusal;
    EXPECT_FALSE(record.result);
    // The index stays at 1 even for the row that picks filter 2, so a refused answer changes
    // nothing here.
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    // The owner must be enabled again on failure too, or the window would stay dead to input.
    EXPECT_TRUE(IsWindowEnabled(dialog));
    if (c.error == FNERR_BUFFERTOOSMALL) {
      // The first character carries the length needed: folder, slash, five characters of a.pfm and
      // the NUL, so 20 characters of folder give 27.
      EXPECT_EQ(buffer[0], char16_t(folder_.size() + 7)) << "the size it needs, the NUL included";
    }
  }
  // No answer queued, and a record of another size.
  std::u16string buffer;
  OPENFILENAMEW ofn = Dialog(buffer);
  // An empty queue fails at once instead of waiting for a user, and still leaves a record, marked
  // as not answered.
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  EXPECT_FALSE(UserHostFileDialogs().back().answered);
  ofn.lStructSize = 76;
  // The answer is queued before the call to show that the size check comes first and does not use
  // it up. It stays queued until TearDown resets the dialogs.
  UserHostAnswerFileDialog(Choose({u"a.pfm"}));
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  EXPECT_EQ(UserHostPendingFileDialogAnswers(), 1u) << "the answer waits for a dialog that opens";
  EXPECT_FALSE(GetOpenFileNameW(nullptr));
}

}  // namespace
