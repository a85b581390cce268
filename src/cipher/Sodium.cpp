#include "cipher/Sodium.h"

#include <sodium.h>
#include <stdexcept>

namespace umbravue::cipher {

void ensureSodium()
{
    // A function-local static runs its initialiser once, whatever the number of threads.
    static const bool Ready = sodium_init() >= 0;
    if (!Ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace umbravue::cipher
