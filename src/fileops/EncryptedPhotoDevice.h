#pragma once
// An encrypted photo as a read-only Qt device, deciphered piece by piece as the image
// decoder reads it. Opened unbuffered, so Qt keeps no copy of the plain bytes of its own.
// A file that fails or shrinks while it is read makes the read fail; the decoder then
// reports the photo as unreadable.
#include "cipher/EncryptedPhotoReader.h"

#include <QIODevice>

namespace umbravue::fileops {

class EncryptedPhotoDevice : public QIODevice {
public:
    explicit EncryptedPhotoDevice(cipher::EncryptedPhotoReader& reader);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    cipher::EncryptedPhotoReader& reader_;
};

}  // namespace umbravue::fileops
