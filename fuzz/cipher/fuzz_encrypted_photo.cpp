// Feeds arbitrary bytes to the encrypted photo readers through a temporary file: the header
// check, the damaged-file rules and the decryption of whatever follows.
#include "ScratchFile.h"
#include "cipher/EncryptedPhotoFile.h"

#include <cstdlib>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace umbravue::cipher;
    const std::string path = umbravue::fuzz::scratchFileHolding(data, size);
    if (path.empty()) return 0;

    const EncryptedPhoto photo = readEncryptedPhoto(keys(), path);
    if (photo.result == ReadResult::Ok && photo.bytes.size() != size - HeaderLength) std::abort();
    if (photo.result != ReadResult::Ok && !photo.bytes.empty()) std::abort();
    const auto extension = readPhotoHeader(path);
    if (extension && !isRecordableExtension(*extension)) std::abort();
    if (checkEncryptedPhoto(keys(), path) != photo.result) std::abort();
    return 0;
}
