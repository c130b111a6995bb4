// Property sheets of several printers played at once in one process, as a spooler's UI process
// shows them side by side: trvuihost --printers N runs printer k ("Corvane 9100 k") on a thread
// of its own, over one store folder and registry, and everything it writes (the DEVMODE, the
// printer-data files, every snapshot) must be what that printer's lone run writes.  One printer on
// its own thread writes the lone run's bytes exactly.  Printers side by side differ from their
// lone runs in one thing only: the serial numbers of the stored objects, which one counter gives
// every object the process makes, on any thread; so an object value or a DEVMODE that differs in
// its bytes must read as the same settings (ddfdump), and any other file must be byte-identical.
// The shipped document sample goes through every tab, so the sheets' message boxes, nested modal
// dialogs, timers and focus run on two threads at once; the device sample adds the font DIMM
// dialogs, whose font-list file in the shared driver folder must be each printer's own.  Also what
// a user meets: a printer whose OUT cannot be put in place fails alone, named; bad counts are
// refused.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The files of a folder and its subfolders, as paths relative to it, in order.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file name a printer-data value of a font list holds (UTF-16, NUL-ended).
std::string ListName(const std::string& bytes) {
  std::string name;
  for (size_t at = 0; at + 1 < bytes.size() && (bytes[at] || bytes[at + 1]); at += 2) name += bytes[at];
  return name;
}

class SheetsSideBySide : public ChosenJobTest {
 protected:
  // trvuihost with the shipped model over the store of `folder`, writing `folder`/out/out.dm and
  // snapshots into `folder`/pictures, with a driver folder of its own as an installation has it
  // (where the device sample writes its font DIMM's list).
  ProgramRun Sheets(const std::string& folder, const std::string& sample, const std::string& options) {
    fs::create_directories(folder + "/out");
    fs::create_directories(folder + "/pictures");
    fs::create_directories(folder + "/driver");
    const std::string library = TRV_UIE_LIBRARY;
    for (const std::string& file : {library, library.substr(0, library.rfind('/')) + "/TRVRES.DLL"}) {
      fs::copy_file(file, fs::path(folder) / "driver" / fs::path(file).filename(), fs::copy_options::skip_existing);
    }
    const std::string root = std::string(TRV_FIXTURES) + "/../..";
    const std::string script = sample.find('/') == std::string::npos ? root + "/tools/trvuihost/" + sample : sample;
    return Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(folder + "/driver/libtrvuie.so") + " --data " +
                       Quoted(TRV_DRIVER_DATA_FILE) + " --store " + Quoted(folder + "/store") + " --snapshots " +
                       Quoted(folder + "/pictures") + " " + options + " " + Quoted(script) + " " +
                       Quoted(folder + "/out/out.dm"),
                   "");
  }

  ProgramRun Dump(const std::string& file, bool devmode) {
    return Execute(Quoted(TRV_DDFDUMP_PROGRAM) + (devmode ? " --devmode " : " ") + Quoted(file), "");
  }

  // A file printer k wrote side by side against the one its lone run wrote (see the top).
  void ExpectSameFile(const std::string& alone, const std::string& mine, bool exact) {
    const std::string lone = FileBytes(alone);
    const std::string own = FileBytes(mine);
    if (lone == own) return;
    ASSERT_FALSE(exact) << mine << " differs from the lone run's " << alone;
    const bool devmode = fs::path(mine).filename().string().find('.', 7) == std::string::npos;
    ProgramRun loneText = Dump(alone, devmode);
    ProgramRun ownText = Dump(mine, devmode);
    ASSERT_EQ(loneText.status, 0) << mine << " differs from the lone run's " << alone << ", and is no object";
    ASSERT_EQ(ownText.status, 0) << ownText.stderrText;
    EXPECT_FALSE(loneText.stdoutText.empty());
    EXPECT_EQ(ownText.stdoutText, loneText.stdoutText) << mine << " holds other settings than the lone run's";
    if (!devmode) {
      EXPECT_EQ(own.size(), lone.size()) << mine;
    }
  }

  // Each printer's lone run, then all at once; every file printer k wrote side by side must be
  // the file its lone run wrote, and it wrote no other.  Answers the font lists' names.
  std::vector<std::string> ExpectSameSideBySide(const std::string& sample, const std::string& options, int printers,
                                                const std::string& together) {
    ProgramRun run = Sheets(together, sample, options + " --printers " + std::to_string(printers));
    EXPECT_EQ(run.status, 0) << run.stderrText;
    if (run.status != 0) return {};
    const std::vector<std::string> outputs = FilesUnder(together + "/out");
    std::vector<std::string> listNames;
    for (int k = 1; k <= printers; ++k) {
      SCOPED_TRACE("printer " + std::to_string(k));
      const std::string number = std::to_string(k);
      EXPECT_NE(run.stdoutText.find("printer " + number + ": sheet ok\n"), std::string::npos) << run.stdoutText;
      const std::string alone = dir_.File("alone" + number);
      fs::remove_all(alone);
      ProgramRun lone = Sheets(alone, sample, options + " --printer " + Quoted("Corvane 9100 " + number));
      EXPECT_EQ(lone.status, 0) << lone.stderrText;
      if (lone.status != 0) return {};

      // out.dm and out.dm.NAME alone are out.dm.k and out.dm.k.NAME side by side.
      const std::vector<std::string> written = FilesUnder(alone + "/out");
      EXPECT_GE(written.size(), 2u) << "a DEVMODE and the printer data the sample writes";
      std::vector<std::string> expected;
      for (const std::string& name : written) {
        const std::string mine = "out.dm." + number + name.substr(6);
        expected.push_back(mine);
        if (name.rfind("out.dm.DIMMFonts", 0) == 0) {
          // A font list's file: any free name in the driver folder, the lone run's bytes.
          const std::string lone = ListName(FileBytes(alone + "/out/" + name));
          const std::string own = ListName(FileBytes(together + "/out/" + mine));
          EXPECT_FALSE(own.empty()) << mine;
          listNames.push_back(own);
          EXPECT_TRUE(FileBytes(alone + "/driver/" + lone) == FileBytes(together + "/driver/" + own))
              << "the list " << own << " differs from the lone run's " << lone;
          continue;
        }
        ExpectSameFile(alone + "/out/" + name, together + "/out/" + mine, printers == 1);
      }
      std::vector<std::string> found;
      for (const std::string& name : outputs) {
        if (name.rfind("out.dm." + number, 0) == 0 &&
            (name.size() == 7 + number.size() || name[7 + number.size()] == '.')) {
          found.push_back(name);
        }
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(found, expected);

      const std::vector<std::string> pictures = FilesUnder(alone + "/pictures");
      EXPECT_FALSE(pictures.empty());
      EXPECT_EQ(FilesUnder(together + "/pictures/" + number), pictures);
      for (const std::string& name : pictures) {
        EXPECT_TRUE(FileBytes(alone + "/pictures/" + name) == FileBytes(together + "/pictures/" + number + "/" + name))
            << name << " differs from the lone run's";
      }
    }
    return listNames;
  }
};

