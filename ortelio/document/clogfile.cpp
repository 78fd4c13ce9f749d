/*
 * Stamps a line of text with the local time and appends it, opening and closing the log within the
 * call so no handle outlives it.
 */
#include "clogfile.h"

#include <cstdio>
#include <ctime>

void CLogFile::WriteLog(std::string text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local))
        return;
    // A stamp such as "05 09:03:07  " takes 14 bytes with its terminator.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d %02d:%02d:%02d  ", local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    std::FILE *file = std::fopen("D:/log.txt", "a");
    if (!file)
        return;
    std::fprintf(file, "%s%s\n", stamp, text.c_str());
    std::fclose(file);
}
