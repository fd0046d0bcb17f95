// The records the loaders hand out (e-mail settings, watermarks, printer
// redirection) come from the heap one way: without throwing, value-
// initialised (zeros where the type sets nothing), optionally with room
// behind the record for a part whose size only the file tells (the e-mail
// message text). nullptr when the memory cannot be had.
#pragma once

#include <cstddef>
#include <new>

template <typename Record>
Record* NewRecord(size_t roomBehind = 0) {
  if (roomBehind > static_cast<size_t>(-1) - sizeof(Record)) return nullptr;
  void* block = ::operator new(sizeof(Record) + roomBehind, std::nothrow);
  return block == nullptr ? nullptr : new (block) Record{};
}

// Releases a record of NewRecord; nullptr is fine.
template <typename Record>
void ReleaseRecord(Record* record) {
  if (record == nullptr) return;
  record->~Record();
  ::operator delete(record);
}
