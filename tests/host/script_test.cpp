// The job-script reader of trvhost: well-formed commands and a table of malformed lines.
#include "tools/trvhost/script.h"

#include <gtest/gtest.h>

#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using trvhost::ReadScript;
using trvhost::ScriptCommand;
using trvhost::ScriptError;

// A mistake is reported with EXPECT, not ASSERT, so this still returns whatever was read. Callers
// that index the result therefore check its size with ASSERT_EQ first.
std::vector<ScriptCommand> ReadClean(const std::string& text) {
  std::vector<ScriptCommand> commands;
  ScriptError error;
  EXPECT_TRUE(ReadScript(text, &commands, &error)) << trvhost::DescribeError(error);
  return commands;
}

TEST(HostScript, DocumentAndPageCommands) {
  auto commands = ReadClean(
      "# a job of one page\n"
      "\n"
      "start-doc name=\"Quarterly \\\"Q3\\\" report\" job=7\r\n"
      "  start-page   # the only page\n"
      "send-page\n"
      "end-doc abort\n"
      "end-doc\n");
  // Seven lines give five commands: the comment and the blank line yield none, and a trailing
  // comment does not disturb the command before it.
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0].word, "start-doc");
  EXPECT_EQ(commands[0].line, 3);
  EXPECT_EQ(commands[0].Value("name").text, "Quarterly \"Q3\" report");
  EXPECT_TRUE(commands[0].Value("job").present);
  // The line ends in \r\n. The carriage return must not stick to the last value, or "7\r" would
  // fail to read as an integer.
  EXPECT_EQ(commands[0].Value("job").integer, 7);
  EXPECT_EQ(commands[1].word, "start-page");
  EXPECT_EQ(commands[1].line, 4);
  EXPECT_EQ(commands[2].word, "send-page");
  EXPECT_TRUE(commands[3].Value("abort").present);
  // A bare "abort" stands for the value 1. Without the word the argument is not present, as the
  // second end-doc shows.
  EXPECT_EQ(commands[3].Value("abort").integer, 1);
  EXPECT_FALSE(commands[4].Value("abort").present);
}

TEST(HostScript, PositionalArgumentsFillParametersInOrder) {
  // The doubled backslashes leave the escapes for the script reader to decode: the script itself
  // holds \x1b\x45\0z between quotes, which becomes the four bytes ESC, E, NUL and z.
  auto commands = ReadClean("start-doc Memo 12\nescape 0x13 \"\\x1b\\x45\\0z\" out=4\nstart-doc\n");
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].Value("name").text, "Memo");
  EXPECT_EQ(commands[0].Value("job").integer, 12);
  EXPECT_EQ(commands[1].Value("code").integer, 0x13);
  // The length 4 is given because a plain C string would end at the NUL. The literal is split
  // because E is a hex digit, which the compiler would otherwise take into the \x1b escape.
  EXPECT_EQ(commands[1].Value("data").text, std::string("\x1b"
                                                        "E\0z",
                                                        4));
  // A named argument may follow positional ones: code and data are filled by position, then out by
  // name.
  EXPECT_EQ(commands[1].Value("out").integer, 4);
  EXPECT_FALSE(commands[2].Value("name").present);
}

TEST(HostScript, TextTakesAnOpaqueBoxAndAnUnderline) {
  auto commands = ReadClean("text \"Boxed\" 100 900 opaque=0xC0C0C0 underline\ntext plain 0 0\n");
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].Value("text").text, "Boxed");
  EXPECT_EQ(commands[0].Value("opaque").integer, 0xC0C0C0);
  EXPECT_TRUE(commands[0].Value("underline").present);
  EXPECT_FALSE(commands[1].Value("opaque").present);
  EXPECT_FALSE(commands[1].Value("underline").present);
}

TEST(HostScript, IntegerForms) {
  auto commands = ReadClean("escape code=0xFFFFFFFF\nescape code=+19\nescape code=0X1003\n");
  ASSERT_EQ(commands.size(), 3u);
  // 4294967295 does not fit a signed 32-bit integer, so the value must be held in a wider type;
  // the ll suffix keeps the comparison in one too.
  EXPECT_EQ(commands[0].Value("code").integer, 0xFFFFFFFFll);
  EXPECT_EQ(commands[1].Value("code").integer, 19);
  EXPECT_EQ(commands[2].Value("code").integer, 0x1003);
}

