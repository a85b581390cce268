/*
 * Holds the session's one writing choice, created on first use.
 */
#include "cipher/SessionWriting.h"

namespace umbravue::cipher {

SessionWriting& programSessionWriting()
{
    static SessionWriting writing;
    return writing;
}

}  // namespace umbravue::cipher
