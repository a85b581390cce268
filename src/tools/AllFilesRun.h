#pragma once
// The all-photos run the tools share. Each photo of the list is looked at in list order on
// the calling thread: a stop request ends the run before the next photo, a photo whose file
// is gone is passed over, the tool names its output (or leaves the photo out: not one it
// takes on), and an output name already on disk or already given to an earlier photo of this
// run is passed over, so the first of two same-named photos wins. Every photo passed over is
// in the report with its reason, for the user to be told. The work on the photos (decoding,
// encoding, writing) runs on up to `workers` threads at once; its results come back in list
// order, and the progress advances in list order too. Memory is bounded by the workers, not
// by the list: each worker lives to the end of the run and keeps the memory of its last large
// picture for its next photo (imaging::PictureMemoryKept), so a run maps and clears it once a
// worker, not once a photo.
#include "base/LoopHooks.h"
#include "browse/PhotoList.h"
#include "tools/FileResult.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace umbravue::tools {

// On the calling thread: the output of this source, or nothing when the tool does not take
// it on (a photo outside the chosen format group, a format the tool cannot write).
using NameOutput =
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& source)>;
// On a worker thread: makes the output. It must write whole-or-nothing and never replace.
using WorkOnFile = std::function<FileResult(const std::filesystem::path& source,
                                            const std::filesystem::path& target)>;

// What a run does with a video (told by browse::isVideoFile) among the photos.
enum class VideoRule {
    PassOver,  // passed over with its reason, for the user to be told: the photo tools
    LeaveOut,  // left out like any file the tool does not take on: copy and move by format
};

// The number of threads the encoding tools use: one a CPU the program may run on.
int encodingWorkers();

// The progress maximum is the list's last position; hooks.stop is asked before each photo's
// work. With one worker everything runs on the calling thread.
RunReport runAllFiles(const browse::PhotoList& list, const NameOutput& nameOutput,
                      const WorkOnFile& work, const base::LoopHooks& hooks, int workers,
                      VideoRule videos = VideoRule::PassOver);

}  // namespace umbravue::tools
