// Plays a UI script (os/win32/ui_script.h) as the user: installed as the host's part of the
// modal loop (UserHostOnModalIdle), it plays one user action each time a modal dialog has
// nothing left to dispatch, against that dialog (the innermost one when dialogs nest).  An
// expected message box or file dialog only prepares the answer, so it is played together
// with the action after it.  Controls are found by id among the dialog's visible windows, nearest first (a
// sheet's own buttons before its page's controls), so a control on a page not shown is not
// found, as a user could not reach it.
//
// A failure (a control that is not there or cannot take the action, a message box other than
// the one expected, a file dialog nobody answered or that cannot give the answer) stops the run: from then on every
// modal loop is told the user has nothing more to do, so each open dialog ends with -1 and a sheet is cancelled. Finish
// names the line to blame.
//
// A player plays the dialogs of the thread that made it, with the message boxes and file
// dialogs that thread shows: sheets on several threads are each played by their own player.
#pragma once

#include "os/win32/ui_script.h"
#include "os/win32/user.h"

#include <string>
#include <vector>

class UiScriptPlayer {
 public:
  struct Options {
    HINSTANCE strings = nullptr;       // the module whose string table expect-box ids name
    std::string snapshotFolder = ".";  // where snapshot files are written
  };

  UiScriptPlayer(std::vector<UiAction> actions, Options options);
  // Hands the modal loop back to no one when the player was installed.
  ~UiScriptPlayer();
  UiScriptPlayer(const UiScriptPlayer&) = delete;
  UiScriptPlayer& operator=(const UiScriptPlayer&) = delete;

  // Becomes the host's part of every modal loop of the calling thread from now on, and prepares
  // the answers of the expect-box lines the script starts with, for the boxes a sheet shows
  // while it opens (the settings it opens with in conflict), before its loop first idles.
  void Install();
  // What the modal loop calls when idle: plays the next user action (with the expected
  // message boxes before it) against the dialog.  False when the run has failed or the script
  // has no action left (which fails it: a dialog is still open).
  bool Step(HWND dialog);
  // After the run: false with the first error, also for actions the run never reached and
  // message boxes or file dialogs expected that never came.
  [[nodiscard]] bool Finish(UiScriptError* error);

  bool Failed() const { return failed_; }
  // The texts each snapshot shows cut (os/win32/user.h, UserHostCutTexts), a line each naming
  // the picture and the control.
  const std::vector<std::string>& CutTexts() const { return cutTexts_; }

 private:
  struct ExpectedBox {
    int line;
    std::u16string text;
  };

  [[nodiscard]] bool Play(const UiAction& action, HWND dialog);
  // Matches the message boxes and file dialogs shown since the last look with the ones
  // expected.
  [[nodiscard]] bool CheckAnswers();
  bool Fail(int line, const std::string& message);

  std::vector<UiAction> actions_;
  Options options_;
  size_t next_ = 0;
  int currentLine_ = 0;  // of the last user action played
  std::vector<ExpectedBox> expectedBoxes_;
  // answer-boxes: the answer every box gets from then on; 0 while boxes are named one by one.
  INT answerAll_ = 0;
  DWORD thread_;  // the thread it plays: the boxes and file dialogs of others are not its own
  size_t boxesSeen_ = 0;
  std::vector<int> expectedFileDialogs_;  // the lines of their answers
  size_t fileDialogsSeen_ = 0;
  bool installed_ = false;
  bool failed_ = false;
  UiScriptError error_;
  std::vector<std::string> cutTexts_;
};
