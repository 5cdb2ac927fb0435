// The colour and frame sets handed to every window. Attributes are text-mode attribute
// bytes: background in the high nibble, foreground in the low nibble.
#pragma once

#include <cstdint>

namespace vlm {

struct ColourScheme {
    std::uint8_t boxStyle;  // frame style for drawBoxAt
    std::uint8_t normal;    // ordinary text
    std::uint8_t highlight; // selection bar, default button
    std::uint8_t dim;       // menus: items that cannot be chosen
    std::uint8_t hotkey;    // menus: key letter of a choosable item
};

// Memory-model and drive menus.
inline constexpr ColourScheme menuScheme{0, 0x1F, 0x70, 0x17, 0x70};
// Menus of the option dialogue and the install display; framed panels of the dialogue.
inline constexpr ColourScheme mainMenuScheme{0, 0x1F, 0x70, 0x17, 0x1F};
// Full-screen background frame of the option dialogue.
inline constexpr ColourScheme backgroundScheme{0, 0x30, 0x07, 0, 0};
// Banner window of the option dialogue.
inline constexpr ColourScheme screenScheme{0, 0x0F, 0x07, 0, 0};
// Status window of the installation screen.
inline constexpr ColourScheme panelScheme{1, 0x1E, 0x14, 0, 0};
// Framed readme and directory-tree display of the installation screen.
inline constexpr ColourScheme displayScheme{1, 0x1E, 0x1B, 0, 0};
// Installed-total window of the installation screen.
inline constexpr ColourScheme installedScheme{1, 0x13, 0x1B, 0, 0};
// Framed windows of the abort and fatal-error paths.
inline constexpr ColourScheme alertScheme{1, 0x4F, 0x70, 0, 0};
// Question boxes, and one message.
inline constexpr ColourScheme questionScheme{1, 0x43, 0x7B, 0, 0};
// Most message windows.
inline constexpr ColourScheme messageScheme{0, 0x1E, 0x70, 0, 0};
// The remaining message windows.
inline constexpr ColourScheme noticeScheme{1, 0x1E, 0x63, 0, 0};

} // namespace vlm
