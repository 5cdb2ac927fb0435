// The adaptive Huffman model of the LZHUF method, shared by the decoder and the encoder:
// 314 symbols (256 literal bytes and the match lengths 3 to 60) in a tree of 627 nodes kept
// in frequency order, rebuilt with halved frequencies when the root reaches 0x8000.
// The update runs once per symbol, so it is inline.
#pragma once

#include <cstdint>

namespace vlm {

constexpr unsigned RING_SIZE = 4096;
constexpr unsigned MAX_MATCH = 60;
constexpr unsigned MATCH_THRESHOLD = 2;
constexpr unsigned SYMBOL_COUNT = 314;
constexpr unsigned NODE_COUNT = 627;
constexpr unsigned ROOT_NODE = 626;
constexpr unsigned FREQ_LIMIT = 0x8000;
constexpr unsigned BLOCK_SIZE = 4096;
constexpr unsigned char INITIAL_FILL = 0x20;
constexpr unsigned START_POSITION = RING_SIZE - MAX_MATCH;

struct HuffmanModel {
    // Frequency of each node; entry NODE_COUNT is a sentinel that always holds 0xFFFF.
    std::uint16_t frequency[NODE_COUNT + 1];
    // Inner node: index of its first child (the second is that + 1). Leaf: NODE_COUNT + symbol.
    std::uint16_t child[NODE_COUNT];
    // 0..626: parent of each node; 627..940: the leaf node of symbol (index - 627).
    std::uint16_t parent[NODE_COUNT + SYMBOL_COUNT];
};

void resetHuffmanModel(HuffmanModel& model);
void rebuildHuffmanModel(HuffmanModel& model);

// The last node from `from` on whose frequency is below k, given frequency[from] < k.
// The frequencies rise with the node index and the sentinel ends them, so a galloping
// search finds the end of a long run of equal frequencies quickly.
inline unsigned lastBelow(const std::uint16_t* frequency, unsigned from, unsigned k) {
    unsigned step = 1;
    unsigned high = from + 1;
    while (frequency[high] < k) {
        from = high;
        step *= 2;
        high = from + step < NODE_COUNT ? from + step : NODE_COUNT;
    }
    while (high - from > 1) {
        const unsigned middle = from + (high - from) / 2;
        if (frequency[middle] < k) {
            from = middle;
        } else {
            high = middle;
        }
    }
    return from;
}

// Node n has just reached frequency k, above that of node n + 1: moves it behind the last
// node of lower frequency by exchanging it with that node, l, and returns l.
inline unsigned promoteNode(HuffmanModel& model, unsigned n, unsigned k) {
    std::uint16_t* const frequency = model.frequency;
    std::uint16_t* const child = model.child;
    std::uint16_t* const parent = model.parent;
    unsigned l = n + 1;
    for (int steps = 0; k > frequency[l + 1]; ++l) {
        if (++steps == 4) {
            l = lastBelow(frequency, l + 1, k);
            break;
        }
    }
    frequency[n] = frequency[l];
    frequency[l] = static_cast<std::uint16_t>(k);
    const unsigned i = child[n];
    parent[i] = static_cast<std::uint16_t>(l);
    if (i < NODE_COUNT) parent[i + 1] = static_cast<std::uint16_t>(l);
    const unsigned j = child[l];
    child[l] = static_cast<std::uint16_t>(i);
    parent[j] = static_cast<std::uint16_t>(n);
    if (j < NODE_COUNT) parent[j + 1] = static_cast<std::uint16_t>(n);
    child[n] = static_cast<std::uint16_t>(j);
    return l;
}

// Counts one more occurrence from node n up to the root, keeping the nodes in frequency order.
inline void updateFromNode(HuffmanModel& model, unsigned n) {
    std::uint16_t* const frequency = model.frequency;
    do {
        const unsigned k = ++frequency[n];
        if (k > frequency[n + 1]) [[unlikely]]
            n = promoteNode(model, n, k);
        n = model.parent[n];
    } while (n != 0);
}

// Counts one more occurrence of symbol s, keeping the nodes in frequency order.
inline void updateHuffmanModel(HuffmanModel& model, unsigned s) {
    if (model.frequency[ROOT_NODE] == FREQ_LIMIT) rebuildHuffmanModel(model);
    updateFromNode(model, model.parent[s + NODE_COUNT]);
}

// The same model laid out for the decoder: the frequency, parent and child of a node side
// by side, so that a step of the update or of the walk down the tree touches one place.
// As in the plain layout, the parents of entries NODE_COUNT on are the leaves of the
// symbols; their frequencies are all 0xFFFF, so the first is the sentinel and the search
// for a node's new place may look a few entries beyond it. A child is kept as the byte
// offset of its entry, so that a step of the walk adds it to the table's address without
// first scaling it.
//
// The first TOP_LEVELS steps of the walk are taken in one, from a table indexed by the next
// TOP_LEVELS bits that gives the node reached (a leaf, or the node at that depth) and the
// steps taken. The table reads the children of the nodes above that depth, which are marked;
// a move of a marked node drops the table, and so does every rebuild of the model; the walk
// builds it again before its next use. (The levels are few because on real data moves
// among them are frequent: over the top eight levels the table was dropped a few symbols
// after each build; over five the instructions per symbol were fewest.)
constexpr unsigned TOP_LEVELS = 5;

struct PackedHuffmanModel {
    struct Node {
        std::uint16_t frequency;
        std::uint16_t parent;
        std::uint16_t child;   // offset of the first child's entry, or of NODE_COUNT + symbol
        std::uint16_t topRead; // 1 when the walk table read this node's child
    };
    Node node[NODE_COUNT + SYMBOL_COUNT];

