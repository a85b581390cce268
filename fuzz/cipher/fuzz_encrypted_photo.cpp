// Feeds arbitrary bytes to the encrypted photo readers through a temporary file: the header
// check, the damaged-file rules and the decryption of whatever follows.
#include "cipher/EncryptedPhotoFile.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const umbravue::cipher::KeyTables& keys()
{
    static const umbravue::cipher::KeyTables tables = [] {
        umbravue::cipher::KeyTables k;
        umbravue::cipher::buildKeyTables(u"fuzz", k);
        return k;
    }();
    return tables;
}

const std::string& scratchFile()
{
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "umbravue-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        ::close(fd);
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace umbravue::cipher;
    const std::string& path = scratchFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const EncryptedPhoto photo = readEncryptedPhoto(keys(), path);
    if (photo.result == ReadResult::Ok && photo.bytes.size() != size - HeaderLength) std::abort();
    if (photo.result != ReadResult::Ok && !photo.bytes.empty()) std::abort();
    const auto extension = readPhotoHeader(path);
    if (extension && !isRecordableExtension(*extension)) std::abort();
    if (checkEncryptedPhoto(keys(), path) != photo.result) std::abort();
    return 0;
}
