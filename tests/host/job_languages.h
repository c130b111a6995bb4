// The three languages a host test prints its jobs in: the shipped models' data files, named as a
// failure message names them.
#pragma once

namespace joblanguages {

struct Language {
  const char* name;
  const char* data;
};

inline constexpr Language kLanguages[] = {
    {"PCL 5e", TRV_DRIVER_DATA_FILE},
    {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL},
    {"PostScript", TRV_DRIVER_DATA_FILE_PS},
};

}  // namespace joblanguages