    struct WalkEntry {
        std::uint16_t at;    // byte offset of the node reached
        std::uint16_t steps; // 1 to TOP_LEVELS
    };
    WalkEntry topWalk[1u << TOP_LEVELS];
    std::uint16_t marked[1u << TOP_LEVELS]; // the nodes whose topRead is set
    unsigned markedCount;
    bool topWalkValid;
};

void packHuffmanModel(const HuffmanModel& from, PackedHuffmanModel& to);
void unpackHuffmanModel(const PackedHuffmanModel& from, HuffmanModel& to);

// Builds the walk table from the tree as it stands; dropTopWalk marks it out of date.
void buildTopWalk(PackedHuffmanModel& model);
void dropTopWalk(PackedHuffmanModel& model);

// promoteNode for the packed layout, kept out of line so that the update loop stays small.
unsigned promoteNode(PackedHuffmanModel& model, unsigned n, unsigned k);

// Node n, whose frequency has become k, changes places with node l, the last node below k:
// frequencies and children are exchanged and the children's parents follow. Returns l.
[[gnu::always_inline]] inline unsigned exchangeNodes(PackedHuffmanModel& model, unsigned n,
                                                     unsigned l, unsigned k) {
    PackedHuffmanModel::Node* const node = model.node;
    if (node[n].topRead | node[l].topRead) [[unlikely]]
        dropTopWalk(model);
    node[n].frequency = node[l].frequency;
    node[l].frequency = static_cast<std::uint16_t>(k);
    const std::uint16_t childOfN = node[n].child;
    const std::uint16_t childOfL = node[l].child;
    node[l].child = childOfN;
    node[n].child = childOfL;
    const unsigned i = childOfN / sizeof(PackedHuffmanModel::Node);
    const unsigned j = childOfL / sizeof(PackedHuffmanModel::Node);
    // An inner node's children are two entries, a leaf's symbol one.
    node[i].parent = node[i + (i < NODE_COUNT)].parent = static_cast<std::uint16_t>(l);
    node[j].parent = node[j + (j < NODE_COUNT)].parent = static_cast<std::uint16_t>(n);
    return l;
}

// The same in line for the common move of one to six places; farther moves go out of line.
inline unsigned promoteNearby(PackedHuffmanModel& model, unsigned n, unsigned k) {
    PackedHuffmanModel::Node* const node = model.node;
    const unsigned l = n + 1 + (k > node[n + 2].frequency) + (k > node[n + 3].frequency) +
                       (k > node[n + 4].frequency) + (k > node[n + 5].frequency) +
                       (k > node[n + 6].frequency) + (k > node[n + 7].frequency);
    if (l == n + 7) [[unlikely]]
        return promoteNode(model, n, k);
    return exchangeNodes(model, n, l, k);
}

// updateHuffmanModel for the packed layout, for symbol s whose leaf is node `leaf` (the
// node a walk down the tree has just reached); `scratch` holds the plain layout while the
// model is rebuilt.
inline void updateHuffmanModel(PackedHuffmanModel& model, unsigned s, unsigned leaf,
                               HuffmanModel& scratch) {
    PackedHuffmanModel::Node* const node = model.node;
    unsigned n = leaf;
    if (node[ROOT_NODE].frequency == FREQ_LIMIT) [[unlikely]] {
        unpackHuffmanModel(model, scratch);
        rebuildHuffmanModel(scratch);
        packHuffmanModel(scratch, model);
        n = node[NODE_COUNT + s].parent;
    }
    // The root ends every climb and never moves: it is counted first, apart from the chain
    // of parents. No comparison changes by it, as its frequency was already above that of
    // every node below it.
    ++node[ROOT_NODE].frequency;
    do {
        PackedHuffmanModel::Node* const p = node + n;
        const std::uint16_t k = static_cast<std::uint16_t>(p->frequency + 1);
        p->frequency = k;
        if (k > p[1].frequency) [[unlikely]] {
            n = node[promoteNearby(model, n, k)].parent;
        } else {
            n = p->parent;
        }
    } while (n != ROOT_NODE);
}

// The root never moves and its children are always the two nodes below it.
constexpr unsigned ROOT_CHILD = ROOT_NODE - 2;

} // namespace vlm

namespace vlm {

// The fixed prefix code of the upper six bits of a match position: lengths 3 to 8 bits,
// codes assigned as consecutive binary numbers in increasing order of the value.
struct PositionCode {
    std::uint8_t code[64];   // right-aligned code of each value
    std::uint8_t length[64]; // its length in bits
    // Decoding tables indexed by the next eight input bits.
    std::uint8_t upperBits[256];
    std::uint8_t codeLength[256];
};

constexpr unsigned positionCodeLength(unsigned j) {
    return j < 1 ? 3 : j < 4 ? 4 : j < 12 ? 5 : j < 24 ? 6 : j < 48 ? 7 : 8;
}

constexpr PositionCode makePositionCode() {
    PositionCode table{};
    unsigned code = 0;
    unsigned previousLength = positionCodeLength(0);
    for (unsigned j = 0; j < 64; ++j) {
        const unsigned length = positionCodeLength(j);
        if (j > 0) code = (code + 1) << (length - previousLength);
        previousLength = length;
        table.code[j] = static_cast<std::uint8_t>(code);
        table.length[j] = static_cast<std::uint8_t>(length);
        const unsigned first = code << (8 - length);
        for (unsigned i = first; i < first + (1u << (8 - length)); ++i) {
            table.upperBits[i] = static_cast<std::uint8_t>(j);
            table.codeLength[i] = static_cast<std::uint8_t>(length);
        }
    }
    return table;
}

inline constexpr PositionCode positionCode = makePositionCode();

} // namespace vlm
