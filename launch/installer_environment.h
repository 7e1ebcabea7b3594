// The environment the installer program is started with.
#pragma once

#include <string>
#include <vector>

// The entries of environment ("NAME=value") without the variables that make
// the managed runtime load a profiler library into the program
// (COR_ENABLE_PROFILING, COR_PROFILER, COR_PROFILER_PATH and their _32 and
// _64 forms, names in any case): the installer runs elevated, and these come
// from the user's own settings. The names of the entries taken out, as
// written, go to dropped; every other entry stays as it is, in its order.
std::vector<std::wstring> WithoutProfilerVariables(const std::vector<std::wstring>& environment,
                                                   std::vector<std::wstring>& dropped);
