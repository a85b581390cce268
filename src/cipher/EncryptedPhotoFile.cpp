#include "cipher/EncryptedPhotoFile.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/UsableCores.h"
#include "base/Wipe.h"
#include "cipher/CipherFault.h"
#include "cipher/PhotoCipherTransform.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

namespace umbravue::cipher {

namespace {

using Header = std::array<std::uint8_t, HeaderLength>;

using base::InputFile;

bool isLowerAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::optional<std::string> recordedExtension(const Header& header)
{
    const std::size_t n = header[7];
    if (n > ExtensionFieldLength) return std::nullopt;
    std::string extension(header.begin() + 8, header.begin() + 8 + static_cast<std::ptrdiff_t>(n));
    if (!isRecordableExtension(extension)) return std::nullopt;
    return extension;
}

bool checkBlockMatches(const KeyTables& keys, const Header& header)
{
    std::array<std::uint8_t, CheckLength> block{};
    std::copy_n(header.begin(), CheckLength, block.begin());
    std::size_t p = CheckKeyStart;
    for (int pass = 0; pass < 7; ++pass)
        for (auto& byte : block) byte ^= static_cast<std::uint8_t>(1u << keys.key(p++));
    return block == keys.checkConstant;
}

Header makeHeader(const KeyTables& keys, std::string_view extension)
{
    Header header{};  // unused extension bytes stay zero
    std::copy(keys.checkBlock.begin(), keys.checkBlock.end(), header.begin());
    header[7] = static_cast<std::uint8_t>(extension.size());
    std::copy(extension.begin(), extension.end(), header.begin() + 8);
    return header;
}

// Photo bytes go through a block of whole chunks at a time: few system calls, and a block
// small enough to stay in the cache while it is transformed.
constexpr std::size_t ChunksPerBlock = 32;

}  // namespace

bool isRecordableExtension(std::string_view extension)
{
    if (extension.empty()) return true;
    return extension.size() >= 2 && extension.size() <= ExtensionFieldLength &&
           extension[0] == '.' && std::all_of(extension.begin() + 1, extension.end(), isLowerAlnum);
}

void writeEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& sourcePath,
                         std::string_view extension, base::SafeOutputFile& target)
{
    if (!isRecordableExtension(extension))
        throw std::invalid_argument("extension cannot be recorded: " + std::string(extension));
    InputFile source(sourcePath);
    const std::uint64_t length = source.size();
    const Header header = makeHeader(keys, extension);
    target.write(header.data(), header.size());

    base::SecretBuffer buffer(ChunkLength * ChunksPerBlock);  // wiped once, when freed
    PieceWalk walk(keys, length);
    std::uint64_t done = 0;
    do {  // an empty photo still has its one empty piece
        // Blocks hold whole pieces: only the photo's last block is shorter.
        const auto run =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
        const std::span<std::uint8_t> block(buffer.data(), run);
        source.readExactly(block.data(), run);
        walk.transformRun(block, block);
        target.write(block.data(), run);
        done += run;
    } while (done < length);
    std::uint8_t extra = 0;
    if (source.read(&extra, 1) != 0)
        throw base::FileError(sourcePath, base::FileFault::ChangedWhileRead);
}

void encryptPhotoFile(const KeyTables& keys, const std::filesystem::path& sourcePath,
                      const std::filesystem::path& targetPath, std::string_view extension,
                      base::ExistingTarget existing, base::FolderSync sync)
{
    base::SafeOutputFile target(targetPath, existing);
    writeEncryptedPhoto(keys, sourcePath, extension, target);
    target.commit(sync);
}

bool writePlainPhoto(const KeyTables& keys, const OpenedEncryptedPhoto& photo,
                     base::SafeOutputFile& out)
{
    base::SecretBuffer buffer(ChunkLength * ChunksPerBlock);  // wiped once, when freed
    PieceWalk walk(keys, photo.length);
    std::uint64_t done = 0;
    do {  // an empty photo still has its one empty piece
        const auto run =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), photo.length - done));
        const std::span<std::uint8_t> block(buffer.data(), run);
        if (photo.file->readAt(block.data(), run, HeaderLength + done) != run) return false;
        walk.transformRun(block, block);
        out.write(block.data(), run);
        done += run;
    } while (done < photo.length);
    return true;
}

