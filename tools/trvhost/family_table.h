// The families earlier runs found, kept in the user's cache folder as GDI keeps its font table
// between sessions: reading fontconfig's configuration costs a run more than a page of text, and
// a family's answer changes only when fonts or fontconfig's configuration do.  The table carries
// what its answers were drawn from (each configuration file and font folder fontconfig read, as
// the file system last showed it, and the environment fontconfig reads), and serves only while
// all of it is as it was; any other table, or one that does not read whole, is left unused and
// replaced by the next answer.
#pragma once

#include "tools/trvhost/font_lookup.h"

#include <map>
#include <string>
#include <vector>

namespace trvhost {

class FamilyTable {
 public:
  // The table in `folder` (FamilyTableFolder() for the user's own).  An empty folder keeps
  // nothing: every call finds nothing and saves nothing.
  explicit FamilyTable(std::string folder);

  // The answer an earlier run found for `named`, while what it was found from is unchanged.  The
  // table is read at the first call.
  bool Find(const std::string& named, FontFile* file);

  // Keeps `named`'s answer, found from fontconfig's files `sources` (configuration files and font
  // folders, which need not exist), and writes the table at once, whole, in place of the old.
  // Answers of a table drawn from other sources are dropped.  False when it cannot be written;
  // the run goes on without it.
  bool Keep(const std::string& named, const FontFile& file, const std::vector<std::string>& sources);

  // The table's file in `folder`.
  static std::string FileIn(const std::string& folder);

 private:
  void ReadOnce();

  std::string folder_;
  bool read_ = false;
  std::string stamp_;  // the sources' state the answers hold for, as written in the file
  std::map<std::string, FontFile> answers_;
};

// $XDG_CACHE_HOME/trvhost, else $HOME/.cache/trvhost; empty when neither names an absolute folder.
std::string FamilyTableFolder();

// The state of the sources and of the environment fontconfig reads, as the table records it.
std::string SourcesStamp(const std::vector<std::string>& sources);

}  // namespace trvhost
