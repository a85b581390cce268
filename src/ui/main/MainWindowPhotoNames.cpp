// The names the main window shows and orders its photos by: a photo whose file is named on
// disk by a hash shows the name sealed inside it (fileops/ShownPhotoNames.h).
#include "ui/main/MainWindow.h"

#include "cipher/KeyTables.h"
#include "cipher/ReadingRule.h"
#include "fileops/ShownPhotoNames.h"
#include "ui/services/BusyCursor.h"
#include "ui/services/RunCommand.h"

#include <memory>

namespace umbravue::ui {

void MainWindow::orderNewList(const std::shared_ptr<browse::PhotoList>& scanned,
                              const std::function<void()>& open)
{
    fileops::ShownPhotoNames& names = fileops::programShownPhotoNames();
    const std::uint64_t request = ++openRequests_;
    const auto orderAndOpen = [&names, scanned, open] {
        fileops::orderByShownNames(*scanned, names);
        open();
    };
    std::vector<std::string> unknown = names.unknownAmong(*scanned);
    if (unknown.empty()) {
        orderAndOpen();
        return;
    }
    // Reading many files, and deriving the keys of the salts met first, runs off this thread
    // while the window goes on with its old list and the busy cursor. A later open, or a
    // lock, drops what this one read.
    if (nameReading_) nameReading_->requestStop();
    auto busy = std::make_shared<BusyCursor>();
    nameReading_ = WindowJob::start(
        this, {},
        [keys = cipher::programKeyTables(), mode = cipher::programReadingMode(),
         unknown = std::move(unknown), era = names.era(), &names](const base::LoopHooks& hooks) {
            fileops::learnShownPhotos({keys, cipher::programSealedKeyRing(), mode}, unknown, names,
                                      era, hooks);
        },
        [this, busy, request, locks = locks_,
         orderAndOpen](const std::exception_ptr& error) mutable {
            busy.reset();
            if (request != openRequests_ || locks != locks_) return;
            runCommand(this, [&] {
                if (error) std::rethrow_exception(error);
                orderAndOpen();
            });
        });
}

}  // namespace umbravue::ui
