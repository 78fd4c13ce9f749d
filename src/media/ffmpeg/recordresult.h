#pragma once

// What a recorder operation came to. The recorder returns it with a last-error text of its
// own (FFmpeg's, or the library loader's); the page turns both into words. No value is 0, so
// a zero-filled result never passes for success.
enum class RecordResult : int {
    Done = 1,
    Requested, // handed to the external recorder, which reports its start itself
    Busy, // a recording runs, or the previous one is still being written
    LibraryMissing, // FFmpeg's libraries, or a function of theirs, are missing
    InputFailed, // the screen or the microphone can't be opened
    OutputFailed, // the file can't be created or its encoders can't be opened
    WriteFailed, // the file stopped taking data (disk full, file size limit)
};
