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

inline std::optional<std::int32_t> readInt32(const QString& text, char decimalSeparator)
{
    return textToInt32(latin1(text), decimalSeparator);
}

inline std::optional<std::int16_t> readInt16(const QString& text, char decimalSeparator)
{
    return textToInt16(latin1(text), decimalSeparator);
}

inline std::optional<double> readDouble(const QString& text, char decimalSeparator)
{
    return textToDouble(latin1(text), decimalSeparator);
}

} // namespace rira
