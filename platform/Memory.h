#pragma once

namespace kesmo {

// Hands memory the program has freed back to the system, where the allocator would keep it
// resident: for after one-off work such as a read-out and the pages and pictures it brought.
void returnFreeMemory();

} // namespace kesmo
