#include "fileops/DecryptedExport.h"

#include "base/FileError.h"
#include "base/NamedTemporaryFiles.h"
#include "base/OrderedJobs.h"
#include "base/SafeOutputFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "fileops/FileCommands.h"
#include "fileops/PlainVideoHead.h"
#include "fileops/TargetRules.h"
#include "fileops/WrittenFileDevice.h"
#include "imaging/PhotoDecoder.h"

#include <exception>
#include <memory>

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

namespace {

// What an opened photo comes to before anything is written: Done when it can be written.
Outcome outcomeOfOpening(const EncryptedPhotoSource& photo)
{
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
    return Outcome::Done;
}

// Writes the plain bytes of a photo that opened into the unnamed `out` and checks that they
// decode: Done when `out` may get its name, Damaged when a chunk does not open. Throws
// UndecodablePhoto and base::FileError.
Outcome writeCheckedPlainBytes(EncryptedPhotoSource& photo, const std::filesystem::path& source,
                               base::SafeOutputFile& out)
{
    // The plain bytes stream into the unnamed file and are read back from it for the decode
    // check: the photo is never whole in memory, and an undecodable one never gets a name.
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
    return Outcome::Done;
}

}  // namespace

Outcome writePlainCopy(const PhotoKeys& keys, const std::filesystem::path& source,
                       const std::filesystem::path& target, base::FolderSync sync)
{
    EncryptedPhotoSource photo(keys, source);
    if (const Outcome opened = outcomeOfOpening(photo); opened != Outcome::Done) return opened;
    base::SafeOutputFile out(target, base::ExistingTarget::Refuse);
    if (const Outcome written = writeCheckedPlainBytes(photo, source, out);
        written != Outcome::Done)
        return written;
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

namespace {

// One photo of the all-photos export: opened and its target made on the run's thread, written
// and checked by a worker, named on the run's thread.
struct Copy {
    std::unique_ptr<EncryptedPhotoSource> photo;
    std::unique_ptr<base::SafeOutputFile> out;
    Outcome outcome = Outcome::NoFile;
};

void prepareCopy(const PhotoKeys& keys, const std::filesystem::path& photo,
                 const std::filesystem::path& outputFolder, Copy& copy)
{
    const ExportSource source = prepareExport(keys, photo);  // NoFile when the photo has gone
    copy.outcome = source.outcome;
    if (copy.outcome != Outcome::Done) return;
    const std::filesystem::path target =
        joinPath(outputFolder, source.plainName.filename().native());
    if (entryExists(target)) {
        copy.outcome = Outcome::TargetExists;
        return;
    }
    copy.photo = std::make_unique<EncryptedPhotoSource>(keys, photo);
    copy.outcome = outcomeOfOpening(*copy.photo);
    if (copy.outcome == Outcome::Done)
        copy.out = std::make_unique<base::SafeOutputFile>(target, base::ExistingTarget::Refuse);
}

}  // namespace

ExportAllResult exportAllPhotos(const PhotoKeys& keys, const browse::PhotoList& list,
                                const std::filesystem::path& outputFolder,
                                const base::LoopHooks& hooks, UndecodablePhotos undecodable)
{
    ExportAllResult result;
    base::removeStaleTemporaryFiles(outputFolder);  // what an earlier run killed outright left
    const base::FolderSyncAtEnd syncNames(outputFolder);  // once, not after every photo
    hooks.maximum(list.last());
    // What each photo came to, told in list order once it and the photos before it are done.
    auto told = [&](int i, const std::filesystem::path& photo, Outcome outcome) {
        if (outcome == Outcome::Done) {
            ++result.written;
        } else if (outcome == Outcome::TargetExists) {
            ++result.targetsTaken;
        } else {
            result.passedOver.push_back({photo, std::string(passedOverText(outcome))});
        }
        hooks.position(i);
    };
    base::OrderedJobs jobs(base::OrderedJobs::workersForBatch());
    for (int i = 0; i <= list.last(); ++i) {
        if (hooks.stop()) {
            result.stopped = true;
            break;
        }
        const std::filesystem::path photo = list.pathAt(i);
        auto copy = std::make_shared<Copy>();
        // A photo that cannot be opened ends the run in its turn, after the photos before it.
        std::exception_ptr unopened;
        try {
            prepareCopy(keys, photo, outputFolder, *copy);
        } catch (const base::FileError&) {
            unopened = std::current_exception();
        }
        jobs.add(
            [copy, photo, unopened] {
                if (unopened) std::rethrow_exception(unopened);
                if (copy->out)
                    copy->outcome = writeCheckedPlainBytes(*copy->photo, photo, *copy->out);
                copy->photo.reset();  // its plain block
            },
            [&, i, copy, photo](const std::exception_ptr& failure) {
                Outcome outcome = copy->outcome;
                try {
                    if (failure) std::rethrow_exception(failure);
                } catch (const UndecodablePhoto&) {
                    if (undecodable == UndecodablePhotos::EndRun) throw;
                    outcome = Outcome::Damaged;
                }
                if (outcome == Outcome::Done && copy->out)
                    outcome = commitNewFile(*copy->out, base::FolderSync::ByCaller);
                told(i, photo, outcome);
            });
    }
    jobs.finish();
    return result;
}

}  // namespace umbravue::fileops
