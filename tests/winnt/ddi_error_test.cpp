// The status-to-Win32 map at the DDI boundary.
#include "winnt/ddi_error.h"

#include "os/win32k/eng_debug.h"

#include <gtest/gtest.h>

namespace {

struct ErrorRow {
  uint32_t status;
  DWORD error;
};

const ErrorRow kErrorRows[] = {
    {0, 0},
    {1, 31},
    {2, 112},
    {3, 8},
    {4, 1223},
    {5, 1223},
    {6, 31},
    {7, 87},
    {8, 55},
    {9, 31},
    {100, 31},
    {101, 14},
    {102, 1001},
    {103, 1450},
    {104, 31},
    {401, 31},
    {402, 31},
    {403, 1906},
    {450, 50},  // a drawing the device refused:
                // ERROR_NOT_SUPPORTED, so that GDI draws it
                // another way
    {0xFFFF, 31},
    {0x10002, 112},
    {0x10000, 0},
};

TEST(DdiStatusToWin32, Table) {
  for (const ErrorRow& row : kErrorRows) {
    EXPECT_EQ(Win32ErrorFromStatus(row.status), row.error) << "status " << row.status;
  }
}

TEST(DdiStatusToWin32, SetsTheLastErrorOnlyForFailures) {
  for (const ErrorRow& row : kErrorRows) {
    EngSetLastError(0xABCD);
    SetLastErrorFromStatusCode(row.status);
    EXPECT_EQ(EngGetLastError(), row.error == 0 ? 0xABCDu : row.error) << "status " << row.status;
  }
}

}  // namespace
