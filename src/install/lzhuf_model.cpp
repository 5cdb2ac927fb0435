#include "install/lzhuf_model.h"

#include <cstring>

namespace vlm {

void resetHuffmanModel(HuffmanModel& model) {
    for (unsigned s = 0; s < SYMBOL_COUNT; ++s) {
        model.frequency[s] = 1;
        model.child[s] = static_cast<std::uint16_t>(s + NODE_COUNT);
        model.parent[s + NODE_COUNT] = static_cast<std::uint16_t>(s);
    }
    unsigned i = 0;
    for (unsigned j = SYMBOL_COUNT; j < NODE_COUNT; ++j, i += 2) {
        model.frequency[j] =
            static_cast<std::uint16_t>(model.frequency[i] + model.frequency[i + 1]);
        model.child[j] = static_cast<std::uint16_t>(i);
        model.parent[i] = model.parent[i + 1] = static_cast<std::uint16_t>(j);
    }
    model.frequency[NODE_COUNT] = 0xFFFF;
    model.parent[ROOT_NODE] = 0;
}

void rebuildHuffmanModel(HuffmanModel& model) {
    std::uint16_t* const frequency = model.frequency;
    std::uint16_t* const child = model.child;
    std::uint16_t* const parent = model.parent;
    // Gather the leaves at the front with halved frequencies (a leaf of 1 stays at 1).
    unsigned j = 0;
    for (unsigned i = 0; i < NODE_COUNT; ++i) {
        if (child[i] >= NODE_COUNT) {
            frequency[j] = static_cast<std::uint16_t>((frequency[i] + 1u) / 2u);
            child[j] = child[i];
            ++j;
        }
    }
    // Join pairs in order; each new node goes after every node of equal frequency.
    unsigned i = 0;
    for (j = SYMBOL_COUNT; j < NODE_COUNT; ++j, i += 2) {
        const std::uint16_t f = static_cast<std::uint16_t>(frequency[i] + frequency[i + 1]);
        frequency[j] = f;
        unsigned k = j - 1;
        while (f < frequency[k]) --k;
        ++k;
        const std::size_t moved = j - k;
        std::memmove(&frequency[k + 1], &frequency[k], moved * sizeof frequency[0]);
        std::memmove(&child[k + 1], &child[k], moved * sizeof child[0]);
        frequency[k] = f;
        child[k] = static_cast<std::uint16_t>(i);
    }
    // Reconnect the parents.
    for (i = 0; i < NODE_COUNT; ++i) {
        const unsigned k = child[i];
        if (k >= NODE_COUNT) {
            parent[k] = static_cast<std::uint16_t>(i);
        } else {
            parent[k] = parent[k + 1] = static_cast<std::uint16_t>(i);
        }
    }
}

} // namespace vlm
