// A table of delimited text (CSV, or tab-separated) read row by row over TextLines: the first line
// names the columns, every column is found by its name, and every row must have as many fields as
// the header. Quoted fields (RFC 4180) are taken within one line. Numbers are read with their row
// and column in the error.
#pragma once

#include "gazetext.h"
#include "textlines.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rira {

// More columns than any export has: a line with more is damage, refused before it is split further.
constexpr std::size_t kMaxColumns = 10000;

class CsvTable {
public:
    explicit CsvTable(TextLines& lines)
        : m_lines(lines)
    {
    }

    // Reads the header line. `separator` 0 picks a tab when the header holds one, else a comma.
    bool readHeader(char separator = 0);
    char separator() const { return m_separator; }
    // The header's names, as read.
    const std::vector<std::string>& names() const { return m_names; }
    // The index of the column named `name` exactly (blanks around ignored), -1 when none.
    int column(std::string_view name) const;
    // The index of a column whose name starts with `prefix`, -1 when none.
    int columnStartingWith(std::string_view prefix) const;
    // Fails naming every name of `wanted` that is not a column: "`what` needs the columns ...".
    bool require(std::initializer_list<std::string_view> wanted, const std::string& what);

    // The next row with fields (blank lines are skipped). False at the end or on an error.
    bool nextRow();
    std::string_view field(int column) const { return m_fields[static_cast<std::size_t>(column)]; }
    bool isEmpty(int column) const { return Trimmed(field(column)).empty(); }
    std::int64_t line() const { return m_lines.lineNumber(); }

    // The field as a number, or std::nullopt with the error set.
    std::optional<double> number(int column, bool decimalComma = false);
    // The field as a whole number read exactly, or std::nullopt with the error set.
    std::optional<std::int64_t> whole(int column);
    // The field as a time in whole nanoseconds read exactly (see ReadNanos), or std::nullopt with
    // the error set.
    std::optional<std::int64_t> nanos(int column, int unitDigits, bool decimalComma = false);

    // Sets the error at the current line and `column` (-1: the row as a whole).
    void fail(int column, std::string reason);
    // The error of the table or of its lines.
    std::optional<GazeReadError> error() const { return m_error ? m_error : m_lines.error(); }
    const std::string& file() const { return m_lines.name(); }

private:
    bool split(std::string_view line);

    TextLines& m_lines;
    char m_separator = ',';
    std::vector<std::string> m_names;
    std::vector<std::string_view> m_fields;
    std::deque<std::string> m_unquoted; // fields whose quotes had to be undone, for this row
    std::optional<GazeReadError> m_error;
};

} // namespace rira
