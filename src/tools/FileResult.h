#pragma once
// How one photo of a tool run ended, and what a whole run did.
#include <QString>

#include <filesystem>
#include <utility>
#include <vector>

namespace umbravue::tools {

// Why a run passed over a photo it had taken on; every one of them is told at the end.
enum class PassReason {
    NameTaken,       // its output name was on disk, or given to an earlier photo of the run
    FileGone,        // its file was gone by its turn
    SizeOutOfRange,  // reduced by the factor it would come out too small or too large
    Video,           // a video: the tools work on photos only
};

struct FileResult {
    enum class Kind {
        Written,  // the output is complete under its name
        Skipped,  // passed over as the tool's rules say (see passReason)
        Failed,   // could not be read, encoded or written: nothing was left behind
    };
    Kind kind = Kind::Skipped;
    QString reason;                                 // why it failed; empty otherwise
    PassReason passReason = PassReason::NameTaken;  // why it was passed over (Skipped)

    static FileResult written() { return {Kind::Written, {}}; }
    static FileResult skipped(PassReason why) { return {Kind::Skipped, {}, why}; }
    static FileResult failed(QString why) { return {Kind::Failed, std::move(why)}; }
};

struct FileFailure {
    std::filesystem::path source;
    QString reason;
};

struct PassedOver {
    std::filesystem::path source;
    PassReason reason;
};

struct RunReport {
    int written = 0;
    std::vector<FileFailure> failures;   // in list order
    std::vector<PassedOver> passedOver;  // in list order
    bool stopped = false;  // Ctrl or a stop request ended the run before the last photo
};

}  // namespace umbravue::tools
