#include "fileops/EncryptedPhotoSource.h"

#include "base/FileError.h"
#include "cipher/PhotoFormat.h"
#include "cipher/SealedPlainPhoto.h"

namespace umbravue::fileops {

EncryptedPhotoSource::EncryptedPhotoSource(const PhotoKeys& keys, const std::filesystem::path& path)
    : keys_(keys), path_(path), format_(cipher::photoFormatOfFile(path))
{
    if (const auto refused = cipher::refusedUnread(keys.mode, format_, path)) {
        noReader_ = *refused;
        return;
    }
    if (format_ == cipher::PhotoFormat::Sealed) {
        // No code set opens nothing: the photo is as good as one of another code.
        if (!keys.ring.hasCode()) return;
        auto reader = std::make_unique<cipher::SealedPhotoReader>(keys.ring, path);
        if (reader->result() == cipher::ReadResult::Ok) {
            extension_ = reader->extension();
            photoName_ = reader->photoName();
        }
        reader_ = std::move(reader);
        return;
    }
    auto reader = std::make_unique<cipher::EncryptedPhotoReader>(keys.tables, path);
    if (reader->result() == cipher::ReadResult::Ok ||
        reader->result() == cipher::ReadResult::WrongCode) {
        // The reader has judged the header already; a file replaced meanwhile is damaged.
        extension_ = cipher::readPhotoHeader(path);
        if (!extension_) {
            noReader_ = cipher::ReadResult::Damaged;
            return;
        }
    }
    reader_ = std::move(reader);
}

cipher::ReadResult EncryptedPhotoSource::result() const
{
    return std::visit([this](const auto& reader) { return reader ? reader->result() : noReader_; },
                      reader_);
}

std::uint64_t EncryptedPhotoSource::size() const
{
    return std::visit([](const auto& reader) { return reader ? reader->size() : 0; }, reader_);
}

void EncryptedPhotoSource::seek(std::uint64_t position)
{
    std::visit(
        [position](const auto& reader) {
            if (reader) reader->seek(position);
        },
        reader_);
}

std::size_t EncryptedPhotoSource::read(std::span<std::uint8_t> out)
{
    return std::visit(
        [out](const auto& reader) -> std::size_t { return reader ? reader->read(out) : 0; },
        reader_);
}

std::optional<base::SecretBuffer> EncryptedPhotoSource::readWhole()
{
    if (result() != cipher::ReadResult::Ok) return std::nullopt;
    if (auto* sealed = std::get_if<std::unique_ptr<cipher::SealedPhotoReader>>(&reader_)) {
        try {
            return cipher::readSealedPlainPhoto(**sealed);
        } catch (const base::FileError& error) {
            // Cut meanwhile: damaged, as an older photo cut meanwhile is.
            if (error.code() == make_error_code(base::FileFault::ChangedWhileRead))
                return std::nullopt;
            throw;
        }
    }
    // The older format has no tags: a file cut meanwhile is what shows its damage, also when
    // it is read again from a shorter start.
    cipher::EncryptedPhoto photo = cipher::readEncryptedPhoto(keys_.tables, path_);
    if (photo.result != cipher::ReadResult::Ok || photo.bytes.size() != size()) return std::nullopt;
    return std::move(photo.bytes);
}

bool EncryptedPhotoSource::writePlain(base::SafeOutputFile& out)
{
    // Must come before the dereference of **sealed: a null reader is turned away here, which holds
    // as long as noReader_ is never Ok.
    if (result() != cipher::ReadResult::Ok) return false;
    if (auto* sealed = std::get_if<std::unique_ptr<cipher::SealedPhotoReader>>(&reader_))
        return cipher::writeSealedPlainPhoto(**sealed, out);
    // The older format streams through its block transform, faster than piece by piece.
    const cipher::OpenedEncryptedPhoto photo = cipher::openEncryptedPhoto(keys_.tables, path_);
    // The path was opened anew, so its result is tested again: the file may no longer be the one
    // the constructor read.
    return photo.result == cipher::ReadResult::Ok &&
           cipher::writePlainPhoto(keys_.tables, photo, out);
}

}  // namespace umbravue::fileops
