#include "cipher/BatchEncryption.h"

#include "base/CommitGroup.h"
#include "base/FileError.h"
#include "base/FileNames.h"
#include "base/Folders.h"
#include "base/NamedTemporaryFiles.h"
#include "base/OrderedJobs.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"

#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace umbravue::cipher {

namespace fs = std::filesystem;

namespace {

// Follows symbolic links, so a link to a photo counts and a folder does not. The error code turns
// a failed query into false instead of an exception.
bool isExistingFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool isTaken(const fs::path& path)
{
    // symlink_status does not follow links, so a dangling link also counts as taken. The answer
    // can be outdated by the time of the write, which is why targets are opened with
    // ExistingTarget::Refuse as well.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Encrypts into a target that nobody has taken; false when it was taken meanwhile, between
// the caller's test and the write.
bool encryptIntoFreeTarget(const PhotoWriter& write, const fs::path& source, const fs::path& target)
{
    try {
        base::SafeOutputFile file(target, base::ExistingTarget::Refuse);
        write(source, file);
        // The folder is left to the FolderSyncAtEnd object in encryptBatch().
        file.commit(base::FolderSync::ByCaller);
    } catch (const base::TargetExists&) {
        return false;
    }
    return true;
}

// The files of a batch, enciphered on every usable core and named a group at a time, in
// list order. A file whose name was taken meanwhile is passed over; any other failure to
// write, sync or name one ends the batch, as a failure to write it does, and the files
// after it that were started get no name.
class GroupedTargets {
public:
    explicit GroupedTargets(BatchReport& report)
        : report_(report), jobs_(base::OrderedJobs::workersForBatch())
    {
    }

    // Hands the photo to a worker; the target is made here, on the batch's thread. A target
    // that cannot be made ends the batch in its turn, after the photos before it.
    void encrypt(const PhotoWriter& write, const fs::path& source, const fs::path& target)
    {
        auto file = std::make_shared<std::unique_ptr<base::SafeOutputFile>>();
        std::exception_ptr unmade;
        try {
            *file = std::make_unique<base::SafeOutputFile>(target, base::ExistingTarget::Refuse);
        } catch (const base::FileError&) {
            unmade = std::current_exception();
        }
        jobs_.add(
            [&write, source, file, unmade] {
                if (unmade) std::rethrow_exception(unmade);
                write(source, **file);
                // Its last bytes handed over here: the write unit goes back to this worker's
                // kept pages, for its next photo.
                (*file)->finishWriting();
            },
            [this, source, target, file](const std::exception_ptr& failure) {
                if (failure) std::rethrow_exception(failure);
                group_.add(std::move(*file),
                           [this, source, target](const std::exception_ptr& naming) {
                               named(source, target, naming);
                           });
                if (failure_) std::rethrow_exception(failure_);
            });
    }
    void finish()
    {
        jobs_.finish();
        group_.commitWaiting();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void named(const fs::path& source, const fs::path& target, const std::exception_ptr& failure)
    {
        if (!failure) {
            report_.written.push_back(target);
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const base::TargetExists&) {
            // Recorded only when the group is named, so this entry can follow those of files that
            // came later in the batch.
            report_.passedOver.push_back({source, PassOverReason::TargetExists});
        } catch (...) {
            // The first failure is kept, since later ones may merely follow from it.
            if (!failure_) failure_ = failure;
        }
    }

    BatchReport& report_;
    std::exception_ptr failure_;
    base::CommitGroup group_;  // goes after the jobs: a batch that ends early still names its files
    base::OrderedJobs jobs_;
};

void encryptOne(const PhotoWriter& write, const BatchRequest& request, const fs::path& singleTarget,
                BatchReport& report)
{
    // A taken name becomes the outcome of the whole batch here, not a passed-over entry, whether
    // it was found by the test or during the write.
    if (!isTaken(singleTarget) &&
        encryptIntoFreeTarget(write, request.chosen.front(), singleTarget))
        report.written.push_back(singleTarget);
    else
        report.outcome = BatchOutcome::TargetExists;
}

void encryptSeveral(const PhotoWriter& write, const TargetNamer& name, const BatchRequest& request,
                    const base::LoopHooks& hooks, BatchReport& report)
{
    GroupedTargets targets(report);
    const auto count = static_cast<std::int64_t>(request.chosen.size());
    hooks.maximum(count - 1);
    for (std::int64_t r = 0; r < count; ++r) {
        if (hooks.stop()) {
            report.outcome = BatchOutcome::Stopped;
            break;
        }
        hooks.position(r);
        const fs::path& source = request.chosen[static_cast<std::size_t>(r)];
        if (!isExistingFile(source)) {
            report.passedOver.push_back({source, PassOverReason::SourceMissing});
            continue;
        }
        const fs::path target = report.outFolder / name(source);
        if (isTaken(target))
            report.passedOver.push_back({source, PassOverReason::TargetExists});
        else
            targets.encrypt(write, source, target);
    }
    targets.finish();
    hooks.position(0);
}

void encryptFolder(const PhotoWriter& write, const TargetNamer& name, const BatchRequest& request,
                   const base::LoopHooks& hooks, const FolderSource& folder, BatchReport& report)
{
    if (!folder.list || !folder.isEncryptable)
        throw std::invalid_argument("whole-folder encryption needs a folder listing");
    const fs::path dir = request.chosen.front().parent_path();
    const std::vector<fs::path> entries = folder.list(dir);
    auto isPhoto = [&](const fs::path& name) {
        return isExistingFile(dir / name) && folder.isEncryptable(dir / name);
    };
    auto targetOf = [&](const fs::path& entry) { return report.outFolder / name(dir / entry); };

    std::int64_t total = 0;
    for (const fs::path& name : entries)
        if (isPhoto(name) && !isTaken(targetOf(name))) ++total;
    hooks.maximum(total);

    GroupedTargets targets(report);
    std::int64_t done = 0;
    for (const fs::path& name : entries) {
        if (hooks.stop()) {
            report.outcome = BatchOutcome::Stopped;
            break;
        }
        if (!isPhoto(name)) continue;
        const fs::path target = targetOf(name);
        if (isTaken(target)) {
            report.passedOver.push_back({dir / name, PassOverReason::TargetExists});
            continue;
        }
        hooks.position(++done);
        targets.encrypt(write, dir / name, target);
    }
    targets.finish();
    hooks.position(0);
}

}  // namespace

std::string extensionToRecord(const fs::path& source)
{
    // extension() includes the dot, so Photo.JPG is checked as ".jpg"; an extension that is not
    // recordable gives an empty string.
    const std::string extension = base::asciiLower(source.extension().native());
    return isRecordableExtension(extension) ? extension : std::string();
}

fs::path encryptedName(const fs::path& name)
{
    fs::path renamed = name;
    // Replaces the last extension only: a.b.jpg keeps a.b as its stem. A name without an extension
    // gains one.
    renamed.replace_extension(base::EncryptedExtension);
    return renamed;
}

namespace {

fs::path olderFormatName(const fs::path& source)
{
    return encryptedName(source.filename());
}

// How a batch writes and names its photos in its output folder.
struct FolderWriting {
    PhotoWriter write;
    TargetNamer name;
};

// A sealed photo's writer and namer, under keys taken once, when first needed.
FolderWriting sealedWriting(std::function<std::shared_ptr<const SealedKeys>()> keysFor)
{
    // Taken by whichever of the batch's thread and its workers needs them first.
    struct Keys {
        std::function<std::shared_ptr<const SealedKeys>()> take;
        std::shared_ptr<const SealedKeys> taken;
        std::mutex mutex;
        const SealedKeys& get()
        {
            const std::lock_guard lock(mutex);
            if (!taken) taken = take();
            return *taken;
        }
    };
    auto keys = std::make_shared<Keys>();
    keys->take = std::move(keysFor);
    return {[keys](const fs::path& source, base::SafeOutputFile& target) {
                writeSealedPhoto(keys->get(), source, source.filename().native(), target);
            },
            [keys](const fs::path& source) -> fs::path {
                return hiddenFileName(keys->get(), source.filename().native());
            }};
}

// The batch with the writer and namer made for its output folder.
using WritingForFolder = std::function<FolderWriting(const fs::path& outFolder)>;

BatchReport encryptBatchWith(const WritingForFolder& writingFor, const BatchRequest& request,
                             const base::LoopHooks& hooks, const FolderSource& folder)
{
    BatchReport report;
    if (request.chosen.empty()) return report;
    const bool oneFile = !request.wholeFolder && request.chosen.size() == 1;
    if (oneFile && !isExistingFile(request.chosen.front())) {
        report.outcome = BatchOutcome::SourceMissing;
        return report;
    }
    const fs::path t = encryptedName(request.typedTarget);
    // A folder made for this run that it leaves empty goes again at its end.
    const base::OutputFolder outFolder =
        base::OutputFolder::sub(t.parent_path(), EncryptedFolderName);
    report.outFolder = outFolder.path();
    base::removeStaleTemporaryFiles(report.outFolder);  // what an earlier run killed outright left
    const base::FolderSyncAtEnd syncNames(report.outFolder);  // once, not after every file
    const FolderWriting writing = writingFor(report.outFolder);

    if (request.wholeFolder)
        encryptFolder(writing.write, writing.name, request, hooks, folder, report);
    else if (oneFile)
        encryptOne(writing.write, request,
                   report.outFolder / (request.typedNameKept
                                           ? t.filename()
                                           : writing.name(request.chosen.front())),
                   report);
    else
        encryptSeveral(writing.write, writing.name, request, hooks, report);
    return report;
}

}  // namespace

BatchReport encryptBatch(const PhotoWriter& write, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder,
                         const TargetNamer& name)
{
    const TargetNamer namer = name ? name : TargetNamer(olderFormatName);
    return encryptBatchWith(
        [&](const fs::path&) {
            return FolderWriting{write, namer};
        },
        request, hooks, folder);
}

BatchReport encryptBatch(const KeyTables& keys, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder)
{
    const PhotoWriter write = [&keys](const fs::path& source, base::SafeOutputFile& target) {
        writeEncryptedPhoto(keys, source, extensionToRecord(source), target);
    };
    return encryptBatch(write, request, hooks, folder);
}

BatchReport encryptBatch(const SealedKeys& keys, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder)
{
    // The caller's keys outlive the batch: held without being owned.
    const std::shared_ptr<const SealedKeys> held(std::shared_ptr<const SealedKeys>(), &keys);
    const FolderWriting writing = sealedWriting([held] { return held; });
    return encryptBatch(writing.write, request, hooks, folder, writing.name);
}

BatchReport encryptBatch(const SealedKeysForFolder& keysFor, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder)
{
    return encryptBatchWith(
        [&keysFor](const fs::path& outFolder) {
            return sealedWriting([&keysFor, outFolder] { return keysFor(outFolder); });
        },
        request, hooks, folder);
}

}  // namespace umbravue::cipher
