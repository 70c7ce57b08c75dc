// The file dialogs' filters that more than one of the window's commands shows.
#pragma once

namespace rira {

// The CSV logs this program writes (Log Data's CSV, Export Log as CSV): Continue Log and Compare With
// Log choose one.
inline constexpr char kCsvLogFilter[] = "CSV Logs (*.csv);;All Files (*)";

} // namespace rira
