#pragma once
// Encryption of one photo, several photos or every photo of a folder into the sub-folder
// "Шифрованное фото" of a chosen place. The window supplies what its dialogs returned and
// its hooks (Ctrl test, progress bar); the command-line companion its own.
#include "base/FolderSource.h"
#include "base/LoopHooks.h"
#include "base/SafeOutputFile.h"
#include "cipher/KeyTables.h"
#include "cipher/PhotoFolders.h"
#include "cipher/SealedKeys.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace umbravue::cipher {

struct BatchRequest {
    std::vector<std::filesystem::path> chosen;  // full paths, in the open dialog's order
    bool wholeFolder = false;                   // the "Всё" box
    std::filesystem::path typedTarget;          // full path chosen in the save dialog
    // One photo goes under the name typed in the save dialog. False: only its folder counts,
    // and the photo is named as in a batch of several (a sealed one by its hidden name).
    bool typedNameKept = true;
};

using base::FolderSource;

enum class BatchOutcome {
    Finished,
    Stopped,        // Ctrl held down; the files written before stay
    SourceMissing,  // one file chosen that does not exist
    TargetExists,   // one file whose target exists; nothing written
};

enum class PassOverReason { SourceMissing, TargetExists };

struct PassedOver {
    std::filesystem::path source;
    PassOverReason reason;
};

struct BatchReport {
    BatchOutcome outcome = BatchOutcome::Finished;
    std::filesystem::path outFolder;
    std::vector<std::filesystem::path> written;  // targets, in the order written
    std::vector<PassedOver> passedOver;          // silent in the window, listed by the companion
};

// The source's extension with ASCII capitals made small, when the header can record it;
// an empty extension when it cannot (longer than ".xxxxx", or other than a-z and 0-9).
std::string extensionToRecord(const std::filesystem::path& source);

// The name with its extension replaced by ".zelt" (appended when it has none): the older
// format's name of a photo.
std::filesystem::path encryptedName(const std::filesystem::path& name);

// Writes one photo, in one of the encrypted formats, into its uncommitted target.
using PhotoWriter =
    std::function<void(const std::filesystem::path& source, base::SafeOutputFile& target)>;
// The file name a photo's encrypted file gets in a batch; encryptedName for the older format.
using TargetNamer = std::function<std::filesystem::path(const std::filesystem::path& source)>;

// Runs the batch, naming its files with encryptedName (or `name`). Files that cannot be
// read or written throw base::FileError and end the run; the files written before stay.
// `folder` is needed only for wholeFolder.
BatchReport encryptBatch(const PhotoWriter& write, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder = {},
                         const TargetNamer& name = {});
// The batch in the older format, under the code's key tables.
BatchReport encryptBatch(const KeyTables& keys, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder = {});
// The batch as sealed files (version 2, named by hiddenFileName of the source's name),
// every one under the same keys.
BatchReport encryptBatch(const SealedKeys& keys, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder = {});

// The keys a sealed batch writes with, chosen for its output folder before the first file
// is named or written (and not at all when it names and writes none).
using SealedKeysForFolder =
    std::function<std::shared_ptr<const SealedKeys>(const std::filesystem::path& outFolder)>;
BatchReport encryptBatch(const SealedKeysForFolder& keysFor, const BatchRequest& request,
                         const base::LoopHooks& hooks, const FolderSource& folder = {});

}  // namespace umbravue::cipher
