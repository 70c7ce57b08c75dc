/*
 * Splits delimited text into rows of string views, looked up by the header's names, and stops at
 * the first failure. The header must be read before any row, because it fixes the separator, the
 * names and the number of fields a row needs. Each row is then cut up by split() and checked,
 * after which number(), whole() and nanos() convert single fields. Failures set m_error, which
 * ends further rows, so a caller looping on nextRow() must ask error() afterwards to tell a
 * refusal from the end.
 */
#include "csvtable.h"

#include <cstring>

namespace rira {

bool CsvTable::readHeader(char separator)
{
    for (;;) {
        if (!m_lines.next()) {
            // A read error is already held by m_lines and reaches the caller through error(), so
            // only a real end is reported as empty.
            if (!m_lines.error())
                fail(-1, "holds no header line: it is empty");
            return false;
        }
        if (!Trimmed(m_lines.line()).empty())
            break;
    }
    const std::string_view header = m_lines.line();
    // Must be set before split(), which cuts at m_separator.
    m_separator = separator ? separator : header.find('\t') != std::string_view::npos ? '\t' : ',';
    if (!split(header))
        return false;
    m_names.clear();
    // Owned copies, because m_fields is refilled for every row.
    for (const std::string_view f : m_fields)
        m_names.emplace_back(Trimmed(f));
    return true;
}

int CsvTable::column(std::string_view name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

int CsvTable::columnStartingWith(std::string_view prefix) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (std::string_view(m_names[i]).starts_with(prefix))
            return static_cast<int>(i);
    }
    return -1;
}

bool CsvTable::require(std::initializer_list<std::string_view> wanted, const std::string& what)
{
    std::string missing;
    int count = 0;
    for (const std::string_view name : wanted) {
        if (column(name) >= 0)
            continue;
        missing += (missing.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        ++count;
    }
    if (count == 0)
        return true;
    // Column 0 means the line as a whole, as in fail().
    m_error = GazeReadError { file(), 1, 0, {},
        std::string(count == 1 ? "has no column " : "has no columns ") + missing + ": it is not " + what };
    return false;
}

// Refills m_fields with views into `line`, or into m_unquoted for quoted fields. A quote opens a
// quoted field only as the field's first character; elsewhere it is plain text.
bool CsvTable::split(std::string_view line)
{
    m_fields.clear();
    m_unquoted.clear();
    std::size_t i = 0;
    for (;;) {
        if (m_fields.size() == kMaxColumns) {
            fail(-1, "has more than " + std::to_string(kMaxColumns) + " columns: no export has so many");
            return false;
        }
        if (i < line.size() && line[i] == '"') {
            // A quoted field: up to the closing quote, "" standing for one quote.
            std::string text;
            std::size_t j = i + 1;
            for (;;) {
                const std::size_t q = line.find('"', j);
                if (q == std::string_view::npos) {
                    m_fields.emplace_back();
                    fail(static_cast<int>(m_fields.size()) - 1,
                        "a quoted field has no closing quote on its line");
                    return false;
                }
                text.append(line.substr(j, q - j));
                // For "a""b",c the quote at 2 is doubled, so text becomes a" and the search
                // resumes at 4; the quote at 5 closes the field, leaving i at the comma.
                if (q + 1 < line.size() && line[q + 1] == '"') {
                    text += '"';
                    j = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
            m_unquoted.push_back(std::move(text));
            // The view stays good while more fields are added: a deque's push_back does not move
            // its elements, as a vector's could.
            m_fields.emplace_back(m_unquoted.back());
            if (i == line.size())
                return true;
            if (line[i] != m_separator) {
                fail(static_cast<int>(m_fields.size()) - 1,
                    "a quoted field is followed by more than a separator");
                return false;
            }
            ++i;
            if (i == line.size()) {
                m_fields.emplace_back();
                return true;
            }
            continue;
        }
        const void* hit
            = i < line.size() ? std::memchr(line.data() + i, m_separator, line.size() - i) : nullptr;
        // After a trailing separator i equals line.size() and substr gives an empty field, so "a,"
        // has two fields.
        if (!hit) {
            m_fields.push_back(line.substr(i));
            return true;
        }
        const auto s = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
        m_fields.push_back(line.substr(i, s - i));
        i = s + 1;
    }
}

bool CsvTable::nextRow()
{
    if (m_error)
        return false;
    for (;;) {
        if (!m_lines.next())
            return false;
        if (!Trimmed(m_lines.line()).empty())
            break;
    }
    if (!split(m_lines.line()))
        return false;
    // field() does not check its index, so this equality is what makes every index from column()
    // usable on the row.
    if (m_fields.size() != m_names.size()) {
        fail(-1,
            "has " + std::to_string(m_fields.size()) + " fields where the header names "
                + std::to_string(m_names.size()) + " columns");
        return false;
    }
    return true;
}

// `column` must be a found index: the -1 of column() would turn into a huge one in field().
std::optional<double> CsvTable::number(int column, bool decimalComma)
{
    NumberRead r = ReadNumber(field(column), decimalComma);
    if (!r.value)
        fail(column, std::move(r.why));
    return r.value;
}

std::optional<std::int64_t> CsvTable::whole(int column)
{
    WholeRead r = ReadWhole(field(column));
    if (!r.value)
        fail(column, std::move(r.why));
    return r.value;
}

std::optional<std::int64_t> CsvTable::nanos(int column, int unitDigits, bool decimalComma)
{
    NanosRead r = ReadNanos(field(column), unitDigits, decimalComma);
    if (!r.value)
        fail(column, std::move(r.why));
    return r.value;
}

void CsvTable::fail(int column, std::string reason)
{
    // The first error stays, since later ones may only follow from it.
    if (m_error)
        return;
    GazeReadError e;
    e.file = file();
    e.line = m_lines.lineNumber();
    // Indices count from 0 but errors count from 1: index 2 is reported as column 3, and -1 as 0.
    e.column = column >= 0 ? column + 1 : 0;
    if (column >= 0 && static_cast<std::size_t>(column) < m_names.size())
        e.columnName = m_names[static_cast<std::size_t>(column)];
    e.reason = std::move(reason);
    m_error = std::move(e);
}

} // namespace rira
