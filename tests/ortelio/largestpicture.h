// The largest picture the exports take, and the process's memory while one runs on it.
#pragma once

#include <opencv2/core.hpp>

#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

namespace largest {

const cv::Size kSize(14600, 8212); // 119.9 MP, 16:9
constexpr double kPeakLimitMb = 2048.0;

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in MB, 0 when unreadable.
inline double statusMb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0.0;
}

// Memory freed by what ran before is handed back and the peak set to what the process holds;
// returns that, in MB. statusMb("VmHWM:") is then the peak since.
inline double resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusMb("VmRSS:");
}

} // namespace largest
