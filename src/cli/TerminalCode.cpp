/*
 * Prompts on the terminal itself, not on standard input or output, so both can be redirected while
 * one line is read and decoded as the code.
 */
#include "cli/TerminalCode.h"

#include "base/Wipe.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace umbravue::cli {

std::optional<cipher::SecretText> askCodeOnTerminal()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{tty};

    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) return std::nullopt;
    termios silent = saved;
    // ECHONL still echoes the Enter key, so later output starts on a new line.
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    const char prompt[] = "Code: ";
    // Returning here is harmless to the terminal: its settings have not been changed yet.
    if (::write(tty, prompt, sizeof prompt - 1) < 0) return std::nullopt;
    ::tcsetattr(tty, TCSAFLUSH, &silent);

    base::SecretBytes line;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') line.push_back(static_cast<std::uint8_t>(c));
    // When input ends without a newline, c still holds the last character typed.
    base::wipe(&c, 1);
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    return cipher::decodeCodeText(line);
}

}  // namespace umbravue::cli