// The document sample on every tab: boxes, the custom size's and the watermark's dialogs, the
// preview and the printer data each printer keeps of its own; on one thread alone, then on two.
TEST_F(SheetsSideBySide, TheDocumentSampleOnTwoPrintersWritesWhatEachPrintersLoneRunWrites) {
  ExpectSameSideBySide("document.ui", "", 1, dir_.File("one"));
  ExpectSameSideBySide("document.ui", "", 2, dir_.File("two"));
}

// The device sheet's Configure tab (the device sample's first steps) on two printers.
TEST_F(SheetsSideBySide, TheDeviceSheetOnTwoPrintersWritesWhatEachPrintersLoneRunWrites) {
  const std::string script = dir_.File("configure.ui");
  std::ofstream(script) << "select 7081 \"QX Corvane 9100DT\"\nselect 7066 \"32 MB\"\n"
                           "select 7037 \"QX 250-Sheet Paper Tray\"\nsnapshot \"configure.png\"\nok\n";
  ExpectSameSideBySide(script, "--sheet device", 2, dir_.File("two"));
}

// The whole device sample: the font manager is missing, which a process tells its user once, so
// one printer's sheet shows the box and the other's never does (its script, which expects it,
// fails there and that printer writes nothing).  Both sheets saved their DIMM's font list: two
// files in the driver folder, never one file for both.
TEST_F(SheetsSideBySide, TheDeviceSampleTellsTheMissingFontManagerOnceAndKeepsEachPrintersFontList) {
  const std::string together = dir_.File("dimm");
  ProgramRun run = Sheets(together, "device.ui", "--sheet device --printers 2");
  EXPECT_EQ(run.status, 2) << run.stderrText;
  const std::string never = "device.ui:14: the message box expected here was never shown\n";
  const bool firstTold = run.stderrText.find("printer 2: ") != std::string::npos;
  const std::string told = firstTold ? "1" : "2", untold = firstTold ? "2" : "1";
  EXPECT_NE(run.stderrText.find("trvuihost: printer " + untold + ": "), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find(never), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.stderrText.find("printer " + told + ":"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("printer " + told + ": printer data \"DIMMFonts1\""), std::string::npos)
      << run.stdoutText;
  EXPECT_FALSE(fs::exists(together + "/out/out.dm." + untold));
  std::vector<std::string> lists;
  for (const std::string& name : FilesUnder(together + "/driver")) {
    if (name.rfind("qxdim", 0) == 0) lists.push_back(name);
  }
  ASSERT_EQ(lists.size(), 2u) << "each printer's DIMM in a font list of its own";
  EXPECT_TRUE(FileBytes(together + "/driver/" + lists[0]) == FileBytes(together + "/driver/" + lists[1]))
      << "the same two fonts in each";
  const std::string named = ListName(FileBytes(together + "/out/out.dm." + told + ".DIMMFonts1"));
  EXPECT_TRUE(named == lists[0] || named == lists[1]) << named;
}

// A printer whose DEVMODE cannot be put in place (a folder stands at its OUT.k) fails alone: its
// lines name it, the other printer's files are written, and the status is the failure's.
TEST_F(SheetsSideBySide, APrinterThatCannotWriteFailsAloneAndIsNamed) {
  const std::string together = dir_.File("blocked");
  fs::create_directories(together + "/out/out.dm.2/inside");
  ProgramRun run = Sheets(together, "document.ui", "--printers 2");
  EXPECT_EQ(run.status, 2) << run.stderrText;
  EXPECT_NE(run.stderrText.find("trvuihost: printer 2: "), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.stderrText.find("printer 1:"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("printer 1: devmode "), std::string::npos) << run.stdoutText;
  EXPECT_FALSE(FileBytes(together + "/out/out.dm.1").empty());
  EXPECT_TRUE(fs::is_directory(together + "/out/out.dm.2/inside"));
}

TEST_F(SheetsSideBySide, BadPrinterCountsAreRefused) {
  for (const char* options : {"--printers 0", "--printers 17", "--printers two"}) {
    SCOPED_TRACE(options);
    ProgramRun run = Sheets(dir_.File("refused"), "document.ui", options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.stderrText.find("--printers"), std::string::npos) << run.stderrText;
  }
}

}  // namespace
