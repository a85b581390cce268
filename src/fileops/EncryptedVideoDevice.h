#pragma once
// An encrypted video as the device the player reads, deciphered piece by piece as it reads:
// the device keeps its source, so the player can hold it for as long as it plays. A sealed
// chunk that does not open fails the read, and nothing of that chunk reaches the player.
#include "fileops/EncryptedPhotoDevice.h"
#include "fileops/EncryptedPhotoSource.h"

#include <memory>

namespace umbravue::fileops {

namespace detail {
struct HeldSource {
    std::unique_ptr<EncryptedPhotoSource> source;
};
}  // namespace detail

class EncryptedVideoDevice : private detail::HeldSource, public EncryptedPhotoDevice {
public:
    explicit EncryptedVideoDevice(std::unique_ptr<EncryptedPhotoSource> opened)
        : HeldSource{std::move(opened)}, EncryptedPhotoDevice(*source)
    {
    }
};

}  // namespace umbravue::fileops
