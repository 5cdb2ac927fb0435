// The registry of the readme files that the readme archive brought, in the order they were
// extracted, and the menu that picks one of them to read.
#pragma once

#include "ui/menu.h"

#include <cstdint>
#include <optional>

namespace vlm {

// Where the readme menu opens.
constexpr int kReadmeMenuTop = 4;
constexpr int kReadmeMenuLeft = 4;

// One registry serves one installation run; the names are released with it.
class ReadmeRegistry {
  public:
    ReadmeRegistry() = default;
    ~ReadmeRegistry();
    ReadmeRegistry(const ReadmeRegistry&) = delete;
    ReadmeRegistry& operator=(const ReadmeRegistry&) = delete;

    // Registers a readme file by its DOS path (the name is the part after the last
    // backslash). With nullptr only the count is returned. Returns readmeCount.
    int registerReadme(const char* path);
    // The readme menu: the chosen item (from 1) or cancelled; nothing (and no menu) with no
    // readme file. The number of files is taken at the first pick; the menu shows at most
    // the 19 that fit below its row on the screen and scrolls through the rest.
    std::optional<MenuResult> pickReadme();

    // File names (without directory) of the registered readme files, in extraction order.
    char** readmeNames = nullptr;
    // Menu key of each name: its first character, at position 0.
    std::uint16_t* readmeKeys = nullptr;
    // Number of registered readme files.
    std::uint16_t readmeCount = 0;
    // readmeCount as taken at the first pick (-1 before it), used for every later pick.
    std::int16_t readmeMenuCount = -1;
};

} // namespace vlm
