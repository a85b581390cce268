#pragma once
// Writing encrypted photos out decrypted: the plain bytes, unchanged, under the extension
// recorded in the header, once they have been shown to decode as an image (a video: once
// its first bytes show its container).
//
// One photo (the main window's "Копировать файл - стр. вверх"):
//   prepareExport(keys, current) → NoFile / Damaged / WrongCode / NotAuthenticated, or the plain name for the save dialog;
//   resolveTarget(TargetRow::ExportOne, answer, recordedExtension) → exists? message;
//   LastExportFolder.remember(chosenFolder); writePlainCopy(keys, current, target).
// All photos ("Дешифровать всё"):
//   exportAllProposal(keys, list); the save dialog; exportFolderFor(answer, recordedExtension);
//   exportAllPhotos(keys, list, outputFolder, hooks).
#include "base/Folders.h"
#include "base/LoopHooks.h"
#include "base/SafeOutputFile.h"
#include "browse/PhotoList.h"
#include "fileops/EncryptedPhotoSource.h"
#include "fileops/FileMessages.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace umbravue::fileops {

// Plain bytes that are no image the decoder knows. Not caught by the commands: the
// application's general error box shows it and the command ends.
class UndecodablePhoto : public std::runtime_error {
public:
    UndecodablePhoto(const std::filesystem::path& path, const std::string& why);
};

struct ExportSource {
    Outcome outcome = Outcome::NoFile;  // Done when the photo can be offered for export
    // The plain photo's extension from the header; for a photo whose name is sealed inside,
    // that name's extension as it stands.
    std::string recordedExtension;
    // The photo's path under its recorded extension, or under the name sealed inside it.
    std::filesystem::path plainName;
};

// The header of the current photo. A sealed photo's extension is itself sealed, so one of
// another code is WrongCode here; a ".zelt" one tells its extension under any code. Throws
// base::FileError when it cannot be read.
ExportSource prepareExport(const PhotoKeys& keys, const std::filesystem::path& encrypted);

// Reads, decrypts, checks that the bytes decode, and writes them to `target` whole or not at
// all, holding one block of the photo in memory whatever its size; the file gets its name only
// once its bytes have decoded. Done, WrongCode (nothing written, nothing shown), Damaged,
// NotAuthenticated (the keys' mode refuses the older format; nothing written), NoFile, or TargetExists (a file appeared at the target; nothing written). Throws
// UndecodablePhoto and base::FileError.
Outcome writePlainCopy(const PhotoKeys& keys, const std::filesystem::path& source,
                       const std::filesystem::path& target,
                       base::FolderSync sync = base::FolderSync::Now);

// The output folder of the all-photos export: the folder of the (extension-forced) answer
// followed by the decrypted-photo sub-folder, created when missing (and gone again if the run
// that holds it leaves it empty).
base::OutputFolder exportFolderFor(const std::filesystem::path& answer,
                                   std::string_view recordedExtension);

// What the all-photos export's save dialog proposes: the current photo's plain name when its
// header can be read under the code, else that of the first such photo of the list, else the
// current photo's own name (outcome NoFile then: no photo of the list can be offered). Only
// the folder of the answer counts, so the run never depends on which photo is current.
ExportSource exportAllProposal(const PhotoKeys& keys, const browse::PhotoList& list);

enum class UndecodablePhotos {
    EndRun,  // the decoder's error ends the run (the copies already written stay)
    Skip,    // passed over like a photo of another code
};

struct ExportAllResult {
    int written = 0;
    // Every photo passed over and why, in list order: gone by its turn, damaged, of another
    // code. The user is told of each (unwrittenFilesText), so that a folder that lacks some
    // is not taken for complete.
    std::vector<UnwrittenFile> passedOver;
    // Photos whose target was taken (by an earlier run into the same folder): passed over in
    // silence.
    int targetsTaken = 0;
    bool stopped = false;  // the stop hook (Ctrl, the lock) ended the run early
};

// Every photo of the list, position 0 to last, into `outputFolder` under its plain name.
// Per photo: stop if asked; photos that cannot be written are passed over
// (the caller tells the user of them); the progress position is set to the photo's index.
// The current photo of the list plays no part. The progress
// maximum is the list's last position. Throws base::FileError (and UndecodablePhoto with
// EndRun); the caller hides its progress panel and restores the cursor however the run ends.
ExportAllResult exportAllPhotos(const PhotoKeys& keys, const browse::PhotoList& list,
                                const std::filesystem::path& outputFolder,
                                const base::LoopHooks& hooks,
                                UndecodablePhotos undecodable = UndecodablePhotos::EndRun);

}  // namespace umbravue::fileops
