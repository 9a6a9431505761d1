#pragma once

// The two messages through which a window hears from its menus and controls, and the packing
// of two 16-bit values into one message parameter that goes with them. Every window that
// handles menu commands or tool-bar clicks includes this.

#include "platform/Messaging.h"

#include <cstdint>

// A command for the window (first parameter: the command number in the low 16 bits; second
// parameter: 0). Menus, accelerators and tool-bar buttons all end up here, so a command is
// carried out the same way whichever of them the user chose.
constexpr int WM_COMMAND = WM_USER + 0x300;

// A notification from a child control (first parameter: the control's id in the low 16 bits
// and the notification in the high 16 bits; second parameter: the notification's data).
constexpr int WM_CONTROL = WM_USER + 0x301;

// Two 16-bit values in one parameter, low first; each is kept as an unsigned 16-bit number.
constexpr MsgParam MakeParam(int low, int high) {
    return static_cast<MsgParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                                 static_cast<std::uint32_t>(static_cast<std::uint16_t>(high))
                                     << 16);
}
constexpr int ParamLow(MsgParam param) {
    return static_cast<std::uint16_t>(param & 0xFFFF);
}
constexpr int ParamHigh(MsgParam param) {
    return static_cast<std::uint16_t>((param >> 16) & 0xFFFF);
}
