#include "cipher/Sodium.h"

#include <sodium.h>
#include <stdexcept>

namespace umbravue::cipher {

void ensureSodium()
{
    // A function-local static runs its initialiser once, whatever the number of threads.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace umbravue::cipher
