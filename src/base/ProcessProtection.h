#pragma once
// What a program that holds key material and decrypted photos does for itself at start.
namespace umbravue::base {

// No core dump of this process, whatever the system's settings: a crash must not write the
// key tables, the code or a decrypted photo into a file. Also keeps other processes of the
// same user from attaching to it or reading its memory.
void keepOutOfCoreDumps() noexcept;

}  // namespace umbravue::base
