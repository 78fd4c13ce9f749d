// Free-text trace for development builds. Nothing in the library calls it.
#pragma once

#include <string>

class CLogFile
{
public:
    // Appends "dd hh:mm:ss  " + text + "\n" (local time) to the fixed file "D:/log.txt";
    // writes nothing when the file cannot be opened.
    static void WriteLog(std::string text);
};
