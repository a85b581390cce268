#pragma once
// An encrypted photo as a read-only Qt device, deciphered piece by piece as the image
// decoder reads it. A file that fails or shrinks while it is read makes the read fail; the
// decoder then reports the photo as unreadable.
#include "cipher/EncryptedPhotoReader.h"
#include "fileops/RandomAccessDevice.h"

namespace umbravue::fileops {

class EncryptedPhotoDevice : public RandomAccessDevice {
public:
    explicit EncryptedPhotoDevice(cipher::EncryptedPhotoReader& reader) : reader_(reader) {}

    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    std::size_t readAt(char* data, std::size_t size, std::uint64_t offset) override;

private:
    cipher::EncryptedPhotoReader& reader_;
};

}  // namespace umbravue::fileops
