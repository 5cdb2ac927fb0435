#include "display/readme_registry.h"

#include "containers/bitset.h"
#include "platform/memory.h"
#include "ui/colours.h"
#include "ui/exits.h"

#include <cstring>

namespace vlm {

namespace {

// The readme menu opens at row 4 and may reach down to the screen's last row: its frame
// takes two rows, so this many items fit.
constexpr int kReadmeMenuMaxItems = 25 - kReadmeMenuTop - 2;
// A longer list scrolls, one row shorter: its lower frame line, which is pressed to scroll,
// stays off the last screen row, where a press near the left is the Escape button.
constexpr int kReadmeMenuScrollRows = kReadmeMenuMaxItems - 1;
// A name that would make the menu wider than the screen is cut in the menu.
constexpr std::size_t kReadmeMenuMaxName = 80 - kReadmeMenuLeft - 4;

// Letters in upper case, as the menu compares its keys.
int upperKey(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Copies at most max characters of text (of length n) into a buffer of max + 1 bytes.
void copyCut(char* to, const char* from, std::size_t n, std::size_t max) {
    if (n > max) n = max;
    std::memmove(to, from, n);
    to[n] = '\0';
}

} // namespace

ReadmeRegistry::~ReadmeRegistry() {
    for (int i = 0; i < readmeCount; ++i) release(readmeNames[i]);
    release(readmeNames);
    release(readmeKeys);
}

int ReadmeRegistry::registerReadme(const char* path) {
    if (!path) return readmeCount;
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    const std::size_t length = std::strlen(name);

    const std::size_t count = readmeCount;
    auto** names = static_cast<char**>(allocate((count + 1) * sizeof(char*)));
    auto* keys = static_cast<std::uint16_t*>(allocate((count + 1) * sizeof(std::uint16_t)));
    auto* copy = static_cast<char*>(allocate(length + 1));
    if (!names || !keys || !copy) fatalOutOfMemory();
    if (count) {
        std::memcpy(names, readmeNames, count * sizeof(char*));
        std::memcpy(keys, readmeKeys, count * sizeof(std::uint16_t));
    }
    std::memcpy(copy, name, length + 1);
    names[count] = copy;
    keys[count] = menuKey(static_cast<char>(upperKey(static_cast<unsigned char>(name[0]))), 0);
    release(readmeNames);
    release(readmeKeys);
    readmeNames = names;
    readmeKeys = keys;
    return ++readmeCount;
}

std::optional<MenuResult> ReadmeRegistry::pickReadme() {
    if (readmeMenuCount == -1) readmeMenuCount = static_cast<std::int16_t>(readmeCount);
    if (readmeMenuCount <= 0) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(readmeMenuCount);

    // The menu shows the names cut to what fits on the screen; the item number picks the
    // registered name. It shows as many rows as fit below its top and scrolls through the
    // rest.
    auto* items = static_cast<const char**>(allocate(count * sizeof(const char*)));
    auto* texts = static_cast<char*>(allocate(count * (kReadmeMenuMaxName + 1)));
    if (!items || !texts) fatalOutOfMemory();
    for (std::size_t i = 0; i < count; ++i) {
        char* text = texts + i * (kReadmeMenuMaxName + 1);
        copyCut(text, readmeNames[i], std::strlen(readmeNames[i]), kReadmeMenuMaxName);
        items[i] = text;
    }
    const MenuItems menuItems{static_cast<std::uint16_t>(count), items, readmeKeys};
    BitSetN everyItem(static_cast<std::uint16_t>(count));
    if (!everyItem.storage()) fatalOutOfMemory();
    for (std::size_t i = 0; i < count; ++i) everyItem.add(static_cast<std::uint16_t>(i));
    MenuResult answer;
    {
        const int rows =
            count <= kReadmeMenuMaxItems ? static_cast<int>(count) : kReadmeMenuScrollRows;
        Menu menu(nullptr, kReadmeMenuTop, kReadmeMenuLeft, mainMenuScheme, everyItem, menuItems,
                  rows);
        answer = menu.run();
    }
    release(texts);
    release(items);
    return answer;
}

} // namespace vlm
