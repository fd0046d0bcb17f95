// String lists: strings one after another, each terminated, the list ended by
// an empty string (the shape profile functions return section and key lists).
#pragma once

#include <cstddef>

size_t CountStringList(const char16_t* list);
// Characters before the final terminator; 0 for no list.
size_t StringListLength(const char16_t* list);
// Offset of the first entry equal to text (lstrcmpiW), or -1.
long FindInStringList(const char16_t* list, const char16_t* text);
// Recent-values list, most recent first: moves or inserts value at the front;
// an entry cut by the capacity disappears whole.
void InsertRecentValue(char16_t* list, size_t capacity, char16_t* value);
