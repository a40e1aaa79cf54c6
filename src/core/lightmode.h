#ifndef LIGHTMODE_H
#define LIGHTMODE_H

#include <QtGlobal>

// The light modes the luminaire knows, by the byte that names each on the line; any other byte it
// reports is a mode this tool does not know.
namespace LightMode {
inline constexpr uchar Off = 0;
inline constexpr uchar Standby = 30;
inline constexpr uchar Alarm = 100;
} // namespace LightMode

#endif // LIGHTMODE_H
