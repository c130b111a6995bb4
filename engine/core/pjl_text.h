// The text rules of the PJL job header: fixed pieces, PJL-safe text, and the lines that
// depend only on values (dates, bins, finishing, retention).
#pragma once

#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The universal exit language: ESC and "%-12345X", with no line end.
extern const char kPjlUel[];
extern const char kPjlLineEnd[];
extern const char kPjlPrefix[];
extern const char kPjlCommentPrefix[];
extern const char kPjlEnterLanguage[];
extern const char kPjlJobAttribute[];

// The longest line the job header and trailer send, its "\r\n" included.  Ghostscript's
// PostScript interpreter reads what follows "@PJL " on a line into a string of 256 bytes and
// stops the whole job (rangecheck in readline) on a longer line; printers' PJL parsers keep
// lines of about that size too, and a PJL display or accounting text is far shorter.  255 bytes
// stay within both with room, and match the 255 characters a settings text takes.
constexpr size_t kPjlLineLimit = 255;
// The bytes a line leaves for its text when the rest of it (command, quotes, line end) takes
// `others` bytes.
constexpr size_t PjlTextRoom(size_t others) { return others < kPjlLineLimit ? kPjlLineLimit - others : 0; }

// True when no byte is below 0x20 except tab and none is a double quote.
bool IsPjlSafe(const std::string& text);
// The text when it is PJL-safe, else the empty text.
std::string PjlSafe(const std::string& text);

// The document's name as the printer is told it, in the PJL job header and the PostScript
// title alike: each character in the ANSI code page when that gives one printable byte of ISO
// 8859-1, which the printer reads (0x20-0x7E, 0xA0-0xFF), else '?'.  A control byte (a line end,
// or a C1 byte such as 1252's en dash 0x96) would end or garble the line.  The PJL header then
// takes the name only when it is PJL-safe (no double quote).
std::string PrintableJobName(const RWWString& documentName);
// A name the settings hold in the ANSI code page (the user, computer and domain names the UI
// library sends, the user and name of a held job), by the same rule: read in the code page and
// each character given as its printable ISO 8859-1 byte, else '?'.
std::string PrintableName(const std::string& ansiName);

// The one rule of every PJL string the settings fill (the first comment's context, the panel
// message, the date lines, the PIN, the user, computer, domain and held job's names): the text
// read in the ANSI code page and each character given as its printable ISO 8859-1 byte, else '?'
// (PrintableName), so that no control byte (0x00-0x1F, 0x7F) and no C1 byte (0x80-0x9F) reaches
// the header; then PJL-safe, so that a double quote empties it.
std::string PjlString(const std::string& ansiText);

// The command words literal PJL may carry: those that act on this job alone (SET, whose value
// lasts until the job's end, and COMMENT), in the order docs/tools.md names them.
extern const char* const kLiteralPjlCommands[];
extern const size_t kLiteralPjlCommandCount;

// Literal PJL from the settings, in the one form a job header takes it: whole lines, each
// beginning "@PJL", none holding a control byte but a tab between words, nor a byte 0x7F-0x9F
// (so no ESC, no universal exit and nothing a printer reads as a C1 control), each with a
// command word that is one of kLiteralPjlCommands in any case (or none).  Every other word is
// refused: those that change the printer's defaults, stored files or panel, query it, or end the
// job's PJL or open another job.  A DEVMODE that comes with a document must not be able to end
// the job's PJL, send the printer anything after it, or change the printer for the jobs after it.
// A line longer than kPjlLineLimit with its line end is refused too: a command cut short is
// another command.
bool IsSafeLiteralPjlLine(const std::string& line);
// True when every line of the text (lines end with "\n" or "\r\n"; empty lines are skipped) is
// safe.
bool IsSafeLiteralPjl(const std::string& text);
// The safe lines of the text, each ended with "\r\n"; the other lines are left out, and those
// left out for their length alone are counted in *tooLong when given.
std::string SafeLiteralPjl(const std::string& text, size_t* tooLong = nullptr);

// "@PJL SET " text "\r\n".
std::string PjlSetLine(const std::string& text);

struct PjlClock {
  uint16_t year, month, day, hour, minute, second;
  int16_t bias;  // minutes
};

// "YYYYMMDDhhmmss".
std::string PjlAccountingTime(const PjlClock& clock);
// "+hh:mm" for a positive bias, else "-hh:mm" of its magnitude.
std::string PjlBiasOffset(int16_t bias);
// SET lines for the templates of the date text: each "@"-separated template from the last to
// the first, its placeholders #D #MO #Y #H #MN #S #G replaced once each.  A line longer than
// kPjlLineLimit is cut to it, and *cut (when given) set.
std::string PjlDateLines(const std::string& templates, const PjlClock& clock, bool* cut = nullptr);

// The OUTBIN name of an output-bin value for the standard bins (1 to 6 and the OPTIONALOUTBIN
// numbering); noted is the configuration id of the first installed optional output unit, or
// 2 when there is none, and found says whether there was one.
std::string PjlBinName(int16_t bin, bool found, uint16_t noted);

// The system suffix of the first comment for an operating-system kind.
std::string PjlSystemSuffix(uint32_t kind, uint32_t third);
