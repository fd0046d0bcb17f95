// What the key reference (docs/setting-keys.md) says of each key: the kind
// of value, its meaning with its range or codes, and where it is stored.
// The build makes the table from the document, so the two never differ.
#pragma once

struct KeyReference {
  const char16_t* key;  // as the key table spells it, numbered keys with %d
  const char16_t* kind;
  const char16_t* meaning;
  const char16_t* stored;
};

// The reference of a row of the key table, by its key; nullptr when the
// document has none.
const KeyReference* FindKeyReference(const char16_t* rowKey);