TEST(HostScript, EmptyScriptHasNoCommands) {
  EXPECT_TRUE(ReadClean("").empty());
  EXPECT_TRUE(ReadClean("\n  \n# nothing\n").empty());
}

// One malformed script with the mistake it must give. The script is a C string and so cannot
// contain a NUL; that case has its own test at the end.
struct MalformedRow {
  const char* script;
  int line;
  // Only a part of the expected message, looked for anywhere in the real one, so a row may leave
  // out the tail.
  const char* message;
};

const MalformedRow kMalformed[] = {
    {"start-doc\nstrat-page\n", 2, "unknown command 'strat-page'"},
    {"start-doc name=\"open\n", 1, "unterminated quoted string"},
    {"start-doc name=\"a\\qb\"\n", 1, "unknown escape \\q"},
    {"start-doc name=\"\\x4\"\n", 1, "\\x needs two hex digits"},
    {"start-doc name=\"end\\", 1, "unterminated quoted string"},
    {"start-doc name=ab\"c\"\n", 1, "a quote inside a word"},
    {"start-doc name=\"a\"b\n", 1, "arguments must be separated by spaces"},
    {"start-doc =x\n", 1, "'=' without an argument name"},
    {"start-doc name=\n", 1, "argument name has no value"},
    {"start-doc title=x\n", 1, "unknown argument 'title' for start-doc"},
    {"start-doc name=a name=b\n", 1, "argument name is given twice"},
    {"start-doc a 1 2\n", 1, "too many arguments for start-doc"},
    {"start-doc job=seven\n", 1, "argument job must be an integer, not 'seven'"},
    {"start-doc job=\"7\"\n", 1, "argument job must be an integer"},
    {"start-doc job=-1\n", 1, "argument job is out of range (0 to 4294967295)"},
    {"start-doc job=0x100000000\n", 1, "argument job is out of range"},
    {"start-doc job=99999999999999999999999\n", 1, "argument job must be an integer"},
    {"start-doc job=0x\n", 1, "argument job must be an integer"},
    {"start-doc job=-\n", 1, "argument job must be an integer"},
    {"end-doc abort=2\n", 1, "argument abort is out of range (0 to 1)"},
    {"end-doc abort=yes\n", 1, "argument abort must be 0 or 1"},
    {"end-doc now\n", 1, "too many arguments for end-doc"},
    {"text t 0 0 opaque=0x1000000\n", 1, "argument opaque is out of range"},
    {"escape\n", 1, "escape needs argument code"},
    {"escape out=4\n", 1, "escape needs argument code"},
    {"escape code=8 out=65537\n", 1, "argument out is out of range"},
    {"\"start-doc\"\n", 1, "a line must begin with a command word"},
    {"name=x\n", 1, "a line must begin with a command word"},
    {"start-page\n\n\nsend-page\x01\n", 4, "a control character"},
};

TEST(HostScript, MalformedLinesNameTheirLine) {
  for (const MalformedRow& row : kMalformed) {
    std::vector<ScriptCommand> commands;
    ScriptError error;
    // EXPECT rather than ASSERT lets the loop go on to the remaining rows, and the script is
    // printed to tell which row failed.
    EXPECT_FALSE(ReadScript(row.script, &commands, &error)) << row.script;
    EXPECT_EQ(error.line, row.line) << row.script;
    EXPECT_NE(error.message.find(row.message), std::string::npos) << row.script << " gave: " << error.message;
    // Read a line at a time, the script stops at the same line with the same words.
    std::istringstream input(row.script);
    trvhost::ScriptStream stream(input, "");
    ScriptCommand command;
    ScriptError streamed;
    // Next returns false both at a mistake and at the end of the input, so the loop alone proves
    // nothing; the comparisons below show that it stopped at the mistake. Commands before it are
    // dropped here.
    while (stream.Next(&command, &streamed)) {
    }
    EXPECT_EQ(streamed.line, error.line) << row.script;
    EXPECT_EQ(streamed.message, error.message) << row.script;
  }
}

