// A distance as the Distance command writes it ("0243.61 m"), with the user's decimal separator.
#pragma once

#include "track/numbertext.h"

#include <QLocale>
#include <QString>

namespace rira {

inline QString distanceText(double metres, const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    const char separator = point.isEmpty() ? '.' : point.at(0).toLatin1();
    return QString::fromStdString(formatDistance(metres, separator)) + QStringLiteral(" m");
}

} // namespace rira
