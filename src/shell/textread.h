// Reading numbers and texts out of the window's boxes.
#pragma once

#include "track/numbertext.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace rira {

// The box's text as 8-bit text; characters outside it become '?', which no reader accepts.
inline std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

// Numbers are read from the whole text (UTF-8), so that a separator beyond 8 bits stays itself.
inline std::optional<std::int32_t> readInt32(const QString& text, DecimalSeparator decimalSeparator)
{
    return textToInt32(text.toStdString(), decimalSeparator);
}

inline std::optional<std::int16_t> readInt16(const QString& text, DecimalSeparator decimalSeparator)
{
    return textToInt16(text.toStdString(), decimalSeparator);
}

inline std::optional<double> readDouble(const QString& text, DecimalSeparator decimalSeparator)
{
    return textToDouble(text.toStdString(), decimalSeparator);
}

} // namespace rira
