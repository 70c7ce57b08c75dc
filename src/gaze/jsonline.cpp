/*
 * Parses the current line with Qt's JSON parser and takes checked members out of the object.
 * JsonLineObject comes first; the other two get its object, and lines must still stand on the same
 * line, since a fault takes its file and line number from there. Success leaves error as it was,
 * so it has to be unset beforehand to tell the outcome.
 */
#include "jsonline.h"

#include "gazetext.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace rira {

namespace {
    GazeReadError at(const TextLines& lines, std::int64_t column, std::string reason)
    {
        return GazeReadError { lines.name(), lines.lineNumber(), column, {}, std::move(reason) };
    }
}

std::optional<QJsonObject> JsonLineObject(const TextLines& lines, std::optional<GazeReadError>& error)
{
    const std::string_view line = lines.line();
    QJsonParseError parse {};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(line.data(), static_cast<qsizetype>(line.size())), &parse);
    if (parse.error != QJsonParseError::NoError) {
        // Qt counts the offset from 0, columns count from 1.
        error = at(lines, parse.offset + 1,
            "is not a JSON object: " + parse.errorString().toStdString() + " in \"" + Shown(line) + "\"");
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = at(lines, 1, "is JSON but not an object: \"" + Shown(line) + "\"");
        return std::nullopt;
    }
    return doc.object();
}

std::optional<double> JsonNumber(
    const QJsonObject& object, const char* key, const TextLines& lines, std::optional<GazeReadError>& error)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined())
        return std::nullopt;
    // A null member is present, so it is refused here, not taken as absent. The parsed object
    // keeps no positions, hence column 0.
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        error = at(lines, 0, std::string("\"") + key + "\" is not a finite number");
        return std::nullopt;
    }
    return v.toDouble();
}

std::optional<std::pair<double, double>> JsonPoint(
    const QJsonObject& object, const char* key, const TextLines& lines, std::optional<GazeReadError>& error)
{
    const QJsonValue v = object.value(QLatin1String(key));
    const QJsonArray a = v.toArray();
    // An absent key is a fault here, unlike in JsonNumber: toArray gives an empty array for it.
    // The size is tested before a[0] and a[1] are touched.
    if (!v.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()
        || !std::isfinite(a[0].toDouble()) || !std::isfinite(a[1].toDouble())) {
        error = at(lines, 0, std::string("\"") + key + "\" is not a point [x, y] of two finite numbers");
        return std::nullopt;
    }
    return std::pair { a[0].toDouble(), a[1].toDouble() };
}

} // namespace rira
