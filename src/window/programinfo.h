#pragma once

#include <QString>

// The names the program shows.
namespace ProgramInfo {

// The application title: the task bar's name for the program and the error box's caption.
inline QString title() {
    return QStringLiteral("Dorvath");
}
// The main window's caption.
inline QString caption() {
    return QStringLiteral("Vandrel Pellisk v0.2");
}
// The desktop entry and icon name.
inline QString desktopId() {
    return QStringLiteral("org.vandrel.Dorvath");
}

} // namespace ProgramInfo