OpenedEncryptedPhoto openEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& path)
{
    OpenedEncryptedPhoto photo;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return photo;  // Missing
    photo.file = std::make_unique<InputFile>(path);
    if (!photo.file->isRegular()) return photo;  // replaced meanwhile
    const std::uint64_t size = photo.file->size();
    Header header{};
    std::optional<std::string> extension;
    if (size < HeaderLength ||
        photo.file->readAt(header.data(), header.size(), 0) != header.size() ||
        !(extension = recordedExtension(header))) {
        photo.result = ReadResult::Damaged;
        return photo;
    }
    photo.extension = *extension;
    photo.length = size - HeaderLength;
    photo.result = checkBlockMatches(keys, header) ? ReadResult::Ok : ReadResult::WrongCode;
    return photo;
}

namespace {

// From this size on the two halves of a photo are read and transformed at the same time:
// the system's copy of one half overlaps the transform of the other.
constexpr std::size_t SplitReadBytes = std::size_t{4} << 20;

// Fills plain[from, to) with the transformed bytes found there in the file; `from` is at a
// chunk boundary. False when the file ends early. Each block is transformed from the cache
// into its place: reading the photo whole and then transforming it in place would go over
// all of its memory once more.
bool readTransformedRange(const KeyTables& keys, InputFile& file, std::span<std::uint8_t> plain,
                          std::size_t from, std::size_t to)
{
    base::SecretBytes block(ChunkLength *
                            std::min<std::size_t>(ChunksPerBlock, (to - from) / ChunkLength + 1));
    PieceWalk walk(keys, plain.size());
    walk.skipChunks(from / ChunkLength);
    std::size_t done = from;
    do {  // an empty photo still has its one empty piece
        const std::size_t length = std::min(block.size(), to - done);
        if (file.readAt(block.data(), length, HeaderLength + done) != length) return false;
        walk.transformRun(std::span<const std::uint8_t>(block.data(), length),
                          plain.subspan(done, length));
        done += length;
    } while (done < to);
    return true;
}

// Fills `plain` with the transformed bytes that follow the header; false when the file
// ends early.
bool readTransformed(const KeyTables& keys, InputFile& file, std::span<std::uint8_t> plain)
{
    if (plain.size() < SplitReadBytes || base::usableCores() < 2)
        return readTransformedRange(keys, file, plain, 0, plain.size());
    const std::size_t middle = plain.size() / ChunkLength / 2 * ChunkLength;
    bool secondRead = false;
    std::exception_ptr secondFailure;
    std::thread second([&] {
        try {
            secondRead = readTransformedRange(keys, file, plain, middle, plain.size());
        } catch (...) {
            secondFailure = std::current_exception();
        }
        base::wipeStackBelow();
    });
    bool firstRead = false;
    try {
        firstRead = readTransformedRange(keys, file, plain, 0, middle);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (secondFailure) std::rethrow_exception(secondFailure);
    return firstRead && secondRead;
}

}  // namespace

ReadResult checkEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& path)
{
    return openEncryptedPhoto(keys, path).result;
}

EncryptedPhoto readEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& path)
{
    OpenedEncryptedPhoto opened = openEncryptedPhoto(keys, path);
    EncryptedPhoto photo;
    photo.result = opened.result;
    if (opened.result == ReadResult::Ok || opened.result == ReadResult::WrongCode)
        photo.extension = opened.extension;
    if (opened.result != ReadResult::Ok) return photo;
    if (opened.length > photo.bytes.max_size())
        throw base::FileError(path, CipherFault::PhotoTooLargeForMemory);
    photo.bytes.resize(
        static_cast<std::size_t>(opened.length));  // not cleared: every byte is written next
    if (!readTransformed(keys, *opened.file, photo.bytes)) {
        photo.bytes = {};
        photo.result = ReadResult::Damaged;  // shorter than when it was measured
    }
    return photo;
}

std::optional<std::string> readPhotoHeader(const std::filesystem::path& path)
{
    InputFile file(path);
    Header header{};
    if (file.read(header.data(), header.size()) != header.size()) return std::nullopt;
    return recordedExtension(header);
}

}  // namespace umbravue::cipher
