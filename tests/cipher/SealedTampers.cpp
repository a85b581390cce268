/*
 * Builds a table of named changes to the bytes of a sealed file, each with the point at which a
 * reader should notice it. The offsets are worked out once from the file size and version, then
 * captured by value, so the entries stay usable after the function returns. Each change edits its
 * file in place and counts on the untouched length and layout, so every entry needs a fresh copy
 * of the sealed file. Changes that borrow bytes also need a second file of the same length and
 * version.
 */
#include "SealedTampers.h"

#include "cipher/SealedPhotoFormat.h"

#include <algorithm>
#include <optional>
#include <span>

namespace umbravue::testing {
namespace {

void flip(SealedFileBytes& file, std::size_t at)
{
    // XOR with a non-zero mask alters the byte whatever its value, so a flip is never a no-op;
    // at() throws if the offset lies outside the file.
    file.at(at) ^= 0x20;
}

void copyChunk(SealedFileBytes& file, std::size_t to, const SealedFileBytes& from,
               std::size_t chunk, std::size_t head)
{
    // The tag travels with the chunk, so the copied record is intact in itself and only its place
    // or its file is wrong. Both files must hold a full stored chunk there, as copy_n checks no
    // bounds. With a head of 104, chunk 1 starts at 104 + 65552 = 65656.
    std::copy_n(from.begin() + std::ptrdiff_t(head + chunk * SealedStoredChunk), SealedStoredChunk,
                file.begin() + std::ptrdiff_t(head + to * SealedStoredChunk));
}

// The header checksum is no secret: anyone can give the file another version and write the
// checksum that goes with it, and only the records' authentication is left to tell.
void setVersionKeepingChecksum(SealedFileBytes& file, std::uint8_t version)
{
    std::optional<cipher::SealedHeader> header =
        cipher::decodeSealedHeader(std::span<const std::uint8_t, cipher::SealedClearHeaderLength>(
            file.data(), cipher::SealedClearHeaderLength));
    header->version = version;
    const cipher::ClearHeader bytes = cipher::encodeSealedHeader(*header);
    std::copy(bytes.begin(), bytes.end(), file.begin());
}

}  // namespace

std::vector<SealedTamper> sealedTampers(std::size_t fileSize, int version)
{
    using File = SealedFileBytes;
    const std::size_t Head = version == 1 ? SealedHead : SealedHead2;
    constexpr std::size_t Stored = SealedStoredChunk;
    // Rounds up, so a partial last chunk counts and a full one adds nothing. In version 1, 197776
    // bytes leave 197672 after the head, which makes 4 chunks, the last starting at 196760.
    const std::size_t chunks = (fileSize - Head + Stored - 1) / Stored;
    const std::size_t last = Head + (chunks - 1) * Stored;  // where the last chunk starts
    // Halfway into the last stored chunk. With more than 16 sealed bytes before the tag this hits
    // those bytes and not the tag: 1016 stored bytes give offset 508, below 1000.
    const std::size_t inLast = last + (fileSize - last) / 2;
    // Damage to the header, record 0, the last chunk or the file's length is expected at opening
    // (-1); damage to an earlier chunk shows only when that chunk is read. A cut at a chunk border
    // leaves whole records, but the one now at the end was not sealed as a last chunk. Offsets
    // ending in - 17 hit the last sealed byte before a 16-byte tag.
    return {
        {"magic", [](File& f, const File&) { flip(f, 0); }, -1},
        {"version", [version](File& f, const File&) { f[8] = version == 1 ? 2 : 1; }, -1},
        {"the other version, checksum made anew",
         [version](File& f, const File&) { setVersionKeepingChecksum(f, version == 1 ? 2 : 1); },
         -1},
        {"passes", [](File& f, const File&) { flip(f, 9); }, -1},
        {"memory", [](File& f, const File&) { flip(f, 14); }, -1},
        {"salt", [](File& f, const File&) { flip(f, 20); }, -1},
        {"file nonce", [](File& f, const File&) { flip(f, 40); }, -1},
        {"key check", [](File& f, const File&) { flip(f, 60); }, -1},
        {"header checksum", [](File& f, const File&) { flip(f, 70); }, -1},
        // The extension record (version 1) or the name record: its length, its name, its tag.
        {"record 0, first byte", [](File& f, const File&) { flip(f, 82); }, -1},
        {"record 0, last byte", [Head](File& f, const File&) { flip(f, Head - 17); }, -1},
        {"record 0, tag", [Head](File& f, const File&) { flip(f, Head - 3); }, -1},
        {"record 0 of another file",
         [Head](File& f, const File& o) {
             std::copy(o.begin() + 81, o.begin() + std::ptrdiff_t(Head), f.begin() + 81);
         },
         -1},
        {"first chunk", [Head](File& f, const File&) { flip(f, Head + 10); }, 0},
        {"middle chunk", [Head](File& f, const File&) { flip(f, Head + Stored + 30000); }, 1},
        {"tag of a chunk", [Head](File& f, const File&) { flip(f, Head + 2 * Stored - 3); }, 1},
        {"last chunk", [inLast](File& f, const File&) { flip(f, inLast); }, -1},
        {"end of the last chunk", [](File& f, const File&) { flip(f, f.size() - 17); }, -1},
        {"tag of the last chunk", [](File& f, const File&) { flip(f, f.size() - 1); }, -1},
        {"cut after a chunk", [Head](File& f, const File&) { f.resize(Head + 2 * Stored); }, -1},
        {"cut after the first", [Head](File& f, const File&) { f.resize(Head + Stored); }, -1},
        {"cut inside a chunk", [Head](File& f, const File&) { f.resize(Head + Stored + 700); }, -1},
        {"cut by one byte", [](File& f, const File&) { f.pop_back(); }, -1},
        {"cut by a padding step", [](File& f, const File&) { f.resize(f.size() - 16); }, -1},
        {"cut to the header", [Head](File& f, const File&) { f.resize(Head); }, -1},
        {"cut to the clear header", [](File& f, const File&) { f.resize(81); }, -1},
        {"cut before the last chunk", [last](File& f, const File&) { f.resize(last); }, -1},
        {"cut inside the header", [](File& f, const File&) { f.resize(50); }, -1},
        {"one byte appended", [](File& f, const File&) { f.push_back(0); }, -1},
        {"a tag's length appended", [](File& f, const File&) { f.resize(f.size() + 16); }, -1},
        {"last chunk twice",
         [last](File& f, const File&) {
             f.insert(f.end(), f.begin() + std::ptrdiff_t(last), f.end());
         },
         -1},
        {"two chunks swapped",
         [Head](File& f, const File&) {
             // Without this copy the second copyChunk would read chunk 0 after it was overwritten,
             // and chunk 1 would get its own bytes back.
             const File copy = f;
             copyChunk(f, 0, copy, 1, Head);
             copyChunk(f, 1, copy, 0, Head);
         },
         0},
        {"chunk of another file", [Head](File& f, const File& o) { copyChunk(f, 2, o, 2, Head); },
         2},
        {"last chunk of another file",
         [last](File& f, const File& o) {
             // Relies on both files having the same length: a longer `o` would be copied past the
             // end of `f`.
             std::copy(o.begin() + std::ptrdiff_t(last), o.end(), f.begin() + std::ptrdiff_t(last));
         },
         -1},
        {"header of another file",
         [Head](File& f, const File& o) { std::copy_n(o.begin(), Head, f.begin()); }, -1},
        {"clear header of another file",
         [](File& f, const File& o) { std::copy_n(o.begin(), 81, f.begin()); }, -1},
    };
}

}  // namespace umbravue::testing