// The commands of a stream, with what the stream had taken of its input when each was handed out.
struct Streamed {
  std::vector<ScriptCommand> commands;
  // Runs parallel to commands: entry i is the input's offset just after command i was handed out.
  std::vector<std::streamoff> takenAt;
  ScriptError error;
};

Streamed ReadStream(const std::string& text, const std::string& folder = "") {
  std::istringstream input(text);
  trvhost::ScriptStream stream(input, folder);
  Streamed streamed;
  ScriptCommand command;
  while (stream.Next(&command, &streamed.error)) {
    streamed.commands.push_back(command);
    // The offset must be taken before the next call to Next reads on. tellg gives -1 once the
    // input has failed, so tests that compare offsets end their text with a newline.
    streamed.takenAt.push_back(input.tellg());
  }
  return streamed;
}

TEST(HostScript, AStreamHandsOutEachCommandHavingReadOnlyItsLine) {
  const std::string text =
      "# a job\n"
      "start-doc name=\"Memo\"\r\n"
      "\n"
      "start-page\n"
      "bitmap file=\"logo.png\" x=1 y=2\n"
      "text \"Hi\" 10 20 font=\"fonts/face.ttf\"\n"
      "text \"Hi\" 10 20 font=\"DejaVu Sans\"\n"
      "send-page   # done\n"
      "end-doc\n";
  const Streamed streamed = ReadStream(text, "/jobs");
  EXPECT_EQ(streamed.error.message, "");
  // The same text read in one go serves as the reference. It is given no folder, so only words and
  // line numbers are compared with it, not file values.
  const std::vector<ScriptCommand> whole = ReadClean(text);
  ASSERT_EQ(streamed.commands.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    const ScriptCommand& command = streamed.commands[i];
    SCOPED_TRACE(command.line);
    EXPECT_EQ(command.word, whole[i].word);
    EXPECT_EQ(command.line, whole[i].line);
    // Nothing beyond the command's own line was taken from the input.
    size_t lineEnd = 0;
    for (int line = 0; line < command.line; ++line) lineEnd = text.find('\n', lineEnd) + 1;
    EXPECT_EQ(streamed.takenAt[i], static_cast<std::streamoff>(lineEnd));
  }
  EXPECT_EQ(streamed.commands[0].Value("name").text, "Memo");
  // Files are taken from the script's folder; a family name stays a name.
  EXPECT_EQ(streamed.commands[2].Value("file").text, "/jobs/logo.png");
  EXPECT_EQ(streamed.commands[3].Value("font").text, "/jobs/fonts/face.ttf");
  EXPECT_EQ(streamed.commands[4].Value("font").text, "DejaVu Sans");
}

TEST(HostScript, AStreamSkipsAByteOrderMarkOnTheFirstLineOnly) {
  const Streamed first = ReadStream("\xef\xbb\xbfstart-doc\nstart-page\n");
  EXPECT_EQ(first.error.message, "");
  ASSERT_EQ(first.commands.size(), 2u);
  EXPECT_EQ(first.commands[0].word, "start-doc");
  // On a later line the three bytes count as part of the command word, which then matches no known
  // command.
  const Streamed second = ReadStream("start-doc\n\xef\xbb\xbfstart-page\n");
  EXPECT_EQ(second.error.line, 2);
  EXPECT_NE(second.error.message.find("unknown command"), std::string::npos) << second.error.message;
}

// A stream that gives its first bytes and then fails, as a file on a failing disk.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string first) : first_(std::move(first)) {
    // The get area points into first_, so the string must be in place before this and must not
    // change afterwards. All its bytes can be read before underflow is called.
    setg(&first_[0], &first_[0], &first_[0] + first_.size());
  }

 protected:
  // Reached only when the first bytes are used up. The standard input functions catch an exception
  // from the buffer and set badbit, passing it on only if the stream's exception mask asks for
  // that.
  int_type underflow() override { throw std::ios_base::failure("the disk failed"); }

 private:
  std::string first_;
};

