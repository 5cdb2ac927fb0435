// map.cpp - out-of-line parts of TkMap
#include <tk/map.h>

// The demonstration map keeps no entries.
template <class K, class V> V *TkMap<K, V>::find(const K &) { return 0; }
