#include "fileops/DecryptedExport.h"

#include "base/FileError.h"
#include "base/NamedTemporaryFiles.h"
#include "base/SafeOutputFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "fileops/FileCommands.h"
#include "fileops/PlainVideoHead.h"
#include "fileops/TargetRules.h"
#include "fileops/WrittenFileDevice.h"
#include "imaging/PhotoDecoder.h"

namespace umbravue::fileops {

namespace {
// A decode at thumbnail size proves the bytes are an image without the cost of a full one.
constexpr QSize DecodeCheckBox(206, 206);
}  // namespace

UndecodablePhoto::UndecodablePhoto(const std::filesystem::path& path, const std::string& why)
    : std::runtime_error(path.string() + ": " + why)
{
}

ExportSource prepareExport(const PhotoKeys& keys, const std::filesystem::path& encrypted)
{
    ExportSource source;
    if (!photoFileExists(encrypted)) return source;
    const EncryptedPhotoSource photo(keys, encrypted);
    switch (photo.result()) {
    case cipher::ReadResult::Missing:
        return source;
    case cipher::ReadResult::Damaged:
        source.outcome = Outcome::Damaged;
        return source;
    case cipher::ReadResult::NotAuthenticated:
        source.outcome = Outcome::NotAuthenticated;
        return source;
    case cipher::ReadResult::WrongCode:
    case cipher::ReadResult::Ok:
        break;
    }
    if (!photo.extension()) {
        source.outcome = Outcome::WrongCode;
        return source;
    }
    source.outcome = Outcome::Done;
    if (!photo.photoName().empty()) {
        // The name sealed inside, with its extension as it stands: the proposal accepted
        // writes exactly the photo's name.
        source.recordedExtension = extensionOfPath(photo.photoName());
        source.plainName = joinPath(encrypted.parent_path(), photo.photoName());
        return source;
    }
    source.recordedExtension = *photo.extension();
    source.plainName = plainNameOf(encrypted, source.recordedExtension);
    return source;
}

Outcome writePlainCopy(const PhotoKeys& keys, const std::filesystem::path& source,
                       const std::filesystem::path& target, base::FolderSync sync)
{
    EncryptedPhotoSource photo(keys, source);
    switch (photo.result()) {
    case cipher::ReadResult::Missing:
        return Outcome::NoFile;
    case cipher::ReadResult::WrongCode:
        return Outcome::WrongCode;
    case cipher::ReadResult::Damaged:
        return Outcome::Damaged;
    case cipher::ReadResult::NotAuthenticated:
        return Outcome::NotAuthenticated;
    case cipher::ReadResult::Ok:
        break;
    }
    // The plain bytes stream into the unnamed file and are read back from it for the decode
    // check: the photo is never whole in memory, and an undecodable one never gets a name.
    base::SafeOutputFile out(target, base::ExistingTarget::Refuse);
    if (!photo.writePlain(out)) return Outcome::Damaged;
    // Every byte handed to the system first: a write it refuses (a full disk) is told as
    // such, not as a photo the decoder finds cut off.
    out.finishWriting();
    // A video is no image to decode: its container's header is its check.
    if (videoContainerOfWritten(out) == browse::VideoContainer::None) {
        WrittenFileDevice written(out);
        imaging::DecodedPhoto decoded = imaging::decodePhotoDevice(written, DecodeCheckBox);
        if (!decoded.ok()) throw UndecodablePhoto(source, decoded.error.toStdString());
        decoded.image.fill(0);  // the small picture shows the photo too
    }
    return commitNewFile(out, sync);
}

base::OutputFolder exportFolderFor(const std::filesystem::path& answer,
                                   std::string_view recordedExtension)
{
    const std::filesystem::path forced = forceExtension(answer, recordedExtension);
    return base::OutputFolder::sub(forced.parent_path(), cipher::DecryptedFolderName);
}

ExportSource exportAllProposal(const PhotoKeys& keys, const browse::PhotoList& list)
{
    const std::filesystem::path current = list.currentPath();
    ExportSource source = prepareExport(keys, current);
    for (int i = 0; source.outcome != Outcome::Done && i <= list.last(); ++i)
        if (list.pathAt(i) != current) source = prepareExport(keys, list.pathAt(i));
    if (source.outcome == Outcome::Done) return source;
    return {.outcome = Outcome::NoFile, .recordedExtension = {}, .plainName = current};
}

ExportAllResult exportAllPhotos(const PhotoKeys& keys, const browse::PhotoList& list,
                                const std::filesystem::path& outputFolder,
                                const base::LoopHooks& hooks, UndecodablePhotos undecodable)
{
    ExportAllResult result;
    base::removeStaleTemporaryFiles(outputFolder);  // what an earlier run killed outright left
    const base::FolderSyncAtEnd syncNames(outputFolder);  // once, not after every photo
    hooks.maximum(list.last());
    for (int i = 0; i <= list.last(); ++i) {
        if (hooks.stop()) {
            result.stopped = true;
            break;
        }
        const std::filesystem::path photo = list.pathAt(i);
        const ExportSource source = prepareExport(keys, photo);  // NoFile when the photo has gone
        Outcome outcome = source.outcome;
        if (outcome == Outcome::Done) {
            const std::filesystem::path target =
                joinPath(outputFolder, source.plainName.filename().native());
            if (entryExists(target)) {
                outcome = Outcome::TargetExists;
            } else {
                try {
                    outcome = writePlainCopy(keys, photo, target, base::FolderSync::ByCaller);
                } catch (const UndecodablePhoto&) {
                    if (undecodable == UndecodablePhotos::EndRun) throw;
                    outcome = Outcome::Damaged;
                }
            }
        }
        if (outcome == Outcome::Done) {
            ++result.written;
        } else if (outcome == Outcome::TargetExists) {
            ++result.targetsTaken;
        } else {
            result.passedOver.push_back({photo, std::string(passedOverText(outcome))});
        }
        hooks.position(i);
    }
    return result;
}

}  // namespace umbravue::fileops
