// Runs a PostScript job through Ghostscript, as a printer would take it: the PJL around it
// stripped, the tagged binary protocol undone, rendered in batch mode with -dSAFER at a fixed
// small resolution.  Hands back the exit status, the error lines, the page reports the job
// printed ("%%[Page: n]%%", "%%[LastPage]%%") and the page rasters for pixel probes.
#pragma once

#include "tests/support/temp_dir.h"

#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace ghostscript {

// One rendered page, 8-bit RGB, rows from the top.
struct Page {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // The pixel's red, green and blue; an out-of-page probe reads as -1 in each.
  std::vector<int> At(int x, int y) const {
    if (!Contains(x, y)) return {-1, -1, -1};
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // Read in place: the pixel loops of the tests call it for each dot of a page.
  int Gray(int x, int y) const {
    if (!Contains(x, y)) return -1;
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return (p[0] + p[1] + p[2]) / 3;
  }
  bool IsBlack(int x, int y) const { return Gray(x, y) >= 0 && Gray(x, y) < 64; }
  bool IsWhite(int x, int y) const { return Gray(x, y) > 191; }
};

struct Result {
  int exitStatus = -1;
  std::string output;                    // standard output and standard error
  std::vector<std::string> errorLines;   // "Error: ..." and the unrecoverable-error line
  std::vector<std::string> pageReports;  // "%%[Page: n]%%" and "%%[LastPage]%%"
  std::vector<Page> pages;
  std::string text;  // what the text device extracted, when asked for

  bool Ok() const { return exitStatus == 0 && errorLines.empty(); }
};

struct Options {
  int resolution = 72;
  bool text = false;  // extract the text drawn instead of rasters
};

constexpr char kUniversalExit[] = "\x1B%-12345X";

// The PostScript between the PJL header (up to its language switch) and the universal exit
// that starts the trailer; a job without PJL stays as it is.
inline std::string StripPjl(const std::string& job) {
  if (job.compare(0, sizeof kUniversalExit - 1, kUniversalExit) != 0) return job;
  size_t enter = job.find("@PJL ENTER LANGUAGE");
  if (enter == std::string::npos) return std::string();
  size_t start = job.find('\n', enter);
  if (start == std::string::npos) return std::string();
  ++start;
  size_t end = job.find(kUniversalExit, start);
  return job.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Undoes the tagged binary protocol: drops the switch 01 4D and the job separator 04, turns
// 01 x into x xor 0x40.
inline std::string UnwrapTaggedBinary(const std::string& data) {
  std::string out;
  out.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == 0x04) continue;
    if (c != 0x01 || i + 1 == data.size()) {
      out += static_cast<char>(c);
      continue;
    }
    unsigned char next = static_cast<unsigned char>(data[++i]);
    if (next == 0x4D) continue;
    out += static_cast<char>(next ^ 0x40);
  }
  return out;
}

// Read in one piece: a page rendered at the printer's resolution is a hundred megabytes.
// A binary PPM (P6, maxval 255) as Ghostscript writes it, comments allowed in the header.
inline bool ReadPpm(const std::string& bytes, Page* page) {
  size_t pos = 0;
  std::vector<std::string> fields;
  while (fields.size() < 4 && pos < bytes.size()) {
    char c = bytes[pos];
    if (c == '#') {
      pos = bytes.find('\n', pos);
      if (pos == std::string::npos) return false;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[end]))) ++end;
    fields.push_back(bytes.substr(pos, end - pos));
    pos = end;
  }
  if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255") return false;
  ++pos;  // the single white-space character before the samples
  page->width = std::atoi(fields[1].c_str());
  page->height = std::atoi(fields[2].c_str());
  size_t size = static_cast<size_t>(page->width) * static_cast<size_t>(page->height) * 3;
  if (page->width <= 0 || page->height <= 0 || pos + size > bytes.size()) return false;
  page->rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
  return true;
}

// Renders the job.  Ghostscript must be installed (scripts/setup installs it); a missing
// program shows as a failed run, never as a skipped test.
inline Result Run(const std::string& job, const Options& options = Options()) {
  Result result;
  TempDir dir("trvgs");
  std::string input = dir.File("job.ps");
  {
    std::ofstream out(input, std::ios::binary);
    std::string postscript = UnwrapTaggedBinary(StripPjl(job));
    out.write(postscript.data(), static_cast<std::streamsize>(postscript.size()));
  }
  std::string device = options.text ? "txtwrite" : "ppmraw";
  std::string output = options.text ? dir.File("text.txt") : dir.File("page-%03d.ppm");
  std::ostringstream command;
  command << "gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDRESOLUTION -r" << options.resolution << " -sDEVICE=" << device
          << " -sOutputFile='" << output << "' '" << input << "' > '" << dir.File("stdout.txt") << "' 2>&1 < /dev/null";
  int status = std::system(command.str().c_str());
  result.exitStatus = status == -1 ? -1 : WEXITSTATUS(status);
  result.output = FileBytes(dir.File("stdout.txt"));

  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("%%[Page: ", 0) == 0 || line == "%%[LastPage]%%") {
      result.pageReports.push_back(line);
    } else if (line.rfind("Error: ", 0) == 0 || line.find("Unrecoverable error") != std::string::npos) {
      result.errorLines.push_back(line);
    }
  }
  if (result.exitStatus == 127) result.errorLines.push_back("gs: the program is not installed");

  if (options.text) {
    result.text = FileBytes(output);
    return result;
  }
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.ppm", n);
    std::string bytes = FileBytes(dir.File(name));
    Page page;
    if (bytes.empty() || !ReadPpm(bytes, &page)) break;
    result.pages.push_back(std::move(page));
  }
  return result;
}

}  // namespace ghostscript
