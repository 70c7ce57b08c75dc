// Reads a GPS track file (.DAT): 13 comma-separated items per record, records counted by items.
#pragma once

#include "tracktable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rira {

// Where and why a file is not a valid track.
struct TrackReadError {
    enum class Kind {
        CannotOpen, // the file could not be opened; found holds the system's reason
        CannotRead, // reading stopped part way; found holds the system's reason
        NotANumber, // a number item holds other text (or nothing)
        OutOfRange, // a number item does not fit its field
        UnclosedQuote, // a quoted time has no closing quote on its line
        TextAfterQuote, // a quoted time is followed by more than a comma or a line end
        EndInsideRecord, // the file ends before the record has its 13 items
        NoRecord, // the file holds no record at all
        TooManyRecords, // more records than a 32-bit count holds
        ItemTooLong, // an item runs on for more than a block without a comma or a line end
        TooLarge, // the records would not fit in the computer's memory
    };
    std::string file; // path as given
    std::int64_t record = 0; // 1-based record being read, 0 when the file could not be opened
    std::int64_t line = 0; // 1-based text line of the offending item, 0 when not applicable
    int item = 0; // 1..13, 0 when not applicable
    std::string expected; // e.g. "a 16-bit whole number", "a closing quote"
    std::string found; // the offending text, cut to a readable length and escaped; may be empty
    bool foundIsText = true; // false when found describes what was there ("the end of the file")
    Kind kind = Kind::CannotOpen;

    // One readable message naming file, record, line, item, what was expected and what was found.
    std::string message() const;
};

// Called now and then with the bytes read so far and the file size; returning false cancels.
using TrackReadProgress = std::function<bool(std::int64_t bytesDone, std::int64_t bytesTotal)>;

struct TrackReadResult {
    std::optional<TrackTable> table; // set on success (at least one record)
    std::optional<TrackReadError> error; // set when the file was refused
    bool cancelled = false; // set when progress returned false
};

// How items are read where the format leaves room: line ends may be CRLF, LF or CR; blank lines
// and blanks before or after an item are skipped; an empty item (two commas, or a comma before a
// line end) is an empty time in item 2 and an error in a number item; a whole-number item written
// with a fraction is rounded half to even and must still fit its field; a UTF-8 byte order mark at
// the start is skipped; a quoted time must close on its own line.
//
// An end-of-file mark (0x1A) or NUL padding after the last record, up to the end of the file, is
// skipped as the tail that old editors and loggers leave; anywhere else such a byte is an error.
//
// Reads the whole file in one pass. Never returns a partial table. Only a regular file is opened (a
// named pipe or a device is refused without waiting on it), and a file whose size changes while it
// is read is refused. The path is in the system's 8-bit file name encoding (QFile::encodeName), and
// the error message names it in the same.
TrackReadResult ReadTrackFile(const std::string& path, const TrackReadProgress& progress = {});

// The same reading of a track held in memory; `name` stands for the file in the error message.
TrackReadResult ReadTrackBytes(std::string_view bytes, const std::string& name);

} // namespace rira
