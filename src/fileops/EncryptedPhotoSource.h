#pragma once
// An encrypted photo of either format, opened by its file's first bytes: the ".zelt" format
// read with the key tables, the sealed format with the key ring. Callers read the plain
// bytes at any position, or write them out whole, without knowing which format it is.
#include "base/SafeOutputFile.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/EncryptedPhotoReader.h"
#include "cipher/KeyTables.h"
#include "cipher/PhotoFormat.h"
#include "cipher/ReadingRule.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoReader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace umbravue::fileops {

// The keys of both formats, made from one code, and which formats are read. Converts from
// the key tables alone for the program's own ring, which the code window keeps in step with
// the tables, and the windows' reading mode of the moment.
struct PhotoKeys {
    PhotoKeys(const cipher::KeyTables& tables,  // NOLINT(google-explicit-constructor)
              cipher::SealedKeyRing& ring = cipher::programSealedKeyRing(),
              cipher::ReadingMode mode = cipher::programReadingMode())
        : tables(tables), ring(ring), mode(mode)
    {
    }
    const cipher::KeyTables& tables;
    cipher::SealedKeyRing& ring;
    cipher::ReadingMode mode;
};

class EncryptedPhotoSource {
public:
    // Opens the file and judges its header: Missing for a path that is no regular file,
    // NotAuthenticated for any file of the older format when the keys' mode reads sealed
    // photos only, WrongCode for another code (a sealed photo also while no code is set),
    // Damaged for a header no writer makes or, in the sealed format, a cut or changed last
    // chunk. The first
    // sealed photo of a salt derives its key here, on the calling thread. Throws
    // base::FileError when an existing file cannot be opened or read.
    EncryptedPhotoSource(const PhotoKeys& keys, const std::filesystem::path& path);

    cipher::ReadResult result() const;
    // Which format the file is: an Ok photo of the older format is not authenticated, and
    // the windows say so wherever they show it.
    cipher::PhotoFormat format() const { return format_; }
    // The number of plain bytes (0 unless Ok).
    std::uint64_t size() const;
    // The recorded extension: with Ok, and with a ".zelt" photo's WrongCode (its header tells
    // it under any code); nullopt otherwise.
    const std::optional<std::string>& extension() const { return extension_; }
    // The photo's own file name, sealed inside a file of the newest sealed version: with Ok
    // only, and empty for the older versions, whose files are named after their photos.
    const std::string& photoName() const { return photoName_; }
    // Moves to a position from 0 to size(); anything beyond is clamped to size().
    void seek(std::uint64_t position);
    // Copies up to out.size() plain bytes from the position on and advances. Throws
    // base::FileError when the file changed meanwhile or a sealed chunk does not open.
    std::size_t read(std::span<std::uint8_t> out);

    // Every plain byte of a source opened Ok, in memory the program wipes when it is freed,
    // once all of them have been read and, in the sealed format, every chunk has opened: the
    // only form in which a photo goes to a decoder, so no read can fail in the middle of a
    // decode and no decoder sees a byte that did not authenticate. nullopt when the photo
    // turns out damaged (a sealed chunk that does not open, a file cut meanwhile). Throws
    // base::FileError when the file cannot be read.
    std::optional<base::SecretBuffer> readWhole();

    // Writes every plain byte of a source opened Ok into `out`, which is not committed. False
    // when the photo turns out damaged (cut meanwhile, or a sealed chunk that does not open):
    // the caller then drops `out`, so no part of the photo gets a name.
    bool writePlain(base::SafeOutputFile& out);

private:
    const PhotoKeys keys_;
    std::filesystem::path path_;
    cipher::PhotoFormat format_;
    std::variant<std::unique_ptr<cipher::EncryptedPhotoReader>,
                 std::unique_ptr<cipher::SealedPhotoReader>>
        reader_;
    cipher::ReadResult noReader_ = cipher::ReadResult::WrongCode;  // when reader_ holds none
    std::optional<std::string> extension_;
    std::string photoName_;
};

}  // namespace umbravue::fileops
