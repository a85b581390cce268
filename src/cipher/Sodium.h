#pragma once
// libsodium is made ready once per process, before its first use, from whichever thread
// comes first.
namespace umbravue::cipher {

// Throws std::runtime_error when the library cannot start (no source of random numbers).
void ensureSodium();

}  // namespace umbravue::cipher
