// One line of a JSON-lines file read as an object, with the line and character of a fault.
#pragma once

#include "textlines.h"

#include <QJsonObject>

#include <optional>

namespace rira {

// The current line of `lines` as a JSON object; std::nullopt with `error` set when it is not one.
std::optional<QJsonObject> JsonLineObject(const TextLines& lines, std::optional<GazeReadError>& error);

// A member that must be a finite number: std::nullopt with `error` set (naming `key`) when it is
// another thing. Absent members are std::nullopt without an error.
std::optional<double> JsonNumber(
    const QJsonObject& object, const char* key, const TextLines& lines, std::optional<GazeReadError>& error);

// [x, y] of two finite numbers; std::nullopt with `error` set when it is anything else.
std::optional<std::pair<double, double>> JsonPoint(
    const QJsonObject& object, const char* key, const TextLines& lines, std::optional<GazeReadError>& error);

} // namespace rira
