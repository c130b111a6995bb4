// The comdlg32 calls of the user-mode layer: the file dialog that opens files.  No one sits at
// a screen, so the dialog is answered by the host from a queue (UserHostAnswerFileDialog), as
// a user would answer it: a folder and files among those it offers there, or Cancel.  The
// dialog offers the regular files of the folder that match the chosen filter's patterns,
// leaving out those the layer marks hidden (os/win32/files.h).  Paths are host paths, '/'
// the separator.  OPENFILENAMEW keeps its natural 64-bit layout.
#pragma once

#include "os/win32/user.h"

#include <string>
#include <vector>

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of a display text and its patterns ("*.pfm;*.pcm"), each
                        // ending with a NUL, the list with a second NUL
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // the filter shown, from 1; the one chosen on return
  LPWSTR lpstrFile;    // the answer
  DWORD nMaxFile;      // its size in characters
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // where the (first) name starts in lpstrFile
  WORD nFileExtension;  // where its extension starts; 0 for none or several files
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError's answers.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The owner is disabled while the dialog runs.  TRUE with the answer in lpstrFile: one file as
// its full path; several (OFN_ALLOWMULTISELECT) as the folder, a NUL, each name with a NUL
// after it and a second NUL at the end.  lpstrFileTitle (when given) gets the first name and
// nFilterIndex the filter chosen.  FALSE on Cancel (CommDlgExtendedError 0) and on failure: a
// record of another size, an answer that does not fit nMaxFile (FNERR_BUFFERTOOSMALL, and the
// first character of lpstrFile holds the size it needs), an answer the dialog cannot give
// (FNERR_INVALIDFILENAME) or no answer at all (CDERR_INITIALIZATION).
BOOL GetOpenFileNameW(OPENFILENAMEW* lpofn);
// Why the last file dialog of this thread failed; 0 after a success or Cancel.
DWORD CommDlgExtendedError();

// ---------------------------------------------------------------------------------------------
// Host control

// The user's answer to the next file dialog of the calling thread (each UI thread has its own
// user's answers).
struct FileDialogAnswer {
  bool cancel = false;
  std::u16string folder;              // empty: the folder the dialog opens in
  std::vector<std::u16string> names;  // files among those the dialog offers in the folder
  UINT filterIndex = 0;               // the filter chosen, from 1; 0 keeps the dialog's
};
void UserHostAnswerFileDialog(const FileDialogAnswer& answer);
// The calling thread's answers not used yet.
size_t UserHostPendingFileDialogAnswers();

// A file dialog as it was shown and answered.
struct FileDialogRecord {
  HWND owner = nullptr;
  std::u16string title;
  std::vector<std::u16string> filters;  // display text and patterns, in pairs
  UINT filterIndex = 0;                 // the filter shown
  DWORD flags = 0;
  std::u16string folder;                // the folder of the answer
  std::vector<std::u16string> offered;  // the files offered there under the chosen filter
  bool answered = false;                // false when no answer was queued
  BOOL result = FALSE;
  std::string refusal;  // why the answer could not be given
  DWORD thread = 0;     // that showed the dialog
};
// Every file dialog shown, by any thread, in order.
std::vector<FileDialogRecord> UserHostFileDialogs();
// Forgets the answers and the records; for tests (UserHostReset calls it).
void UserHostResetFileDialogs();
