// Open flags and permission bits of the kernel file layer (the C runtime's values).
#pragma once

namespace kmrt {

constexpr int KM_O_RDONLY = 0x0;
constexpr int KM_O_WRONLY = 0x1;
constexpr int KM_O_RDWR = 0x2;
constexpr int KM_O_ACCESS_MASK = 0x3;  // 3 is not a valid access
constexpr int KM_O_APPEND = 0x8;
constexpr int KM_O_RANDOM = 0x10;
constexpr int KM_O_SEQUENTIAL = 0x20;
constexpr int KM_O_TEMPORARY = 0x40;  // delete on close
constexpr int KM_O_CREAT = 0x100;
constexpr int KM_O_TRUNC = 0x200;
constexpr int KM_O_EXCL = 0x400;
constexpr int KM_O_SHORT_LIVED = 0x1000;
constexpr int KM_O_TEXT = 0x4000;
constexpr int KM_O_BINARY = 0x8000;

constexpr int KM_S_IWRITE = 0x80;
constexpr int KM_S_IREAD = 0x100;

// Sharing modes of the handle layer.
constexpr int KM_SH_DENYRW = 16;
constexpr int KM_SH_DENYWR = 32;
constexpr int KM_SH_DENYRD = 48;
constexpr int KM_SH_DENYNO = 64;

}  // namespace kmrt