TEST(HostScript, AStreamThatFailsStopsAtTheLineItCouldNotRead) {
  FailingBuffer buffer("start-doc\nstart-page\nsend-");
  std::istream input(&buffer);
  trvhost::ScriptStream stream(input, "");
  ScriptCommand command;
  ScriptError error;
  int commands = 0;
  while (stream.Next(&command, &error)) ++commands;
  EXPECT_EQ(commands, 2);
  EXPECT_TRUE(stream.Unreadable());
  EXPECT_EQ(error.line, 3);
  EXPECT_EQ(error.message, "the script cannot be read any further");
}

// The play pass reads again what the check pass read: a script that changed between the passes
// stops the play with a mistake of the whole script (no line of its own), and no command is handed
// out beyond the last line checked.
TEST(HostScript, AStreamExpectingTheCheckedScriptStopsWhereItDiffers) {
  const std::string checked = "start-doc name=\"Memo\"\nstart-page\nsend-page\nend-doc\n";
  const struct {
    const char* what;
    std::string played;
    size_t commands;  // handed out before the stream stopped
    int line;         // the line the mistake names (0: the whole script)
    // A part of the expected message; empty where the script must pass as unchanged.
    std::string message;
  } rows[] = {
      {"the same bytes", checked, 4, 0, ""},
      {"the same lines, a line end less at the end", checked.substr(0, checked.size() - 1), 4, 0, ""},
      {"a byte-order mark the copy of a piped script lacks", "\xef\xbb\xbf" + checked, 4, 0, ""},
      {"cut after its second line", "start-doc name=\"Memo\"\nstart-page\n", 2, 0,
       "the script ends at line 2, but it had 4 lines when it was checked: it was cut short after the check"},
      {"cut inside a quoted text", "start-doc name=\"Memo", 0, 1, "; the script changed after it was checked"},
      {"a document appended", checked + "start-doc name=\"Note\"\nstart-page\nsend-page\nend-doc\n", 4, 0,
       "the script goes on past line 4, where it ended when it was checked: it was written to after the check, and "
       "its added lines were never checked"},
      {"a blank line appended", checked + "\n", 4, 0, "the script goes on past line 4"},
      {"a letter changed", "start-doc name=\"Mema\"\nstart-page\nsend-page\nend-doc\n", 4, 0,
       "the script's lines changed after it was checked (it has its 4 lines, with other bytes)"},
      {"two lines swapped", "start-doc name=\"Memo\"\nsend-page\nstart-page\nend-doc\n", 4, 0,
       "the script's lines changed after it was checked"},
  };
  std::istringstream first(checked);
  trvhost::ScriptStream check(first, "");
  std::string line;
  // The check pass has to run to the end, since Read describes what has been read so far and is
  // what each play below is measured against.
  while (check.NextLine(&line)) {
  }
  ASSERT_EQ(check.Read().lines, 4);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::istringstream input(row.played);
    trvhost::ScriptStream play(input, "");
    // Set before the first Next, so that the whole play is held against the checked script.
    play.ExpectSame(check.Read());
    ScriptCommand command;
    ScriptError error;
    size_t commands = 0;
    while (play.Next(&command, &error)) ++commands;
    EXPECT_EQ(commands, row.commands);
    EXPECT_EQ(error.line, row.line);
    // Searching for an empty string succeeds in any message, so a row without a mistake needs an
    // exact comparison.
    if (row.message.empty()) {
      EXPECT_EQ(error.message, "");
    } else {
      EXPECT_NE(error.message.find(row.message), std::string::npos) << error.message;
    }
  }
}

TEST(HostScript, NulInTheMiddleOfALineIsRefused) {
  std::vector<ScriptCommand> commands;
  ScriptError error;
  // The explicit length carries the NUL into the string: 11 bytes for the first line and 12 for
  // the second make 23.
  EXPECT_FALSE(ReadScript(std::string("start-page\n send\0-page\n", 23), &commands, &error));
  EXPECT_EQ(error.line, 2);
  // rfind with position 0 matches only at the start, so this checks that the description begins
  // with the line number and then the message.
  EXPECT_EQ(trvhost::DescribeError(error).rfind("line 2: a control character", 0), 0u);
}

}  // namespace
