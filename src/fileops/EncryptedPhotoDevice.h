#pragma once
// An encrypted photo as a read-only Qt device, deciphered piece by piece as the image
// decoder reads it. A file that fails or shrinks while it is read, or a sealed chunk that
// does not open, makes the read fail. A decoder may still hand out the part it had, so the
// caller asks readFailed() and shows nothing then.
#include "fileops/EncryptedPhotoSource.h"
#include "fileops/RandomAccessDevice.h"

namespace umbravue::fileops {

class EncryptedPhotoDevice : public RandomAccessDevice {
public:
    explicit EncryptedPhotoDevice(EncryptedPhotoSource& source) : source_(source) {}

    qint64 size() const override;
    bool seek(qint64 position) override;
    // True once a read failed: whatever was decoded is not the whole photo.
    bool readFailed() const { return readFailed_; }

protected:
    std::size_t readAt(char* data, std::size_t size, std::uint64_t offset) override;

private:
    EncryptedPhotoSource& source_;
    bool readFailed_ = false;
};

}  // namespace umbravue::fileops
