// Reads trvhost's output sheet by sheet for the page-filter tests: the job is cut at its form
// feeds, and on each sheet every page marker is found with the placement commands that came
// before it.  A test job marks page n with a filled 500 x 500 square at (300 + 700 (n - 1), 300)
// of the page (`MarkerScript`); the generator draws it as "PU<x>,300RQ500,500" under the GL/2
// scaling "SC" that carries the page's transform, after the print direction ESC&a#P that
// carries its rotation.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace sheets {

struct PlacedPage {
  int number = 0;
  std::string scaling;    // the last SC before the marker, e.g. "SC-102,0.8071,-140,-0.8071,2"
  std::string direction;  // the last ESC&a#P before the marker, e.g. "\x1b&a0P"
};

struct Sheet {
  std::string bytes;
  std::vector<PlacedPage> pages;
};

// The bytes between form feeds, without the job's trailer after the last one.
inline std::vector<std::string> SplitAtFormFeeds(const std::string& job) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t feed = job.find('\f'); feed != std::string::npos; feed = job.find('\f', start)) {
    parts.push_back(job.substr(start, feed - start));
    start = feed + 1;
  }
  return parts;
}

// The GL/2 instruction that starts at `at` (two letters and its parameters up to the next
// letter pair, a semicolon or an escape).
inline std::string InstructionAt(const std::string& bytes, size_t at) {
  size_t end = at + 2;
  while (end < bytes.size()) {
    const char c = bytes[end];
    if (c == ';' || c == '\x1b' || (c >= 'A' && c <= 'Z')) break;
    ++end;
  }
  return bytes.substr(at, end - at);
}

inline std::vector<Sheet> ReadSheets(const std::string& job) {
  std::vector<Sheet> result;
  for (const std::string& part : SplitAtFormFeeds(job)) {
    Sheet sheet;
    sheet.bytes = part;
    for (size_t at = part.find("PU"); at != std::string::npos; at = part.find("PU", at + 2)) {
      const std::string move = InstructionAt(part, at);
      const size_t comma = move.find(',');
      if (comma == std::string::npos || move.substr(comma) != ",300") continue;
      if (part.compare(at + move.size(), 9, "RQ500,500") != 0) continue;
      const int x = std::atoi(move.c_str() + 2);
      if (x < 300 || (x - 300) % 700 != 0) continue;
      PlacedPage page;
      page.number = (x - 300) / 700 + 1;
      const size_t scaling = part.rfind("SC", at);
      if (scaling != std::string::npos) page.scaling = InstructionAt(part, scaling);
      const size_t direction = part.rfind("\x1b&a", at);
      if (direction != std::string::npos)
        page.direction = part.substr(direction, part.find('P', direction) + 1 - direction);
      sheet.pages.push_back(page);
    }
    result.push_back(sheet);
  }
  return result;
}

// A job of `pages` pages, each with its marker; `inFirstPage` goes into the first page.
inline std::string MarkerScript(int pages, const std::string& inFirstPage = std::string()) {
  std::string script = "start-doc name=Settings\n";
  for (int n = 1; n <= pages; ++n) {
    const int x = 300 + 700 * (n - 1);
    script += "start-page\n";
    if (n == 1) script += inFirstPage;
    script += "path points=\"" + std::to_string(x) + ",300 " + std::to_string(x + 500) + ",300 " +
              std::to_string(x + 500) + ",800 " + std::to_string(x) + ",800\" close fill=0\n";
    script += "send-page\n";
  }
  return script + "end-doc\n";
}

}  // namespace sheets
