#pragma once
// What a program that holds key material and decrypted photos does for itself at start.
namespace umbravue::base {

// No core dump of this process, whatever the system's settings: a crash must not write the
// key tables, the code or a decrypted photo into a file. Also keeps other processes of the
// same user from attaching to it or reading its memory.
void keepOutOfCoreDumps() noexcept;

// Every block the C library's allocator takes back is overwritten at once (its perturb
// setting), so that the buffers the decoders and Qt keep of photo bytes and pixels, which the
// program cannot reach, do not stay in freed memory. The allocator reads the setting only when
// a process starts: the installed launcher sets it before it starts the program. Called first
// thing in main(), this runs the program again with it when it is not set (a program started
// directly), and returns when it is (or when the program cannot be run again).
void restartWithFreedMemoryWiped(char** argv) noexcept;

}  // namespace umbravue::base
