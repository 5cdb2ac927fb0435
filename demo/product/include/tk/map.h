// map.h - ordered map of the container toolkit
#ifndef __TK_MAP_H
#define __TK_MAP_H

template <class K, class V> class TkMap {
public:
    V *find(const K &key);
    void insert(const K &key, const V &value);
};

#endif
